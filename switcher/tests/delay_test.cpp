// The held list on its own: the delay's tick, and what it shows.
#include <gtest/gtest.h>

#include "switcher/tests/desk.h"

namespace {

// A tick that finds no list held (posted by another program, or queued
// before a closing) shows nothing.
TEST(ShowDelay, AStrayTickShowsNothing) {
  desk::Start();
  Settings.Window.ShowDelay = 100;
  desk::Lay("A* B C");
  desk::Send(WM_TIMER, SHOW_DELAY_TIMER_ID);
  EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
  desk::Send(SWM_NEXT);
  desk::Send(SWM_CANCEL);
  desk::Send(WM_TIMER, SHOW_DELAY_TIMER_ID);
  EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
  EXPECT_EQ(0, painted);
  desk::Stop();
}

// Grouped while held, the list shows at the tick with the narrowed rows and
// the selection kept, drawn in full, and announced.
TEST(ShowDelay, AListGroupedWhileHeldShowsItsGroupAtTheTick) {
  desk::Start();
  Settings.Window.ShowDelay = 100;
  desk::Lay("A* B@Ed C D@Ed");
  desk::Send(SWM_NEXT);
  desk::Send(SWM_GATHER);
  EXPECT_EQ(1, showPending);
  EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
  // Screen readers hear the switch begin, and of no row yet.
  ASSERT_EQ(1u, sim::WinEvents().size());
  EXPECT_EQ((DWORD)EVENT_SYSTEM_SWITCHSTART, sim::WinEvents()[0].event);
  sim::ClearLog();
  sim::ClearWinEvents();
  desk::Wait(100);
  // ... and of the selected row as it shows.
  ASSERT_EQ(2u, sim::WinEvents().size());
  EXPECT_EQ((DWORD)EVENT_OBJECT_SELECTION, sim::WinEvents()[0].event);
  EXPECT_EQ((DWORD)EVENT_OBJECT_FOCUS, sim::WinEvents()[1].event);
  EXPECT_TRUE(IsWindowVisible(SwitcherWindow));
  EXPECT_EQ(1, painted);
  EXPECT_EQ(0, showPending);
  EXPECT_EQ(2, CountTasks());
  EXPECT_EQ(2, shownRows);
  EXPECT_EQ("B", desk::NameOf(TaskList[selection].window));
  EXPECT_EQ(1u, sim::LogOf({"BeginPaint"}).size());
  // The tick came once.
  desk::Wait(100);
  EXPECT_EQ(1u, sim::LogOf({"BeginPaint"}).size());
  desk::Stop();
}

}  // namespace
