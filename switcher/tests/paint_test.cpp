// Painting the list: the complete and the partial paint as call sequences,
// the colours each row is drawn in, the text with mark labels, and the GDI
// accounting on every path, also when each GDI call fails in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "switcher/tests/desk.h"

namespace {

using Calls = std::vector<std::string>;

const Calls kPaintCalls = {"BeginPaint",    "EndPaint",     "SystemParametersInfoA",
                           "CreateFontIndirectA", "SelectObject", "DeleteObject",
                           "CreatePen",     "SetBkMode",    "SetTextColor",
                           "GetSysColor",   "GetSysColorBrush", "Rectangle",
                           "DrawIconEx",    "DrawTextW",    "ValidateRect"};

// The title's format: DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER |
// DT_NOPREFIX, so that an '&' in a title is drawn as it is.
const std::string kTitleFormat = "18468";

Calls Join(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One row with the default settings (32-pixel icons, 36-pixel rows, 300 wide):
// the null pen, the background, the icon, the text, the pen put back.
Calls Row(int row, const std::string& brush, const std::string& icon, const std::string& text,
          int pen) {
  std::string top = std::to_string(row * 36);
  auto at = [&](int offset) { return std::to_string(row * 36 + offset); };
  std::string penName = "pen" + std::to_string(pen);
  return {"CreatePen(5, 0, 0)",
          "SelectObject(paintDC, " + penName + ")",
          "SelectObject(paintDC, " + brush + ")",
          "Rectangle(paintDC, 0, " + at(1) + ", 294, " + at(38) + ")",
          "DrawIconEx(paintDC, 3, " + at(3) + ", " + icon + ", 32, 32, 0, 0, 3)",
          "DrawTextW(paintDC, \"" + text + "\", " + std::to_string(text.size()) + ", 38, " +
              at(3) + ", 292, " + at(35) + ", " + kTitleFormat + ")",
          "SelectObject(paintDC, blackPen)",
          "DeleteObject(" + penName + ")"};
}

const Calls kBegin = {"BeginPaint(Nuv)", "SystemParametersInfoA(41, 340, &, 0)",
                      "CreateFontIndirectA(\"Segoe UI\", -12)", "SelectObject(paintDC, font1)",
                      "SetBkMode(paintDC, 1)"};
Calls End(int font) {
  std::string name = "font" + std::to_string(font);
  return {"SelectObject(paintDC, systemFont)", "EndPaint(Nuv)", "DeleteObject(" + name + ")",
          "ValidateRect(Nuv, 0)"};
}
const Calls kHighlightOn = {"GetSysColor(14)", "SetTextColor(paintDC, 16777215)",
                            "GetSysColorBrush(13)"};
const Calls kHighlightOff = {"SetTextColor(paintDC, 0)"};
// Each opening asks whether high contrast is on (SPI_GETHIGHCONTRAST).
const std::string kHighContrastQuery = "SystemParametersInfoA(66, 16, &, 0)";

class Paint : public ::testing::Test {
 protected:
  void SetUp() override {
    desk::Start();
    Settings.Preview.Enable = 0;
    a = sim::Window("Alpha").Title("A").Name("A").Icons(nullptr, sim::NewIcon("iconA")).Add();
    b = sim::Window("Beta").Title("B").Name("B").Icons(nullptr, sim::NewIcon("iconB")).Add();
    c = sim::Window("Gamma").Title("C").Name("C").Icons(nullptr, sim::NewIcon("iconC")).Add();
    sim::SetForeground(a);
    desk::Seen();
  }
  void TearDown() override { desk::Stop(); }

  // The GDI state is back where it was, and nothing was misused.
  void ExpectBalanced() {
    EXPECT_EQ(sim::LiveGdiObjects(), 0);
    EXPECT_EQ(sim::LiveDCs(), 0);
    EXPECT_TRUE(sim::GdiFaults().empty());
    EXPECT_EQ(sim::UnboundedWaits(), 0);
    EXPECT_EQ(sim::PaintSpins(), 0);
  }

  void Repaint() {
    InvalidateRect(SwitcherWindow, nullptr, FALSE);
    UpdateWindow(SwitcherWindow);
  }

  HWND a, b, c;
};

TEST_F(Paint, CompleteDrawsEveryRowAndTheSelectedOneLast) {
  sim::ClearLog();
  desk::Send(SWM_NEXT);

  // The opening asks for high contrast; rows 0 and 2 in the menu colours in
  // order, then row 1 highlighted.
  Calls expected = {kHighContrastQuery};
  expected = Join(expected, kBegin);
  expected.push_back("GetSysColorBrush(4)");
  expected = Join(expected, Row(0, "menuBrush", "iconA", "A", 1));
  expected = Join(expected, Row(2, "menuBrush", "iconC", "C", 2));
  expected = Join(expected, kHighlightOn);
  expected = Join(expected, Row(1, "highlightBrush", "iconB", "B", 3));
  expected = Join(expected, kHighlightOff);
  expected = Join(expected, End(1));
  EXPECT_EQ(sim::LogOf(kPaintCalls), expected);
  EXPECT_EQ(painted, 1);
  ExpectBalanced();
}

TEST_F(Paint, HighlightColoursOnTheSelectedRowOnly) {
  sim::SetSysColor(COLOR_HIGHLIGHTTEXT, RGB(1, 2, 3));
  desk::Send(SWM_NEXT);
  HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
  HBRUSH menu = GetSysColorBrush(COLOR_MENU);

  // Per row, in drawing order: the brush of its background, the colour and
  // background mode of its text.
  struct Seen {
    HGDIOBJ brush;
    COLORREF text;
    int bkMode;
  };
  std::vector<Seen> rectangles, texts;
  for (const sim::Drawing& d : sim::Drawings()) {
    if (d.call.rfind("Rectangle(", 0) == 0) rectangles.push_back({d.brush, d.textColor, d.bkMode});
    if (d.call.rfind("DrawTextW(", 0) == 0) texts.push_back({d.brush, d.textColor, d.bkMode});
  }
  ASSERT_EQ(rectangles.size(), 3u);
  ASSERT_EQ(texts.size(), 3u);
  const HGDIOBJ brushes[] = {menu, menu, highlight};
  const COLORREF colours[] = {RGB(0, 0, 0), RGB(0, 0, 0), RGB(1, 2, 3)};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(rectangles[i].brush, brushes[i]) << i;
    EXPECT_EQ(texts[i].text, colours[i]) << i;
    EXPECT_EQ(texts[i].bkMode, TRANSPARENT) << i;
  }
  // The menu font is selected for every text.
  for (const sim::Drawing& d : sim::Drawings()) {
    if (d.call.rfind("DrawTextW(", 0) == 0) {
      EXPECT_NE(d.font, nullptr);
    }
  }
}

TEST_F(Paint, PartialDrawsThePreviousAndTheSelectedRow) {
  desk::Send(SWM_NEXT);
  sim::ClearLog();
  desk::Send(SWM_NEXT);  // row 1 -> row 2

  Calls expected = kBegin;
  expected[2] = "CreateFontIndirectA(\"Segoe UI\", -12)";
  expected[3] = "SelectObject(paintDC, font2)";
  expected.push_back("GetSysColorBrush(4)");
  expected = Join(expected, Row(1, "menuBrush", "iconB", "B", 4));
  expected = Join(expected, kHighlightOn);
  expected = Join(expected, Row(2, "highlightBrush", "iconC", "C", 5));
  expected = Join(expected, kHighlightOff);
  expected = Join(expected, End(2));
  EXPECT_EQ(sim::LogOf(kPaintCalls), expected);
  ExpectBalanced();
}

// The rows a partial paint draws, by their text, for a previous selection that
// names no row of the list.
std::vector<std::string> DrawnTexts() {
  std::vector<std::string> out;
  for (const std::string& line : sim::LogOf({"DrawTextW"})) out.push_back(line);
  return out;
}

TEST_F(Paint, PartialWithNoPreviousRowDrawsTheSelectedOneAlone) {
  desk::Send(SWM_NEXT);
  ASSERT_EQ(previousSelection, -1);
  sim::ClearLog();
  Repaint();
  EXPECT_EQ(DrawnTexts(),
            Calls{"DrawTextW(paintDC, \"B\", 1, 38, 39, 292, 71, " + kTitleFormat + ")"});
  ExpectBalanced();
}

TEST_F(Paint, PartialAfterGroupingIgnoresAPreviousRowPastTheEnd) {
  desk::Stop();
  desk::Start();
  Settings.Preview.Enable = 0;
  desk::Lay("P@Calc* X@Edit Y@Calc Z@Edit");
  desk::Send(SWM_NEXT);
  desk::Send(SWM_NEXT);
  desk::Send(SWM_NEXT);  // Z, previous row 2
  desk::Send(SWM_GATHER);  // X and Z; row 2 is past the end
  ASSERT_EQ(previousSelection, 2);
  ASSERT_EQ(selection, 1);
  sim::ClearLog();
  Repaint();
  EXPECT_EQ(DrawnTexts(),
            Calls{"DrawTextW(paintDC, \"Z\", 1, 38, 39, 292, 71, " + kTitleFormat + ")"});
  ExpectBalanced();
}

// The text of a one-letter title drawn on a row with the default settings.
std::string TextOnRow(const char* title, int row) {
  return "DrawTextW(paintDC, \"" + std::string(title) + "\", 1, 38, " +
         std::to_string(row * 36 + 3) + ", 292, " + std::to_string(row * 36 + 35) + ", " +
         kTitleFormat + ")";
}

// SWM_GATHER draws every row of the new list, narrowed and restored alike, so
// that no row of the list before stays on screen.
TEST_F(Paint, GatherDrawsEveryRowOfTheNewList) {
  desk::Stop();
  desk::Start();
  Settings.Preview.Enable = 0;
  desk::Lay("P@Calc* X@Edit Y@Calc Z@Edit");
  desk::Send(SWM_NEXT);  // X
  sim::ClearLog();
  desk::Send(SWM_GATHER);  // X and Z
  EXPECT_EQ(DrawnTexts(), (Calls{TextOnRow("Z", 1), TextOnRow("X", 0)}));
  desk::Send(SWM_NEXT);  // Z
  sim::ClearLog();
  desk::Send(SWM_GATHER);  // the whole list again, Z selected
  EXPECT_EQ(DrawnTexts(), (Calls{TextOnRow("P", 0), TextOnRow("X", 1), TextOnRow("Y", 2),
                                 TextOnRow("Z", 3)}));
  ExpectBalanced();
}

TEST_F(Paint, TextsWithMarkLabelsAndEmptyTitles) {
  desk::Send(SWM_NEXT);
  const struct {
    int mark;
    const char* title;
    const char* text;
  } cases[] = {
      {MARK_CLOSE, "B", "[C] - B"},    {MARK_MINIMIZE, "B", "[N] - B"},
      {MARK_MAXIMIZE, "B", "[M] - B"}, {MARK_RESTORE, "B", "[R] - B"},
      {MARK_FOREGROUND, "B", "[F] - B"}, {MARK_CLOSE, "", "[C] - "},
      {MARK_NONE, "", ""},             {MARK_NONE, "Notes - B", "Notes - B"},
      // Ampersands are passed as they are, and the format draws them so.
      {MARK_NONE, "Q&A", "Q&A"},       {MARK_CLOSE, "Tom & Jerry", "[C] - Tom & Jerry"},
  };
  for (const auto& t : cases) {
    TaskList[1].mark = t.mark;
    SetWindowTextA(b, t.title);
    sim::ClearLog();
    Repaint();
    std::string text = t.text;
    EXPECT_EQ(DrawnTexts(), Calls{"DrawTextW(paintDC, \"" + text + "\", " +
                                  std::to_string(text.size()) + ", 38, 39, 292, 71, " +
                                  kTitleFormat + ")"})
        << t.text;
  }
  ExpectBalanced();
}

TEST_F(Paint, TheLongestTitleWithALabelFits) {
  desk::Send(SWM_NEXT);
  std::string title(2000, 'x');
  SetWindowTextA(b, title.c_str());
  TaskList[1].mark = MARK_RESTORE;
  sim::ClearLog();
  Repaint();
  std::string text = "[R] - " + std::string(1023, 'x');
  EXPECT_EQ(DrawnTexts(),
            Calls{"DrawTextW(paintDC, \"" + text + "\", 1029, 38, 39, 292, 71, " + kTitleFormat +
                  ")"});
  ExpectBalanced();
}

// Titles are drawn as written, in UTF-16, after the mark label; a title
// inside the ANSI code page is drawn as before, and a title cut to the row's
// 1023 units never ends in half a surrogate pair.
TEST_F(Paint, TitlesAreDrawnAsWritten) {
  desk::Send(SWM_NEXT);
  const std::u16string x1021(1021, u'x'), x1022(1022, u'x');
  const struct {
    const char* what;
    int mark;
    std::u16string title;
    std::u16string text;
  } cases[] = {
      {"inside the code page", MARK_NONE, u"Caf\u00E9 cr\u00E8me \u20AC", u"Caf\u00E9 cr\u00E8me \u20AC"},
      {"Greek", MARK_NONE, u"\u039A\u03CC\u03BA\u03BA\u03B9\u03BD\u03BF",
       u"\u039A\u03CC\u03BA\u03BA\u03B9\u03BD\u03BF"},
      {"Greek with a label", MARK_CLOSE, u"\u039A\u03CC\u03BA\u03BA\u03B9\u03BD\u03BF",
       u"[C] - \u039A\u03CC\u03BA\u03BA\u03B9\u03BD\u03BF"},
      {"a pair inside", MARK_NONE, u"Smile \U0001F600", u"Smile \U0001F600"},
      {"a pair at the cut", MARK_NONE, x1022 + u"\U0001F600 tail", x1022},
      {"a pair at the cut, with a label", MARK_RESTORE, x1022 + u"\U0001F600", u"[R] - " + x1022},
      {"a pair that just fits", MARK_NONE, x1021 + u"\U0001F600y", x1021 + u"\U0001F600"},
      {"empty, with a label", MARK_CLOSE, u"", u"[C] - "},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    TaskList[1].mark = t.mark;
    sim::SetTitle(b, t.title);
    sim::ClearLog();
    Repaint();
    std::vector<sim::Drawing> texts;
    for (const sim::Drawing& d : sim::Drawings())
      if (d.call.rfind("DrawTextW(", 0) == 0) texts.push_back(d);
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts.back().text == t.text) << texts.back().call.substr(0, 80);
    std::string tail =
        ", " + std::to_string(t.text.size()) + ", 38, 39, 292, 71, " + kTitleFormat + ")";
    const std::string& call = texts.back().call;
    EXPECT_EQ(call.substr(call.size() - std::min(call.size(), tail.size())), tail);
  }
  ExpectBalanced();
}

// An ANSI title is drawn as DrawTextA drew it: the same characters and count,
// the same rectangle and format, in the same font, colours and mode.
TEST_F(Paint, AnAnsiTitleIsDrawnAsBefore) {
  desk::Send(SWM_NEXT);
  SetWindowTextA(b, "Caf\xE9 - Notes");
  TaskList[1].mark = MARK_MINIMIZE;
  sim::ClearLog();
  Repaint();
  const sim::Drawing& d = sim::Drawings().back();
  ASSERT_EQ(d.call.rfind("DrawTextW(", 0), 0u) << d.call;
  EXPECT_TRUE(d.text == u"[N] - Caf\u00E9 - Notes");
  std::string tail = "\", 18, 38, 39, 292, 71, " + kTitleFormat + ")";
  EXPECT_EQ(d.call.substr(d.call.size() - tail.size()), tail);
  EXPECT_EQ(d.bkMode, TRANSPARENT);
  EXPECT_EQ(d.textColor, GetSysColor(COLOR_HIGHLIGHTTEXT));
  ExpectBalanced();
}

// Another plug-in's window, on another thread of the host's process, that
// stops answering while the list is shown: painting its row reads its title
// without waiting on that thread, with or without InternalGetWindowText.
TEST_F(Paint, TitleOfAHungWindowOfTheHostsProcessDoesNotWait) {
  for (int internal = 0; internal < 2; internal++) {
    SCOPED_TRACE(internal);
    desk::Stop();
    desk::Start();
    sim::SetInternalGetWindowText(internal != 0);
    LoadOptionalLibrary(LIBRARY_USER32);  // as start-up does
    Settings.Preview.Enable = 0;
    HWND front = sim::Window("Alpha").Title("A").Name("A").Add();
    HWND plugin = sim::Window("Plugin").Title("Clock").Name("plugin")
                      .Thread(sim::AddThread(sim::HostProcess())).Add();
    sim::Window("Gamma").Title("C").Name("C").Add();
    sim::SetForeground(front);
    desk::Send(SWM_NEXT);  // the plug-in's window selected, its title asked once
    ASSERT_EQ(TaskList[1].window, plugin);
    sim::SetHung(plugin, true);

    DWORD before = sim::Now();
    sim::ClearLog();
    desk::Send(SWM_NEXT);  // its row repainted as the previous one
    desk::Send(SWM_BACK);  // and as the selected one
    EXPECT_EQ(sim::UnboundedWaits(), 0);
    EXPECT_LE(sim::Now() - before, 100u);
    std::vector<std::string> texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 4u);
    // The title comes from the window structure; asked, the wait runs out and
    // the row is drawn without a title.
    std::string title = internal ? "Clock" : "";
    EXPECT_EQ(texts[0], "DrawTextW(paintDC, \"" + title + "\", " + std::to_string(title.size()) +
                            ", 38, 39, 292, 71, " + kTitleFormat + ")");
    EXPECT_EQ(texts[3], texts[0]);
  }
}

// The geometry follows Icon.Size and Window.Width: 16-pixel icons in 20-pixel
// rows, a list 250 wide; row 2 of three, selected after two steps.
TEST_F(Paint, GeometryFollowsTheSettings) {
  Settings.Icon.Size = 1;
  Settings.Window.Width = 250;
  desk::Send(SWM_NEXT);
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  const Calls expected = {
      "Rectangle(paintDC, 0, 21, 244, 42)",
      "DrawIconEx(paintDC, 3, 23, iconB, 16, 16, 0, 0, 3)",
      "DrawTextW(paintDC, \"B\", 1, 22, 23, 242, 39, " + kTitleFormat + ")",
      "Rectangle(paintDC, 0, 41, 244, 62)",
      "DrawIconEx(paintDC, 3, 43, iconC, 16, 16, 0, 0, 3)",
      "DrawTextW(paintDC, \"C\", 1, 22, 43, 242, 59, " + kTitleFormat + ")",
  };
  EXPECT_EQ(sim::LogOf({"Rectangle", "DrawIconEx", "DrawTextW"}), expected);
  ExpectBalanced();
}

TEST_F(Paint, NoDeviceContextDrawsNothingAndValidates) {
  sim::FailGdiCall("BeginPaint");
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  EXPECT_EQ(sim::LogOf(kPaintCalls),
            (Calls{kHighContrastQuery, "BeginPaint(Nuv)", "ValidateRect(Nuv, 0)"}));
  EXPECT_EQ(painted, 0);
  // The window is not left invalid, so no WM_PAINT is waiting.
  EXPECT_EQ(sim::Pump(), 0);

  // A partial paint without a device context alike.
  sim::FailGdiCall("BeginPaint", false);
  Repaint();
  ASSERT_EQ(painted, 1);
  sim::FailGdiCall("BeginPaint");
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  EXPECT_EQ(sim::LogOf(kPaintCalls), (Calls{"BeginPaint(Nuv)", "ValidateRect(Nuv, 0)"}));
  EXPECT_EQ(sim::Pump(), 0);
  ExpectBalanced();
}

// A list shown but never drawn (no device context at its complete paint) is
// drawn in full by the next opening, also when it has as many rows and keeps
// its place, and the release of Alt then switches.
TEST_F(Paint, ListLeftUndrawnIsDrawnByTheNextOpening) {
  for (UINT opening : {SWM_NEXT, SWM_BACK}) {
    SCOPED_TRACE(opening);
    desk::Send(SWM_CANCEL);
    sim::FailGdiCall("BeginPaint");
    desk::Send(opening);
    ASSERT_EQ(painted, 0);
    ASSERT_TRUE(IsWindowVisible(SwitcherWindow));
    sim::FailGdiCall("BeginPaint", false);
    sim::ClearLog();
    desk::Send(opening);
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(sim::LogOf({"DrawTextW"}).size(), 3u);
    desk::Send(SWM_COMMIT);
    EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
  }
  ExpectBalanced();
}

// Every GDI call that can fail, failing alone, in both paints and with the
// preview drawn: nothing leaks, nothing is misused, and the paint ends with the
// window validated.
TEST_F(Paint, EachFailingGdiCallLeavesTheAccountsBalanced) {
  // "" fails nothing: the run every failure is compared with.
  const char* calls[] = {"",            "BeginPaint",  "CreateFontIndirectA", "CreatePen",
                         "GetDC",       "GetWindowDC",         "CreateCompatibleDC",
                         "CreateCompatibleBitmap"};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    desk::Send(SWM_CANCEL);
    Settings.Preview.Enable = 1;
    sim::FailGdiCall(call);
    sim::ClearLog();
    desk::Send(SWM_NEXT);         // complete paint
    SendMessageA(SwitcherWindow, WM_TIMER, PREVIEW_TIMER_ID, 0);
    sim::Pump();                  // partial paint with the preview
    desk::Send(SWM_NEXT);         // partial paint, preview of the next row
    EXPECT_EQ(sim::LiveGdiObjects(), 0);
    EXPECT_EQ(sim::LiveDCs(), 0);
    EXPECT_TRUE(sim::GdiFaults().empty());
    EXPECT_EQ(sim::Pump(), 0);
    EXPECT_EQ(sim::PaintSpins(), 0);
    if (!*call) {
      EXPECT_EQ(sim::LogOf({"PrintWindow"}).size(), 2u);
      EXPECT_EQ(sim::LogOf({"StretchBlt"}).size(), 2u);
    }
    sim::FailGdiCall(call, false);
  }
  EXPECT_EQ(sim::UnboundedWaits(), 0);
}

}  // namespace
