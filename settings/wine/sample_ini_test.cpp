// The shipped sample nuv.ini against the real profile reader: it names every
// key of every section, and read by ReadSettings it gives exactly what no file
// at all gives (the built-in defaults).
#include "platform/wine/wtest.h"
#include "settings/settings.h"

// Sections and keys of the settings file, in the file's order.
static const struct {
  const char* section;
  const char* keys[16];
} FILE_KEYS[] = {
    {"Mouse", {"Enable"}},
    {"Icon", {"Size"}},
    {"Window", {"Width", "Monitor", "ThisMonitorOnly", "ShowDelay", "Theme"}},
    {"Key", {"Down", "Up", "Escape", "Close", "Minimize", "Maximize", "Restore", "Foreground",
             "Gather", "Search"}},
    {"Preview", {"Enable", "Update", "MaxWidth", "MaxHeight"}},
    {"Switch", {"SameApp"}},
    {"List", {"Order", "Exclude"}},
};

// Field by field: the record has padding after the keys.
static int SameSettings(const SettingsRecord& a, const SettingsRecord& b) {
  return a.Mouse.Enable == b.Mouse.Enable && a.Icon.Size == b.Icon.Size &&
         a.Window.Width == b.Window.Width && a.Window.Monitor == b.Window.Monitor &&
         a.Window.ThisMonitorOnly == b.Window.ThisMonitorOnly && a.Key.Down == b.Key.Down && a.Key.Up == b.Key.Up &&
         a.Key.Escape == b.Key.Escape && a.Key.Close == b.Key.Close &&
         a.Key.Minimize == b.Key.Minimize && a.Key.Maximize == b.Key.Maximize &&
         a.Key.Restore == b.Key.Restore && a.Key.Foreground == b.Key.Foreground &&
         a.Key.Gather == b.Key.Gather && a.Key.Search == b.Key.Search &&
         a.Preview.Enable == b.Preview.Enable &&
         a.Preview.Update == b.Preview.Update && a.Preview.MaxWidth == b.Preview.MaxWidth &&
         a.Preview.MaxHeight == b.Preview.MaxHeight &&
         a.Window.ShowDelay == b.Window.ShowDelay &&
         a.Switch.SameApp == b.Switch.SameApp &&
         a.Window.Theme == b.Window.Theme && a.List.Order == b.List.Order &&
         lstrcmpA(a.List.Exclude, b.List.Exclude) == 0;
}

START_TEST(sample_ini) {
  // In a test program the settings come from <exe name>.ini beside it.
  char ini[MAX_PATH];
  lstrcpynA(ini, wtest_self_path(), MAX_PATH);
  lstrcpyA(ini + lstrlenA(ini) - 3, "ini");
  char sample[MAX_PATH];
  if (!ok(wtest_find_file("nuv.ini", sample, MAX_PATH), "nuv.ini not found\n")) return;

  DeleteFileA(ini);
  memset(&Settings, 0, sizeof Settings);
  ReadSettings();
  SettingsRecord defaults = Settings;
  ok(defaults.Icon.Size == 2 && defaults.Window.Width == 300,
     "defaults not read: Icon.Size %d, Window.Width %d\n", defaults.Icon.Size,
     defaults.Window.Width);

  if (!ok(CopyFileA(sample, ini, FALSE), "cannot copy %s to %s\n", sample, ini)) return;
  memset(&Settings, 0x5A, sizeof Settings);
  ReadSettings();
  ok(SameSettings(Settings, defaults),
     "the sample does not give the defaults: Mouse %d Icon %d Width %d Monitor %d/%d Preview %d/%d/%d/%d, "
     "keys %d %d %d %d %d %d %d %d %d\n",
     Settings.Mouse.Enable, Settings.Icon.Size, Settings.Window.Width, Settings.Window.Monitor,
     Settings.Window.ThisMonitorOnly, Settings.Preview.Enable,
     Settings.Preview.Update, Settings.Preview.MaxWidth, Settings.Preview.MaxHeight,
     Settings.Key.Down, Settings.Key.Up, Settings.Key.Escape, Settings.Key.Close,
     Settings.Key.Minimize, Settings.Key.Maximize, Settings.Key.Restore, Settings.Key.Foreground,
     Settings.Key.Gather);

  // Every key is written out, and nothing else.
  for (const auto& section : FILE_KEYS) {
    char names[2048];
    DWORD length = GetPrivateProfileStringA(section.section, NULL, "", names, sizeof names, ini);
    const char* name = names;
    int index = 0;
    for (; name < names + length && *name; name += lstrlenA(name) + 1, index++) {
      const char* expected = index < 16 ? section.keys[index] : NULL;
      ok(expected && !lstrcmpA(name, expected), "[%s] key %d is %s, expected %s\n",
         section.section, index, name, expected ? expected : "none");
    }
    int count = 0;
    while (count < 16 && section.keys[count]) count++;
    ok(index == count, "[%s] lists %d keys, expected %d\n", section.section, index, count);
  }

  // The copy is what ReadSettings reads: a changed value shows.
  WritePrivateProfileStringA("Icon", "Size", "3", ini);
  WritePrivateProfileStringA("Key", "Gather", "G", ini);
  ReadSettings();
  ok(Settings.Icon.Size == 3 && Settings.Key.Gather == 'G',
     "an edited copy was not read: Icon.Size %d, Key.Gather %d\n", Settings.Icon.Size,
     Settings.Key.Gather);
  DeleteFileA(ini);
}
