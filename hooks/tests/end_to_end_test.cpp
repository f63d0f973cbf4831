// Whole switches on the simulated desktop: key and wheel events through the
// installed hooks, the messages they post pumped into the switcher, and what
// the desktop shows afterwards: the window in front, the commands windows
// received, and the keys the program in front received.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hooks/tests/plugin.h"
#include "switcher/tests/desk.h"

namespace {

// One event a word, as Windows reports it: "Alt" and "Alt^" press and
// release the left Alt, "Tab", "Shift", "Esc", "Down" and a letter are
// pressed with Alt held, a trailing ^ releases them; "Wheel-" turns the
// wheel toward the user, "Wheel+" away. And what happens around the input:
// "Busy" the host's thread starts long work (it retrieves no messages),
// "Back" it is done; "Lost" Alt goes up where no hook sees it (the secure
// desktop), "LostShift" Shift does; "Wait" 100 ms pass, "Wait40" 40 ms;
// "Sent" another program posts SWM_NEXT; "Grave" is the key above Tab (scan
// code 0x29; VK_OEM_3 on a US layout, another code elsewhere); "Click0",
// "Click1"... the left button goes down and up on that row of the list
// counted from its top, when the list is shown. The wheel's and the button's events pass the hooks or are
// swallowed (Wheels).
std::string wheels;
bool hostBusy;
bool lastReleaseWhileBusy;  // the host was busy at the last "Alt^"

void Click(int row) {
  int y = (int)(row * RowPitch() + RowPitch() / 2);
  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP}) {
    if (sim::MouseEvent(message, 0) == 0 && IsWindowVisible(SwitcherWindow))
      PostMessageA(SwitcherWindow, message, message == WM_LBUTTONDOWN ? 1 : 0, MAKELPARAM(10, y));
    sim::Pump();
  }
}

void Input(const std::string& word) {
  if (word == "Busy" || word == "Back") {
    hostBusy = word == "Busy";
    sim::SetBusy(sim::HostThread(), hostBusy);
    return;
  }
  if (word == "Alt^") lastReleaseWhileBusy = hostBusy;
  if (word == "Lost" || word == "LostShift") {
    sim::KeyUnseen(word == "Lost" ? VK_LMENU : VK_LSHIFT, false);
    return;
  }
  if (word.compare(0, 5, "Click") == 0) {
    Click(std::stoi(word.substr(5)));
    return;
  }
  if (word.rfind("Wait", 0) == 0) {
    sim::Advance(word == "Wait" ? 100 : (DWORD)std::stoi(word.substr(4)));
    return;
  }
  if (word == "Sent") {
    PostMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
    return;
  }
  bool up = word.size() > 1 && word.back() == '^';
  std::string key = up ? word.substr(0, word.size() - 1) : word;
  if (key == "Wheel-" || key == "Wheel+") {
    LRESULT result =
        sim::MouseEvent(WM_MOUSEWHEEL, (DWORD)(WORD)(SHORT)(key == "Wheel-" ? -120 : 120) << 16);
    wheels += std::string(wheels.empty() ? "" : " ") + (result ? "swallowed" : "passed");
    return;
  }
  if (key == "Alt") {
    if (up)
      sim::KeyEvent(WM_KEYUP, VK_LMENU, LLKHF_UP);
    else
      sim::KeyEvent(WM_SYSKEYDOWN, VK_LMENU, LLKHF_ALTDOWN);
    return;
  }
  if (key == "Grave") {
    sim::KeyEvent(up ? WM_SYSKEYUP : WM_SYSKEYDOWN, VK_OEM_3,
                  up ? LLKHF_ALTDOWN | LLKHF_UP : LLKHF_ALTDOWN, HC_ACTION, 0x29);
    return;
  }
  DWORD vk = key == "Tab" ? VK_TAB : key == "Shift" ? VK_LSHIFT : key == "Esc" ? VK_ESCAPE
           : key == "Down" ? VK_DOWN : (DWORD)key[0];
  if (up)
    sim::KeyEvent(WM_SYSKEYUP, vk, LLKHF_ALTDOWN | LLKHF_UP);
  else
    sim::KeyEvent(WM_SYSKEYDOWN, vk, LLKHF_ALTDOWN);
}

std::string KeyName(WPARAM vk) {
  switch (vk) {
    case VK_MENU: return "Alt";
    case VK_TAB: return "Tab";
    case VK_SHIFT: return "Shift";
    case VK_ESCAPE: return "Esc";
    case VK_DOWN: return "Down";
    case MASK_KEY: return "Mask";
    case VK_OEM_3: return "Grave";
    default: return std::string(1, (char)vk);
  }
}

std::string KeysReceived(HWND window) {
  std::string out;
  for (const sim::Message& m : sim::KeyMessages(window)) {
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    out += (out.empty() ? "" : " ") + KeyName(m.wParam) + (up ? "^" : "");
  }
  return out;
}

// "B:close C:minimize": the window commands posted to the windows, top first.
std::string Commands(const std::vector<HWND>& windows) {
  std::string out;
  for (HWND w : windows) {
    for (const sim::Message& m : sim::PostedTo(w)) {
      std::string what;
      if (m.message == WM_CLOSE) what = "close";
      if (m.message == WM_SYSCOMMAND)
        what = m.wParam == SC_MINIMIZE ? "minimize" : m.wParam == SC_MAXIMIZE ? "maximize"
             : m.wParam == SC_RESTORE ? "restore" : "syscommand";
      if (!what.empty()) out += (out.empty() ? "" : " ") + desk::NameOf(w) + ":" + what;
    }
  }
  return out;
}

struct Row {
  const char* name;
  const char* desk;
  const char* ini;
  const char* events;
  const char* foreground;  // after the switch
  const char* commands;
  const char* keysOfFront;  // what the window in front at the start received
  const char* wheels = nullptr;  // each wheel event passed or swallowed; null: not checked
};

// Twenty-five windows, more than the list shows at once on the 768-pixel
// screen.
const char* kLongDesk =
    "W0* W1 W2 W3 W4 W5 W6 W7 W8 W9 W10 W11 W12 W13 W14 W15 W16 W17 W18 W19 W20 W21 W22 W23 W24";

const char* kMarkKeys = "[Key]\nClose=C\nMinimize=N\nMaximize=M\n";

// clang-format off
const Row ROWS[] = {
  {"AltTabTabRelease", "A* B C", "", "Alt Tab Tab^ Tab Tab^ Alt^",
   "C", "", "Alt Mask Mask^ Tab^ Tab^ Alt^"},
  {"ShiftAltTabOpensAtTheLastRow", "A* B C D", "", "Alt Shift Tab Tab^ Shift^ Alt^",
   "D", "", "Alt Shift Mask Mask^ Tab^ Shift^ Alt^"},
  {"ShiftAltTabTwiceStepsBack", "A* B C D", "", "Alt Shift Tab Tab^ Tab Tab^ Shift^ Alt^",
   "C", "", "Alt Shift Mask Mask^ Tab^ Tab^ Shift^ Alt^"},
  {"AltTabThenEscapeSwitchesNothing", "A* B C", "", "Alt Tab Tab^ Esc Esc^ Alt^",
   "A", "", "Alt Mask Mask^ Tab^ Esc^ Alt^"},
  {"AltTabInAListOfOne", "A*", "", "Alt Tab Tab^ Alt^",
   "A", "", "Alt Mask Mask^ Tab^ Alt^"},
  {"MarksCarriedOutOnRelease", "A* B C D", kMarkKeys, "Alt Tab Tab^ C C^ N N^ Alt^",
   "A", "B:close C:minimize", "Alt Mask Mask^ Tab^ C^ N^ Alt^"},
  {"MaximizeMarkIsActivatedOnRelease", "A* B C D", kMarkKeys, "Alt Tab C M Alt^",
   "C", "B:close C:maximize", "Alt Mask Mask^ Alt^"},
  {"WheelDuringASwitch", "A* B C D", "", "Alt Tab Wheel- Wheel- Wheel+ Alt^",
   "C", "", "Alt Mask Mask^ Alt^"},
  {"WheelBeforeTheSwitchPassesAndChangesNothing", "A* B C D", "", "Wheel- Alt Tab Down Alt^",
   "C", "", "Alt Mask Mask^ Alt^"},
  // Each Alt hold is masked, also after a hold that ended in Escape or in
  // an opening that found one window and showed no list.
  {"HoldAfterAnEscapeIsMasked", "A* B C", "", "Alt Tab Tab^ Esc Esc^ Alt^ Alt Tab Tab^ Alt^",
   "B", "", "Alt Mask Mask^ Tab^ Esc^ Alt^ Alt Mask Mask^ Tab^ Alt^"},
  {"HoldAfterAOneWindowOpeningIsMasked", "A*", "", "Alt Tab Tab^ Alt^ Alt Tab Tab^ Alt^",
   "A", "", "Alt Mask Mask^ Tab^ Alt^ Alt Mask Mask^ Tab^ Alt^"},
  // The host's thread busy through the whole hold: the program in front
  // still gets the mask key before Alt's release, and once the host is back
  // the switch it handles ends as usual.
  {"MaskPrecedesTheReleaseWhileTheHostIsBusy", "A* B C", "", "Busy Alt Tab Tab^ Alt^ Back",
   "B", "", "Alt Mask Mask^ Tab^ Alt^"},
  {"AltReleaseWhileTheHostIsBusyEndsTheSwitchOnceBack", "A* B C", "",
   "Alt Tab Tab^ Busy Tab Tab^ Wheel+ Alt^ Back", "B", "", "Alt Mask Mask^ Tab^ Tab^ Alt^"},
  // Alt's release never reached the hooks: the list closes by itself,
  // nothing switches, and the next hold opens afresh (masked again).
  {"LostReleaseClosesAndTheNextHoldOpensAfresh", "A* B C", "",
   "Alt Tab Tab^ Tab Tab^ Lost Wait Wait Alt Tab Tab^ Alt^", "B", "",
   "Alt Mask Mask^ Tab^ Tab^ Alt Mask Mask^ Tab^ Alt^"},
  {"LostReleaseWithTheHostBusy", "A* B C", "",
   "Alt Tab Tab^ Busy Lost Wait Wait Back Wait Wait Alt Tab Tab^ Tab Tab^ Alt^", "C", "",
   "Alt Mask Mask^ Tab^ Alt Mask Mask^ Tab^ Tab^ Alt^"},
  // Alt's release lost after the list was gone (Escape, a click on a row,
  // an opening that found one window), or with Shift's: the switch still
  // ends, the wheel passes, and the next Alt reaches the program in front
  // with its key, as does the next Alt+Tab, from the first row.
  {"LostReleaseAfterAnEscape", "A* B C", "",
   "Alt Tab Tab^ Esc Esc^ Lost Wait Wheel- Alt F F^ Alt^ Wheel-", "A", "",
   "Alt Mask Mask^ Tab^ Esc^ Alt F F^ Alt^", "passed passed"},
  {"LostReleaseAfterAClick", "A* B C", "",
   "Alt Tab Tab^ Click0 Lost Wait Wheel- Alt F F^ Alt^ Wheel-", "A", "",
   "Alt Mask Mask^ Tab^ Alt F F^ Alt^", "passed passed"},
  {"LostReleaseAfterAOneWindowOpening", "A*", "",
   "Alt Tab Tab^ Lost Wait Wheel- Alt F F^ Alt^ Wheel-", "A", "",
   "Alt Mask Mask^ Tab^ Alt F F^ Alt^", "passed passed"},
  {"LostShiftAndAltReleases", "A* B C D", "",
   "Alt Shift Tab Tab^ Esc Esc^ Lost LostShift Wait Wheel- Alt F F^ Alt^ Alt Tab Tab^ Alt^", "B",
   "", "Alt Shift Mask Mask^ Tab^ Esc^ Alt F F^ Alt^ Alt Mask Mask^ Tab^ Alt^", "passed"},
  // With the host busy no check runs: Alt pressed again proves the release
  // lost by itself.
  {"LostReleaseFoundAtTheNextAltPressWhileTheHostIsBusy", "A* B C", "",
   "Alt Tab Tab^ Busy Lost Alt F F^ Alt^ Wheel- Back", "A", "",
   "Alt Mask Mask^ Tab^ Alt F F^ Alt^", "passed"},
  {"LostShiftReleaseFoundAtTheNextAltPress", "A* B C D", "",
   "Alt Shift Tab Tab^ Busy Lost LostShift Alt F F^ Alt^ Back Alt Tab Tab^ Alt^", "B", "",
   "Alt Shift Mask Mask^ Tab^ Alt F F^ Alt^ Alt Mask Mask^ Tab^ Alt^"},
  {"WheelAfterAnAbandonedSwitchPasses", "A* B C", "", "Alt Tab Tab^ Lost Wait Wait Wheel- Wait",
   "A", "", "Alt Mask Mask^ Tab^", "passed"},
  // The checks that find Alt held leave the list alone.
  {"ChecksWhileAltIsHeld", "A* B C", "", "Alt Tab Tab^ Wait Wait Tab Tab^ Alt^", "C", "",
   "Alt Mask Mask^ Tab^ Tab^ Alt^"},
  // Every opening shows the run from the top: after one that opened at the
  // last row, a click on the first row shown is on the first window.
  {"EachOpeningShowsTheRunFromTheTop", kLongDesk, "",
   "Alt Shift Tab Tab^ Esc Esc^ Shift^ Alt^ Alt Tab Tab^ Click0 Alt^", "W0", "",
   "Alt Shift Mask Mask^ Tab^ Esc^ Shift^ Alt^ Alt Mask Mask^ Tab^ Alt^"},
};
// clang-format on

class EndToEnd : public ::testing::TestWithParam<Row> {};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Each row runs twice: as the host's thread usually runs, retrieving the
// hooks' messages after they posted them, and as on a busy or single-core
// machine, where the host may handle a message before the hook that posted
// it goes on.
TEST_P(EndToEnd, TheSwitchEndsAsListed) {
  const Row& row = GetParam();
  for (bool receiverFirst : {false, true}) {
    SCOPED_TRACE(receiverFirst ? "the host runs first" : "the hook runs on");
    sim::Reset();
    std::vector<HWND> windows = desk::Lay(row.desk);
    HWND front = GetForegroundWindow();
    ASSERT_TRUE(StartPluginOnDesktop(row.ini));
    sim::RunReceiverFirst(receiverFirst);
    wheels.clear();
    hostBusy = lastReleaseWhileBusy = false;
    std::istringstream words(row.events);
    std::string word;
    while (words >> word) {
      Input(word);
      sim::Pump();
    }
    HWND forward = GetForegroundWindow();
    EXPECT_EQ(row.foreground, desk::NameOf(forward));
    EXPECT_EQ(row.commands, Commands(windows));
    // Nothing of the switch reached a window that came forward; but where
    // the host runs first, the window it brought forward at the release may
    // be in front before that release reaches a program, and gets it.
    std::string keysOfFront = row.keysOfFront;
    std::string keysOfForward;
    const std::string release = " Alt^";
    if (receiverFirst && !lastReleaseWhileBusy && forward != front &&
        keysOfFront.size() > release.size() &&
        keysOfFront.compare(keysOfFront.size() - release.size(), release.size(), release) == 0) {
      keysOfFront.resize(keysOfFront.size() - release.size());
      keysOfForward = "Alt^";
    }
    EXPECT_EQ(keysOfFront, KeysReceived(front));
    for (HWND w : windows) {
      if (w != front) {
        EXPECT_EQ(w == forward ? keysOfForward : "", KeysReceived(w)) << desk::NameOf(w);
      }
    }
    if (row.wheels) EXPECT_EQ(row.wheels, wheels);
    EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
    EXPECT_EQ(0, switchingActive);
    // Nothing wakes the host's thread once the switch is over.
    EXPECT_EQ(std::vector<UINT_PTR>(), sim::TimersOf(SwitcherWindow));
    EXPECT_EQ(0, sim::UnboundedWaits());
  }
}

INSTANTIATE_TEST_SUITE_P(Switches, EndToEnd, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

// While the list is shown, Alt is checked every 100 ms: a list the hooks
// opened closes within two checks of Alt going up unseen, as Escape closes
// it (marks dropped, nothing switches); a list another program opened by
// posting SWM_NEXT, with no switch of the hooks on, stays until its commit.
TEST(EndToEndLostRelease, OnlyTheHooksListClosesWithinTwoChecks) {
  const struct {
    const char* name;
    const char* opening;
    bool closes;
  } cases[] = {
      {"opened by the hooks", "Alt Tab Tab^ C", true},
      {"opened by another program", "Sent", false},
      {"opened by another program with Alt held", "Alt Sent", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    std::vector<HWND> w = desk::Lay("A* B C");
    ASSERT_TRUE(StartPluginOnDesktop("[Key]\nClose=C\n"));
    std::istringstream words(c.opening);
    std::string word;
    while (words >> word) {
      Input(word);
      sim::Pump();
    }
    ASSERT_TRUE(IsWindowVisible(SwitcherWindow));
    Input("Lost");
    sim::Pump();
    EXPECT_TRUE(IsWindowVisible(SwitcherWindow));
    for (int check = 0; check < 2; ++check) {
      Input("Wait");
      sim::Pump();
    }
    EXPECT_EQ(!c.closes, IsWindowVisible(SwitcherWindow) != 0);
    for (int check = 0; check < 20; ++check) {
      Input("Wait");
      sim::Pump();
    }
    EXPECT_EQ(!c.closes, IsWindowVisible(SwitcherWindow) != 0);
    EXPECT_EQ("A", desk::NameOf(GetForegroundWindow()));
    EXPECT_EQ("", Commands(w));
    EXPECT_EQ(MARK_NONE, TaskList[1].mark);
  }
}

// Each Alt hold masks its own switch: the second starts in the window the
// first brought forward, and goes back to the first window.
TEST(EndToEndHolds, EachAltHoldMasksOnce) {
  sim::Reset();
  std::vector<HWND> w = desk::Lay("A* B C");
  ASSERT_TRUE(StartPluginOnDesktop());
  for (const char* word : {"Alt", "Tab", "Tab^", "Tab", "Tab^", "Alt^"}) {
    Input(word);
    sim::Pump();
  }
  ASSERT_EQ("C", desk::NameOf(GetForegroundWindow()));
  for (const char* word : {"Alt", "Tab", "Tab^", "Alt^"}) {
    Input(word);
    sim::Pump();
  }
  EXPECT_EQ("A", desk::NameOf(GetForegroundWindow()));
  EXPECT_EQ("Alt Mask Mask^ Tab^ Tab^ Alt^", KeysReceived(w[0]));
  EXPECT_EQ("", KeysReceived(w[1]));
  EXPECT_EQ("Alt Mask Mask^ Tab^ Alt^", KeysReceived(w[2]));
  EXPECT_EQ(2u, sim::LogOf({"SendInput"}).size());
}


// ---- The show delay ------------------------------------------------------------

// What of the list reached the screen during a switch: its showing, any
// paint of it, a capture or a registered thumbnail for its preview.
std::vector<std::string> ListOnScreen() {
  std::vector<std::string> out;
  for (const std::string& line : sim::Log()) {
    bool showing = line.rfind("SetWindowPos(", 0) == 0 || line.rfind("ShowWindow(", 0) == 0 ||
                   line.rfind("DeferWindowPos(", 0) == 0;
    if ((showing && line.find("SWP_SHOWWINDOW") != std::string::npos) ||
        line.rfind("BeginPaint(", 0) == 0 || line.rfind("PrintWindow(", 0) == 0 ||
        line.rfind("DwmRegisterThumbnail(", 0) == 0)
      out.push_back(line);
  }
  return out;
}

struct DelayRow {
  const char* name;
  int delay;  // Window.ShowDelay
  const char* desk;
  const char* events;
  bool shown;  // the list was ever on screen
  const char* foreground;
  const char* commands;
};

const char* kDelayKeys = "[Key]\nClose=C\nMaximize=M\nGather=G\n";

// clang-format off
const DelayRow DELAY_ROWS[] = {
  {"NoDelayShowsAtOnce", 0, "A* B C D", "Alt Tab Tab^ Wait40 Alt^", true, "B", ""},
  {"NegativeDelayShowsAtOnce", -5, "A* B C D", "Alt Tab Tab^ Wait40 Alt^", true, "B", ""},
  {"TapOf40", 150, "A* B C D", "Alt Tab Tab^ Wait40 Alt^", false, "B", ""},
  {"TapOf140", 150, "A* B C D", "Alt Tab Tab^ Wait40 Wait Alt^", false, "B", ""},
  {"HoldOf200", 150, "A* B C D", "Alt Tab Tab^ Wait Wait Alt^", true, "B", ""},
  {"HoldOf200WithNoDelayWaitingLonger", 1000, "A* B C D", "Alt Tab Tab^ Wait Wait Alt^", false,
   "B", ""},
  {"SecondTab", 150, "A* B C D", "Alt Tab Tab^ Tab Tab^ Alt^", true, "C", ""},
  {"Wheel", 150, "A* B C D", "Alt Tab Tab^ Wheel- Alt^", true, "C", ""},
  {"WheelBack", 150, "A* B C D", "Alt Tab Tab^ Wheel+ Alt^", true, "A", ""},
  {"DownArrow", 150, "A* B C D", "Alt Tab Down Alt^", true, "C", ""},
  {"ShiftTabTap", 150, "A* B C D", "Alt Shift Tab Tab^ Shift^ Alt^", false, "D", ""},
  {"ShiftTabTwice", 150, "A* B C D", "Alt Shift Tab Tab^ Tab Tab^ Shift^ Alt^", true, "C", ""},
  {"EscapeCloses", 150, "A* B C D", "Alt Tab Tab^ Esc Esc^ Alt^", false, "A", ""},
  {"EscapeThenTheDelayRunsOut", 150, "A* B C D", "Alt Tab Esc Wait Wait Alt^", false, "A", ""},
  {"TapTwiceGoesBack", 150, "A* B C D", "Alt Tab Tab^ Alt^ Alt Tab Tab^ Alt^", false, "A", ""},
  {"OneWindow", 150, "A*", "Alt Tab Tab^ Alt^", false, "A", ""},
  // Marks and the grouping change the held list without showing it.
  {"MarkCarriedOut", 150, "A* B C D", "Alt Tab C C^ Alt^", false, "A", "B:close"},
  {"MaximizeMarkActivated", 150, "A* B C D", "Alt Tab C M Alt^", false, "C",
   "B:close C:maximize"},
  {"MarkThenTab", 150, "A* B C D", "Alt Tab C Tab Alt^", true, "A", "B:close"},
  {"GatherHeld", 150, "A* B@Ed C D@Ed", "Alt Tab G Alt^", false, "B", ""},
  {"GatherThenTab", 150, "A* B@Ed C D@Ed", "Alt Tab G Tab Alt^", true, "D", ""},
  // Alt's release lost during the delay: the switch ends with nothing
  // shown, and the next hold opens afresh.
  {"LostRelease", 1000, "A* B C", "Alt Tab Tab^ Lost Wait Wait Alt Tab Tab^ Alt^", false, "B",
   ""},
  {"LostReleaseBeforeTheTick", 150, "A* B C", "Alt Tab Tab^ Lost Wait Alt Tab Tab^ Alt^", false,
   "B", ""},
};
// clang-format on

class EndToEndDelay : public ::testing::TestWithParam<DelayRow> {};

void PrintTo(const DelayRow& row, std::ostream* out) { *out << row.name; }

TEST_P(EndToEndDelay, ShownOnlyWhenHeldOrMoved) {
  const DelayRow& row = GetParam();
  sim::Reset();
  sim::SetDwmThumbnails(true);
  std::vector<HWND> windows = desk::Lay(row.desk);
  HWND front = GetForegroundWindow();
  ASSERT_TRUE(StartPluginOnDesktop(std::string(kDelayKeys) + "[Window]\nShowDelay=" +
                                   std::to_string(row.delay) + "\n"));
  sim::ClearLog();
  std::istringstream words(row.events);
  std::string word;
  while (words >> word) {
    Input(word);
    sim::Pump();
  }
  std::vector<std::string> onScreen = ListOnScreen();
  EXPECT_EQ(row.shown, !onScreen.empty()) << ::testing::PrintToString(onScreen);
  EXPECT_EQ(row.foreground, desk::NameOf(GetForegroundWindow()));
  EXPECT_EQ(row.commands, Commands(windows));
  EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
  EXPECT_EQ(0, switchingActive);
  EXPECT_EQ(0, showPending);
  EXPECT_FALSE(sim::TimerRunning(SwitcherWindow, SHOW_DELAY_TIMER_ID));
  EXPECT_FALSE(sim::TimerRunning(SwitcherWindow, PREVIEW_TIMER_ID));
  EXPECT_FALSE(sim::TimerRunning(SwitcherWindow, ALT_CHECK_TIMER_ID));
  // The program in front had its mask key, the list shown or not.
  EXPECT_NE(std::string::npos, KeysReceived(front).find("Mask Mask^")) << KeysReceived(front);
  // Nothing left to fire into the next switch.
  Input("Wait");
  Input("Wait");
  sim::Pump();
  EXPECT_EQ(onScreen, ListOnScreen());
}

INSTANTIATE_TEST_SUITE_P(Delays, EndToEndDelay, ::testing::ValuesIn(DELAY_ROWS),
                         [](const ::testing::TestParamInfo<DelayRow>& info) {
                           return std::string(info.param.name);
                         });

// Held past the delay the list shows as an opening without one does, and
// the preview's half second counts from the showing, not from the opening.
TEST(EndToEndDelayPreview, ThePreviewWaitsHalfASecondFromTheShowing) {
  sim::Reset();
  sim::SetDwmThumbnails(true);
  desk::Lay("A* B C");
  ASSERT_TRUE(StartPluginOnDesktop("[Window]\nShowDelay=300\n"));
  for (const char* word : {"Alt", "Tab", "Tab^", "Wait", "Wait"}) {
    Input(word);
    sim::Pump();
  }
  EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
  EXPECT_EQ(0, painted);
  Input("Wait");  // 300 ms: shown
  sim::Pump();
  EXPECT_TRUE(IsWindowVisible(SwitcherWindow));
  EXPECT_EQ(1, painted);
  EXPECT_EQ(1, selection);
  for (int i = 0; i < 4; ++i) {
    Input("Wait");  // 700 ms after the opening, 400 after the showing
    sim::Pump();
  }
  EXPECT_TRUE(sim::Thumbnails().empty());
  Input("Wait");
  sim::Pump();
  EXPECT_EQ(1u, sim::Thumbnails().size());
  Input("Alt^");
  sim::Pump();
  EXPECT_EQ("B", desk::NameOf(GetForegroundWindow()));
  EXPECT_TRUE(sim::Thumbnails().empty());
}

// ---- One application's windows ----------------------------------------------

struct SameAppRow {
  const char* name;
  const char* ini;
  const char* desk;
  const char* events;
  const char* foreground;
  int rowsAtTheEnd;  // rows of the list just before Alt's release; -1: not open
  const char* keysOfFront;
};

const char* kSameApp = "[Switch]\nSameApp=1\n[Key]\nGather=G\n";

// clang-format off
const SameAppRow SAME_APP_ROWS[] = {
  {"OneWindowOfTheApplication", kSameApp, "A*@Ed B C", "Alt Grave Grave^", "A", -1,
   "Alt Mask Mask^ Grave^"},
  {"TwoWindows", kSameApp, "A*@Ed B C@Ed", "Alt Grave Grave^", "C", 2,
   "Alt Mask Mask^ Grave^"},
  {"TwoWindowsRepeatedComesBack", kSameApp, "A*@Ed B C@Ed", "Alt Grave Grave^ Grave Grave^",
   "A", 2, "Alt Mask Mask^ Grave^ Grave^"},
  {"FiveWindows", kSameApp, "A*@Ed B C@Ed D@Ed E F@Ed G@Ed", "Alt Grave", "C", 5,
   "Alt Mask Mask^"},
  {"FiveWindowsRepeated", kSameApp, "A*@Ed B C@Ed D@Ed E F@Ed G@Ed",
   "Alt Grave Grave^ Grave Grave^ Grave", "F", 5, "Alt Mask Mask^ Grave^ Grave^"},
  {"FiveWindowsShiftBack", kSameApp, "A*@Ed B C@Ed D@Ed E F@Ed G@Ed", "Alt Shift Grave",
   "G", 5, "Alt Shift Mask Mask^"},
  {"FiveWindowsOnThenShiftBack", kSameApp, "A*@Ed B C@Ed D@Ed E F@Ed G@Ed",
   "Alt Grave Grave^ Grave Grave^ Shift Grave", "C", 5, "Alt Mask Mask^ Grave^ Grave^"},
  {"FiveWindowsFromTheMiddle", kSameApp, "A@Ed B C@Ed D*@Ed E F@Ed G@Ed", "Alt Grave", "F", 5,
   "Alt Mask Mask^"},
  {"FiveWindowsTabMovesWithinThem", kSameApp, "A*@Ed B C@Ed D@Ed E F@Ed G@Ed", "Alt Grave Tab",
   "D", 5, "Alt Mask Mask^"},
  {"GatherWidensToEveryWindow", kSameApp, "A*@Ed B C@Ed D@Ed E F@Ed G@Ed",
   "Alt Grave G Tab", "D", 7, "Alt Mask Mask^"},
  {"FromAnEscapeNothingSwitches", kSameApp, "A*@Ed B C@Ed", "Alt Grave Esc", "A", -1,
   "Alt Mask Mask^"},
  // Off by default: the key goes on to the program in front, as any Alt+key.
  {"OffTheKeyPasses", "", "A*@Ed B C@Ed", "Alt Grave Grave^", "A", -1, "Alt Grave Grave^"},
  {"OffDuringASwitchItIsSwallowed", "", "A*@Ed B C@Ed", "Alt Tab Grave", "B", 3,
   "Alt Mask Mask^"},
  // With the show delay the narrowed list is held as any other.
  {"HeldByTheShowDelay", "[Switch]\nSameApp=1\n[Window]\nShowDelay=150\n", "A*@Ed B C@Ed",
   "Alt Grave Grave^", "C", 2, "Alt Mask Mask^ Grave^"},
};
// clang-format on

class EndToEndSameApp : public ::testing::TestWithParam<SameAppRow> {};

void PrintTo(const SameAppRow& row, std::ostream* out) { *out << row.name; }

TEST_P(EndToEndSameApp, SwitchesAmongTheApplicationsWindows) {
  const SameAppRow& row = GetParam();
  sim::Reset();
  std::vector<HWND> windows = desk::Lay(row.desk);
  HWND front = GetForegroundWindow();
  ASSERT_TRUE(StartPluginOnDesktop(row.ini));
  std::istringstream words(row.events);
  std::string word;
  while (words >> word) {
    Input(word);
    sim::Pump();
  }
  bool open = painted || showPending;
  EXPECT_EQ(row.rowsAtTheEnd, open ? CountTasks() : -1);
  Input("Alt^");
  sim::Pump();
  EXPECT_EQ(row.foreground, desk::NameOf(GetForegroundWindow()));
  EXPECT_EQ(std::string(row.keysOfFront) + (row.keysOfFront[0] ? " " : "") + "Alt^",
            KeysReceived(front));
  EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
  EXPECT_EQ(0, switchingActive);
}

INSTANTIATE_TEST_SUITE_P(SameApp, EndToEndSameApp, ::testing::ValuesIn(SAME_APP_ROWS),
                         [](const ::testing::TestParamInfo<SameAppRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
