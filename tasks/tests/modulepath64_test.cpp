// Module paths of 64-bit programs, whose module list the 32-bit plug-in
// cannot read, and the grouping that rests on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"
#include "tasks/tests/tables.h"

namespace {

const char kBrowser[] = "C:\\Program Files\\Browser\\browser.exe";
const char kFiles[] = "C:\\Windows\\explorer.exe";
const char kEditor[] = "C:\\Programs\\editor.exe";

class ModulePath64 : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(true); }
  void TearDown() override {
    ForgetProcessPaths();
    UnloadOptionalLibrary(LIBRARY_PSAPI);
    UnloadOptionalLibrary(LIBRARY_KERNEL32);
    EXPECT_EQ(sim::OpenProcessHandles(), 0);
    EXPECT_EQ(sim::UnboundedWaits(), 0);
  }
  // PSAPI and the KERNEL32 queries as start-up leaves them.
  void Fresh(bool queryImage) {
    sim::Reset();
    ClearAllTables();
    Settings.Icon.Size = 2;
    sim::SetKernelExports(true, queryImage);
    psapiModule = 0;
    psapiEnumProcessModules = 0;
    psapiGetModuleFileNameExA = 0;
    kernelModule = 0;
    kernelIsWow64Process = 0;
    kernelQueryFullProcessImageNameA = 0;
    LoadOptionalLibrary(LIBRARY_PSAPI);
    LoadOptionalLibrary(LIBRARY_KERNEL32);
  }
  static std::vector<HWND> Listed() {
    std::vector<HWND> out;
    for (int i = 0; i < CountTasks(); i++) out.push_back(TaskList[i].window);
    return out;
  }
  static int IndexOf(HWND window) {
    for (int i = 0; i < CountTasks(); i++)
      if (TaskList[i].window == window) return i;
    return -1;
  }
};

// PSAPI fails on a 64-bit program; its image name, asked for with the least
// access, gives the path. Both handles are closed.
TEST_F(ModulePath64, SixtyFourBitProgramGetsItsExecutablesPath) {
  DWORD browser = sim::Add64BitProcess(kBrowser);
  HWND window = sim::Window("Chrome_WidgetWin_1").Name("browser").Title("News").Process(browser).Add();
  sim::ClearLog();

  char path[MAX_PATH] = "stale";
  ASSERT_TRUE(GetProcessModulePath(window, path, MAX_PATH));

  EXPECT_STREQ(path, kBrowser);
  const std::string id = std::to_string(browser);
  const std::vector<std::string> expected = {
      "GetWindowThreadProcessId(browser)",
      "OpenProcess(1040, 0, " + id + ")",
      "EnumProcessModules(process:browser.exe, " + std::to_string(sizeof(HMODULE)) + ")",
      "CloseHandle(process:browser.exe)",
      "OpenProcess(4096, 0, " + id + ")",
      "QueryFullProcessImageNameA(process:browser.exe, 0, 260)",
      "CloseHandle(process:browser.exe)"};
  EXPECT_EQ(sim::LogOf({"GetWindowThreadProcessId", "OpenProcess", "EnumProcessModules",
                        "GetModuleFileNameExA", "QueryFullProcessImageNameA", "CloseHandle"}),
            expected);
}

// Before Vista there is no QueryFullProcessImageNameA: the path stays empty,
// as for any process whose modules cannot be read.
TEST_F(ModulePath64, WithoutImageNameTheSixtyFourBitPathStaysEmpty) {
  Fresh(false);
  DWORD browser = sim::Add64BitProcess(kBrowser);
  sim::Window("Chrome_WidgetWin_1").Title("News").Process(browser).Add();
  ASSERT_EQ(BuildTaskList(), 1);
  EXPECT_STREQ(TaskList[0].modulePath, "");
}

// A path that does not fit the field is not cut by the image name query: it
// fails, and the entry's path is empty rather than a wrong, shortened one.
TEST_F(ModulePath64, ImagePathLongerThanTheFieldIsLeftEmpty) {
  std::string deep = "C:\\";
  while (deep.size() < 300) deep += "deep\\";
  deep += "app.exe";
  DWORD process = sim::Add64BitProcess(deep);
  sim::Window("App").Title("Deep").Process(process).Add();
  ASSERT_EQ(BuildTaskList(), 1);
  EXPECT_STREQ(TaskList[0].modulePath, "");
}

// Grouping: two 64-bit programs stay apart, the two windows of one stay
// together, and none joins the 32-bit program or the windows without a path.
TEST_F(ModulePath64, GroupingTellsSixtyFourBitProgramsApart) {
  DWORD browser = sim::Add64BitProcess(kBrowser);
  DWORD files = sim::Add64BitProcess(kFiles);
  DWORD editor = sim::AddProcess(kEditor);
  HWND news = sim::Window("Chrome_WidgetWin_1").Title("News").Process(browser).Add();
  HWND downloads = sim::Window("CabinetWClass").Title("Downloads").Process(files).Add();
  HWND mail = sim::Window("Chrome_WidgetWin_1").Title("Mail").Process(browser).Add();
  HWND notes = sim::Window("Editor").Title("Notes").Process(editor).Add();
  ASSERT_EQ(BuildTaskList(), 4);
  EXPECT_STREQ(TaskList[IndexOf(news)].modulePath, kBrowser);
  EXPECT_STREQ(TaskList[IndexOf(mail)].modulePath, kBrowser);
  EXPECT_STREQ(TaskList[IndexOf(downloads)].modulePath, kFiles);
  EXPECT_STREQ(TaskList[IndexOf(notes)].modulePath, kEditor);

  const struct {
    HWND from;
    std::vector<HWND> group;
  } cases[] = {
      {news, {news, mail}},
      {mail, {news, mail}},
      {downloads, {downloads}},
      {notes, {notes}},
  };
  for (const auto& c : cases) {
    selection = IndexOf(c.from);
    int newIndex = -1;
    EXPECT_EQ(ToggleGrouping(1, &newIndex), (int)c.group.size());
    EXPECT_EQ(Listed(), c.group);
    ASSERT_GE(newIndex, 0);
    EXPECT_EQ(TaskList[newIndex].window, c.from);
    selection = newIndex;
    EXPECT_EQ(ToggleGrouping(0, &newIndex), 4);
  }
}

}  // namespace
