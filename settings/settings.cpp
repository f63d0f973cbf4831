// Reading the settings file beside the DLL into Settings, and the sizes derived from it.
#include "settings/settings.h"

#include "host/host.h"

SettingsRecord Settings;

namespace {

// One value of the file. Exactly one of the three fields is set: integers
// read with GetPrivateProfileIntA, keys as the first byte of the value's
// text, texts whole (SETTING_TEXT_SIZE bytes, default empty).
struct SettingEntry {
  const char* section;
  const char* key;
  int defaultValue;
  int* number;
  signed char* keyCode;
  char* text = 0;
};

// In the order the values are read.
const SettingEntry SETTING_TABLE[] = {
    {"Mouse", "Enable", 0, &Settings.Mouse.Enable, 0},
    {"Icon", "Size", 2, &Settings.Icon.Size, 0},
    {"Window", "Width", 300, &Settings.Window.Width, 0},
    {"Window", "Monitor", 0, &Settings.Window.Monitor, 0},
    {"Window", "ThisMonitorOnly", 0, &Settings.Window.ThisMonitorOnly, 0},
    {"Window", "ShowDelay", 0, &Settings.Window.ShowDelay, 0},
    {"Window", "Theme", 0, &Settings.Window.Theme, 0},
    {"Key", "Down", 0, 0, &Settings.Key.Down},
    {"Key", "Up", 0, 0, &Settings.Key.Up},
    {"Key", "Escape", 0, 0, &Settings.Key.Escape},
    {"Key", "Close", 0, 0, &Settings.Key.Close},
    {"Key", "Minimize", 0, 0, &Settings.Key.Minimize},
    {"Key", "Maximize", 0, 0, &Settings.Key.Maximize},
    {"Key", "Restore", 0, 0, &Settings.Key.Restore},
    {"Key", "Foreground", 0, 0, &Settings.Key.Foreground},
    {"Key", "Gather", 0, 0, &Settings.Key.Gather},
    {"Key", "Search", 0, 0, &Settings.Key.Search},
    {"Preview", "Enable", 1, &Settings.Preview.Enable, 0},
    {"Preview", "Update", 0, &Settings.Preview.Update, 0},
    {"Preview", "MaxWidth", 200, &Settings.Preview.MaxWidth, 0},
    {"Preview", "MaxHeight", 200, &Settings.Preview.MaxHeight, 0},
    {"Switch", "SameApp", 0, &Settings.Switch.SameApp, 0},
    {"List", "Order", 0, &Settings.List.Order, 0},
    {"List", "Exclude", 0, 0, 0, Settings.List.Exclude},
};

const DWORD KEY_BUFFER_SIZE = 4096;

// The DLL's own path with its last three characters made "ini": name.dll
// reads name.ini beside it. False when the module's path cannot be had
// whole (a failure, a path shorter than three characters, or one that
// fills the buffer and may be cut off).
BOOL FormSettingsPath(char* path) {
  DWORD length = GetModuleFileNameA(moduleInstance, path, MAX_PATH);
  if (length < 3 || length >= MAX_PATH) return FALSE;
  path[length - 3] = 'i';
  path[length - 2] = 'n';
  path[length - 1] = 'i';
  path[length] = 0;
  return TRUE;
}

// A text value into field. A value that does not fit keeps its ';'-separated
// names that fit whole: it is read into a buffer one byte longer than the
// field, so that a value exactly as long as the field allows is told from a
// longer one.
void ReadText(const char* section, const char* key, const char* path, char* field) {
  static char text[SETTING_TEXT_SIZE + 1];
  text[0] = 0;
  DWORD length = GetPrivateProfileStringA(section, key, "", text, sizeof text, path);
  if (length >= SETTING_TEXT_SIZE) {
    length = SETTING_TEXT_SIZE - 1;
    while (length > 0 && text[length] != ';') length--;
  }
  for (DWORD i = 0; i < length; i++) field[i] = text[i];
  field[length] = 0;
}

}  // namespace

void ReadSettings(void) {
  char path[MAX_PATH];
  BOOL havePath = FormSettingsPath(path);
  static char value[KEY_BUFFER_SIZE];

  for (const SettingEntry& entry : SETTING_TABLE) {
    if (entry.text) {
      entry.text[0] = 0;
      if (havePath) ReadText(entry.section, entry.key, path, entry.text);
    } else if (entry.number) {
      // The profile reader's UINT carries the signed number it parsed.
      *entry.number = havePath ? (int)GetPrivateProfileIntA(entry.section, entry.key,
                                                            entry.defaultValue, path)
                               : entry.defaultValue;
    } else {
      value[0] = 0;
      if (havePath)
        GetPrivateProfileStringA(entry.section, entry.key, "", value, KEY_BUFFER_SIZE, path);
      // A byte of 0x80 or above reads negative and so names no key.
      *entry.keyCode = (signed char)value[0];
    }
  }
}

// Computed in unsigned arithmetic: Icon.Size is used as read, and any value
// must give a defined (wrapped) size rather than a signed overflow.
int IconPixels(void) { return (int)((unsigned)Settings.Icon.Size * 16u); }

int RowHeight(void) { return (int)((unsigned)Settings.Icon.Size * 16u + 4u); }
