// The settings read once at start-up from the INI file beside the DLL.
#pragma once

#include "platform/platform.h"

// The longest text value kept, with its NUL.
#define SETTING_TEXT_SIZE 1024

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
  // Theme: 0 the system's app mode, 1 light, 2 dark (switcher/theme.cpp).
  struct {
    int Width, Monitor, ThisMonitorOnly;
    int ShowDelay;
    int Theme;
  } Window;
  struct {
    signed char Down, Up, Escape, Close, Minimize, Maximize, Restore, Foreground, Gather;
    signed char Search;  // turns a held switch into the list that stays open
  } Key;
  struct { int Enable, Update, MaxWidth, MaxHeight; } Preview;
  // SameApp non-zero: Alt and the key above Tab switch among the windows of
  // the foreground window's application.
  struct { int SameApp; } Switch;
  // Order: 0 the Z order, 1 most recently used first (tasks/recent.cpp).
  // Exclude: executable file names separated by ';' whose windows are never
  // listed (tasks/exclude.cpp), NUL-terminated.
  struct {
    int Order;
    char Exclude[SETTING_TEXT_SIZE];
  } List;
};

extern SettingsRecord Settings;

void ReadSettings(void);

// Derived sizes. Settings are used as read, so these wrap instead of
// overflowing for any 32-bit value.
int IconPixels(void); // Icon.Size x 16
int RowHeight(void);  // Icon.Size x 16 + 4
