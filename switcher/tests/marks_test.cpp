// The marked window actions as one table: a desktop, the switcher messages
// of a switch, the marks and the selection before the last message, and what
// the switch did: the commands posted to windows and the activations, in order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "switcher/tests/desk.h"

namespace {

using Lines = std::vector<std::string>;

// Top of the z-order first: "A* B+ C-@Ed": '*' the foreground window, '+'
// maximized, '-' minimized, "@Class" the class and with it the program
// (windows of one class share a module path).
std::vector<HWND> Lay(const std::string& description) {
  std::vector<HWND> made;
  std::istringstream words(description);
  std::string word;
  HWND foreground = nullptr;
  while (words >> word) {
    std::string className = "App" + std::to_string(made.size());
    size_t at = word.find('@');
    if (at != std::string::npos) {
      className = word.substr(at + 1);
      word = word.substr(0, at);
    }
    bool front = false, maximized = false, minimized = false;
    while (!word.empty() && (word.back() == '*' || word.back() == '+' || word.back() == '-')) {
      front |= word.back() == '*';
      maximized |= word.back() == '+';
      minimized |= word.back() == '-';
      word.pop_back();
    }
    sim::Window w(className);
    w.Title(word).Name(word);
    if (maximized) w.Maximized();
    if (minimized) w.Minimized();
    HWND h = w.Add();
    if (front) foreground = h;
    made.push_back(h);
  }
  sim::SetForeground(foreground);
  return made;
}

// One letter a message: n SWM_NEXT, p SWM_PREV, c/i/x/r/f the close,
// minimize, maximize, restore and foreground marks, g SWM_GATHER, e
// SWM_CANCEL, k a click released on row 0, C SWM_COMMIT.
void Deliver(char letter) {
  switch (letter) {
    case 'n': desk::Send(SWM_NEXT); break;
    case 'p': desk::Send(SWM_PREV); break;
    case 'c': desk::Send(SWM_MARK_CLOSE); break;
    case 'i': desk::Send(SWM_MARK_MINIMIZE); break;
    case 'x': desk::Send(SWM_MARK_MAXIMIZE); break;
    case 'r': desk::Send(SWM_MARK_RESTORE); break;
    case 'f': desk::Send(SWM_MARK_FOREGROUND); break;
    case 'g': desk::Send(SWM_GATHER); break;
    case 'e': desk::Send(SWM_CANCEL); break;
    case 'k': desk::Send(WM_LBUTTONUP, 0, desk::AtY(10)); break;
    case 'C': desk::Send(SWM_COMMIT); break;
    default: FAIL() << "no message for " << letter;
  }
}

std::string Marks() {
  std::string out;
  for (int i = 0; i < MAX_TASKS && TaskList[i].window; i++)
    out += TaskList[i].mark ? char('0' + TaskList[i].mark) : '.';
  return out;
}

// What the switch did to other windows, from the call log: every command
// posted to a listed window and every activation request sent to the
// foreground window, in order.
Lines Actions(const std::vector<HWND>& windows) {
  // The request's wParam is the target, printed as a number.
  auto target = [&](const std::string& number) {
    for (HWND w : windows)
      if (std::to_string(reinterpret_cast<uintptr_t>(w)) == number) return desk::NameOf(w);
    return number;
  };
  Lines out;
  for (const std::string& line : sim::LogOf({"PostMessageA", "SendMessageTimeoutA"})) {
    std::string args = line.substr(line.find('(') + 1);
    args.pop_back();
    std::vector<std::string> a;
    std::istringstream parts(args);
    std::string part;
    while (std::getline(parts, part, ',')) a.push_back(part.substr(part.find_first_not_of(' ')));
    if (line.rfind("PostMessageA", 0) == 0 && a[0] != "Nuv") {
      std::string what = a[1] == "16" ? "close" : a[2] == "61472" ? "minimize"
                       : a[2] == "61488" ? "maximize" : a[2] == "61728" ? "restore" : line;
      out.push_back(what + " " + a[0]);
    } else if (line.rfind("SendMessageTimeoutA", 0) == 0 && a[1] == "0" && a[3] == "0") {
      out.push_back("activate " + target(a[2]));
    }
  }
  return out;
}

struct Row {
  const char* name;
  const char* desk;
  const char* messages;   // the last one is the one that ends the switch
  const char* marksBefore; // marks before the last message
  int selectionBefore;
  Lines actions;
  const char* foreground;  // after the switch
};

// clang-format off
const Row ROWS[] = {
  {"SameKeyTwiceOnARowUnmarks", "A* B C D", "ncpcC", "....", 2,
   {"activate C"}, "C"},
  {"MarkingTheLastRowWrapsToRow0", "A* B C", "nnxe", "..3", 0,
   {}, "A"},
  {"CloseThenRestoreKeepsRestoreOnly", "A* B C", "ncprC", ".4.", 2,
   {"restore B", "activate B"}, "B"},
  {"ForegroundMaximizeRestoreInListOrderRestoredLast", "Z* A B C", "nfxrC", ".534", 0,
   {"activate A", "maximize B", "restore C", "activate C"}, "C"},
  {"MaximizeMarkOnAMaximizedWindowRestoresIt", "A* B+ C", "nxC", ".3.", 2,
   {"restore B", "activate B"}, "B"},
  {"MaximizeMarkOnANormalWindowMaximizesIt", "A* B C", "nxC", ".3.", 2,
   {"maximize B", "activate B"}, "B"},
  {"MaximizeMarkOnAMinimizedWindowMaximizesIt", "A* B- C", "nxC", ".3.", 2,
   {"maximize B", "activate B"}, "B"},
  {"TheLastMaximizeOrRestoreMarkIsActivated", "A* B C D", "nrxC", ".43.", 3,
   {"restore B", "maximize C", "activate C"}, "C"},
  {"ForegroundMarksAloneActivateEachInOrder", "A* B C D", "nffC", ".55.", 3,
   {"activate B", "activate C"}, "C"},
  {"OnlyCloseAndMinimizeMarksActivateNothing", "A* B C D", "nciC", ".12.", 3,
   {"close B", "minimize C"}, "A"},
  {"EscapeAfterMarkingDropsEveryMark", "A* B C D", "ncixe", ".123", 0,
   {}, "A"},
  {"ClickAfterMarkingDropsEveryMark", "A* B C D", "ncik", ".12.", 3,
   {}, "A"},
  {"ASwitchAfterEscapeCarriesNoOldMark", "A* B C D", "ncienC", "....", 1,
   {"activate B"}, "B"},
  // C is marked, then the list narrowed to A, B and D, and D marked there.
  {"CommitInsideAGroupCarriesOutOnlyItsMarks", "A*@Ed B@Ed C@Term D@Ed", "nncgiC", "..2", 0,
   {"minimize D"}, "A"},
  // B is marked, the list narrowed, B's mark replaced and D marked there,
  // then the full list brought back.
  {"UngroupingDropsTheMarksMadeInTheGroup", "A*@Ed B@Ed C@Term D@Ed", "ncpgifgC", ".1..", 0,
   {"close B"}, "A"},
};
// clang-format on

class MarkTable : public ::testing::TestWithParam<Row> {};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

TEST_P(MarkTable, MarksAreCarriedOutOrDropped) {
  const Row& row = GetParam();
  desk::Start();
  std::vector<HWND> windows = Lay(row.desk);
  sim::ClearLog();
  std::string messages = row.messages;
  for (size_t i = 0; i + 1 < messages.size(); ++i) Deliver(messages[i]);
  EXPECT_EQ(row.marksBefore, Marks());
  EXPECT_EQ(row.selectionBefore, selection);
  Deliver(messages.back());
  // The programs then carry out what was left to their own threads.
  for (HWND w : windows) sim::PumpThread(GetWindowThreadProcessId(w, nullptr));
  EXPECT_EQ(row.actions, Actions(windows));
  EXPECT_EQ(row.foreground, desk::NameOf(GetForegroundWindow()));
  // Every way of ending a switch leaves no mark in any table.
  for (int i = 0; i < MAX_TASKS && TaskList[i].window; i++) EXPECT_EQ(MARK_NONE, TaskList[i].mark);
  EXPECT_EQ(0, painted);
  EXPECT_EQ(0, sim::UnboundedWaits());
  desk::Stop();
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkTable, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

// Each mark key draws its label on the row it marked, in the repaint of the
// nested SWM_NEXT, before the mark message returns.
TEST(MarkLabels, TheMarkedRowIsRedrawnWithItsLabel) {
  const struct {
    UINT message;
    const char* text;
  } kinds[] = {{SWM_MARK_CLOSE, "[C] - B"},
               {SWM_MARK_MINIMIZE, "[N] - B"},
               {SWM_MARK_MAXIMIZE, "[M] - B"},
               {SWM_MARK_RESTORE, "[R] - B"},
               {SWM_MARK_FOREGROUND, "[F] - B"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.text);
    desk::Start();
    Lay("A* B C");
    desk::Send(SWM_NEXT);
    sim::ClearLog();
    desk::Send(kind.message);
    bool drawn = false;
    for (const std::string& line : sim::LogOf({"DrawTextW"}))
      drawn |= line.find(std::string("\"") + kind.text + "\"") != std::string::npos;
    EXPECT_TRUE(drawn) << ::testing::PrintToString(sim::LogOf({"DrawTextW"}));
    EXPECT_EQ(2, selection);
    desk::Send(SWM_CANCEL);
    desk::Stop();
  }
}

// The four scans end at the first entry without a window or without an
// activation window, and at the end of the table.
TEST(MarkScans, StopAtTheFirstUnlistedEntryAndAtTheEndOfTheTable) {
  desk::Start();
  HWND w = sim::Window("App").Name("W").Add();
  for (int stop = 0; stop < 2; ++stop) {
    SCOPED_TRACE(stop ? "window 0" : "activation window 0");
    ClearAllTables();
    for (int i = 0; i < 4; i++) TaskList[i].window = TaskList[i].activationWindow = w;
    if (stop) TaskList[2].window = 0;
    else TaskList[2].activationWindow = 0;
    TaskList[3].mark = MARK_CLOSE;
    EXPECT_EQ(0, AnyMarked());
    TaskList[1].mark = MARK_MINIMIZE;
    EXPECT_EQ(1, AnyMarked());
    sim::ClearLog();
    ExecuteMarks();
    EXPECT_EQ((Lines{"PostMessageA(W, 274, 61472, 0)"}), sim::LogOf({"PostMessageA"}));
    EXPECT_EQ(MARK_NONE, TaskList[1].mark);
    EXPECT_EQ(MARK_CLOSE, TaskList[3].mark);
    TaskList[0].mark = MARK_RESTORE;
    ClearMarks();
    EXPECT_EQ(MARK_NONE, TaskList[0].mark);
    EXPECT_EQ(MARK_CLOSE, TaskList[3].mark);
  }

  // A full table: the last entry is scanned, nothing after it is read.
  ClearAllTables();
  for (int i = 0; i < MAX_TASKS; i++) TaskList[i].window = TaskList[i].activationWindow = w;
  TaskList[MAX_TASKS - 1].mark = MARK_CLOSE;
  EXPECT_EQ(1, AnyMarked());
  sim::ClearLog();
  ExecuteMarks();
  EXPECT_EQ((Lines{"PostMessageA(W, 16, 0, 0)"}), sim::LogOf({"PostMessageA"}));
  TaskList[MAX_TASKS - 1].mark = MARK_MINIMIZE;
  ClearMarks();
  EXPECT_EQ(0, AnyMarked());
  ClearAllTables();
  desk::Stop();
}

}  // namespace
