// Programs left out of the list: List.Exclude against the executables of a
// small desktop (names without case or folder, spaces, empty entries, names
// that are only part of another, unknown executables), and a value longer
// than the settings buffer, which keeps the names that fit whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/plugin_info.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "tasks/tasks.h"
#include "tasks/tests/desktop.h"
#include "tasks/tests/tables.h"

namespace {

const char INI_PATH[] = "C:\\TTBase\\Plugins\\nuv.ini";

void SetExclude(const std::string& value) {
  std::memset(Settings.List.Exclude, 0, sizeof Settings.List.Exclude);
  std::strncpy(Settings.List.Exclude, value.c_str(), sizeof Settings.List.Exclude - 1);
}

std::string Names() {
  std::string names;
  for (int i = 0; i < CountTasks(); i++) {
    char title[64] = "";
    GetWindowTextA(TaskList[i].window, title, sizeof title);
    names += (names.empty() ? "" : " ") + std::string(title);
  }
  return names;
}

class Exclude : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    ClearAllTables();
    Settings = SettingsRecord();
    Settings.Icon.Size = 2;
    FreshPsapi();
    DWORD vlc = sim::AddProcess("C:\\Program Files\\VideoLAN\\vlc.exe");
    DWORD spotify = sim::AddProcess("C:\\Users\\me\\AppData\\Spotify.exe");
    DWORD notepad = sim::AddProcess("C:\\Windows\\notepad.exe");
    DWORD closed = sim::AddProcess("C:\\Admin\\locked.exe", false);  // cannot be opened
    sim::Window("Vlc").Title("V").Process(vlc).Add();
    sim::Window("Spot").Title("S").Process(spotify).Add();
    sim::Window("Note").Title("N").Process(notepad).Add();
    sim::Window("Lock").Title("L").Process(closed).Add();
    sim::Window("Vlc").Title("V2").Process(vlc).Add();
  }
  void TearDown() override { Settings.List.Exclude[0] = 0; }
};

TEST_F(Exclude, NamesLeaveTheirProgramsWindowsOut) {
  const struct Case {
    const char* exclude;
    const char* listed;
  } cases[] = {
      {"", "V S N L V2"},
      {"vlc.exe", "S N L"},
      {"VLC.EXE", "S N L"},
      {"Spotify.exe;vlc.exe", "N L"},
      {"  vlc.exe  ;  spotify.EXE ", "N L"},
      {";;", "V S N L V2"},
      {"; ;notepad.exe;", "V S L V2"},
      // Whole names only, never a folder or a part of one.
      {"vlc", "V S N L V2"},
      {"lc.exe", "V S N L V2"},
      {"vlc.exe.bak", "V S N L V2"},
      {"C:\\Program Files\\VideoLAN\\vlc.exe", "V S N L V2"},
      {"VideoLAN", "V S N L V2"},
      // A process that cannot be opened has no known executable: listed.
      {"locked.exe", "V S N L V2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("List.Exclude=") + c.exclude);
    SetExclude(c.exclude);
    BuildTaskList();
    EXPECT_EQ(Names(), c.listed);
    // The rows left are whole: each has its path and icon.
    for (int i = 0; i < CountTasks(); i++) EXPECT_NE(TaskList[i].icon, nullptr);
  }
}

TEST_F(Exclude, ALongValueKeepsTheNamesThatFitWhole) {
  DllMain(sim::PluginModule(), DLL_PROCESS_ATTACH, nullptr);
  // Filler names, then vlc.exe ending exactly at the last byte the value
  // keeps, or one byte later.
  auto filler = [](size_t length) {
    std::string text;
    while (text.size() + 10 <= length) text += "other.exe;";
    text += std::string(length - text.size(), 'x');
    return text;
  };
  const size_t keep = SETTING_TEXT_SIZE - 1;
  const struct Case {
    std::string value;
    const char* listed;
  } cases[] = {
      // Fits exactly: every name is kept.
      {filler(keep - 8) + ";vlc.exe", "S N L"},
      // One byte too long: vlc.exe is cut and dropped.
      {filler(keep - 7) + ";vlc.exe", "V S N L V2"},
      // Far too long, vlc.exe first: kept, the rest cut.
      {"vlc.exe;" + filler(3000), "S N L"},
      // Far too long, the name beyond the buffer.
      {filler(3000) + ";vlc.exe", "V S N L V2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.size());
    sim::WriteFile(INI_PATH, "[List]\nExclude=" + c.value + "\n");
    ReadSettings();
    size_t kept = std::strlen(Settings.List.Exclude);
    EXPECT_LE(kept, keep);
    // What is kept is the value's start, ending at a separator or the end.
    EXPECT_EQ(std::string(Settings.List.Exclude), c.value.substr(0, kept));
    EXPECT_TRUE(kept == c.value.size() || c.value[kept] == ';');
    BuildTaskList();
    EXPECT_EQ(Names(), c.listed);
  }
}

}  // namespace
