// Icons kept across openings: what the rows show at once, what an answer
// redraws while the list is shown, and what a reused handle or a window that
// is gone does to what was kept.
#include <gtest/gtest.h>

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
