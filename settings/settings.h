// The settings read once at start-up from the INI file beside the DLL.
#pragma once

#include "platform/platform.h"

// Fields are named Section.Key after the file. Integers are 32-bit signed,
// keys 8-bit signed (a byte of 0x80 or above never matches a virtual key).
struct SettingsRecord {
  struct { int Enable; } Mouse;
  struct { int Size; } Icon;
  // Monitor: 0 the primary screen, 1 the monitor of the foreground window,
  // 2 the monitor under the pointer. ThisMonitorOnly non-zero: only the
  // windows on the list's monitor are listed.
  // ShowDelay: milliseconds an opening keeps the list off the screen (0 or
  // less: shown at once).
  struct {
    int Width, Monitor, ThisMonitorOnly;
    int ShowDelay;
  } Window;
  struct {
    signed char Down, Up, Escape, Close, Minimize, Maximize, Restore, Foreground, Gather;
    signed char Search;  // turns a held switch into the list that stays open
  } Key;
  struct { int Enable, Update, MaxWidth, MaxHeight; } Preview;
  // SameApp non-zero: Alt and the key above Tab switch among the windows of
  // the foreground window's application.
  struct { int SameApp; } Switch;
};

extern SettingsRecord Settings;

void ReadSettings(void);

// Derived sizes. Settings are used as read, so these wrap instead of
// overflowing for any 32-bit value.
int IconPixels(void); // Icon.Size x 16
int RowHeight(void);  // Icon.Size x 16 + 4
