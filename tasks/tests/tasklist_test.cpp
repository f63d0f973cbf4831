// Building the task list on the simulated desktop: which windows are listed,
// in which order, with which icon and module path.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "tasks/tasks.h"
#include "tasks/tests/desktop.h"
#include "tasks/tests/tables.h"

namespace {

int RootCount(HWND window) {
  int n = 0;
  for (int i = 0; i < MAX_TASKS; i++) n += RootTable[i] == window;
  return n;
}

std::string CallName(const std::string& line) { return line.substr(0, line.find('(')); }

// The arguments of a logged call, split at the top-level commas.
std::vector<std::string> CallArgs(const std::string& line) {
  std::vector<std::string> args;
  size_t open = line.find('(');
  size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close <= open + 1) return args;
  std::string inner = line.substr(open + 1, close - open - 1);
  size_t start = 0;
  for (;;) {
    size_t comma = inner.find(", ", start);
    args.push_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  return args;
}

// Icon queries sent to the window logged as name.
int IconQueriesTo(const std::string& name) {
  int n = 0;
  for (const std::string& line :
       sim::LogOf({"SendMessageTimeoutA", "SendMessageA", "SendMessageCallbackA"})) {
    std::vector<std::string> args = CallArgs(line);
    if (args.size() >= 2 && args[0] == name && args[1] == std::to_string(WM_GETICON)) n++;
  }
  return n;
}

// A build, then the host's thread retrieves its messages: the icon answers
// of every window that answers are in.
int BuildAndAnswer() {
  int count = BuildTaskList();
  sim::Pump();
  return count;
}

class TaskListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    ClearAllTables();
    Settings.Icon.Size = 2;
    sim::SetPsapi(true);
    FreshPsapi();
  }
  void TearDown() override {
    ForgetProcessPaths();
    EXPECT_EQ(sim::OpenProcessHandles(), 0);
    UnloadOptionalLibrary(LIBRARY_PSAPI);
    UnloadOptionalLibrary(LIBRARY_KERNEL32);
    EXPECT_EQ(sim::UnboundedWaits(), 0);
  }
};

TEST_F(TaskListTest, EmptyDesktopGivesEmptyList) {
  sim::Window("Hidden").Title("Hidden").Hidden().Add();
  EXPECT_EQ(BuildTaskList(), 0);
  EXPECT_EQ(CountTasks(), 0);
  EXPECT_EQ(TaskList[0].window, (HWND)0);
}

// Each window that fails one test sits between two ordinary windows; only the
// two are listed, and the tests are asked in their order, stopping at the first
// that fails.
TEST_F(TaskListTest, QualificationRules) {
  struct Case {
    const char* what;
    void (*shape)(sim::Window&);
    std::vector<std::string> calls;  // what the second pass asks of the window
  };
  // Cheapest first: an invisible window costs one query (none in a build,
  // which has its style from the first pass).
  const std::vector<std::string> all = {"IsWindowVisible", "IsWindowEnabled", "GetWindowLongA",
                                        "GetWindowRect", "GetWindowTextLengthW"};
  const Case cases[] = {
      {"hidden", [](sim::Window& w) { w.Hidden(); }, {all.begin(), all.begin() + 1}},
      {"disabled", [](sim::Window& w) { w.Disabled(); }, {all.begin(), all.begin() + 2}},
      {"tool window", [](sim::Window& w) { w.Tool(); }, {all.begin(), all.begin() + 3}},
      {"no height", [](sim::Window& w) { w.Rect(100, 100, 500, 100); }, {all.begin(), all.begin() + 4}},
      {"no width", [](sim::Window& w) { w.Rect(100, 100, 100, 400); }, {all.begin(), all.begin() + 4}},
      {"upside down", [](sim::Window& w) { w.Rect(100, 400, 500, 100); }, {all.begin(), all.begin() + 4}},
      {"mirrored", [](sim::Window& w) { w.Rect(500, 100, 100, 400); }, {all.begin(), all.begin() + 4}},
      {"empty title", [](sim::Window& w) { w.Title(""); }, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    ClearAllTables();
    FreshPsapi();
    HWND above = sim::Window("App").Name("above").Title("Above").Add();
    sim::Window odd("App");
    odd.Name("odd").Title("Odd");
    c.shape(odd);
    HWND oddWindow = odd.Add();
    HWND below = sim::Window("App").Name("below").Title("Below").Add();

    EXPECT_EQ(BuildTaskList(), 2);
    EXPECT_EQ(Listed(), (std::vector<HWND>{above, below}));

    // The second pass alone, on the odd window.
    sim::ClearLog();
    CollectTasks(oddWindow, 0);
    std::vector<std::string> asked;
    for (const std::string& line : sim::LogOf(all)) asked.push_back(CallName(line));
    EXPECT_EQ(asked, c.calls);
    EXPECT_EQ(CountTasks(), 2);
  }
}

// Windows that the window manager cloaks keep WS_VISIBLE but cannot be seen;
// they are left out, the window manager asked last (a build knows
// visibility and enabling from the first pass's style). Without dwmapi, without
// its function, or when the query fails, the rules hold as they are.
TEST_F(TaskListTest, CloakedWindowsAreNotListed) {
  const struct {
    const char* what;
    bool library, function;
    HRESULT failure;
    DWORD cloaked;
    bool hidden;
    bool listed;
    std::vector<std::string> calls;  // the second pass's queries of the window, in order
  } cases[] = {
      {"not cloaked", true, true, S_OK, 0, false, true, {"DwmGetWindowAttribute(odd, 14, 4)"}},
      {"cloaked by its program", true, true, S_OK, 1, false, false,
       {"DwmGetWindowAttribute(odd, 14, 4)"}},
      {"cloaked by the shell", true, true, S_OK, 2, false, false,
       {"DwmGetWindowAttribute(odd, 14, 4)"}},
      {"cloaked with its owner", true, true, S_OK, 4, false, false,
       {"DwmGetWindowAttribute(odd, 14, 4)"}},
      {"hidden", true, true, S_OK, 2, true, false, {}},
      {"no dwmapi", false, true, S_OK, 2, false, true, {}},
      {"no DwmGetWindowAttribute", true, false, S_OK, 2, false, true, {}},
      {"query fails", true, true, E_NOTIMPL, 2, false, true, {"DwmGetWindowAttribute(odd, 14, 4)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    ClearAllTables();
    FreshPsapi();
    sim::SetDwmapi(c.library, c.function);
    int libraries = sim::LoadedLibraries();
    LoadOptionalLibrary(LIBRARY_DWMAPI);
    HWND above = sim::Window("App").Name("above").Title("Above").Add();
    sim::Window shape("App");
    shape.Name("odd").Title("Odd");
    if (c.hidden) shape.Hidden();
    HWND odd = shape.Add();
    HWND below = sim::Window("App").Name("below").Title("Below").Add();
    sim::SetCloaked(odd, c.cloaked);
    sim::FailDwmAttribute(c.failure);
    sim::ClearLog();

    BuildTaskList();

    if (c.listed) {
      EXPECT_EQ(Listed(), (std::vector<HWND>{above, odd, below}));
    } else {
      EXPECT_EQ(Listed(), (std::vector<HWND>{above, below}));
    }
    std::vector<std::string> calls;
    for (const std::string& line :
         sim::LogOf({"IsWindowVisible", "DwmGetWindowAttribute", "IsWindowEnabled"})) {
      if (CallArgs(line)[0] == "odd") calls.push_back(line);
    }
    EXPECT_EQ(calls, c.calls);
    UnloadOptionalLibrary(LIBRARY_DWMAPI);
    EXPECT_EQ(sim::LoadedLibraries(), libraries);
  }
}

TEST_F(TaskListTest, EntriesFollowEnumerationOrderWithTheirOwnProcessPath) {
  DWORD one = sim::AddProcess("C:\\Apps\\One.exe");
  DWORD two = sim::AddProcess("D:\\Tools\\two.exe");
  HWND top = sim::Window("App").Name("top").Title("Top").Topmost().Process(two).Add();
  HWND a = sim::Window("App").Name("a").Title("A").Process(one).Add();
  HWND b = sim::Window("App").Name("b").Title("B").Process(two).Add();
  HWND c = sim::Window("App").Name("c").Title("C").Process(one).Add();

  ASSERT_EQ(BuildTaskList(), 4);
  std::vector<HWND> order = sim::ZOrder();
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(Listed(), (std::vector<HWND>{top, a, b, c}));
  const char* paths[] = {"D:\\Tools\\two.exe", "C:\\Apps\\One.exe", "D:\\Tools\\two.exe",
                         "C:\\Apps\\One.exe"};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TaskList[i].activationWindow, TaskList[i].window);
    EXPECT_STREQ(TaskList[i].modulePath, paths[i]);
  }
  EXPECT_EQ(TaskList[4].window, (HWND)0);
  // Each process is held open, once, until shut-down.
  EXPECT_EQ(sim::OpenProcessHandles(), 2);
  ForgetProcessPaths();
  EXPECT_EQ(sim::OpenProcessHandles(), 0);
}

TEST_F(TaskListTest, ModalDialogOverDisabledOwnerShowsTheOwnersIcon) {
  HICON ownerIcon = sim::NewIcon("ownerIcon");
  HICON dialogIcon = sim::NewIcon("dialogIcon");
  DWORD process = sim::AddProcess("C:\\Apps\\Editor.exe");
  HWND owner = sim::Window("EditorFrame").Name("owner").Title("Editor").Disabled()
                   .Process(process).Icons(0, ownerIcon).Add();
  HWND dialog = sim::Window("#32770").Name("dialog").Title("Save As").Owner(owner)
                    .Process(process).Icons(dialogIcon, dialogIcon).ClassIcons(dialogIcon, dialogIcon)
                    .Add();
  // The dialog sits above its owner in a real desktop; list it after the
  // owner here too: the owner's place does not matter, it is not listed.
  ASSERT_EQ(BuildAndAnswer(), 1);
  EXPECT_EQ(Listed(), (std::vector<HWND>{dialog}));
  EXPECT_EQ(TaskList[0].icon, ownerIcon);
  EXPECT_STREQ(TaskList[0].modulePath, "C:\\Apps\\Editor.exe");
  EXPECT_EQ(RootCount(owner), 1);
  EXPECT_EQ(RootCount(dialog), 0);
  EXPECT_EQ(IconQueriesTo("dialog"), 0);
  for (const std::string& line : sim::LogOf({"GetClassLongA"})) {
    EXPECT_NE(CallArgs(line)[0], "dialog") << line;
  }
}

TEST_F(TaskListTest, DialogsOwnedByToolWindowRecordItAsRootEachTime) {
  struct Case {
    const char* what;
    bool hiddenTool;
    bool toolIcon;
  };
  const Case cases[] = {{"visible, with icon", false, true},
                        {"hidden, with icon", true, true},
                        {"visible, no icon", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    ClearAllTables();
    FreshPsapi();
    HICON paletteIcon = sim::NewIcon("paletteIcon");
    sim::Window tool("Palette");
    tool.Name("tool").Title("Palette").Tool();
    if (c.hiddenTool) tool.Hidden();
    if (c.toolIcon) tool.Icons(0, paletteIcon);
    HWND toolWindow = tool.Add();
    HWND first = sim::Window("#32770").Name("first").Title("Find").Owner(toolWindow).Add();
    HWND second = sim::Window("#32770").Name("second").Title("Replace").Owner(toolWindow).Add();

    ASSERT_EQ(BuildAndAnswer(), 2);
    EXPECT_EQ(Listed(), (std::vector<HWND>{first, second}));
    EXPECT_EQ(RootCount(toolWindow), 2);
    HICON expected = c.toolIcon ? paletteIcon : LoadIconA(0, IDI_WINLOGO);
    EXPECT_EQ(TaskList[0].icon, expected);
    EXPECT_EQ(TaskList[1].icon, expected);
  }
}

// A window of another class owned by a tool window finds its root only when a
// dialog owned by the same tool window put it there; the chain to the root may
// be longer than one step.
TEST_F(TaskListTest, OwnedWindowUnderToolRootNeedsADialogOfThatRoot) {
  for (int withDialog = 0; withDialog < 2; withDialog++) {
    SCOPED_TRACE(withDialog ? "with dialog" : "without dialog");
    sim::Reset();
    ClearAllTables();
    FreshPsapi();
    HWND tool = sim::Window("Floater").Name("tool").Title("Floater").Tool().Add();
    HWND middle = sim::Window("Middle").Name("middle").Title("").Owner(tool).Add();
    HWND popup = sim::Window("Popup").Name("popup").Title("Popup").Owner(middle).Add();
    HWND dialog = 0;
    if (withDialog) dialog = sim::Window("#32770").Name("dialog").Title("Ask").Owner(middle).Add();

    BuildTaskList();
    if (withDialog) {
      EXPECT_EQ(Listed(), (std::vector<HWND>{popup, dialog}));
      EXPECT_EQ(RootCount(tool), 1);
    } else {
      EXPECT_EQ(Listed(), std::vector<HWND>{});
      EXPECT_EQ(RootCount(tool), 0);
    }
    EXPECT_EQ(RootCount(middle), 0);
  }
}

// The owned window listed before its root belongs to another process (a
// plug-in's window owned by its host, say): its row has the root's icon but
// its own process's module path.
TEST_F(TaskListTest, OwnedWindowBeforeItsRootIsListedAfterItIsNot) {
  HICON rootIcon = sim::NewIcon("rootIcon");
  HICON ownIcon = sim::NewIcon("ownIcon");
  DWORD rootProcess = sim::AddProcess("C:\\Apps\\Host.exe");
  DWORD ownedProcess = sim::AddProcess("C:\\Apps\\Guest.exe");
  HWND root = sim::Window("Main").Name("root").Title("Main").Icons(rootIcon, rootIcon)
                  .Process(rootProcess).Add();
  // Topmost, so that it is enumerated before its owner.
  HWND before = sim::Window("Popup").Name("before").Title("Before").Owner(root).Topmost()
                    .Icons(ownIcon, ownIcon).Process(ownedProcess).Add();
  HWND after = sim::Window("Popup").Name("after").Title("After").Owner(root)
                   .Icons(ownIcon, ownIcon).Add();
  ASSERT_EQ(sim::ZOrder(), (std::vector<HWND>{before, root, after}));

  ASSERT_EQ(BuildAndAnswer(), 2);
  EXPECT_EQ(Listed(), (std::vector<HWND>{before, root}));
  EXPECT_EQ(TaskList[0].icon, rootIcon);  // asked of the root, not of the owned window
  EXPECT_EQ(TaskList[1].icon, rootIcon);
  EXPECT_STREQ(TaskList[0].modulePath, "C:\\Apps\\Guest.exe");
  EXPECT_STREQ(TaskList[1].modulePath, "C:\\Apps\\Host.exe");
  EXPECT_EQ(IconQueriesTo("before"), 0);
  EXPECT_EQ(IconQueriesTo("after"), 0);
}

// A program may give a window an owner that leads back to it. The walk to the
// owner root ends all the same: the windows of the loop never reach a root,
// so only the unowned window is listed. A walk that never ends would hang
// the build; the watchdog turns that into a failure.
TEST_F(TaskListTest, OwnerChainThatLoopsEndsTheBuild) {
  HWND first = sim::Window("Main").Name("first").Title("First").Add();
  HWND second = sim::Window("Main").Name("second").Title("Second").Owner(first).Add();
  HWND dialog = sim::Window("#32770").Name("dialog").Title("Ask").Owner(second).Add();
  HWND plain = sim::Window("Main").Name("plain").Title("Plain").Add();
  SetWindowLongPtrA(first, GWLP_HWNDPARENT, (LONG_PTR)second);
  ASSERT_EQ(GetWindow(first, GW_OWNER), second);

  std::atomic<bool> done(false);
  std::thread watchdog([&done] {
    for (int i = 0; i < 600 && !done; i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) {
      std::fprintf(stderr, "BuildTaskList did not end over a looping owner chain\n");
      std::_Exit(1);
    }
  });
  int count = BuildTaskList();
  done = true;
  watchdog.join();

  EXPECT_EQ(count, 1);
  EXPECT_EQ(Listed(), (std::vector<HWND>{plain}));
  EXPECT_EQ(RootTable[0], plain);
  EXPECT_EQ(RootTable[1], (HWND)0);
  EXPECT_EQ(RootCount(dialog), 0);
}

// A window with a parent and no owner is looked up by its own handle, which
// the first pass never records; a dialog of that kind records nothing either.
TEST_F(TaskListTest, WindowWithParentAndNoOwnerIsNotListed) {
  HWND frame = sim::Window("Frame").Name("frame").Title("Frame").Add();
  HWND child = sim::Window("#32770").Name("child").Title("Child dialog").Parent(frame).Add();
  HWND other = sim::Window("Pane").Name("pane").Title("Pane").Parent(frame).Add();
  ASSERT_EQ(BuildTaskList(), 1);
  EXPECT_EQ(Listed(), (std::vector<HWND>{frame}));
  EXPECT_EQ(RootCount(frame), 1);
  EXPECT_EQ(RootCount(child), 0);
  EXPECT_EQ(RootCount(other), 0);
  EXPECT_EQ(RootTable[1], (HWND)0);
}

TEST_F(TaskListTest, ClassNameMustBeExactlyTheDialogClass) {
  const char* names[] = {"#3277", "#327700", "#32770 ", "#32771"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    sim::Reset();
    ClearAllTables();
    FreshPsapi();
    HWND tool = sim::Window("Floater").Title("Floater").Tool().Add();
    sim::Window(name).Title("Almost a dialog").Owner(tool).Add();
    EXPECT_EQ(BuildTaskList(), 0);
    EXPECT_EQ(RootCount(tool), 0);
  }
}

// Where PSAPI fails, the path comes from QueryFullProcessImageNameA; only
// without both (or for a process that cannot be opened at all) it stays empty.
TEST_F(TaskListTest, ModulePathFailuresLeaveItEmpty) {
  struct Case {
    const char* what;
    bool library, enumModules, fileName, openable, queryImage;
    bool enumFails = false, fileNameFails = false;  // on the viewer's open process handle
  };
  const Case cases[] = {
      {"all there", true, true, true, true, true},
      {"PSAPI alone", true, true, true, true, false},
      {"no PSAPI", false, true, true, true, false},
      {"no EnumProcessModules", true, false, true, true, false},
      {"no GetModuleFileNameExA", true, true, false, true, false},
      {"process cannot be opened", true, true, true, false, false},
      {"EnumProcessModules fails", true, true, true, true, false, true, false},
      {"GetModuleFileNameExA fails", true, true, true, true, false, false, true},
      {"no PSAPI, image name", false, true, true, true, true},
      {"no EnumProcessModules, image name", true, false, true, true, true},
      {"no GetModuleFileNameExA, image name", true, true, false, true, true},
      {"process cannot be opened, image name", true, true, true, false, true},
      {"EnumProcessModules fails, image name", true, true, true, true, true, true, false},
      {"GetModuleFileNameExA fails, image name", true, true, true, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    ClearAllTables();
    sim::SetPsapi(c.library, c.enumModules, c.fileName);
    sim::SetKernelExports(true, c.queryImage);
    FreshPsapi();
    DWORD process = sim::AddProcess("C:\\Apps\\Viewer.exe", c.openable);
    DWORD good = sim::AddProcess("C:\\Apps\\Good.exe");
    sim::FailModuleQueries(process, c.enumFails, c.fileNameFails);
    sim::Window("App").Title("Viewer").Process(process).Add();
    sim::Window("App").Title("Good").Process(good).Add();
    ASSERT_EQ(BuildTaskList(), 2);
    bool psapi = c.library && c.enumModules && c.fileName;
    bool viewer = (psapi && !c.enumFails && !c.fileNameFails) || c.queryImage;
    EXPECT_STREQ(TaskList[0].modulePath, viewer && c.openable ? "C:\\Apps\\Viewer.exe" : "");
    EXPECT_STREQ(TaskList[1].modulePath, psapi || c.queryImage ? "C:\\Apps\\Good.exe" : "");
    ForgetProcessPaths();
    EXPECT_EQ(sim::OpenProcessHandles(), 0);
    UnloadOptionalLibrary(LIBRARY_PSAPI);
    UnloadOptionalLibrary(LIBRARY_KERNEL32);
  }
}

// Windows of one process share its path: the process is opened and asked
// once, whatever the number of its windows and wherever they stand, and not
// again at later builds; every entry still carries its own process's path
// (empty for a process that cannot be opened, which each build tries again).
// A window that is not listed costs no lookup.
TEST_F(TaskListTest, ModulePathIsLookedUpOncePerProcess) {
  DWORD one = sim::AddProcess("C:\\Apps\\One.exe");
  DWORD two = sim::AddProcess("D:\\Tools\\two.exe");
  DWORD closed = sim::AddProcess("C:\\Apps\\Closed.exe", false);
  DWORD hidden = sim::AddProcess("C:\\Apps\\Hidden.exe");
  DWORD other = sim::AddThread(one);
  struct Row {
    DWORD process;
    const char* path;
  };
  const Row rows[] = {
      {one, "C:\\Apps\\One.exe"}, {two, "D:\\Tools\\two.exe"}, {closed, ""},
      {one, "C:\\Apps\\One.exe"}, {closed, ""},                   {two, "D:\\Tools\\two.exe"},
      {one, "C:\\Apps\\One.exe"},
  };
  sim::Window("App").Title("Not listed").Process(hidden).Hidden().Add();
  std::vector<HWND> windows;
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    sim::Window w("App");
    w.Title("Window " + std::to_string(i));
    // Another thread of the same process is the same process.
    if (i == 3) w.Thread(other);
    else w.Process(rows[i].process);
    windows.push_back(w.Add());
  }

  for (int build = 0; build < 2; build++) {
    SCOPED_TRACE(build);
    sim::ClearLog();
    ASSERT_EQ(BuildTaskList(), (int)windows.size());
    EXPECT_EQ(Listed(), windows);
    for (size_t i = 0; i < windows.size(); i++) {
      SCOPED_TRACE(i);
      EXPECT_STREQ(TaskList[i].modulePath, rows[i].path);
    }
    // The processes opened, in order, a lookup's further attempts on the
    // same process (another access right) counted once.
    std::vector<std::string> opened;
    for (const std::string& line : sim::LogOf({"OpenProcess"})) {
      std::vector<std::string> args = CallArgs(line);
      if (args.size() == 3 && (opened.empty() || opened.back() != args[2]))
        opened.push_back(args[2]);
    }
    if (build == 0) {
      EXPECT_EQ(opened, (std::vector<std::string>{std::to_string(one), std::to_string(two),
                                                  std::to_string(closed)}));
      EXPECT_EQ(sim::LogOf({"EnumProcessModules"}).size(), 2u);
    } else {
      EXPECT_EQ(opened, (std::vector<std::string>{std::to_string(closed)}));
      EXPECT_EQ(sim::LogOf({"EnumProcessModules"}).size(), 0u);
    }
    EXPECT_EQ(sim::OpenProcessHandles(), 2);
  }
}

TEST_F(TaskListTest, LongModulePathIsCutAndTerminated) {
  std::string path = "C:\\";
  while (path.size() < 300) path += "deep\\";
  path += "app.exe";
  DWORD process = sim::AddProcess(path);
  sim::Window("App").Title("Deep").Process(process).Add();
  ASSERT_EQ(BuildTaskList(), 1);
  EXPECT_EQ(strnlen(TaskList[0].modulePath, MAX_PATH), (size_t)MAX_PATH - 1);
  EXPECT_EQ(std::string(TaskList[0].modulePath), path.substr(0, MAX_PATH - 1));
}

TEST_F(TaskListTest, IconPreferenceBySize) {
  struct Case {
    int size;
    bool small, classSmall, big, classBig;
    const char* expected;  // name of the icon once the answers are in, or "logo"
    const char* kinds;     // wParam of each WM_GETICON, in order
  };
  // ICON_SMALL, never ICON_SMALL2: the latter makes a small icon up from the
  // big one and would hide the class's small icon.
  const Case cases[] = {
      {1, true, true, true, true, "small", "0 1"},
      {1, false, true, true, true, "classSmall", "0 1"},
      {1, false, false, true, true, "big", "0 1"},
      {1, false, false, false, true, "classBig", "0 1"},
      {1, false, false, true, false, "big", "0 1"},  // only a big icon
      {1, false, false, false, false, "logo", "0 1"},
      {2, true, true, true, true, "big", "1"},
      {2, true, true, false, true, "classBig", "1"},
      {2, true, true, false, false, "logo", "1"},
      {0, true, true, true, true, "big", "1"},
      {3, true, true, false, true, "classBig", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " sources " << c.small
                                    << c.classSmall << c.big << c.classBig);
    sim::Reset();
    ClearAllTables();
    FreshPsapi();
    Settings.Icon.Size = c.size;
    HICON small = sim::NewIcon("small"), classSmall = sim::NewIcon("classSmall");
    HICON big = sim::NewIcon("big"), classBig = sim::NewIcon("classBig");
    sim::Window("App")
        .Name("app")
        .Title("App")
        .Icons(c.small ? small : 0, c.big ? big : 0)
        .ClassIcons(c.classSmall ? classSmall : 0, c.classBig ? classBig : 0)
        .Add();
    DWORD start = sim::Now();
    ASSERT_EQ(BuildTaskList(), 1);
    EXPECT_EQ(sim::Now(), start);
    // Before the answers: the class's icon by the same preference.
    HICON first = c.size == 1 && c.classSmall ? classSmall
                  : c.classBig                ? classBig
                                              : LoadIconA(0, IDI_WINLOGO);
    EXPECT_EQ(TaskList[0].icon, first);
    sim::Pump();
    std::string expected = c.expected;
    HICON want = expected == "small"        ? small
                 : expected == "classSmall" ? classSmall
                 : expected == "big"        ? big
                 : expected == "classBig"   ? classBig
                                            : LoadIconA(0, IDI_WINLOGO);
    EXPECT_EQ(TaskList[0].icon, want);
    // No icon query waits.
    EXPECT_TRUE(sim::LogOf({"SendMessageA", "SendMessageTimeoutA"}).empty());
    std::string kinds;
    for (const std::string& line : sim::LogOf({"SendMessageCallbackA"})) {
      std::vector<std::string> args = CallArgs(line);
      ASSERT_GE(args.size(), 6u) << line;
      EXPECT_EQ(args[1], std::to_string(WM_GETICON)) << line;
      kinds += (kinds.empty() ? "" : " ") + args[2];
      EXPECT_EQ(args[3], "0") << line;
      EXPECT_EQ(args[4], "callback") << line;
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

// A window of the building thread itself answers before the question
// returns: its row has its own icon at once.
TEST_F(TaskListTest, WindowOfTheBuildingThreadHasItsIconAtOnce) {
  HICON own = sim::NewIcon("own");
  sim::Window("Host").Name("host").Title("Host").Thread(sim::HostThread()).Icons(0, own).Add();
  ASSERT_EQ(BuildTaskList(), 1);
  EXPECT_EQ(TaskList[0].icon, own);
}

// A hung application with two dialogs: its root is asked once, without a
// wait, and not again while that question is unanswered; its rows show the
// class icon or the default one until it answers.
TEST_F(TaskListTest, WindowThatNeverAnswersIsAskedOnceAndCostsNoWait) {
  for (int size = 1; size <= 2; size++) {
    for (int classIcon = 0; classIcon < 2; classIcon++) {
      SCOPED_TRACE(testing::Message() << "size " << size << " class icon " << classIcon);
      sim::Reset();
      ClearAllTables();
      FreshPsapi();
      Settings.Icon.Size = size;
      HICON own = sim::NewIcon("own");
      HICON cls = sim::NewIcon("cls");
      HWND hung = sim::Window("Main").Name("hung").Title("Busy").Icons(own, own)
                 .ClassIcons(classIcon ? cls : 0, classIcon ? cls : 0).Hung().Add();
      HWND first = sim::Window("#32770").Name("first").Title("First").Owner(hung).Topmost().Add();
      HWND second = sim::Window("#32770").Name("second").Title("Second").Owner(hung).Topmost().Add();
      HWND fine = sim::Window("Main").Name("fine").Title("Fine").Icons(own, own).Add();
      ASSERT_EQ(sim::ZOrder(), (std::vector<HWND>{first, second, hung, fine}));

      DWORD start = sim::Now();
      ASSERT_EQ(BuildAndAnswer(), 4);
      EXPECT_EQ(sim::Now(), start);
      EXPECT_EQ(Listed(), (std::vector<HWND>{first, second, hung, fine}));
      HICON want = classIcon ? cls : LoadIconA(0, IDI_WINLOGO);
      int kinds = size == 1 ? 2 : 1;
      EXPECT_EQ(IconQueriesTo("hung"), kinds);
      for (int i = 0; i < CountTasks(); i++) {
        if (TaskList[i].window == fine) EXPECT_EQ(TaskList[i].icon, own);
        else EXPECT_EQ(TaskList[i].icon, want);
      }
      BuildAndAnswer();
      EXPECT_EQ(IconQueriesTo("hung"), kinds);
      EXPECT_EQ(sim::Now(), start);
      // Once it answers, every row that shows its icon has it.
      sim::SetHung(hung, false);
      sim::Pump();
      for (int i = 0; i < CountTasks(); i++) EXPECT_EQ(TaskList[i].icon, own);
    }
  }
}

TEST_F(TaskListTest, HungThreadCostsNoWait) {
  DWORD stuck = sim::AddThread(sim::AddProcess("C:\\Apps\\stuck.exe"));
  HICON own = sim::NewIcon("own");
  for (const char* name : {"one", "two", "three"}) {
    HWND w = sim::Window("Stuck").Name(name).Title(name).Thread(stuck).Icons(own, own).Add();
    sim::SetHung(w, true);
  }
  HWND fine = sim::Window("Main").Name("fine").Title("Fine").Icons(own, own).Add();

  DWORD start = sim::Now();
  ASSERT_EQ(BuildAndAnswer(), 4);
  EXPECT_EQ(IconQueriesTo("one") + IconQueriesTo("two") + IconQueriesTo("three"), 3);
  EXPECT_EQ(sim::Now(), start);
  EXPECT_FALSE(IsSilentThread(stuck));
  for (int i = 0; i < 3; i++) EXPECT_EQ(TaskList[i].icon, LoadIconA(0, IDI_WINLOGO));
  EXPECT_EQ(TaskList[3].window, fine);
  EXPECT_EQ(TaskList[3].icon, own);
}

// A send refused at once (a program the system protects, or a window system
// that passes no WM_GETICON between processes) cost no wait: the thread is
// still asked for its other windows, and the preview may still ask it. Wine
// refuses without setting the last error, so an ERROR_TIMEOUT left from a
// hung thread asked earlier in the same build (for a title) must not be read
// as this thread's.
TEST_F(TaskListTest, RefusedIconQueryIsNotTakenForASilentThread) {
  const struct {
    const char* name;
    bool hungBefore;  // a hung thread of the host's process is listed first
    bool asWine;      // refused without an error, else with ERROR_ACCESS_DENIED
  } cases[] = {
      {"refused with an error", false, false},
      {"refused as under Wine", false, true},
      {"refused as under Wine after a hung thread", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    HICON own = sim::NewIcon("own");
    DWORD stuck = sim::AddThread(sim::HostProcess());
    if (c.hungBefore) sim::Window("Stuck").Name("stuck").Title("stuck").Thread(stuck).Hung().Add();
    DWORD guarded = sim::AddThread(sim::AddProcess("C:\\Apps\\guarded.exe"));
    for (const char* name : {"one", "two"}) {
      HWND w = sim::Window("Guarded").Name(name).Title(name).Thread(guarded).Icons(own, own).Add();
      if (!c.asWine) sim::RefuseSends(w, 5);  // ERROR_ACCESS_DENIED
    }
    sim::RefuseIconQueriesBetweenProcesses(c.asWine);
    // Without InternalGetWindowText the hung window's title is asked, within
    // the bound, and that wait runs out: the hung window is not listed.
    UnloadOptionalLibrary(LIBRARY_USER32);
    ASSERT_EQ(BuildTaskList(), 2);
    EXPECT_EQ(IconQueriesTo("one"), 1);
    EXPECT_EQ(IconQueriesTo("two"), 1);
    EXPECT_FALSE(IsSilentThread(guarded));
    EXPECT_EQ(IsSilentThread(stuck) != 0, c.hungBefore);
  }
}

// The same on the title path: a title query refused at once without an
// error, after a hung thread's title wait ran out in the same build, leaves
// the refusing thread asked for its further windows.
TEST_F(TaskListTest, RefusedTitleQueryIsNotTakenForASilentThread) {
  DWORD stuck = sim::AddThread(sim::HostProcess());
  sim::Window("Stuck").Name("stuck").Title("stuck").Thread(stuck).Hung().Add();
  DWORD guarded = sim::AddThread(sim::HostProcess());
  for (const char* name : {"one", "two"}) {
    HWND w = sim::Window("Guarded").Name(name).Title(name).Thread(guarded).Add();
    sim::RefuseSends(w, sim::kRefuseSilently);
  }
  UnloadOptionalLibrary(LIBRARY_USER32);
  sim::ClearLog();
  BuildTaskList();
  EXPECT_TRUE(IsSilentThread(stuck));
  EXPECT_FALSE(IsSilentThread(guarded));
  int asked = 0;
  for (const std::string& line : sim::LogOf({"SendMessageTimeoutA"}))
    asked += line.rfind("SendMessageTimeoutA(two, ", 0) == 0;
  EXPECT_GE(asked, 1);
}

TEST_F(TaskListTest, RootsBeyondCapacityAreNotRecorded) {
  HWND top = sim::Window("App").Name("top").Title("Top").Add();
  for (int i = 2; i < MAX_TASKS; i++) sim::Window("Idle").Title("Idle").Hidden().Add();
  HWND last = sim::Window("App").Name("last").Title("Last").Add();
  HWND beyond = sim::Window("App").Name("beyond").Title("Beyond").Add();

  EXPECT_EQ(BuildTaskList(), 2);
  EXPECT_EQ(Listed(), (std::vector<HWND>{top, last}));
  EXPECT_EQ(RootTable[0], top);
  EXPECT_EQ(RootTable[MAX_TASKS - 1], last);
  EXPECT_EQ(RootCount(beyond), 0);
}

// More qualifying windows than the list holds: the first MAX_TASKS are listed
// and nothing is written past the table. The owned windows all find their
// (hidden) root, so they get past every test but the capacity.
TEST_F(TaskListTest, ListStopsAtCapacity) {
  for (int owned = 0; owned < 2; owned++) {
    SCOPED_TRACE(owned ? "owned by one hidden root" : "unowned");
    sim::Reset();
    ClearAllTables();
    FreshPsapi();
    HWND root = owned ? sim::Window("Main").Title("Root").Hidden().Add() : (HWND)0;
    std::vector<HWND> windows;
    for (int i = 0; i < 6000; i++) {
      sim::Window w("Popup");
      w.Title("Window");
      if (owned) w.Owner(root);
      windows.push_back(w.Add());
    }
    ASSERT_EQ(BuildTaskList(), MAX_TASKS);
    EXPECT_EQ(CountTasks(), MAX_TASKS);
    EXPECT_EQ(TaskList[0].window, windows[0]);
    EXPECT_EQ(TaskList[MAX_TASKS - 1].window, windows[MAX_TASKS - 1]);
    EXPECT_EQ(TaskList[MAX_TASKS - 1].activationWindow, windows[MAX_TASKS - 1]);
    // Only the roots that were recorded are there; nothing ran over from the list.
    EXPECT_EQ(RootTable[0], owned ? root : windows[0]);
    EXPECT_EQ(RootTable[1], owned ? (HWND)0 : windows[1]);
  }
}

TEST_F(TaskListTest, BuildLeavesMarksAndClearsEveryOldRecord) {
  // What an earlier build and grouping may have left: ten entries, a longer
  // root table, and marks everywhere.
  for (int i = 0; i < 10; i++) {
    TaskList[i].window = (HWND)(uintptr_t)(0x900000 + i * 4);
    TaskList[i].activationWindow = TaskList[i].window;
    TaskList[i].icon = (HICON)(uintptr_t)(0x910000 + i * 4);
    strcpy(TaskList[i].modulePath, "C:\\Old\\old.exe");
  }
  for (int i = 0; i < 14; i++) RootTable[i] = (HWND)(uintptr_t)(0x920000 + i * 4);
  for (int i = 0; i < MAX_TASKS; i++) TaskList[i].mark = i % 6;

  HWND a = sim::Window("App").Title("A").Add();
  HWND b = sim::Window("App").Title("B").Add();
  ASSERT_EQ(BuildTaskList(), 2);
  EXPECT_EQ(Listed(), (std::vector<HWND>{a, b}));
  for (int i = 0; i < MAX_TASKS; i++) {
    ASSERT_EQ(TaskList[i].mark, i % 6) << i;
  }
  for (int i = 2; i < 16; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TaskList[i].window, (HWND)0);
    EXPECT_EQ(TaskList[i].activationWindow, (HWND)0);
    EXPECT_EQ(TaskList[i].icon, (HICON)0);
    EXPECT_EQ(TaskList[i].modulePath[0], 0);
    EXPECT_EQ(RootTable[i], (HWND)0);
  }
}

}  // namespace
