// The most recently used order: the rows over sequences of foreground
// changes, minimizing, closing and reused handles, with and without the
// system's foreground events; the rows' set always the Z order's; the
// initial selection; grouping; and the event hook's life on the hook thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "switcher/tests/desk.h"
#include "tasks/tasks.h"

namespace {

const char INI_PATH[] = "C:\\TTBase\\Plugins\\nuv.ini";

void StartWithOrder(int order) {
  desk::Start([order] {
    sim::WriteFile(INI_PATH, "[List]\nOrder=" + std::to_string(order) + "\n");
  });
}

std::vector<std::string> Rows() {
  std::vector<std::string> rows;
  for (int i = 0; i < MAX_TASKS && TaskList[i].window; ++i) rows.push_back(desk::NameOf(TaskList[i].window));
  return rows;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// The windows the task-list rules list now, in Z order, by name and sorted.
std::vector<std::string> ZOrderSet() {
  int kept = Settings.List.Order;
  Settings.List.Order = 0;
  BuildTaskList();
  std::vector<std::string> rows = Rows();
  Settings.List.Order = kept;
  std::sort(rows.begin(), rows.end());
  return rows;
}

// One desktop of four windows A B C D (A on top), each of its own program,
// driven by steps separated by ';':
//   front X   X comes to the front (SetForegroundWindow, as a click does)
//   min X     its program minimizes X (the foreground passes on)
//   close X   its program destroys X (the foreground passes on)
//   new X@Y   a new window X of a new program takes the handle Y had
//   open      the list opens and closes again (Escape)
//   switch    Alt+Tab once: the list opens and the plug-in switches
//   quiet     the system raises no foreground events from here on (Wine 8)
struct Case {
  const char* what;
  int order;
  const char* steps;
  const char* rows;  // after a last opening, top first
};

class RecentOrder : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { desk::Stop(); }
  std::map<std::string, HWND> windows;
};

TEST_P(RecentOrder, RowsFollowTheLastUse) {
  const Case& c = GetParam();
  StartWithOrder(c.order);
  std::vector<HWND> made = desk::Lay("A B C D");
  windows = {{"A", made[0]}, {"B", made[1]}, {"C", made[2]}, {"D", made[3]}};

  std::istringstream steps(c.steps);
  std::string step;
  while (std::getline(steps, step, ';')) {
    std::vector<std::string> w = Words(step);
    if (w.empty()) continue;
    SCOPED_TRACE(step);
    if (w[0] == "front") {
      ASSERT_TRUE(SetForegroundWindow(windows[w[1]]));
    } else if (w[0] == "min") {
      HWND h = windows[w[1]];
      DWORD thread = GetWindowThreadProcessId(h, nullptr);
      DWORD me = GetCurrentThreadId();
      sim::SetCurrentThread(thread);
      ShowWindow(h, SW_MINIMIZE);
      sim::SetCurrentThread(me);
    } else if (w[0] == "close") {
      sim::Destroy(windows[w[1]]);
    } else if (w[0] == "new") {
      std::string name = w[1].substr(0, w[1].find('@'));
      HWND old = windows[w[1].substr(w[1].find('@') + 1)];
      ASSERT_FALSE(IsWindow(old));
      HWND h = sim::Window("Fresh").Title(name).Name(name).Handle(old).Add();
      ASSERT_EQ(h, old);
      windows[name] = h;
    } else if (w[0] == "open") {
      desk::Send(SWM_NEXT);
      desk::Send(SWM_CANCEL);
    } else if (w[0] == "switch") {
      desk::Send(SWM_NEXT);
      desk::Send(SWM_COMMIT);
    } else if (w[0] == "quiet") {
      sim::RaiseForegroundEvents(false);
    } else {
      FAIL() << "unknown step";
    }
  }

  desk::Send(SWM_NEXT);
  EXPECT_EQ(Rows(), Words(c.rows));
  // The row after the foreground window's, which is listed first when it is
  // listed at all.
  std::vector<std::string> rows = Rows();
  std::string front = desk::NameOf(GetForegroundWindow());
  auto at = std::find(rows.begin(), rows.end(), front);
  if (at != rows.end()) {
    int row = (int)(at - rows.begin());
    EXPECT_EQ(selection, row + 1 < (int)rows.size() ? row + 1 : row - 1);
  }
  // Which windows are listed never changes, only their order.
  std::vector<std::string> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  desk::Send(SWM_CANCEL);
  EXPECT_EQ(sorted, ZOrderSet());
  EXPECT_EQ(sim::UnboundedWaits(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RecentOrder,
    ::testing::Values(
        // The Z order: a minimized window drops to the bottom.
        Case{"z order", 0, "front A; front B; front C; min C", "B A D C"},
        // A minimized window keeps its place; the one the foreground passed
        // to is the newest.
        Case{"minimized keeps its place", 1, "front A; front B; front C; min C", "B C A D"},
        Case{"windows never in front follow in z order", 1, "front C", "C A B D"},
        Case{"a closed window leaves no gap", 1, "front A; front B; front C; close B",
             "C A D"},
        // A new window that has the handle of a closed one seen in front at
        // an earlier opening is a window not seen yet.
        Case{"a reused handle is a window not seen yet", 1,
             "front A; front B; front C; open; close C; new E@C", "B A D E"},
        // Without the system's events: what the openings saw in front.
        Case{"openings count without events", 1,
             "quiet; front A; open; front B; open; front C; open; min C", "B C A D"},
        // And the plug-in's own switches: B was switched to, then minimized.
        Case{"the plug-in's switches count without events", 1, "quiet; front A; switch; min B",
             "A B C D"},
        Case{"the same switch in z order", 0, "quiet; front A; switch; min B", "A C D B"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!isalnum((unsigned char)ch)) ch = '_';
      return name;
    });

// Grouping narrows the recent order without changing it.
TEST(RecentOrderGrouping, GroupKeepsTheRowsOrder) {
  StartWithOrder(1);
  std::vector<HWND> made = desk::Lay("A@Edit B@Mail C@Edit D@Edit");
  SetForegroundWindow(made[3]);
  SetForegroundWindow(made[1]);
  SetForegroundWindow(made[0]);
  SetForegroundWindow(made[2]);
  desk::Send(SWM_NEXT);
  EXPECT_EQ(Rows(), Words("C A B D"));
  ASSERT_EQ(selection, 1);  // A
  desk::Send(SWM_GATHER);
  EXPECT_EQ(Rows(), Words("C A D"));
  desk::Send(SWM_GATHER);
  EXPECT_EQ(Rows(), Words("C A B D"));
  desk::Send(SWM_CANCEL);
  desk::Stop();
}

// The hook is put in on the hook thread only for the recent order, and
// removed there when the plug-in stops, before the thread ends.
TEST(RecentOrderHook, LivesOnTheHookThreadWhileThePluginRuns) {
  for (int order : {0, 1}) {
    SCOPED_TRACE(order);
    StartWithOrder(order);
    EXPECT_EQ(sim::WinEventHookCount(), order);
    std::vector<std::string> set = sim::LogOf({"SetWinEventHook"});
    ASSERT_EQ((int)set.size(), order);
    if (order) EXPECT_EQ(set[0].substr(0, 20), "SetWinEventHook(3, 3");
    sim::ClearLog();
    desk::Stop();
    EXPECT_EQ(sim::WinEventHookCount(), 0);
    std::vector<std::string> log = sim::LogOf({"UnhookWinEvent", "UnhookWindowsHookEx"});
    if (order) {
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log[0], "UnhookWinEvent(winEventHook1)");
    } else {
      EXPECT_TRUE(sim::LogOf({"UnhookWinEvent"}).empty());
    }
    EXPECT_EQ(sim::RunningThreads(), 0);
  }
}

}  // namespace
