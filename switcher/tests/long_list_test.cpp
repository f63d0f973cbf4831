// Lists taller than the screen: the list stays inside the screen and shows a
// run of consecutive rows that holds the selection. With the default settings
// (1024x768, 36-pixel rows) 21 rows fit: 21 x 36 + 8 = 764 pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "switcher/tests/desk.h"

namespace {

using Texts = std::vector<std::string>;

struct Msg {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

const Msg Next = {SWM_NEXT, 0, 0};
const Msg Prev = {SWM_PREV, 0, 0};
const Msg Back = {SWM_BACK, 0, 0};
Msg Move(int y) { return {WM_MOUSEMOVE, 0, desk::AtY(y)}; }
Msg Down(int y) { return {WM_LBUTTONDOWN, 0, desk::AtY(y)}; }
Msg Up(int y) { return {WM_LBUTTONUP, 0, desk::AtY(y)}; }

std::vector<Msg> Steps(std::vector<Msg> first, int times, Msg step) {
  first.insert(first.end(), times, step);
  return first;
}

// The rows a paint drew, in order, each as "W<row>@<place in the list>".
Texts Drawn() {
  Texts out;
  for (const std::string& call : sim::LogOf({"DrawTextW"})) {
    size_t open = call.find('"');
    size_t close = call.find('"', open + 1);
    std::string title = call.substr(open + 1, close - open - 1);
    // The text rectangle's top, after the title, its length and its left edge.
    size_t at = call.find(", ", close);
    at = call.find(", ", at + 2);
    at = call.find(", ", at + 2);
    int top = std::stoi(call.substr(at + 2));
    out.push_back(title + "@" + std::to_string((top - 3) / 36));
  }
  return out;
}

// A paint of the whole run: its rows in order, the selected one last.
Texts Whole(int first, int rows, int selected) {
  Texts out;
  for (int row = first; row < first + rows; row++)
    if (row != selected) out.push_back("W" + std::to_string(row) + "@" + std::to_string(row - first));
  out.push_back("W" + std::to_string(selected) + "@" + std::to_string(selected - first));
  return out;
}

// The two rows of a step inside the run: the one left, then the selected one.
Texts Pair(int first, int left, int selected) {
  return {"W" + std::to_string(left) + "@" + std::to_string(left - first),
          "W" + std::to_string(selected) + "@" + std::to_string(selected - first)};
}

struct Case {
  const char* name;
  int windows;             // W0 (the foreground window) to W<windows - 1>
  bool mouse;              // Mouse.Enable
  std::vector<Msg> before; // from the hidden switcher
  Msg message;
  bool shown;              // the list is still shown afterwards
  int selection, firstShownRow;
  int top, height;         // the list's window rectangle, while shown
  Texts drawn;             // by the message
  const char* foreground;
};

const int FIT = 21;

// clang-format off
const Case kCases[] = {
  // As many rows as fit: every row shown, as before.
  {"AllFitOpenByNext", FIT, false, {}, Next, true, 1, 0, 2, 764, Whole(0, FIT, 1), "W0"},
  {"AllFitOpenByBack", FIT, false, {}, Back, true, 20, 0, 2, 764, Whole(0, FIT, 20), "W0"},
  {"AllFitWrapToTheFirst", FIT, false, {Back}, Next, true, 0, 0, 2, 764, Pair(0, 20, 0), "W0"},
  {"FewerRowsThanFit", 5, false, {}, Next, true, 1, 0, 290, 188, Whole(0, 5, 1), "W0"},

  // One more than fits: 21 rows shown of 22.
  {"OneMoreOpenByNextShowsTheTop", 22, false, {}, Next, true, 1, 0, 2, 764, Whole(0, FIT, 1), "W0"},
  {"OneMoreOpenByBackShowsTheBottom", 22, false, {}, Back, true, 21, 1, 2, 764,
   Whole(1, FIT, 21), "W0"},
  {"StepToTheLastShownRowRepaintsTwoRows", 22, false, Steps({Next}, 18, Next), Next, true,
   20, 0, 2, 764, Pair(0, 19, 20), "W0"},
  {"StepPastTheBottomMovesTheRunByOne", 22, false, Steps({Next}, 19, Next), Next, true,
   21, 1, 2, 764, Whole(1, FIT, 21), "W0"},
  {"StepPastTheTopMovesTheRunByOne", 22, false, Steps({Back}, 20, Prev), Prev, true,
   0, 0, 2, 764, Whole(0, FIT, 0), "W0"},
  {"StepUpInsideTheRunRepaintsTwoRows", 22, false, {Back}, Back, true, 20, 1, 2, 764,
   Pair(1, 21, 20), "W0"},
  {"WrapForwardShowsTheTop", 22, false, {Back}, Next, true, 0, 0, 2, 764, Whole(0, FIT, 0), "W0"},
  {"WrapBackShowsTheBottom", 22, false, {Next, Back}, Back, true, 21, 1, 2, 764,
   Whole(1, FIT, 21), "W0"},

  // Far more than fit.
  {"FarMoreOpenByBack", 300, false, {}, Back, true, 299, 279, 2, 764, Whole(279, FIT, 299), "W0"},
  {"FarMoreWrapBackShowsTheBottom", 300, false, {Next, Prev}, Prev, true, 299, 279, 2, 764,
   Whole(279, FIT, 299), "W0"},
  {"FarMoreWrapForwardShowsTheTop", 300, false, {Back}, Next, true, 0, 0, 2, 764,
   Whole(0, FIT, 0), "W0"},
  {"FarMoreSteppingDownKeepsTheSelectionLast", 300, false, Steps({Next}, 24, Next), Next, true,
   26, 6, 2, 764, Whole(6, FIT, 26), "W0"},

  // The mouse over the rows as shown: the run of rows 279 to 299.
  {"PressSelectsTheShownRow", 300, false, {Back}, Down(5 * 36 + 10), true, 284, 279, 2, 764,
   Pair(279, 299, 284), "W0"},
  {"MoveSelectsTheShownRow", 300, true, Steps({Back}, 5, Move(10)), Move(10), true, 279, 279,
   2, 764, Pair(279, 299, 279), "W0"},
  {"ReleaseActivatesTheShownRow", 300, false, {Back}, Up(3), false, 0, 279, 0, 0, {}, "W279"},
  // Below the run lies row 21 of 22, listed but not shown: no row.
  {"PressBelowTheRunDoesNothing", 22, false, {Next}, Down(763), true, 1, 0, 2, 764, {}, "W0"},
  {"MoveBelowTheRunDoesNothing", 22, true, Steps({Next}, 5, Move(763)), Move(763), true, 1, 0,
   2, 764, {}, "W0"},
  {"ReleaseBelowTheRunActivatesNothing", 22, false, {Next}, Up(763), false, 0, 0, 0, 0, {}, "W0"},
};
// clang-format on

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LongList : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { desk::Stop(); }
};

TEST_P(LongList, Table) {
  const Case& c = GetParam();
  desk::Start();
  Settings.Preview.Enable = 0;
  Settings.Mouse.Enable = c.mouse ? 1 : 0;
  std::string description;
  for (int i = 0; i < c.windows; i++) description += "W" + std::to_string(i) + (i ? " " : "* ");
  desk::Lay(description);
  for (const Msg& m : c.before) desk::Send(m.message, m.wParam, m.lParam);
  sim::ClearLog();

  desk::Send(c.message.message, c.message.wParam, c.message.lParam);
  sim::Pump();

  EXPECT_EQ(Drawn(), c.drawn);
  EXPECT_EQ(IsWindowVisible(SwitcherWindow) != 0, c.shown);
  EXPECT_EQ(painted, c.shown ? 1 : 0);
  EXPECT_EQ(selection, c.selection);
  EXPECT_EQ(firstShownRow, c.firstShownRow);
  EXPECT_EQ(desk::NameOf(GetForegroundWindow()), c.foreground);
  if (c.shown) {
    RECT r = {0, 0, 0, 0};
    GetWindowRect(SwitcherWindow, &r);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.bottom - r.top, c.height);
    EXPECT_EQ(r.left, 362);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, 768);
  }
  EXPECT_EQ(sim::UnboundedWaits(), 0);
  EXPECT_EQ(sim::PaintSpins(), 0);
  EXPECT_EQ(sim::LiveDCs(), 0);
  EXPECT_TRUE(sim::GdiFaults().empty());
}

INSTANTIATE_TEST_SUITE_P(Switcher, LongList, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// The rows that fit the screen's height, for the rows asked: all of them while
// they fit, else as many as fit, and at least one.
TEST(LongListRows, RowsShownFollowTheHeight) {
  desk::Start();
  EXPECT_EQ(RowsShown(21, 768), 21);
  EXPECT_EQ(RowsShown(22, 768), 21);
  EXPECT_EQ(RowsShown(5000, 768), 21);
  EXPECT_EQ(RowsShown(22, 800), 22);
  EXPECT_EQ(RowsShown(23, 800), 22);
  EXPECT_EQ(RowsShown(3, 20), 1);  // not even one row fits
  Settings.Icon.Size = -1;         // a negative pitch: everything fits
  EXPECT_EQ(RowsShown(5000, 768), 5000);
  desk::Stop();
}

// The preview stands level with the selected row where the list shows it.
TEST(LongListPreview, BesideTheRowAsShown) {
  desk::Start();
  std::string description;
  for (int i = 0; i < 300; i++) description += "W" + std::to_string(i) + (i ? " " : "* ");
  desk::Lay(description);
  desk::Send(SWM_BACK);
  for (int i = 0; i < FIT - 1; i++) desk::Send(SWM_PREV);
  ASSERT_EQ(selection, 279);
  ASSERT_EQ(firstShownRow, 279);  // the selection on the list's first row
  sim::Advance(PREVIEW_DELAY_MS);
  sim::Pump();
  ASSERT_TRUE(IsWindowVisible(PreviewWindow));
  RECT list = {0, 0, 0, 0}, preview = {0, 0, 0, 0};
  GetWindowRect(SwitcherWindow, &list);
  GetWindowRect(PreviewWindow, &preview);
  EXPECT_EQ(preview.left, list.right);
  EXPECT_EQ(preview.top, list.top + 1);

  desk::Send(SWM_NEXT);  // row 280, the list's second row
  GetWindowRect(PreviewWindow, &preview);
  EXPECT_EQ(preview.top, list.top + 36 + 1);
  EXPECT_EQ(sim::UnboundedWaits(), 0);
  EXPECT_EQ(sim::LiveDCs(), 0);
  desk::Stop();
}

}  // namespace
