// The settings read once at start-up from the INI file beside the DLL.
#pragma once

#include "platform/platform.h"

// Fields are named Section.Key after the file. Integers are 32-bit signed,
// keys 8-bit signed (a byte of 0x80 or above never matches a virtual key).
struct SettingsRecord {
  struct { int Enable; } Mouse;
  struct { int Size; } Icon;
  struct { int Width; } Window;
  struct {
    signed char Down, Up, Escape, Close, Minimize, Maximize, Restore, Foreground, Gather;
  } Key;
  struct { int Enable, Update, MaxWidth, MaxHeight; } Preview;
};

extern SettingsRecord Settings;

void ReadSettings(void);

// Derived sizes. Settings are used as read, so these wrap instead of
// overflowing for any 32-bit value.
int IconPixels(void); // Icon.Size x 16
int RowHeight(void);  // Icon.Size x 16 + 4
