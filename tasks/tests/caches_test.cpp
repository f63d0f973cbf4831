// What a build keeps and reuses: module paths per process across openings,
// store-app frames grouped by the app they host, the first pass's facts in
// the second pass (the list must stay exactly the rules' list), and what an
// opening asks the window system per window.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"
#include "tasks/tests/desktop.h"
#include "tasks/tests/tables.h"

namespace {

void FreshLibraries() {
  FreshPsapi();
  dwmapiModule = 0;
  dwmGetWindowAttribute = 0;
  LoadOptionalLibrary(LIBRARY_DWMAPI);
}

void FreshDesktop() {
  sim::Reset();
  ClearAllTables();
  Settings.Icon.Size = 2;
  FreshLibraries();
}

class Caches : public ::testing::Test {
 protected:
  void SetUp() override { FreshDesktop(); }
  void TearDown() override {
    ForgetProcessPaths();
    EXPECT_EQ(sim::OpenProcessHandles(), 0);
    UnloadOptionalLibrary(LIBRARY_PSAPI);
    UnloadOptionalLibrary(LIBRARY_KERNEL32);
    UnloadOptionalLibrary(LIBRARY_DWMAPI);
    EXPECT_EQ(sim::UnboundedWaits(), 0);
  }
};

// The processes opened by the calls logged since the log was cleared.
std::vector<std::string> Opened() {
  std::vector<std::string> out;
  for (const std::string& line : sim::LogOf({"OpenProcess"})) out.push_back(line);
  return out;
}

// A process's path is read once and kept while the process runs, held open
// so that its id cannot go to another program. Once it has ended the entry
// goes, the handle is closed, and the id, given to a new program, gets that
// program's path.
TEST_F(Caches, PathKeptUntilTheProcessEndsAndItsIdIsReused) {
  for (int limited = 1; limited >= 0; limited--) {
    SCOPED_TRACE(limited ? "limited query right" : "Windows XP: full query right");
    FreshDesktop();
    sim::SetLimitedAccessKnown(limited != 0);
    DWORD old = sim::AddProcess("C:\\Apps\\Old.exe");
    DWORD other = sim::AddProcess("C:\\Apps\\Other.exe");
    sim::Window("App").Title("Old").Process(old).Add();
    sim::Window("App").Title("Other").Process(other).Add();

    ASSERT_EQ(BuildTaskList(), 2);
    EXPECT_STREQ(TaskList[0].modulePath, "C:\\Apps\\Old.exe");
    EXPECT_EQ(sim::OpenProcessHandles(), 2);

    // Known and running: one wait of no time each, nothing opened.
    sim::ClearLog();
    ASSERT_EQ(BuildTaskList(), 2);
    EXPECT_STREQ(TaskList[0].modulePath, "C:\\Apps\\Old.exe");
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(sim::LogOf({"WaitForSingleObject"}),
              (std::vector<std::string>{"WaitForSingleObject(process:Old.exe, 0)",
                                        "WaitForSingleObject(process:Other.exe, 0)"}));

    // The program ends; while the handle is held its id stays taken.
    sim::EndProcess(old);
    EXPECT_EQ(sim::ReuseProcessId(old, "C:\\Apps\\New.exe"), 0u);
    sim::ClearLog();
    ASSERT_EQ(BuildTaskList(), 1);
    EXPECT_EQ(sim::LogOf({"CloseHandle"}), std::vector<std::string>{"CloseHandle(process:Old.exe)"});
    EXPECT_EQ(sim::OpenProcessHandles(), 1);

    // The id comes back as another program: its own path.
    ASSERT_EQ(sim::ReuseProcessId(old, "C:\\Apps\\New.exe"), old);
    sim::Window("App").Title("New").Process(old).Add();
    ASSERT_EQ(BuildTaskList(), 2);
    EXPECT_STREQ(TaskList[1].modulePath, "C:\\Apps\\New.exe");
    EXPECT_EQ(sim::OpenProcessHandles(), 2);
    ForgetProcessPaths();
    EXPECT_EQ(sim::OpenProcessHandles(), 0);
  }
}

// A process that ends while a window of it is still listed in the same
// build cannot be: its windows go with it. One whose path could not be read
// is not kept, and asked again at the next build.
TEST_F(Caches, PathThatCouldNotBeReadIsAskedAgain) {
  DWORD starting = sim::AddProcess("C:\\Apps\\Starting.exe");
  sim::SetKernelExports(true, false);
  UnloadOptionalLibrary(LIBRARY_KERNEL32);
  LoadOptionalLibrary(LIBRARY_KERNEL32);
  sim::FailModuleQueries(starting, true, false);
  sim::Window("App").Title("Starting").Process(starting).Add();
  ASSERT_EQ(BuildTaskList(), 1);
  EXPECT_STREQ(TaskList[0].modulePath, "");
  EXPECT_EQ(sim::OpenProcessHandles(), 0);
  sim::FailModuleQueries(starting, false, false);
  ASSERT_EQ(BuildTaskList(), 1);
  EXPECT_STREQ(TaskList[0].modulePath, "C:\\Apps\\Starting.exe");
}

// Store apps: frames of ApplicationFrameHost.exe, each hosting a child of
// the app's own process. (Wine has no store apps; this is the simulated
// desktop only.)
TEST_F(Caches, StoreAppFramesTakeTheirAppsPath) {
  const char kHost[] = "C:\\Windows\\System32\\ApplicationFrameHost.exe";
  const char kCalculator[] = "C:\\Program Files\\WindowsApps\\Calculator\\Calculator.exe";
  const char kSettings[] = "C:\\Windows\\ImmersiveControlPanel\\SystemSettings.exe";
  DWORD host = sim::AddProcess(kHost);
  DWORD calculator = sim::AddProcess(kCalculator);
  DWORD settings = sim::AddProcess(kSettings);
  HWND calc = sim::Window("ApplicationFrameWindow").Title("Calculator").Process(host).Add();
  // The frame's own title bar comes first and belongs to the frame host.
  sim::Window("ApplicationFrameTitleBarWindow").Child(calc).Process(host).Add();
  sim::Window("Windows.UI.Core.CoreWindow").Title("Calculator").Child(calc).Process(calculator)
      .Add();
  HWND set = sim::Window("ApplicationFrameWindow").Title("Settings").Process(host).Add();
  sim::Window("Windows.UI.Core.CoreWindow").Title("Settings").Child(set).Process(settings).Add();
  // Suspended: the app's window is no longer inside its frame.
  HWND suspended = sim::Window("ApplicationFrameWindow").Title("Photos").Process(host).Add();
  // Another window of the frame host, of another class.
  HWND plain = sim::Window("Other").Title("Other").Process(host).Add();

  sim::ClearLog();
  ASSERT_EQ(BuildTaskList(), 4);
  EXPECT_EQ(Listed(), (std::vector<HWND>{calc, set, suspended, plain}));
  EXPECT_STREQ(TaskList[0].modulePath, kCalculator);
  EXPECT_STREQ(TaskList[1].modulePath, kSettings);
  EXPECT_STREQ(TaskList[2].modulePath, kHost);
  EXPECT_STREQ(TaskList[3].modulePath, kHost);
  // Only the frames are searched.
  EXPECT_EQ(sim::LogOf({"EnumChildWindows"}).size(), 3u);

  // Grouping by application: the calculator alone.
  selection = 0;
  int index = -1;
  EXPECT_EQ(ToggleGrouping(1, &index), 1);
  EXPECT_EQ(TaskList[0].window, calc);
  ToggleGrouping(0, &index);
}

// ---- The differential test ----------------------------------------------------

// The rules in their literal order, asking every window afresh: the list the
// build must give.
std::vector<HWND> referenceRoots;
std::vector<HWND> referenceList;

bool ReferenceTool(HWND window) {
  return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
}

HWND ReferenceOwnerRoot(HWND owner) {
  HWND root = owner;
  for (int depth = 0; depth < 65536; depth++) {
    HWND next = GetWindow(root, GW_OWNER);
    if (!next) break;
    root = next;
  }
  return root;
}

BOOL CALLBACK ReferenceCollectRoots(HWND window, LPARAM) {
  HWND parent = GetParent(window);
  HWND owner = GetWindow(window, GW_OWNER);
  if (!parent && !owner) {
    if (!ReferenceTool(window)) referenceRoots.push_back(window);
    return TRUE;
  }
  char name[257] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) != "#32770") return TRUE;
  if (owner) {
    HWND root = ReferenceOwnerRoot(owner);
    if (ReferenceTool(root)) referenceRoots.push_back(root);
  }
  return TRUE;
}

BOOL CALLBACK ReferenceCollectTasks(HWND window, LPARAM) {
  if (WindowTitleLength(window) <= 0) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  DWORD cloaked = 0;
  if (dwmGetWindowAttribute && dwmGetWindowAttribute(window, 14, &cloaked, sizeof cloaked) == S_OK &&
      cloaked)
    return TRUE;
  if (!IsWindowEnabled(window)) return TRUE;
  if (ReferenceTool(window)) return TRUE;
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(window, &rect);
  if (rect.bottom - rect.top <= 0 || rect.right - rect.left <= 0) return TRUE;
  HWND owner = GetWindow(window, GW_OWNER);
  HWND related = owner ? ReferenceOwnerRoot(owner) : GetParent(window);
  HWND key = owner ? related : window;
  for (HWND listed : referenceList)
    if (listed == window || (related && listed == related)) return TRUE;
  bool root = false;
  for (HWND r : referenceRoots) root = root || r == key;
  if (root) referenceList.push_back(window);
  return TRUE;
}

std::vector<HWND> ReferenceList() {
  referenceRoots.clear();
  referenceList.clear();
  EnumWindows(ReferenceCollectRoots, 0);
  EnumWindows(ReferenceCollectTasks, 0);
  return referenceList;
}

// Owners, dialogs, tool windows, children, invisible, disabled, cloaked,
// empty-titled and empty windows, and now and then an owner loop. Dense
// desktops have more invisible windows, tool windows and owner chains, so
// that listed windows often stand below invisible roots, tool roots and the
// dialogs that make them roots.
void LayRandomDesktop(std::mt19937& random, bool dense = false) {
  auto chance = [&random](int percent) { return (int)(random() % 100) < percent; };
  std::vector<DWORD> processes;
  for (int i = 0; i < 3; i++) processes.push_back(sim::AddProcess("C:\\P\\" + std::to_string(i) + ".exe"));
  std::vector<HWND> made;
  int count = 4 + (int)(random() % 28);
  for (int i = 0; i < count; i++) {
    const char* classes[] = {"App", "#32770", "#32770", "Palette"};
    sim::Window w(classes[random() % 4]);
    w.Title(chance(15) ? "" : "W" + std::to_string(i));
    w.Process(processes[random() % processes.size()]);
    if (chance(dense ? 50 : 30)) w.Hidden();
    if (chance(10)) w.Disabled();
    if (chance(dense ? 35 : 15)) w.Tool();
    if (chance(10)) w.Topmost();
    if (chance(5)) w.Rect(10, 10, 10 + (int)(random() % 2) * 50, 60);
    if (!made.empty() && chance(dense ? 65 : 45)) w.Owner(made[random() % made.size()]);
    else if (!made.empty() && chance(6)) w.Parent(made[random() % made.size()]);
    HWND h = w.Add();
    if (chance(10)) sim::SetCloaked(h, 1 + (DWORD)(random() % 2));
    made.push_back(h);
  }
  // An owner given later may point anywhere, also forward or round.
  for (int i = 0; i < 2 && made.size() > 2; i++) {
    if (!chance(20)) continue;
    HWND x = made[random() % made.size()];
    HWND y = made[random() % made.size()];
    SetWindowLongPtrA(x, GWLP_HWNDPARENT, (LONG_PTR)y);
    if (chance(60)) SetWindowLongPtrA(y, GWLP_HWNDPARENT, (LONG_PTR)x);
  }
}

TEST_F(Caches, ListIsTheListTheRulesGiveOnRandomDesktops) {
  for (unsigned seed = 1; seed <= 300; seed++) {
    SCOPED_TRACE(seed);
    FreshDesktop();
    std::mt19937 random(seed);
    LayRandomDesktop(random, seed > 100);
    std::vector<HWND> expected = ReferenceList();
    sim::ClearLog();
    BuildTaskList();
    ASSERT_EQ(Listed(), expected);
    // The same again, with what was kept from the build before.
    sim::ClearLog();
    BuildTaskList();
    ASSERT_EQ(Listed(), expected);
    ForgetProcessPaths();
    UnloadOptionalLibrary(LIBRARY_DWMAPI);
  }
}

// Past the facts the first pass keeps: a desktop of more top-level windows
// than the tables hold, most of them invisible roots, so that some of the
// random desktop's roots are beyond the table's capacity.
TEST_F(Caches, ListIsTheListTheRulesGiveBeyondTheTablesCapacity) {
  for (unsigned seed = 1; seed <= 6; seed++) {
    SCOPED_TRACE(seed);
    FreshDesktop();
    for (int i = 0; i < MAX_TASKS - 12; i++) sim::Window("Idle").Title("Idle").Hidden().Add();
    std::mt19937 random(seed);
    LayRandomDesktop(random, seed % 2 == 0);
    std::vector<HWND> expected = ReferenceList();
    BuildTaskList();
    ASSERT_EQ(Listed(), expected);
    ForgetProcessPaths();
    UnloadOptionalLibrary(LIBRARY_DWMAPI);
  }
}

// ---- Queries per window ---------------------------------------------------------

// An opening of a desktop of listed windows over a few processes, with four
// times as many invisible top-level windows: what it asks of the window
// system per invisible window and per listed one, printed for the notes.
// An invisible window that roots no listed window costs the first pass's one
// query (its style) and nothing in the second pass; the second opening of a
// listed window asks no module path.
TEST_F(Caches, QueriesPerListedAndPerInvisibleWindow) {
  const int listed = 20;
  std::vector<DWORD> processes;
  for (int i = 0; i < 5; i++) processes.push_back(sim::AddProcess("C:\\P\\" + std::to_string(i) + ".exe"));
  for (int i = 0; i < listed; i++) {
    sim::Window("App").Title("W" + std::to_string(i)).Process(processes[i % 5])
        .Icons(0, sim::NewIcon("icon")).Add();
  }
  std::vector<HWND> invisible;
  for (int i = 0; i < 4 * listed; i++)
    invisible.push_back(sim::Window("Hidden").Title("H").Process(processes[i % 5]).Hidden().Add());

  for (int opening = 1; opening <= 2; opening++) {
    sim::ClearLog();
    ASSERT_EQ(BuildTaskList(), listed);
    sim::Pump();
    int perInvisible = 0, total = 0;
    for (const std::string& line : sim::Log()) {
      if (line.rfind("EnumWindows", 0) == 0 || line.rfind("PeekMessage", 0) == 0) continue;
      total++;
      std::string first = line.substr(line.find('(') + 1);
      first = first.substr(0, first.find_first_of(",)"));
      if (first == "H") perInvisible++;
    }
    double invisibleCalls = (double)perInvisible / invisible.size();
    double listedCalls = (double)(total - perInvisible) / listed;
    std::printf("opening %d: %.2f calls per invisible window, %.2f per listed window\n", opening,
                invisibleCalls, listedCalls);
    EXPECT_EQ(perInvisible, (int)invisible.size());
    if (opening == 2) EXPECT_TRUE(sim::LogOf({"OpenProcess", "EnumProcessModules"}).empty());
  }
}

}  // namespace
