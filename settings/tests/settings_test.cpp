// Reading the settings file: defaults, odd values, the path beside the DLL,
// and the sizes derived from Icon.Size.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/plugin_info.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"

namespace {

// Tests that leave the simulated plugin path alone expect ReadSettings to open exactly this file,
// so it must stay that path with its last three characters made "ini".
const char INI_PATH[] = "C:\\TTBase\\Plugins\\nuv.ini";

// The fill byte 0x55 makes an untouched int 1431655765 and an untouched key 85 ('U'). No test
// expects either number, so a field ReadSettings skips cannot pass as read.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    // Attaching comes after the reset. The tests that call sim::Reset again inside a loop repeat
    // this call before they read.
    DllMain(sim::PluginModule(), DLL_PROCESS_ATTACH, nullptr);
    // Something else than the defaults, so a field that is not written shows.
    std::memset(&Settings, 0x55, sizeof Settings);
    // Whatever attaching logged is dropped, so a log comparison sees the calls of ReadSettings
    // alone.
    sim::ClearLog();
  }
};

void ExpectDefaults() {
  EXPECT_EQ(Settings.Mouse.Enable, 0);
  EXPECT_EQ(Settings.Icon.Size, 2);
  EXPECT_EQ(Settings.Window.Width, 300);
  EXPECT_EQ(Settings.Window.Monitor, 0);
  EXPECT_EQ(Settings.Window.ThisMonitorOnly, 0);
  EXPECT_EQ(Settings.Window.ShowDelay, 0);
  EXPECT_EQ(Settings.Window.Theme, 0);
  EXPECT_EQ(Settings.List.Order, 0);
  EXPECT_STREQ(Settings.List.Exclude, "");
  for (signed char key : {Settings.Key.Down, Settings.Key.Up, Settings.Key.Escape, Settings.Key.Close,
                          Settings.Key.Minimize, Settings.Key.Maximize, Settings.Key.Restore,
                          Settings.Key.Foreground, Settings.Key.Gather})
    EXPECT_EQ(key, 0);
  EXPECT_EQ(Settings.Key.Search, 0);
  EXPECT_EQ(Settings.Preview.Enable, 1);
  EXPECT_EQ(Settings.Preview.Update, 0);
  EXPECT_EQ(Settings.Preview.MaxWidth, 200);
  EXPECT_EQ(Settings.Preview.MaxHeight, 200);
  EXPECT_EQ(Settings.Switch.SameApp, 0);
}

TEST_F(SettingsTest, WithoutFileEveryValueIsItsDefault) {
  ReadSettings();
  ExpectDefaults();
  // 2 x 16 = 32 pixels for the icon, and the row adds 4, giving 36.
  EXPECT_EQ(IconPixels(), 32);
  EXPECT_EQ(RowHeight(), 36);
}

TEST_F(SettingsTest, EveryValueIsReadFromItsSectionAndKeyInTableOrder) {
  sim::WriteFile(INI_PATH,
                 "[Preview]\nMaxHeight=16\nMaxWidth=15\nUpdate=14\nEnable=13\n"
                 "[Key]\nGather=L\nForeground=K\nRestore=J\nMaximize=I\nMinimize=H\n"
                 "Close=G\nEscape=F\nUp=E\nDown=D\n"
                 "[Switch]\nSameApp=20\n[Window]\nTheme=21\nShowDelay=19\n"
                 "ThisMonitorOnly=18\nMonitor=17\nWidth=3\n[Icon]\nSize=7\n[Mouse]\nEnable=1\n"
                 "[List]\nExclude= a.exe ; b.exe\nOrder=22\n");
  ReadSettings();
  EXPECT_EQ(Settings.Mouse.Enable, 1);
  EXPECT_EQ(Settings.Icon.Size, 7);
  EXPECT_EQ(Settings.Window.Width, 3);
  EXPECT_EQ(Settings.Window.Monitor, 17);
  EXPECT_EQ(Settings.Window.ThisMonitorOnly, 18);
  EXPECT_EQ(Settings.Window.Theme, 21);
  EXPECT_EQ(Settings.List.Order, 22);
  // The profile reader drops the spaces around the whole value only.
  EXPECT_STREQ(Settings.List.Exclude, "a.exe ; b.exe");
  EXPECT_EQ(Settings.Key.Down, 'D');
  EXPECT_EQ(Settings.Key.Up, 'E');
  EXPECT_EQ(Settings.Key.Escape, 'F');
  EXPECT_EQ(Settings.Key.Close, 'G');
  EXPECT_EQ(Settings.Key.Minimize, 'H');
  EXPECT_EQ(Settings.Key.Maximize, 'I');
  EXPECT_EQ(Settings.Key.Restore, 'J');
  EXPECT_EQ(Settings.Key.Foreground, 'K');
  EXPECT_EQ(Settings.Key.Gather, 'L');
  EXPECT_EQ(Settings.Preview.Enable, 13);
  EXPECT_EQ(Settings.Preview.Update, 14);
  EXPECT_EQ(Settings.Preview.MaxWidth, 15);
  EXPECT_EQ(Settings.Preview.MaxHeight, 16);
  EXPECT_EQ(Settings.Window.ShowDelay, 19);
  EXPECT_EQ(Settings.Switch.SameApp, 20);

  const std::string file = std::string("\"") + INI_PATH + "\"";
  auto integer = [&](const char* section, const char* key, int value) {
    return std::string("GetPrivateProfileIntA(\"") + section + "\", \"" + key + "\", " +
           std::to_string(value) + ", " + file + ")";
  };
  auto text = [&](const char* key) {
    return std::string("GetPrivateProfileStringA(\"Key\", \"") + key + "\", \"\", 4096, " + file + ")";
  };
  const std::vector<std::string> expected = {
      integer("Mouse", "Enable", 0),    integer("Icon", "Size", 2),
      integer("Window", "Width", 300),  integer("Window", "Monitor", 0),
      integer("Window", "ThisMonitorOnly", 0),
      integer("Window", "ShowDelay", 0), integer("Window", "Theme", 0), text("Down"),
      text("Up"),                       text("Escape"),
      text("Close"),                    text("Minimize"),
      text("Maximize"),                 text("Restore"),
      text("Foreground"),               text("Gather"),
      text("Search"),
      integer("Preview", "Enable", 1),  integer("Preview", "Update", 0),
      integer("Preview", "MaxWidth", 200), integer("Preview", "MaxHeight", 200),
      integer("Switch", "SameApp", 0),
      integer("List", "Order", 0),
      "GetPrivateProfileStringA(\"List\", \"Exclude\", \"\", 1025, " + file + ")",
  };
  EXPECT_EQ(sim::LogOf({"GetPrivateProfileIntA", "GetPrivateProfileStringA"}), expected);
}

// Values are used as read: no range check, profile reading rules for
// integers, the first byte alone for keys.
TEST_F(SettingsTest, OddValuesAreUsedAsRead) {
  struct Case {
    const char* file;
    std::function<int()> field;
    int expected;
  };
  const Case cases[] = {
      // Missing sections and keys fall back per value.
      {"[Icon]\nSize=1\n", [] { return Settings.Icon.Size; }, 1},
      {"[Icon]\nSize=1\n", [] { return Settings.Window.Width; }, 300},
      {"[Icon]\nSize=1\n", [] { return Settings.Preview.MaxHeight; }, 200},
      {"[Key]\nUp=A\n", [] { return (int)Settings.Key.Down; }, 0},
      {"[Preview]\nUpdate=1\n", [] { return Settings.Preview.Enable; }, 1},
      // Empty values: an integer reads as its default, a key as none.
      {"[Window]\nWidth=\n", [] { return Settings.Window.Width; }, 300},
      {"[Key]\nClose=\n", [] { return (int)Settings.Key.Close; }, 0},
      // Text where a number belongs, and numbers followed by text.
      {"[Window]\nWidth=wide\n", [] { return Settings.Window.Width; }, 0},
      {"[Window]\nWidth=12abc\n", [] { return Settings.Window.Width; }, 12},
      {"[Window]\nWidth= 12\n", [] { return Settings.Window.Width; }, 12},
      // Negative and huge numbers.
      {"[Preview]\nMaxWidth=-5\n", [] { return Settings.Preview.MaxWidth; }, -5},
      {"[Preview]\nMaxHeight=0\n", [] { return Settings.Preview.MaxHeight; }, 0},
      {"[Icon]\nSize=2147483647\n", [] { return Settings.Icon.Size; }, INT_MAX},
      {"[Icon]\nSize=-2147483648\n", [] { return Settings.Icon.Size; }, INT_MIN},
      {"[Window]\nWidth=4294967295\n", [] { return Settings.Window.Width; }, -1},
      // Keys: the first character alone, as a signed byte.
      {"[Key]\nClose=XYZ\n", [] { return (int)Settings.Key.Close; }, 'X'},
      {"[Key]\nGather=7\n", [] { return (int)Settings.Key.Gather; }, '7'},
      {"[Key]\nSearch=S\n", [] { return (int)Settings.Key.Search; }, 'S'},
      {"[Key]\nMinimize=c\n", [] { return (int)Settings.Key.Minimize; }, 0x63},   // keypad 3
      {"[Key]\nRestore=p\n", [] { return (int)Settings.Key.Restore; }, 0x70},     // F1
      {"[Key]\nForeground=\xE9t\xE9\n", [] { return (int)Settings.Key.Foreground; }, -23},
      {"[Key]\nEscape=\x80\n", [] { return (int)Settings.Key.Escape; }, -128},
      {"[Key]\nUp=\xFF\n", [] { return (int)Settings.Key.Up; }, -1},
      {"[Key]\nDown=\x7F\n", [] { return (int)Settings.Key.Down; }, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::memset(&Settings, 0x55, sizeof Settings);
    sim::WriteFile(INI_PATH, c.file);
    ReadSettings();
    EXPECT_EQ(c.field(), c.expected);
  }
}

// The settings file is the DLL's path with its last three characters made "ini".
TEST_F(SettingsTest, PathReplacesTheLastThreeCharacters) {
  struct Case {
    std::string module;
    std::string settings;
  };
  // 3 + 252 + 4 = 259 characters, which with the terminating zero is 260, exactly MAX_PATH: the
  // longest path that is still used.
  const std::string long259 = "C:\\" + std::string(252, 'd') + ".dll";
  ASSERT_EQ(long259.size(), 259u);
  // The replacement counts characters and does not look for a dot: "plug.abcde" keeps "plug.ab"
  // and becomes "plug.abini", and "abc" is replaced whole. The long path keeps 259 - 3 = 256
  // characters.
  const Case cases[] = {
      {"C:\\Tools\\name.dll", "C:\\Tools\\name.ini"},
      {"C:\\Tools\\NAME.DLL", "C:\\Tools\\NAME.ini"},
      {"C:\\Tools\\plug.abcde", "C:\\Tools\\plug.abini"},
      {"C:\\Tools\\nuv", "C:\\Tools\\ini"},
      {"abc", "ini"},
      {long259, long259.substr(0, 256) + "ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    sim::Reset();
    DllMain(sim::PluginModule(), DLL_PROCESS_ATTACH, nullptr);
    // The path is set after attaching, so ReadSettings has to ask for it when called; a path
    // remembered from DllMain would fail here.
    sim::SetPluginPath(c.module);
    sim::WriteFile(c.settings, "[Icon]\nSize=5\n");
    ReadSettings();
    EXPECT_EQ(Settings.Icon.Size, 5);
    std::vector<std::string> reads = sim::LogOf({"GetPrivateProfileIntA"});
    // Stops the test here, because reads[0] below must not be touched when nothing was logged.
    ASSERT_FALSE(reads.empty());
    // The search includes both quotes and the closing bracket, so a path that merely ends in the
    // expected name, such as one with a folder before "ini", does not match.
    EXPECT_NE(reads[0].find("\"" + c.settings + "\")"), std::string::npos) << reads[0];
  }
}

// A path that cannot be had whole gives every default without reading any file.
TEST_F(SettingsTest, UnusableModulePathGivesDefaults) {
  struct Case {
    const char* what;
    // Run inside the loop after the reset and the attach, so that the reset cannot undo what the
    // case sets up.
    std::function<void()> arrange;
  };
  // Two characters are fewer than the three to be replaced. 3 + 253 + 4 = 260 characters leave no
  // room for the terminating zero in 260 bytes, and 3 + 400 + 4 = 407 go well past it.
  const Case cases[] = {
      {"module path fails", [] { sim::FailModuleFileName(true); }},
      {"empty path", [] { sim::SetPluginPath(""); }},
      {"two characters", [] { sim::SetPluginPath("ab"); }},
      {"fills the buffer", [] { sim::SetPluginPath("C:\\" + std::string(253, 'e') + ".dll"); }},
      {"longer than the buffer", [] { sim::SetPluginPath("C:\\" + std::string(400, 'f') + ".dll"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    DllMain(sim::PluginModule(), DLL_PROCESS_ATTACH, nullptr);
    c.arrange();
    // Files that a cut-off path, or one made from too few characters, would name.
    sim::WriteFile("ini", "[Icon]\nSize=9\n");
    // Size=9 differs from the default 2, so reading either file makes ExpectDefaults fail.
    sim::WriteFile("C:\\" + std::string(253, 'e') + ".ini", "[Icon]\nSize=9\n");
    // The case before left the defaults in Settings; without this fill, a ReadSettings that
    // returned without writing would pass.
    std::memset(&Settings, 0x55, sizeof Settings);
    sim::ClearLog();
    ReadSettings();
    ExpectDefaults();
    // Reading a file that does not exist would give the same defaults, so the log is what shows
    // that no profile call was made.
    EXPECT_TRUE(sim::LogOf({"GetPrivateProfileIntA", "GetPrivateProfileStringA"}).empty());
  }
}

// Icon.Size is used as read, so the derived sizes wrap instead of overflowing
// (the sanitizer build stops on a signed overflow).
TEST_F(SettingsTest, DerivedSizesAreDefinedForEverySize) {
  struct Case {
    int size, pixels, row;
  };
  // Pixels are size x 16 modulo 2^32, and the row is 4 more. INT_MAX x 16 = 2^35 - 16 wraps to
  // -16, and INT_MIN x 16 wraps to 0. 0x08000000 x 16 = 2^31 becomes INT_MIN, while 0x07FFFFFF is
  // the largest size that does not wrap.
  const Case cases[] = {
      {1, 16, 20},
      {2, 32, 36},
      {0, 0, 4},
      {-1, -16, -12},
      {INT_MAX, -16, -12},
      {INT_MIN, 0, 4},
      {0x08000000, INT_MIN, INT_MIN + 4},
      {0x07FFFFFF, 0x7FFFFFF0, 0x7FFFFFF4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Set directly, without ReadSettings: both functions must work from the field's present value
    // at each call.
    Settings.Icon.Size = c.size;
    EXPECT_EQ(IconPixels(), c.pixels);
    EXPECT_EQ(RowHeight(), c.row);
  }
}

}  // namespace
