// The switcher's message handlers as one table: the desktop and the messages
// that lead to the state before, the message, the state after and the calls
// the message made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "switcher/tests/desk.h"

namespace {

using Calls = std::vector<std::string>;

// What a handler does to the two popups, the timer, painting and the
// foreground, and what it passes on.
const Calls kHandlerCalls = {"SetWindowPos",    "ShowWindow",  "SetTimer",      "KillTimer",
                             "InvalidateRect",  "UpdateWindow", "BeginPaint",   "PostMessageA",
                             "PostQuitMessage", "MessageBoxA", "DefWindowProcA"};

// HWND_TOPMOST as desk::WithTopmostNamed writes it.
const std::string kTopmost = "TOPMOST";

struct Msg {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

const Msg Next = {SWM_NEXT, 0, 0};
const Msg Commit = {SWM_COMMIT, 0, 0};
const Msg Prev = {SWM_PREV, 0, 0};
const Msg Back = {SWM_BACK, 0, 0};
const Msg Cancel = {SWM_CANCEL, 0, 0};
const Msg Gather = {SWM_GATHER, 0, 0};
const Msg MarkMinimize = {SWM_MARK_MINIMIZE, 0, 0};
const Msg MarkClose = {SWM_MARK_CLOSE, 0, 0};
const Msg Paint = {WM_PAINT, 0, 0};
const Msg PreviewTick = {WM_TIMER, PREVIEW_TIMER_ID, 0};
// Default Icon.Size 2: rows are 36 pixels, row r spans y 36r .. 36r + 35.
Msg Move(int y) { return {WM_MOUSEMOVE, 0, desk::AtY(y)}; }
Msg Down(int y) { return {WM_LBUTTONDOWN, 0, desk::AtY(y)}; }
Msg Up(int y) { return {WM_LBUTTONUP, 0, desk::AtY(y)}; }
std::vector<Msg> Times(int n, Msg m) { return std::vector<Msg>(n, m); }
std::vector<Msg> Then(std::vector<Msg> a, const std::vector<Msg>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct State {
  int selection, previousSelection, painted, grouped, mouseTracking, moveCount;
  bool shown;             // the list window is visible
  const char* foreground; // title of the foreground window, "none"
  const char* marks;      // one letter per listed entry: '.' none, else the mark number
  int previewReady = 0;
};

struct Case {
  const char* name;
  const char* desk;
  std::function<void()> settings;  // after start-up; may be empty
  std::vector<Msg> before;
  Msg message;
  State after;
  Calls calls;
};

// The list placed for n rows with the default settings (1024x768 screen,
// 300 wide, 36-pixel rows): centred, topmost, shown without activation.
std::string Placed(int rows) {
  int height = rows * 36 + 8;
  return "SetWindowPos(Nuv, " + kTopmost + ", 362, " + std::to_string((768 - height) / 2) +
         ", 300, " + std::to_string(height) + ", 80)";
}

// The calls of a shown list's opening: placed, the preview timer started,
// invalidated and painted at once.
Calls Opening(int rows) {
  return {Placed(rows), "SetTimer(Nuv, 1, 500, 0)", "InvalidateRect(Nuv, 0, 0)",
          "UpdateWindow(Nuv)", "BeginPaint(Nuv)"};
}
const Calls kHide = {"ShowWindow(Nuv, 0)", "ShowWindow(NuvPV, 0)", "KillTimer(Nuv, 1)"};
const Calls kRepaintNow = {"InvalidateRect(Nuv, 0, 0)", "UpdateWindow(Nuv)", "BeginPaint(Nuv)"};
const Calls kRepaint = {"InvalidateRect(Nuv, 0, 0)"};
Calls Join(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// SWM_GATHER: placed for the new list, invalidated, painted in full.
Calls Regather(int rows) {
  return {Placed(rows), "SetTimer(Nuv, 1, 500, 0)", "InvalidateRect(Nuv, 0, 0)",
          "UpdateWindow(Nuv)", "BeginPaint(Nuv)"};
}

// An opening whose top and height lie outside the int range: both clamped.
Calls Clamped(int top, int height) {
  return {"SetWindowPos(Nuv, " + kTopmost + ", 362, " + std::to_string(top) + ", 300, " +
              std::to_string(height) + ", 80)",
          "SetTimer(Nuv, 1, 500, 0)", "InvalidateRect(Nuv, 0, 0)", "UpdateWindow(Nuv)",
          "BeginPaint(Nuv)"};
}

void MouseOn() { Settings.Mouse.Enable = 1; }
void PreviewUpdates() { Settings.Preview.Update = 1; }

const char* kThree = "A* B C";

// clang-format off
const Case kCases[] = {
  // Opening.
  {"NoWindowDoesNothing", "", {}, {}, Next,
   {0, -1, 0, 0, 0, 0, false, "none", ""}, {}},
  {"OneWindowIsActivatedWithoutAList", "A", {}, {}, Next,
   {0, -1, 0, 0, 0, 0, false, "A", "."}, kHide},
  {"OpenSelectsTheRowAfterTheForegroundWindow", kThree, {}, {}, Next,
   {1, -1, 1, 0, 0, 0, true, "A", "..."}, Opening(3)},
  {"OpenWithForegroundNotListedSelectsRow0", "A B C", {}, {}, Next,
   {0, -1, 1, 0, 0, 0, true, "none", "..."}, Opening(3)},
  {"OpenSkipsTopmostWindowsAboveTheForegroundWindow", "^T ^U A* B", {}, {}, Next,
   {3, -1, 1, 0, 0, 0, true, "A", "...."}, Opening(4)},
  {"OpenStopsAtTheFirstWindowThatIsNotTopmost", "^T A B*", {}, {}, Next,
   {2, -1, 1, 0, 0, 0, true, "B", "..."}, Opening(3)},
  {"TwoWindowsTopmostAboveForegroundSelectRow0", "^T A*", {}, {}, Next,
   {0, -1, 1, 0, 0, 0, true, "A", ".."}, Opening(2)},
  {"OpenWithATopmostForegroundWindowFirstSelectsTheNextRow", "^T* A B", {}, {}, Next,
   {1, -1, 1, 0, 0, 0, true, "T", "..."}, Opening(3)},
  {"OpenByBackSelectsTheLastRow", kThree, {}, {}, Back,
   {2, -1, 1, 0, 0, 0, true, "A", "..."}, Opening(3)},
  {"OpenByBackKeepsTheMoveCount", kThree, MouseOn, Then({Next}, Then(Times(3, Move(40)), {Cancel})), Back,
   {2, -1, 1, 0, 0, 3, true, "A", "..."}, Opening(3)},
  {"OneWindowByBack", "A", {}, {}, Back,
   {0, 0, 0, 0, 0, 0, false, "A", "."}, kHide},

  // Stepping on a shown list, with wrap-around both ways.
  {"NextSelectsTheNextRow", kThree, {}, {Next}, Next,
   {2, 1, 1, 0, 0, 0, true, "A", "..."}, kRepaintNow},
  {"NextOnTheLastRowWrapsTo0", kThree, {}, {Next, Next}, Next,
   {0, 2, 1, 0, 0, 0, true, "A", "..."}, kRepaintNow},
  {"PrevOnRow0WrapsToTheLast", kThree, {}, {Next, Next, Next}, Prev,
   {2, 0, 1, 0, 0, 0, true, "A", "..."}, kRepaintNow},
  {"BackSelectsThePreviousRow", kThree, {}, {Next}, Back,
   {0, 1, 1, 0, 0, 0, true, "A", "..."}, kRepaintNow},
  {"BackOnRow0WrapsToTheLast", kThree, {}, {Next, Back}, Back,
   {2, 0, 1, 0, 0, 0, true, "A", "..."}, kRepaintNow},

  // Ignored while hidden.
  {"CommitWhileHiddenIsIgnored", kThree, {}, {}, Commit,
   {0, 0, 0, 0, 0, 0, false, "A", ""}, {}},
  {"PrevWhileHiddenIsIgnored", kThree, {}, {}, Prev,
   {0, 0, 0, 0, 0, 0, false, "A", ""}, {}},
  {"MarkWhileHiddenIsIgnored", kThree, {}, {Next, Cancel}, MarkClose,
   {0, -1, 0, 0, 0, 0, false, "A", "..."}, {}},
  {"CommitAfterOneWindowOpeningIsIgnored", "A", {}, {Next}, Commit,
   {0, -1, 0, 0, 0, 0, false, "A", "."}, {}},
  // Any program may send WM_PAINT or WM_TIMER to the hidden switcher.
  {"PaintWhileHiddenDoesNotCountAsShown", kThree, {}, {Next, Cancel}, Paint,
   {0, -1, 0, 0, 0, 0, false, "A", "..."}, {"BeginPaint(Nuv)"}},
  {"NextAfterAPaintWhileHiddenOpensTheList", kThree, {}, {Next, Cancel, Paint}, Next,
   {1, -1, 1, 0, 0, 0, true, "A", "..."}, Opening(3)},
  {"PreviewTickWhileHiddenOnlyStopsTheTimer", kThree, PreviewUpdates, {Next, Cancel}, PreviewTick,
   {0, -1, 0, 0, 0, 0, false, "A", "...", 0}, {"KillTimer(Nuv, 1)"}},
  {"PreviewTickOnAShownListAllowsThePreview", kThree, PreviewUpdates, {Next}, PreviewTick,
   {1, -1, 1, 0, 0, 0, true, "A", "...", 1},
   {"KillTimer(Nuv, 1)", "InvalidateRect(Nuv, 0, 0)", "SetTimer(Nuv, 1, 500, 0)"}},

  // Commit and cancel.
  {"CommitActivatesTheSelectedWindow", kThree, {}, {Next}, Commit,
   {0, -1, 0, 0, 0, 0, false, "B", "..."}, kHide},
  {"CommitAfterSteppingActivatesThatWindow", kThree, {}, {Next, Next}, Commit,
   {0, 1, 0, 0, 0, 0, false, "C", "..."}, kHide},
  {"CommitWithMarksCarriesThemOutInstead", kThree, {}, {Next, MarkMinimize}, Commit,
   {0, 1, 0, 0, 0, 0, false, "A", "..."},
   Join(kHide, {"PostMessageA(B, 274, 61472, 0)"})},
  {"CancelHidesAndClearsTheMarks", kThree, {}, {Next, MarkClose}, Cancel,
   {0, 1, 0, 0, 0, 0, false, "A", "..."}, kHide},
  // A release that reaches the hidden switcher (any program may post one)
  // switches to no row of the list shown before.
  {"ReleaseWhileHiddenIsIgnored", kThree, {}, {Next, Cancel}, Up(80),
   {0, -1, 0, 0, 0, 0, false, "A", "..."}, {}},
  {"CancelWhileHiddenStillHides", kThree, {}, {}, Cancel,
   {0, 0, 0, 0, 0, 0, false, "A", ""}, kHide},
  {"MarkTogglesAndMovesOn", kThree, {}, {Next}, MarkClose,
   {2, 1, 1, 0, 0, 0, true, "A", ".1."}, kRepaintNow},

  // The mouse.
  {"FifthMoveAfterNextLeavesTheSelection", kThree, MouseOn, Then({Next}, Times(4, Move(10))), Move(10),
   {1, -1, 1, 0, 0, 5, true, "A", "..."}, {}},
  {"SixthMoveAfterNextSelectsTheRow", kThree, MouseOn, Then({Next}, Times(5, Move(10))), Move(10),
   {0, 1, 1, 0, 0, 6, true, "A", "..."}, kRepaint},
  {"FirstMoveOfTheNextOpeningCountsFrom0", kThree, MouseOn,
   Then(Then({Next}, Times(6, Move(10))), {Cancel, Next}), Move(10),
   {1, -1, 1, 0, 0, 1, true, "A", "..."}, {}},
  {"SixthMoveCountsOnAfterBack", kThree, MouseOn,
   Then(Then({Next}, Times(3, Move(10))), {Cancel, Back, Move(10), Move(10)}), Move(10),
   {0, 2, 1, 0, 0, 6, true, "A", "..."}, kRepaint},
  {"MoveOnTheSelectedRowChangesNothing", kThree, MouseOn, Then({Next}, Times(6, Move(10))), Move(10),
   {0, 1, 1, 0, 0, 7, true, "A", "..."}, {}},
  {"MoveBelowTheLastRowChangesNothing", kThree, MouseOn, Then({Next}, Times(6, Move(10))), Move(200),
   {0, 1, 1, 0, 0, 7, true, "A", "..."}, {}},
  {"MovesWithMouseDisabledDoNothing", kThree, {}, Then({Next}, Times(6, Move(10))), Move(10),
   {1, -1, 1, 0, 0, 0, true, "A", "..."}, {}},
  {"PressOnAnotherRowSelectsAndTracks", kThree, {}, {Next}, Down(80),
   {2, 1, 1, 0, 1, 6, true, "A", "..."}, kRepaint},
  {"MoveAfterAPressSelectsWithMouseDisabled", kThree, {}, {Next, Down(80)}, Move(10),
   {0, 2, 1, 0, 1, 7, true, "A", "..."}, kRepaint},
  {"NextEndsTheTracking", kThree, {}, {Next, Down(80), Next}, Move(40),
   {0, 2, 1, 0, 0, 6, true, "A", "..."}, {}},
  {"PressOnTheSelectedRowChangesNothing", kThree, {}, {Next}, Down(40),
   {1, -1, 1, 0, 0, 0, true, "A", "..."}, {}},
  {"PressInTheTopDeadZoneDoesNothing", kThree, {}, {Next}, Down(2),
   {1, -1, 1, 0, 0, 0, true, "A", "..."}, {}},
  {"ReleaseInTheTopDeadZoneDoesNothing", kThree, {}, {Next}, Up(2),
   {1, -1, 1, 0, 0, 0, true, "A", "..."}, {}},
  // The row edges: y 3 is row 0's first live pixel, y 72 row 2's first, y 107
  // row 2's last; the list's last pixel, y 115, lies below the last row.
  {"PressAtY3HitsRow0", kThree, {}, {Next}, Down(3),
   {0, 1, 1, 0, 1, 6, true, "A", "..."}, kRepaint},
  {"PressOnTheFirstPixelOfARowHitsIt", kThree, {}, {Next}, Down(72),
   {2, 1, 1, 0, 1, 6, true, "A", "..."}, kRepaint},
  {"ReleaseOnTheLastPixelOfTheLastRowActivatesIt", kThree, {}, {Next}, Up(107),
   {0, -1, 0, 0, 0, 0, false, "C", "..."}, kHide},
  {"ReleaseOnTheLastPixelOfTheListActivatesNothing", kThree, {}, {Next}, Up(115),
   {0, -1, 0, 0, 0, 0, false, "A", "..."}, kHide},
  {"ReleaseOnARowActivatesItsWindow", kThree, {}, {Next, MarkClose}, Up(80),
   {0, 1, 0, 0, 0, 0, false, "C", "..."}, kHide},
  {"ReleaseBelowTheLastRowHidesAndActivatesNothing", kThree, {}, {Next}, Up(200),
   {0, -1, 0, 0, 0, 0, false, "A", "..."}, kHide},

  // Grouping by application.
  {"GatherNarrowsToTheSelectedApplication", "P@Calc* X@Edit Y@Calc Z@Edit", {}, {Next}, Gather,
   {0, -1, 1, 1, 0, 0, true, "P", ".."}, Regather(2)},
  {"GatherTwiceRestoresWithTheSameWindow", "P@Calc* X@Edit Y@Calc Z@Edit", {}, {Next, Gather}, Gather,
   {1, -1, 1, 0, 0, 0, true, "P", "...."}, Regather(4)},
  {"GatherAfterAMoveKeepsTheSelectedWindow", "P@Calc* X@Edit Y@Calc Z@Edit", {}, {Next, Next, Next, Gather}, Gather,
   {3, 2, 1, 0, 0, 0, true, "P", "...."}, Regather(4)},
  {"GatherOfOneApplicationRepaintsAtTheSameSize", "A@Edit* B@Edit C@Edit", {}, {Next}, Gather,
   {1, -1, 1, 1, 0, 0, true, "A", "..."}, Regather(3)},
  {"GatherAfterOneWindowOpeningShowsOneRow", "A", {}, {Next}, Gather,
   {0, -1, 1, 1, 0, 0, true, "A", "."}, Regather(1)},
  {"GatherWithNoListDoesNothing", "", {}, {Next}, Gather,
   {0, -1, 0, 0, 0, 0, false, "none", ""}, {}},

  // Rows outside the table: no row, or past the list.
  {"NegativeIconSizeReleaseIsNoRow", kThree, [] { Settings.Icon.Size = -1; }, {Next}, Up(30),
   {1, -1, 1, 0, 0, 0, true, "A", "..."}, {}},
  {"NegativeIconSizePressIsNoRow", kThree, [] { Settings.Icon.Size = -3; }, {Next}, Down(300),
   {1, -1, 1, 0, 0, 0, true, "A", "..."}, {}},
  {"TinyRowsPastTheTableReleaseHides", kThree, [] { Settings.Icon.Size = 0; }, {Next}, Up(65535),
   {0, -1, 0, 0, 0, 0, false, "A", "..."}, kHide},
  {"TinyRowsPastTheTableMoveDoesNothing", kThree,
   [] { Settings.Icon.Size = 0; Settings.Mouse.Enable = 1; },
   Then({Next}, Times(6, Move(65535))), Move(65535),
   {1, -1, 1, 0, 0, 7, true, "A", "..."}, {}},
  {"HugeIconSizeOpensClamped", kThree, [] { Settings.Icon.Size = INT_MAX; }, {}, Next,
   {1, -1, 1, 0, 0, 0, true, "A", "..."},
   Clamped(INT_MIN, INT_MAX)},
  {"HugeNegativeIconSizeOpensClamped", kThree, [] { Settings.Icon.Size = INT_MIN; }, {}, Next,
   {1, -1, 1, 0, 0, 0, true, "A", "..."},
   Clamped(INT_MAX, INT_MIN)},
  {"ExtremeWidthOpensWithoutOverflow", kThree, [] { Settings.Window.Width = INT_MIN; }, {}, Next,
   {1, -1, 1, 0, 0, 0, true, "A", "..."},
   {"SetWindowPos(Nuv, " + kTopmost + ", 1073742336, 326, " + std::to_string(INT_MIN) + ", 116, 80)",
    "SetTimer(Nuv, 1, 500, 0)", "InvalidateRect(Nuv, 0, 0)", "UpdateWindow(Nuv)",
    "BeginPaint(Nuv)"}},
  // One row taller than the screen is shown alone: the selected one.
  {"HugeIconSizeReleaseIsTheShownRow", kThree, [] { Settings.Icon.Size = INT_MAX; }, {Next}, Up(65535),
   {0, -1, 0, 0, 0, 0, false, "B", "..."}, kHide},

  // Messages any sender may deliver, and the ones passed on.
  {"ShowValueShowsASignedNumber", "", {}, {}, {SWM_SHOW_VALUE, (WPARAM)-5, 0},
   {0, 0, 0, 0, 0, 0, false, "none", ""}, {"MessageBoxA(0, \"-5\", \"Nuv\", 0)"}},
  {"QuitEndsTheMessageLoop", kThree, {}, {Next}, {SWM_QUIT, 0, 0},
   {1, -1, 1, 0, 0, 0, true, "A", "..."}, {"PostQuitMessage(0)"}},
  {"Message0x806GoesToTheDefault", "", {}, {}, {0x806, 1, 2},
   {0, 0, 0, 0, 0, 0, false, "none", ""}, {"DefWindowProcA(Nuv, 2054, 1, 2)"}},
  {"Message0x80DGoesToTheDefault", "", {}, {}, {0x80D, 0, 0},
   {0, 0, 0, 0, 0, 0, false, "none", ""}, {"DefWindowProcA(Nuv, 2061, 0, 0)"}},
  {"AnOtherTimerIsNotPassedOn", "", {}, {}, {WM_TIMER, 7, 0},
   {0, 0, 0, 0, 0, 0, false, "none", ""}, {}},
};
// clang-format on

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The handler's calls; titles read from the plug-in's own windows, which take
// the default handling, belong to the task list.
Calls HandlerCalls() {
  Calls out;
  for (const std::string& line : desk::WithTopmostNamed(sim::LogOf(kHandlerCalls))) {
    if (line.rfind("DefWindowProcA(", 0) == 0 &&
        (line.find(", 13, ") != std::string::npos || line.find(", 14, ") != std::string::npos))
      continue;
    out.push_back(line);
  }
  return out;
}

class Handlers : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { desk::Stop(); }
};

std::string Marks() {
  std::string out;
  for (int i = 0; i < CountTasks(); i++)
    out += TaskList[i].mark ? char('0' + TaskList[i].mark) : '.';
  return out;
}

TEST_P(Handlers, Table) {
  const Case& c = GetParam();
  desk::Start();
  desk::Lay(c.desk);
  if (c.settings) c.settings();
  for (const Msg& m : c.before) desk::Send(m.message, m.wParam, m.lParam);
  sim::ClearLog();

  EXPECT_EQ(desk::Send(c.message.message, c.message.wParam, c.message.lParam), 0);

  EXPECT_EQ(HandlerCalls(), c.calls);
  const State& s = c.after;
  EXPECT_EQ(selection, s.selection);
  EXPECT_EQ(previousSelection, s.previousSelection);
  EXPECT_EQ(painted, s.painted);
  EXPECT_EQ(grouped, s.grouped);
  EXPECT_EQ(mouseTracking, s.mouseTracking);
  EXPECT_EQ(moveCount, s.moveCount);
  EXPECT_EQ(previewReady, s.previewReady);
  EXPECT_EQ(Marks(), s.marks);
  EXPECT_EQ(IsWindowVisible(SwitcherWindow) != 0, s.shown);
  EXPECT_EQ(desk::NameOf(GetForegroundWindow()), s.foreground);
  // A repaint without UpdateWindow is painted at the next retrieval, once.
  sim::Pump();
  EXPECT_EQ(sim::Pump(), 0);
  EXPECT_EQ(sim::UnboundedWaits(), 0);
  EXPECT_EQ(sim::PaintSpins(), 0);
  EXPECT_EQ(sim::LiveDCs(), 0);
  EXPECT_TRUE(sim::GdiFaults().empty());
}

INSTANTIATE_TEST_SUITE_P(Switcher, Handlers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// The foreground window counts as listed through its owner chain: a dialog
// of the first listed window puts the selection on the row after it.
TEST(SwitcherSelection, ForegroundOwnedByAListedWindow) {
  desk::Start();
  std::vector<HWND> w = desk::Lay("A B C");
  HWND dialog = sim::Window("#32770").Title("Save").Owner(w[0]).Process(
      sim::ThreadProcess(GetWindowThreadProcessId(w[0], nullptr))).Add();
  sim::SetForeground(dialog);
  EXPECT_EQ(BuildTaskList(), 3);
  EXPECT_TRUE(IsForegroundListed(dialog));
  EXPECT_FALSE(IsForegroundListed(nullptr));
  EXPECT_EQ(InitialSelection(), 1);
  sim::SetForeground(nullptr);
  EXPECT_EQ(InitialSelection(), 0);
  ClearTaskList();
  EXPECT_FALSE(IsForegroundListed(w[0]));
  desk::Stop();
}

// A program may give its window an owner that leads back to it. With such a
// window in front, which the list cannot show, the walk up its owner chain
// still ends and the opening selects row 0. A walk that never ends would hang
// the opening; the watchdog turns that into a failure.
TEST(SwitcherSelection, ForegroundOnAnOwnerChainThatLoops) {
  desk::Start();
  desk::Lay("A B C");
  HWND front = sim::Window("Loop").Title("Front").Name("front").Add();
  HWND back = sim::Window("Loop").Title("Back").Name("back").Owner(front).Add();
  SetWindowLongPtrA(front, GWLP_HWNDPARENT, (LONG_PTR)back);
  ASSERT_EQ(GetWindow(front, GW_OWNER), back);
  ASSERT_EQ(GetWindow(back, GW_OWNER), front);
  sim::SetForeground(front);

  std::atomic<bool> done(false);
  std::thread watchdog([&done] {
    for (int i = 0; i < 600 && !done; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) {
      std::fprintf(stderr, "the opening did not end over a looping owner chain\n");
      std::_Exit(1);
    }
  });
  desk::Send(SWM_NEXT);
  done = true;
  watchdog.join();

  EXPECT_EQ(CountTasks(), 3);
  EXPECT_EQ(selection, 0);
  EXPECT_EQ(painted, 1);
  EXPECT_FALSE(IsForegroundListed(back));
  desk::Stop();
}

// Messages the switcher does not handle get the default handling's answer.
TEST(SwitcherSelection, UnhandledMessagesReturnTheDefaultAnswer) {
  desk::Start();
  EXPECT_EQ(desk::Send(WM_GETTEXTLENGTH), 3);  // "Nuv"
  EXPECT_EQ(desk::Send(SWM_CANCEL), 0);
  desk::Stop();
}

}  // namespace
