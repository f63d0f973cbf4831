// The list that stays open and its search, on the simulated desktop: keys
// typed with SendInput go through the installed hooks as the window system
// reports them (Ctrl+Alt+Tab as a plain key press), then to the window in
// front, which is the list while it stays open.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hooks/tests/plugin.h"
#include "switcher/tests/desk.h"

namespace {

void Key(WORD vk, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

WORD VirtualKey(const std::string& name) {
  static const struct {
    const char* name;
    WORD vk;
  } keys[] = {
      {"Ctrl", VK_LCONTROL}, {"Alt", VK_LMENU},   {"Shift", VK_LSHIFT}, {"Tab", VK_TAB},
      {"Esc", VK_ESCAPE},    {"Enter", VK_RETURN}, {"Space", VK_SPACE}, {"Home", VK_HOME},
      {"End", VK_END},       {"Up", VK_UP},       {"Down", VK_DOWN},   {"Left", VK_LEFT},
      {"Right", VK_RIGHT},   {"Back", VK_BACK},   {"AE", 0xDE},        {"UE", 0xBA},
  };
  for (const auto& k : keys)
    if (name == k.name) return k.vk;
  return (WORD)name[0];
}

// One event a word: a key's name presses it, a trailing ^ releases it, and a
// word in brackets taps each of its letters ("[mail]"); "Wheel-" turns the
// wheel toward the user; "Click:n" clicks row n of the run shown; "Front:X"
// the window titled X (or the list, Nuv) comes forward by itself; "Wait"
// lets 100 ms pass; "Lost" Alt goes up where no hook sees it.
void Input(const std::string& word, const std::vector<HWND>& windows) {
  if (word == "Wait") {
    desk::Wait(100);
    return;
  }
  if (word == "Lost") {
    sim::KeyUnseen(VK_LMENU, false);
    return;
  }
  if (word == "Wheel-" || word == "Wheel+") {
    sim::MouseEvent(WM_MOUSEWHEEL, (DWORD)(WORD)(SHORT)(word == "Wheel-" ? -120 : 120) << 16);
    return;
  }
  if (word.rfind("Click:", 0) == 0) {
    int row = std::stoi(word.substr(6));
    int y = (int)((1 + row) * RowPitch() + RowPitch() / 2);
    PostMessageA(SwitcherWindow, WM_LBUTTONDOWN, 1, desk::AtY(y));
    PostMessageA(SwitcherWindow, WM_LBUTTONUP, 0, desk::AtY(y));
    return;
  }
  if (word.rfind("Front:", 0) == 0) {
    if (word == "Front:Nuv") sim::SetForeground(SwitcherWindow);
    for (HWND w : windows)
      if (desk::NameOf(w) == word.substr(6)) sim::SetForeground(w);
    return;
  }
  if (word.size() > 2 && word.front() == '[' && word.back() == ']') {
    for (char c : word.substr(1, word.size() - 2)) {
      WORD vk = c >= 'a' && c <= 'z' ? (WORD)(c - 'a' + 'A') : c == '.' ? 0xBE : (WORD)c;
      Key(vk, false);
      Key(vk, true);
      sim::Pump();
    }
    return;
  }
  bool up = word.size() > 1 && word.back() == '^';
  Key(VirtualKey(up ? word.substr(0, word.size() - 1) : word), up);
}

// The rows of the list by title, the selected one in brackets.
std::string Rows() {
  std::string out;
  for (int i = 0; i < MAX_TASKS && TaskList[i].window; i++) {
    std::string name = desk::NameOf(TaskList[i].window);
    out += (out.empty() ? "" : " ") + (i == selection ? "[" + name + "]" : name);
  }
  return out;
}

std::string Commands(const std::vector<HWND>& windows) {
  std::string out;
  for (HWND w : windows)
    for (const sim::Message& m : sim::PostedTo(w))
      if (m.message == WM_CLOSE) out += (out.empty() ? "" : " ") + desk::NameOf(w) + ":close";
  return out;
}

struct Row {
  const char* name;
  const char* desk;
  const char* ini;
  const char* events;
  const char* foreground;  // "Nuv" while the list stays open
  const char* rows;        // the rows while it is open, "" once closed
  const char* commands;
};

const char* kKeys = "[Key]\nClose=C\nSearch=S\nGather=G\n";

// clang-format off
const Row ROWS[] = {
  // Opening, in either order of Ctrl and Alt, and staying open once every
  // key is up.
  {"CtrlThenAltStaysOpen", "A* B C", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^",
   "Nuv", "A [B] C", ""},
  {"AltThenCtrlStaysOpen", "A* B C", "", "Alt Ctrl Tab Tab^ Ctrl^ Alt^",
   "Nuv", "A [B] C", ""},
  {"WaitingDoesNotCloseIt", "A* B C", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Wait Wait Wait Wait",
   "Nuv", "A [B] C", ""},
  {"ShiftOpensAtTheLastRow", "A* B C", "", "Shift Ctrl Alt Tab Tab^ Alt^ Ctrl^ Shift^",
   "Nuv", "A B [C]", ""},
  {"OneWindowIsBroughtForward", "A", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^", "A", "", ""},
  // Moving.
  {"TabAndShiftTab", "A* B C D", "",
   "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Tab Tab^ Tab Tab^ Shift Tab Tab^ Shift^",
   "Nuv", "A B [C] D", ""},
  {"ArrowsWrap", "A* B C", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Down Down Right Up Left Left",
   "Nuv", "A [B] C", ""},
  {"HomeAndEnd", "A* B C D", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^ End", "Nuv", "A B C [D]", ""},
  {"Home", "A* B C D", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Home", "Nuv", "[A] B C D", ""},
  {"Wheel", "A* B C D", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Wheel- Wheel- Wheel+",
   "Nuv", "A B [C] D", ""},
  {"AltTabInsideMovesAndAltsReleaseKeepsItOpen", "A* B C D", "",
   "Ctrl Alt Tab Tab^ Ctrl^ Tab Tab^ Alt^ Alt Tab Tab^ Alt^", "Nuv", "A B C [D]", ""},
  // Ending.
  {"EnterSwitches", "A* B C", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Down Enter Enter^", "C", "", ""},
  {"SpaceSwitches", "A* B C", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Space Space^", "B", "", ""},
  {"EscapeGivesTheForegroundBack", "A* B C", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Down Esc Esc^",
   "A", "", ""},
  {"AltEscapeCloses", "A* B C", "", "Ctrl Alt Tab Tab^ Ctrl^ Esc Esc^ Alt^", "A", "", ""},
  {"AClickSwitches", "A* B C", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Click:2", "C", "", ""},
  {"AnotherWindowComingForwardCloses", "A* B C", "", "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Front:C Wait",
   "C", "", ""},
  // Marks, with Alt held from the opening (through the hooks) and with Alt
  // pressed anew (the list's own keys); Enter carries them out.
  {"MarkWithAltHeldFromTheOpening", "A* B C", kKeys,
   "Ctrl Alt Tab Tab^ Ctrl^ C C^ Alt^ Enter Enter^", "A", "", "B:close"},
  {"MarkWithAltPressedAgain", "A* B C", kKeys,
   "Ctrl Alt Tab Tab^ Alt^ Ctrl^ Alt C C^ Alt^ Enter", "A", "", "B:close"},
  // A mark on a row the text then leaves out is still carried out.
  {"MarksLeftOutByTheTextAreCarriedOut", "A* B C", kKeys,
   "Ctrl Alt Tab Tab^ Ctrl^ C C^ Alt^ [c] Enter Enter^", "A", "", "B:close"},
  // Key.Search turns a held switch into the list that stays open; Alt's
  // release, seen or not, leaves it open.
  {"SearchKeyKeepsTheListOpen", "A* B C", kKeys, "Alt Tab Tab^ S S^ Alt^",
   "Nuv", "A [B] C", ""},
  {"SearchKeyThenLostRelease", "A* B C", kKeys, "Alt Tab Tab^ S S^ Lost Wait Wait Wait",
   "Nuv", "A [B] C", ""},
  // Also while the show delay holds the list back: it shows at once.
  {"SearchKeyTurnsAListHeldByTheShowDelay", "A* B C",
   "[Key]\nSearch=S\n[Window]\nShowDelay=150\n", "Alt Tab Tab^ S S^ Alt^", "Nuv", "A [B] C", ""},
  {"CtrlAltTabIsNotHeldByTheShowDelay", "A* B C", "[Window]\nShowDelay=150\n",
   "Ctrl Alt Tab Tab^ Alt^ Ctrl^", "Nuv", "A [B] C", ""},
  {"WithoutTheSearchKeyTheSwitchEnds", "A* B C", "[Key]\nClose=C\n", "Alt Tab Tab^ S S^ Alt^",
   "B", "", ""},
  // Ctrl pressed during a held switch is one of its swallowed keys: the
  // system never sees it down, and the held switch goes on as ever.
  {"CtrlDuringAHeldSwitchIsSwallowed", "A* B C", "", "Alt Tab Tab^ Ctrl Tab Tab^ Ctrl^ Alt^",
   "C", "", ""},
  // Typing finds a window, by title or by executable name (class App1 and
  // App2 are App1.exe and App2.exe here).
  {"TypedTextKeepsTheMatchingRows", "A* Mail Notes@Pad Memo@Pad", "",
   "Ctrl Alt Tab Tab^ Alt^ Ctrl^ [m]", "Nuv", "[Mail] Memo", ""},
};
// clang-format on

class Sticky : public ::testing::TestWithParam<Row> {};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

TEST_P(Sticky, EndsAsListed) {
  const Row& row = GetParam();
  sim::Reset();
  std::vector<HWND> windows = desk::Lay(row.desk);
  ASSERT_TRUE(StartPluginOnDesktop(row.ini));
  std::istringstream words(row.events);
  std::string word;
  while (words >> word) {
    Input(word, windows);
    sim::Pump();
  }
  EXPECT_EQ(row.foreground, desk::NameOf(GetForegroundWindow()));
  bool open = *row.rows != 0;
  EXPECT_EQ(open, IsWindowVisible(SwitcherWindow) != 0);
  EXPECT_EQ(open, stickyList != 0);
  if (open) EXPECT_EQ(row.rows, Rows());
  EXPECT_EQ(row.commands, Commands(windows));
  EXPECT_EQ(open, sim::TimerRunning(SwitcherWindow, STICKY_CHECK_TIMER_ID));
  // The list that stays open is never held back by the show delay.
  EXPECT_EQ(0, showPending);
  EXPECT_FALSE(sim::TimerRunning(SwitcherWindow, SHOW_DELAY_TIMER_ID));
  EXPECT_EQ(0, sim::UnboundedWaits());
  EXPECT_EQ(0, sim::PaintSpins());
  StopPlugin();
}

INSTANTIATE_TEST_SUITE_P(Keys, Sticky, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

namespace {

// Typing in the list that stays open: the rows kept, in their order, the
// selection among them. The desktop: A in front, then programs by class
// (Outlook.exe, Notepad.exe twice, App.exe, calc.exe, Web.exe).
struct FilterRow {
  const char* name;
  const char* layout;
  const char* events;  // after the opening, with every key up
  const char* rows;    // with the selected one in brackets; "-" once closed
};

// clang-format off
const FilterRow FILTER_ROWS[] = {
  {"ByTitle", "en-US", "[mail]", "[Mail]"},
  {"ByExecutableName", "en-US", "[outlook]", "[Mail]"},
  {"ByTitleOrExecutableInListOrder", "en-US", "[note]", "[Notes] Readme"},
  {"WithoutRegardToCase", "en-US", "Shift [note] Shift^", "[Notes] Readme"},
  {"TheFolderIsNotPartOfTheName", "en-US", "[programs]", ""},
  {"EveryExecutableEndsInExe", "en-US", "[.exe]", "[A] Mail Notes Readme \xDC" "ber Calc me@home"},
  {"NothingLeftLeavesTheLineAlone", "en-US", "[xyz]", ""},
  {"EnterWithNothingLeftDoesNothing", "en-US", "[xyz] Enter Enter^", ""},
  {"BackspaceTakesTheLastBack", "en-US", "[notex] Back Back^", "[Notes] Readme"},
  {"BackspaceToNothingBringsEveryRowBack", "en-US", "[m] Back Back^",
   "[A] Mail Notes Readme \xDC" "ber Calc me@home"},
  {"EscapeClearsTheText", "en-US", "[xyz] Esc Esc^", "[A] Mail Notes Readme \xDC" "ber Calc me@home"},
  {"EscapeWithoutTextCloses", "en-US", "[xyz] Esc Esc^ Esc Esc^", "-"},
  {"MovesStayWithinTheRowsLeft", "en-US", "[o] Down Down^", "Mail [Notes] Readme me@home"},
  {"UpWrapsWithinTheRowsLeft", "en-US", "[o] Up Up^", "Mail Notes Readme [me@home]"},
  {"EndWithinTheRowsLeft", "en-US", "[note] End End^", "Notes [Readme]"},
  {"SpaceWithTextIsTyped", "en-US", "[me] Space Space^", ""},
  {"EnterSwitchesToTheMatch", "en-US", "[calc] Enter Enter^", "-"},
  // The layout in use: German umlauts, folded with their capitals; AltGr+Q
  // types @, and Y and Z trade places.
  {"UmlautMatchesItsCapital", "de-DE", "UE UE^", "[\xDC" "ber]"},
  {"AltGrTypesItsCharacter", "de-DE", "Ctrl Alt Q Q^ Alt^ Ctrl^", "[me@home]"},
  {"GermanLayoutTradesYAndZ", "de-DE", "[n] [y]", ""},
  // Gather narrows the rows the text keeps, and widens them back.
  {"GatherNarrowsTheRowsLeft", "en-US", "[o] Down Alt G G^ Alt^", "[Notes] Readme"},
  {"TheTextNarrowsTheGatheredRows", "en-US", "[o] Down Alt G G^ Alt^ Back Back^ [r]", "[Readme]"},
  {"GatherWidensUnderTheText", "en-US", "[o] Down Alt G G^ Alt^ Alt G G^ Alt^",
   "Mail [Notes] Readme me@home"},
};
// clang-format on

class Filter : public ::testing::TestWithParam<std::tuple<FilterRow, bool>> {};

TEST_P(Filter, KeepsTheRowsListed) {
  const FilterRow& row = std::get<0>(GetParam());
  bool lcMap = std::get<1>(GetParam());
  sim::Reset();
  sim::SetKeyboardLayout(row.layout);
  sim::SetLCMapStringEx(lcMap);
  std::vector<HWND> windows =
      desk::Lay("A* Mail@Outlook Notes@Notepad Readme@Notepad \xDC" "ber@App Calc@calc Home@Web");
  sim::SetTitle(windows[6], u"me@home");
  ASSERT_TRUE(StartPluginOnDesktop("[Key]\nGather=G\n"));
  std::istringstream words(std::string("Ctrl Alt Tab Tab^ Alt^ Ctrl^ ") + row.events);
  std::string word;
  while (words >> word) {
    Input(word, windows);
    sim::Pump();
  }
  if (std::string(row.rows) == "-") {
    EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
    EXPECT_NE("Nuv", desk::NameOf(GetForegroundWindow()));
  } else {
    EXPECT_TRUE(IsWindowVisible(SwitcherWindow));
    EXPECT_EQ("Nuv", desk::NameOf(GetForegroundWindow()));
    EXPECT_EQ(row.rows, Rows());
  }
  // Without LCMapStringEx the texts are lowered by CharLowerBuffW; with it, never.
  EXPECT_EQ(!lcMap, !sim::LogOf({"CharLowerBuffW"}).empty());
  EXPECT_EQ(0, sim::PaintSpins());
  StopPlugin();
}

INSTANTIATE_TEST_SUITE_P(Typing, Filter,
                         ::testing::Combine(::testing::ValuesIn(FILTER_ROWS), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<FilterRow, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "" : "_Fallback");
                         });

}  // namespace

namespace {

void Type(const std::string& events, const std::vector<HWND>& windows) {
  std::istringstream words(events);
  std::string word;
  while (words >> word) {
    Input(word, windows);
    sim::Pump();
  }
}

// The calls on the list's window of these names, in order, as "Name(arg)".
std::vector<std::string> ListCalls() {
  std::vector<std::string> out;
  for (const std::string& line :
       sim::LogOf({"SetWindowPos", "SetForegroundWindow", "ShowWindow", "MoveWindow"})) {
    std::string first = line.substr(line.find('(') + 1);
    first = first.substr(0, first.find_first_of(",)"));
    std::string name = line.substr(0, line.find('('));
    if (name == "SetForegroundWindow" || first == "Nuv") out.push_back(name + "(" + first + ")");
  }
  return out;
}

// Some window systems make a popup that is active when it is sized, moved
// or hidden a managed window: the list is sized before it takes the
// foreground, keeps its size while it holds it (typing, Gather, moves), and
// hands the foreground on before it hides.
TEST(StickyWindow, SizedBeforeItIsActiveAndHandsTheForegroundOnBeforeHiding) {
  const struct {
    const char* name;
    const char* closing;
    const char* target;
  } cases[] = {{"Escape", "Esc Esc^ Esc Esc^", "A"}, {"Enter", "Enter Enter^", "Notes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    std::vector<HWND> windows = desk::Lay("A* Mail Notes@Pad Memo@Pad");
    ASSERT_TRUE(StartPluginOnDesktop("[Key]\nGather=G\n"));
    sim::ClearLog();
    Type("Ctrl Alt Tab Tab^ Alt^ Ctrl^", windows);
    std::vector<std::string> opening = ListCalls();
    ASSERT_EQ(2u, opening.size()) << testing::PrintToString(opening);
    EXPECT_EQ("SetWindowPos(Nuv)", opening[0]);
    EXPECT_EQ("SetForegroundWindow(Nuv)", opening[1]);
    sim::ClearLog();
    Type("[m] [e] Back Back^ Back Back^ Down End Home Alt G G^ Alt^ Alt G G^ Alt^ [o] Wheel- Tab Tab^", windows);
    EXPECT_EQ(std::vector<std::string>{}, ListCalls());
    EXPECT_EQ("[Notes] Memo", Rows());
    sim::ClearLog();
    Type(c.closing, windows);
    std::vector<std::string> closing = ListCalls();
    ASSERT_FALSE(closing.empty());
    EXPECT_EQ("SetForegroundWindow(" + std::string(c.target) + ")", closing.front());
    EXPECT_EQ("ShowWindow(Nuv)", closing.back());
    EXPECT_EQ(c.target, desk::NameOf(GetForegroundWindow()));
    StopPlugin();
  }
}

// The text is at most 64 units; the line draws it with the bar after it.
TEST(StickySearchLine, HoldsAtMostSixtyFourCharacters) {
  sim::Reset();
  std::vector<HWND> windows = desk::Lay("A* B C");
  ASSERT_TRUE(StartPluginOnDesktop());
  Type("Ctrl Alt Tab Tab^ Alt^ Ctrl^ [abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz]",
       windows);
  EXPECT_EQ(64, searchLength);
  std::u16string line;
  for (const sim::Drawing& d : sim::Drawings())
    if (!d.text.empty() && d.text.back() == u'|') line = d.text;
  std::u16string expected;
  for (int i = 0; i < 64; i++) expected += (char16_t)(u'a' + i % 26);
  EXPECT_EQ(expected + u"|", line);
  EXPECT_EQ("", Rows());
  // One Backspace takes one character back.
  Type("Back Back^", windows);
  EXPECT_EQ(63, searchLength);
  StopPlugin();
}

}  // namespace

namespace {

// Alt's release after Ctrl+Alt+Tab goes where no hook sees it: the list
// stays open, and the switch of the hooks ends, so that the wheel and Alt's
// keys are the program's again once the list is closed.
TEST(StickyLostRelease, TheListStaysAndTheSwitchEnds) {
  sim::Reset();
  std::vector<HWND> windows = desk::Lay("A* B C");
  ASSERT_TRUE(StartPluginOnDesktop());
  Type("Ctrl Alt Tab Tab^ Ctrl^ Lost Wait Wait Wait", windows);
  EXPECT_TRUE(IsWindowVisible(SwitcherWindow));
  EXPECT_EQ("Nuv", desk::NameOf(GetForegroundWindow()));
  EXPECT_FALSE(sim::TimerRunning(SwitcherWindow, ALT_CHECK_TIMER_ID));
  Type("Esc Esc^", windows);
  EXPECT_EQ("A", desk::NameOf(GetForegroundWindow()));
  // The wheel is the window's again, and that event ended the switch.
  size_t posted = sim::PostedTo(SwitcherWindow).size();
  EXPECT_EQ(0, sim::MouseEvent(WM_MOUSEWHEEL, (DWORD)(WORD)(SHORT)-120 << 16));
  EXPECT_EQ(posted, sim::PostedTo(SwitcherWindow).size());
  EXPECT_EQ(0, switchingActive);
  StopPlugin();
}

}  // namespace

namespace {

// The events screen readers follow in the list that stays open, as a table
// of key strokes and the events each raises: "START", "END", "SELECT n",
// "FOCUS n" (child ids among the rows shown; FOCUS 0 is the list itself).
// The list is the foreground window there, so a focus raised while another
// window is in front says so ("FOCUS 2 behind A").
struct EventStep {
  const char* keys;
  std::vector<std::string> events;
};

struct EventCase {
  const char* name;
  const char* desk;
  const char* ini;
  std::vector<EventStep> steps;
  // The desktop refuses the list the foreground at first ("Front:Nuv" hands
  // it over later).
  bool refused = false;
};

std::string DescribeEvent(const sim::WinEvent& e, HWND front) {
  std::string where = e.window == SwitcherWindow && e.object == OBJID_CLIENT
                          ? ""
                          : " (window " + desk::NameOf(e.window) + ", object " +
                                std::to_string(e.object) + ")";
  std::string child = std::to_string(e.child);
  switch (e.event) {
    case EVENT_SYSTEM_SWITCHSTART: return "START" + (e.child ? " " + child : "") + where;
    case EVENT_SYSTEM_SWITCHEND: return "END" + (e.child ? " " + child : "") + where;
    case EVENT_OBJECT_SELECTION: return "SELECT " + child + where;
    case EVENT_OBJECT_FOCUS:
      return "FOCUS " + child + where +
             (front == SwitcherWindow ? "" : " behind " + desk::NameOf(front));
    case EVENT_OBJECT_NAMECHANGE: return "NAME " + child + where;
    default: return "event " + std::to_string(e.event) + " " + child + where;
  }
}

TEST(StickyEvents, OpeningMovesTypingAndClosingAsATable) {
  using E = std::vector<std::string>;
  const char* find = "A* Mail@Outlook Notes@Notepad Readme@Notepad Memo@Pad";
  const EventCase cases[] = {
      {"opened by Ctrl+Alt+Tab, moved every way, Enter switches", "A* B C D", "",
       {{"Ctrl Alt Tab Tab^ Alt^ Ctrl^", {"START", "SELECT 2", "FOCUS 2"}},
        {"Down Down^", {"SELECT 3", "FOCUS 3"}},
        {"Up Up^", {"SELECT 2", "FOCUS 2"}},
        {"End End^", {"SELECT 4", "FOCUS 4"}},
        {"End End^", {}},
        {"Home Home^", {"SELECT 1", "FOCUS 1"}},
        {"Wheel-", {"SELECT 2", "FOCUS 2"}},
        {"Tab Tab^", {"SELECT 3", "FOCUS 3"}},
        {"Alt Tab Tab^ Alt^", {"SELECT 4", "FOCUS 4"}},
        {"Enter Enter^", {"END"}}}},
      {"opened backwards, Escape gives the foreground back", "A* B C", "",
       {{"Shift Ctrl Alt Tab Tab^ Alt^ Ctrl^ Shift^", {"START", "SELECT 3", "FOCUS 3"}},
        {"Esc Esc^", {"END"}},
        {"Esc Esc^", {}}}},
      {"typing narrows: child ids count the rows shown", find, "",
       {{"Ctrl Alt Tab Tab^ Alt^ Ctrl^", {"START", "SELECT 2", "FOCUS 2"}},
        // Mail Readme Memo: Readme, the fourth window, is the second row shown.
        {"[m]", {"SELECT 1", "FOCUS 1"}},
        {"Down Down^", {"SELECT 2", "FOCUS 2"}},
        // Readme Memo.
        {"[e]", {"SELECT 1", "FOCUS 1"}},
        // No row left: the focus is the list's own.
        {"[x]", {"FOCUS 0"}},
        {"Down Down^ Home Home^ Wheel-", {}},
        {"Enter Enter^", {}},
        {"Back Back^", {"SELECT 1", "FOCUS 1"}},
        {"Back Back^", {"SELECT 1", "FOCUS 1"}},
        {"Back Back^", {"SELECT 1", "FOCUS 1"}},
        {"Back Back^", {}},
        {"[zz]", {"FOCUS 0", "FOCUS 0"}},
        // Escape clears the text first, then closes.
        {"Esc Esc^", {"SELECT 1", "FOCUS 1"}},
        {"Esc Esc^", {"END"}}}},
      {"Gather under the text keeps the window, at its place in the rows shown", find,
       "[Key]\nGather=G\n",
       {{"Ctrl Alt Tab Tab^ Alt^ Ctrl^ [o]", {"START", "SELECT 2", "FOCUS 2", "SELECT 1", "FOCUS 1"}},
        {"Down Down^ Down Down^", {"SELECT 2", "FOCUS 2", "SELECT 3", "FOCUS 3"}},
        // Notes Readme: Readme, third of Mail Notes Readme Memo, is second.
        {"Alt G G^ Alt^", {"SELECT 2", "FOCUS 2"}},
        {"Alt G G^ Alt^", {"SELECT 3", "FOCUS 3"}},
        {"Enter Enter^", {"END"}}}},
      {"a mark under the text renames its row by its place among the rows shown", find,
       "[Key]\nClose=C\n",
       {{"Ctrl Alt Tab Tab^ Alt^ Ctrl^ [m]", {"START", "SELECT 2", "FOCUS 2", "SELECT 1", "FOCUS 1"}},
        // Mail Readme Memo: the mark on the last row moves on to the first.
        {"Down Down^ Down Down^", {"SELECT 2", "FOCUS 2", "SELECT 3", "FOCUS 3"}},
        {"Alt C C^ Alt^", {"NAME 3", "SELECT 1", "FOCUS 1"}},
        {"Esc Esc^ Esc Esc^", {"SELECT 1", "FOCUS 1", "END"}}}},
      {"a click switches", "A* B C", "",
       {{"Ctrl Alt Tab Tab^ Alt^ Ctrl^", {"START", "SELECT 2", "FOCUS 2"}},
        {"Click:2", {"SELECT 3", "FOCUS 3", "END"}}}},
      {"another window coming forward closes it", "A* B C", "",
       {{"Ctrl Alt Tab Tab^ Alt^ Ctrl^", {"START", "SELECT 2", "FOCUS 2"}},
        {"Wait", {}},
        {"Front:C Wait", {"END"}}}},
      {"Key.Search turns a held list: one opening, the focus told again in front", "A* B C",
       "[Key]\nSearch=S\n",
       {{"Alt Tab Tab^", {"START", "SELECT 2", "FOCUS 2 behind A"}},
        {"S S^", {"SELECT 2", "FOCUS 2"}},
        {"Alt^ Tab Tab^", {"SELECT 3", "FOCUS 3"}},
        {"[c]", {"SELECT 1", "FOCUS 1"}},
        {"Esc Esc^ Esc Esc^", {"SELECT 1", "FOCUS 1", "END"}}}},
      {"one window: brought forward, nothing to announce", "A", "",
       {{"Ctrl Alt Tab Tab^ Alt^ Ctrl^", {}}}},
      {"a foreground handed over late: the focus is told again once in front", "A* B C", "",
       {{"Ctrl Alt Tab Tab^ Alt^ Ctrl^", {"START", "SELECT 2", "FOCUS 2 behind A"}},
        {"Wait", {}},
        {"Front:Nuv Wait", {"SELECT 2", "FOCUS 2"}},
        {"Wait", {}},
        {"Down Down^", {"SELECT 3", "FOCUS 3"}},
        {"Esc Esc^", {"END"}}},
       true},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    std::vector<HWND> windows = desk::Lay(c.desk);
    ASSERT_TRUE(StartPluginOnDesktop(c.ini));
    if (c.refused) {
      sim::StrictForeground(true);
      sim::FailAttach(true);
    }
    std::vector<std::string> raised;
    sim::SetInContextWinEventHook([&](const sim::WinEvent& e) {
      raised.push_back(DescribeEvent(e, GetForegroundWindow()));
    });
    int index = 0;
    for (const EventStep& step : c.steps) {
      SCOPED_TRACE("step " + std::to_string(index++) + ": " + step.keys);
      raised.clear();
      Type(step.keys, windows);
      EXPECT_EQ(raised, step.events) << Rows();
    }
    EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
    sim::SetInContextWinEventHook({});
    StopPlugin();
  }
}

}  // namespace
