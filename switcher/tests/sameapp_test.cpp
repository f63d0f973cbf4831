// Opening the list narrowed to the foreground window's application: which
// window stands for the application, and what opens when none does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "switcher/tests/desk.h"

namespace {

std::vector<std::string> Rows() {
  std::vector<std::string> out;
  for (int i = 0; i < CountTasks(); i++) out.push_back(desk::NameOf(TaskList[i].window));
  return out;
}

struct Case {
  const char* name;
  const char* foreground;  // "dialog": a window owned by C; "none": no foreground window
  UINT message;
  std::vector<std::string> rows;
  const char* selected;
  int grouped;
};

TEST(SameAppOpening, NarrowsToTheApplicationInFront) {
  const Case cases[] = {
      {"C in front", "C", SWM_SAME_APP, {"A", "C", "E"}, "E", 1},
      {"C in front, back", "C", SWM_SAME_APP_BACK, {"A", "C", "E"}, "A", 1},
      {"the last wraps to the first", "E", SWM_SAME_APP, {"A", "C", "E"}, "A", 1},
      // A dialog in front stands for the window that owns it.
      {"a dialog of C in front", "dialog", SWM_SAME_APP, {"A", "C", "E"}, "E", 1},
      // No application in front: the whole list, as Alt+Tab opens it.
      {"nothing in front", "none", SWM_SAME_APP, {"A", "B", "C", "D", "E"}, "A", 0},
      {"nothing in front, back", "none", SWM_SAME_APP_BACK, {"A", "B", "C", "D", "E"}, "E", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk::Start();
    std::vector<HWND> w;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
      std::string cls = (name[0] - 'A') % 2 == 0 ? "Editor" : "Other" + std::string(name);
      w.push_back(sim::Window(cls).Title(name).Name(name).Add());
    }
    HWND dialog = sim::Window("Editor").Title("dialog").Name("dialog")
                      .Owner(w[2]).Style(WS_POPUP | WS_CAPTION | WS_VISIBLE).Add();
    std::string front = c.foreground;
    sim::SetForeground(front == "none" ? nullptr : front == "dialog" ? dialog
                       : w[front[0] - 'A']);
    desk::Seen();
    desk::Send(c.message);
    EXPECT_EQ(c.rows, Rows());
    EXPECT_EQ(c.selected, desk::NameOf(TaskList[selection].window));
    EXPECT_EQ(c.grouped, grouped);
    EXPECT_TRUE(IsWindowVisible(SwitcherWindow));
    // The Gather key widens it to every window, the selection kept.
    desk::Send(SWM_GATHER);
    if (c.grouped) {
      EXPECT_EQ(5, CountTasks());
      EXPECT_EQ(c.selected, desk::NameOf(TaskList[selection].window));
    }
    desk::Stop();
  }
}

}  // namespace
