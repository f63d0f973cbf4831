// Icons kept across openings: what the rows show at once, what an answer
// redraws while the list is shown, and what a reused handle or a window that
// is gone does to what was kept.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "switcher/tests/desk.h"

namespace {

using Calls = std::vector<std::string>;

// The log lines without their last argument (the callback's data, a serial).
Calls WithoutData(const Calls& lines) {
  Calls out;
  for (const std::string& line : lines) out.push_back(line.substr(0, line.rfind(", ")) + ")");
  return out;
}

const Calls kRowDrawing = {"BeginPaint", "GetDC", "DrawIconEx", "ReleaseDC"};

// The icons drawn for the row at that index (36 pixels a row at 96 DPI), in
// the order drawn, each with its side.
Calls IconsOfRow(int row) {
  Calls out;
  std::string at = ", 3, " + std::to_string(row * 36 + 3) + ", ";
  for (const std::string& line : sim::LogOf({"DrawIconEx"})) {
    size_t found = line.find(at);
    if (found == std::string::npos) continue;
    std::string rest = line.substr(found + at.size());
    size_t comma = rest.find(", ");
    out.push_back(rest.substr(0, comma) + " " + rest.substr(comma + 2, rest.find(", ", comma + 2) - comma - 2));
  }
  return out;
}

// A handle's name in the call log.
std::string Named(HANDLE handle) {
  GetObjectA(handle, 0, nullptr);
  const std::string& line = sim::Log().back();
  return line.substr(11, line.rfind(", ") - 11);
}

int RowOf(HWND window) {
  for (int i = 0; i < CountTasks(); i++)
    if (TaskList[i].window == window) return i;
  return -1;
}

class Icons : public ::testing::Test {
 protected:
  void SetUp() override {
    desk::Start();
    Settings.Preview.Enable = 0;
    a1 = sim::NewIcon("a1");
    a2 = sim::NewIcon("a2");
    b1 = sim::NewIcon("b1");
    a = sim::Window("Alpha").Title("A").Name("A").Icons(nullptr, a1).Add();
    b = sim::Window("Beta").Title("B").Name("B").Icons(nullptr, b1).Add();
    d = sim::Window("Delta").Title("D").Name("D").ClassIcons(nullptr, sim::NewIcon("dClass")).Add();
    sim::SetForeground(a);
  }
  void TearDown() override {
    EXPECT_EQ(sim::LiveGdiObjects(), 0);
    EXPECT_EQ(sim::LiveDCs(), 0);
    EXPECT_TRUE(sim::GdiFaults().empty());
    EXPECT_EQ(sim::UnboundedWaits(), 0);
    desk::Stop();
  }

  HICON a1, a2, b1;
  HWND a, b, d;
};

TEST_F(Icons, KeptAcrossOpeningsAndRedrawnWhenAnAnswerChangesARow) {
  // First opening of windows the plug-in has not seen: every row at once,
  // with the class icon or the system's, and each window asked, no wait.
  sim::ClearLog();
  DWORD start = sim::Now();
  desk::Send(SWM_NEXT);
  EXPECT_EQ(sim::Now(), start);
  EXPECT_EQ(WithoutData(sim::LogOf({"SendMessageCallbackA", "SendMessageTimeoutA"})),
            (Calls{"SendMessageCallbackA(A, 127, 1, 0, callback)",
                   "SendMessageCallbackA(B, 127, 1, 0, callback)",
                   "SendMessageCallbackA(D, 127, 1, 0, callback)"}));
  EXPECT_EQ(sim::LogOf(kRowDrawing),
            (Calls{"BeginPaint(Nuv)", "DrawIconEx(paintDC, 3, 3, IDI_WINLOGO, 32, 32, 0, 0, 3)",
                   "DrawIconEx(paintDC, 3, 75, dClass, 32, 32, 0, 0, 3)",
                   "DrawIconEx(paintDC, 3, 39, IDI_WINLOGO, 32, 32, 0, 0, 3)"}));

  // The answers come while the list is shown: the two rows whose icon they
  // change are redrawn, each alone; D's answer (none) keeps its class icon.
  sim::ClearLog();
  sim::Pump();
  EXPECT_EQ(sim::LogOf(kRowDrawing),
            (Calls{"GetDC(Nuv)", "DrawIconEx(clientDC, 3, 3, a1, 32, 32, 0, 0, 3)",
                   "ReleaseDC(Nuv, clientDC)", "GetDC(Nuv)",
                   "DrawIconEx(clientDC, 3, 39, b1, 32, 32, 0, 0, 3)",
                   "ReleaseDC(Nuv, clientDC)"}));
  EXPECT_EQ(TaskList[0].icon, a1);
  EXPECT_EQ(TaskList[1].icon, b1);

  // The next opening draws the kept icons at once. A's new icon arrives
  // after the list hid: nothing is drawn, and the opening after that shows it.
  desk::Send(SWM_CANCEL);
  SendMessageA(a, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(a2));
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  EXPECT_EQ(sim::LogOf({"DrawIconEx"}),
            (Calls{"DrawIconEx(paintDC, 3, 3, a1, 32, 32, 0, 0, 3)",
                   "DrawIconEx(paintDC, 3, 75, dClass, 32, 32, 0, 0, 3)",
                   "DrawIconEx(paintDC, 3, 39, b1, 32, 32, 0, 0, 3)"}));
  desk::Send(SWM_CANCEL);
  sim::ClearLog();
  sim::Pump();
  EXPECT_TRUE(sim::LogOf(kRowDrawing).empty());
  desk::Send(SWM_NEXT);
  EXPECT_EQ(sim::LogOf({"DrawIconEx"}),
            (Calls{"DrawIconEx(paintDC, 3, 3, a2, 32, 32, 0, 0, 3)",
                   "DrawIconEx(paintDC, 3, 75, dClass, 32, 32, 0, 0, 3)",
                   "DrawIconEx(paintDC, 3, 39, b1, 32, 32, 0, 0, 3)"}));
  desk::Send(SWM_CANCEL);
  sim::Pump();
}

// B goes and its handle comes back as another program's window: what was kept
// for B is not that window's icon.
TEST_F(Icons, ReusedHandleGetsNothingOfTheWindowBefore) {
  desk::Seen();
  sim::Destroy(b);
  HICON cClass = sim::NewIcon("cClass");
  HWND c = sim::Window("Gamma").Title("C").Name("C").Handle(b).ClassIcons(nullptr, cClass).Add();
  ASSERT_EQ(c, b);
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  // The new window stands below the others.
  EXPECT_EQ(sim::LogOf({"DrawIconEx"}),
            (Calls{"DrawIconEx(paintDC, 3, 3, a1, 32, 32, 0, 0, 3)",
                   "DrawIconEx(paintDC, 3, 75, cClass, 32, 32, 0, 0, 3)",
                   "DrawIconEx(paintDC, 3, 39, dClass, 32, 32, 0, 0, 3)"}));
  sim::ClearLog();
  sim::Pump();
  EXPECT_TRUE(sim::LogOf(kRowDrawing).empty());
  EXPECT_EQ(TaskList[2].window, c);
  EXPECT_EQ(TaskList[2].icon, cClass);
  desk::Send(SWM_CANCEL);
}

// A asked while it hangs, then gone before it answered: the next opening
// forgets it, no answer ever comes, and shut-down keeps the module loaded
// for answers still out.
TEST_F(Icons, WindowGoneBeforeItAnswered) {
  desk::Seen();
  sim::SetHung(a, true);
  desk::Send(SWM_NEXT);
  desk::Send(SWM_CANCEL);
  EXPECT_GT(OutstandingIconQueries(), 0);
  sim::Destroy(a);
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  EXPECT_EQ(CountTasks(), 2);
  EXPECT_EQ(sim::LogOf({"DrawIconEx"}),
            (Calls{"DrawIconEx(paintDC, 3, 3, b1, 32, 32, 0, 0, 3)",
                   "DrawIconEx(paintDC, 3, 39, dClass, 32, 32, 0, 0, 3)"}));
  sim::ClearLog();
  sim::Pump();
  EXPECT_TRUE(sim::LogOf(kRowDrawing).empty());
  desk::Send(SWM_CANCEL);
  sim::ClearLog();
  desk::Stop();
  EXPECT_EQ(sim::LogOf({"LoadLibraryA"}), Calls{"LoadLibraryA(\"C:\\TTBase\\Plugins\\nuv.dll\")"});
  desk::Start();
}

// What an opening draws for a window after what happened to it since the
// openings before: the window's row drawn at the last opening, in its order
// of tries, and the icon the row keeps once every answer is in.
TEST(KeptIcons, Table) {
  struct Case {
    const char* what;
    bool classIcon;  // the window's class has an icon ("xClass")
    // Lays the desktop after the start and returns the window whose row is
    // checked; opens the list (the last opening after ClearLog) and leaves it
    // shown.
    std::function<HWND(HWND x, HICON x1, HICON x2)> steps;
    Calls drawn;
    const char* kept;
  };
  auto open = [](int pointerX) {
    SetCursorPos(pointerX, 300);
    desk::Send(SWM_NEXT);
    sim::Pump();
    desk::Send(SWM_CANCEL);
  };
  const Case cases[] = {
      {"not listed while the list was on the other monitor, then hung", false,
       [&](HWND x, HICON, HICON) {
         Settings.Window.Monitor = 2;
         Settings.Window.ThisMonitorOnly = 1;
         sim::Window("Other").Title("O").Name("O").Rect(100, 100, 400, 400).Add();
         open(1300);
         open(300);
         sim::SetHung(x, true);
         sim::ClearLog();
         SetCursorPos(1300, 300);
         desk::Send(SWM_NEXT);
         return x;
       },
       {"x1 32"}, "x1"},
      {"icon replaced and destroyed between openings, then hung", true,
       [&](HWND x, HICON x1, HICON x2) {
         open(1300);
         SendMessageA(x, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(x2));
         DestroyIcon(x1);
         sim::SetHung(x, true);
         sim::ClearLog();
         desk::Send(SWM_NEXT);
         return x;
       },
       {"x1 32", "xClass 32"},
       "xClass"},
      {"the same without a class icon", false,
       [&](HWND x, HICON x1, HICON x2) {
         open(1300);
         SendMessageA(x, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(x2));
         DestroyIcon(x1);
         sim::SetHung(x, true);
         sim::ClearLog();
         desk::Send(SWM_NEXT);
         return x;
       },
       {"x1 32", "IDI_WINLOGO 32"},
       "IDI_WINLOGO"},
      // Wine calls back with 0 for a window gone before it answered; by then
      // the handle is another program's window, which answers with its own.
      {"a late answer for the window that had the handle before", true,
       [&](HWND x, HICON, HICON) {
         sim::CallBackGoneWindows(true);
         sim::SetHung(x, true);
         open(1300);
         sim::Destroy(x);
         HWND c = sim::Window("Gamma").Title("C").Name("C").Handle(x)
                      .Icons(nullptr, sim::NewIcon("c1")).Add();
         sim::ClearLog();
         desk::Send(SWM_NEXT);
         return c;
       },
       {"IDI_WINLOGO 32"}, "c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk::Start([] {
      sim::SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 96},
                        {{1280, 0, 2560, 1024}, {1280, 0, 2560, 1024}, 96}});
    });
    Settings.Preview.Enable = 0;
    HICON x1 = sim::NewIcon("x1");
    HICON x2 = sim::NewIcon("x2");
    sim::Window w("Xeno");
    w.Title("X").Name("X").Rect(1400, 100, 1800, 400).Icons(nullptr, x1);
    if (c.classIcon) w.ClassIcons(nullptr, sim::NewIcon("xClass"));
    HWND x = w.Add();
    sim::Window("Yak").Title("Y").Name("Y").Rect(1500, 100, 1900, 400).Add();
    sim::SetForeground(x);
    HWND target = c.steps(x, x1, x2);
    int row = RowOf(target);
    ASSERT_GE(row, 0);
    EXPECT_EQ(IconsOfRow(row), c.drawn);
    sim::Pump();
    EXPECT_EQ(Named(TaskList[row].icon), c.kept);
    // The next opening shows what the row keeps, at the first try.
    desk::Send(SWM_CANCEL);
    sim::ClearLog();
    desk::Send(SWM_NEXT);
    EXPECT_EQ(IconsOfRow(RowOf(target)), Calls{std::string(c.kept) + " 32"});
    desk::Send(SWM_CANCEL);
    EXPECT_EQ(sim::UnboundedWaits(), 0);
    desk::Stop();
  }
}

// An answer that changes the selected row redraws it in the highlight
// colours, text and all, as the paint draws it.
TEST_F(Icons, SelectedRowRedrawnInTheHighlightColours) {
  sim::SetSysColor(COLOR_HIGHLIGHTTEXT, RGB(1, 2, 3));
  desk::Send(SWM_NEXT);  // B selected, A not
  ASSERT_EQ(selection, 1);
  size_t before = sim::Drawings().size();
  sim::Pump();
  std::vector<std::string> seen;
  for (size_t i = before; i < sim::Drawings().size(); i++) {
    const sim::Drawing& d = sim::Drawings()[i];
    if (d.call.rfind("DrawTextW", 0) != 0) continue;
    bool highlight = d.brush == GetSysColorBrush(COLOR_HIGHLIGHT);
    bool highlightText = d.textColor == RGB(1, 2, 3);
    seen.push_back(d.call.substr(d.call.find('"'), 3) + (highlight ? " highlight" : " menu") +
                   (highlightText ? " highlight text" : " menu text"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"\"A\" menu menu text",
                                            "\"B\" highlight highlight text"}));
  desk::Send(SWM_CANCEL);
}

// A window of the host's own thread answers inside the call that asks it:
// nothing stays outstanding, and shut-down takes no reference of the module.
TEST(IconsOfTheHostsThread, AnsweredInsideTheCallLeaveNothingOutstanding) {
  // Questions of an earlier test in this process whose desktop was reset
  // are never answered; ctest runs each test in a process of its own.
  if (OutstandingIconQueries() != 0) GTEST_SKIP() << "questions left by an earlier test";
  desk::Start();
  Settings.Preview.Enable = 0;
  HWND own = sim::Window("Own").Title("H").Name("H").Thread(sim::HostThread())
                 .Icons(nullptr, sim::NewIcon("h1")).Add();
  sim::Window("Other").Title("O").Name("O").Icons(nullptr, sim::NewIcon("o1")).Add();
  sim::SetForeground(own);
  desk::Send(SWM_NEXT);
  EXPECT_EQ(Named(TaskList[0].icon), "h1");
  sim::Pump();
  EXPECT_EQ(OutstandingIconQueries(), 0);
  desk::Send(SWM_CANCEL);
  sim::ClearLog();
  desk::Stop();
  EXPECT_TRUE(sim::LogOf({"LoadLibraryA"}).empty());
}

// A list taller than the screen shows a run of its rows: answers for rows
// outside the run draw nothing, those inside draw their row where it stands.
TEST(IconsOfALongList, AnswersOutsideTheShownRunDrawNothing) {
  desk::Start();
  Settings.Preview.Enable = 0;
  std::vector<HWND> windows;
  std::vector<HICON> icons;
  for (int i = 0; i < 30; i++) {
    icons.push_back(sim::NewIcon("icon" + std::to_string(i)));
    windows.push_back(sim::Window("App" + std::to_string(i)).Title("W" + std::to_string(i))
                          .Name("W" + std::to_string(i)).Icons(nullptr, icons.back()).Add());
  }
  sim::SetForeground(windows[0]);
  desk::Send(SWM_NEXT);
  ASSERT_EQ(painted, 1);
  ASSERT_EQ(firstShownRow, 0);
  sim::ClearLog();
  sim::Pump();
  Calls drawn = sim::LogOf({"DrawIconEx"});
  ASSERT_EQ(drawn.size(), 21u);  // the rows that fit 768 pixels
  for (int row = 0; row < 21; row++) {
    EXPECT_EQ(drawn[row], "DrawIconEx(clientDC, 3, " + std::to_string(row * 36 + 3) + ", icon" +
                              std::to_string(row) + ", 32, 32, 0, 0, 3)");
  }
  // Every row has its icon, drawn or not.
  for (int row = 0; row < 30; row++) EXPECT_EQ(TaskList[row].icon, icons[row]) << row;
  desk::Send(SWM_CANCEL);
  EXPECT_EQ(sim::LiveDCs(), 0);
  desk::Stop();
}

}  // namespace
