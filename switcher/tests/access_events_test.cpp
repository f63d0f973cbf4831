// The events screen readers follow, as one table: the desktop, the messages
// the switcher gets, and the events raised for its window, in order. Each
// row ends by checking that no opening is left announced.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/plugin_info.h"
#include "switcher/tests/desk.h"

namespace {

using Events = std::vector<std::string>;

// "START", "END", "SELECT 2", "FOCUS 2", "NAME 1" (child ids), each for the
// switcher window's client area; anything else is printed in full.
std::string Describe(const sim::WinEvent& e) {
  std::string where = e.window == SwitcherWindow && e.object == OBJID_CLIENT
                          ? ""
                          : " (window " + desk::NameOf(e.window) + ", object " +
                                std::to_string(e.object) + ")";
  std::string child = std::to_string(e.child);
  switch (e.event) {
    case EVENT_SYSTEM_SWITCHSTART: return "START" + (e.child ? " " + child : "") + where;
    case EVENT_SYSTEM_SWITCHEND: return "END" + (e.child ? " " + child : "") + where;
    case EVENT_OBJECT_SELECTION: return "SELECT " + child + where;
    case EVENT_OBJECT_FOCUS: return "FOCUS " + child + where;
    case EVENT_OBJECT_NAMECHANGE: return "NAME " + child + where;
    default: return "event " + std::to_string(e.event) + " " + child + where;
  }
}

Events Raised() {
  Events out;
  for (const sim::WinEvent& e : sim::WinEvents()) out.push_back(Describe(e));
  return out;
}

struct Step {
  UINT message;
  LPARAM lParam;
  Events events;  // raised by this message alone
  WPARAM wParam = 0;
};

Step S(UINT message, Events events) { return {message, 0, events}; }
Step M(UINT message, int y, Events events) { return {message, desk::AtY(y), events}; }
// A key pressed on the list, which has the keyboard while it stays open.
Step K(WPARAM vk, Events events) { return {WM_KEYDOWN, 0, events, vk}; }

struct Case {
  const char* name;
  const char* desk;
  std::function<void()> settings;
  std::vector<Step> steps;
};

// Rows are 36 pixels high: row r spans client y 36r .. 36r + 35.
const Events kNone = {};

TEST(AccessEventsTest, OpeningMovesGroupingMarksAndClosingAsATable) {
  const Case cases[] = {
      {"Tab round the list, then the commit",
       "A* B C",
       {},
       {S(SWM_NEXT, {"START", "SELECT 2", "FOCUS 2"}), S(SWM_NEXT, {"SELECT 3", "FOCUS 3"}),
        S(SWM_NEXT, {"SELECT 1", "FOCUS 1"}), S(SWM_COMMIT, {"END"}),
        // A commit of a hidden list, and the next opening, which starts anew.
        S(SWM_COMMIT, kNone), S(SWM_NEXT, {"START", "SELECT 2", "FOCUS 2"}),
        S(SWM_CANCEL, {"END"})}},
      {"opened backwards, stepped back, cancelled twice",
       "A* B C",
       {},
       {S(SWM_BACK, {"START", "SELECT 3", "FOCUS 3"}), S(SWM_PREV, {"SELECT 2", "FOCUS 2"}),
        S(SWM_BACK, {"SELECT 1", "FOCUS 1"}), S(SWM_PREV, {"SELECT 3", "FOCUS 3"}),
        S(SWM_CANCEL, {"END"}), S(SWM_CANCEL, kNone), S(SWM_PREV, kNone)}},
      {"one window: switched at once, no list to announce",
       "A*",
       {},
       {S(SWM_NEXT, kNone), S(SWM_COMMIT, kNone),
        // A grouping of that hidden list shows a list of one row: an opening.
        S(SWM_GATHER, {"START", "SELECT 1", "FOCUS 1"}), S(SWM_CANCEL, {"END"})}},
      {"no window at all", "", {}, {S(SWM_NEXT, kNone), S(SWM_BACK, kNone)}},
      {"grouping and back keep the selected window, at its place in each list",
       "A*@Edit B@Mail C@Edit",
       {},
       {S(SWM_NEXT, {"START", "SELECT 2", "FOCUS 2"}), S(SWM_NEXT, {"SELECT 3", "FOCUS 3"}),
        S(SWM_GATHER, {"SELECT 2", "FOCUS 2"}), S(SWM_NEXT, {"SELECT 1", "FOCUS 1"}),
        S(SWM_GATHER, {"SELECT 1", "FOCUS 1"}), S(SWM_COMMIT, {"END"})}},
      {"a mark renames its row, then the selection moves on",
       "A* B C",
       {},
       {S(SWM_NEXT, {"START", "SELECT 2", "FOCUS 2"}),
        S(SWM_MARK_CLOSE, {"NAME 2", "SELECT 3", "FOCUS 3"}),
        S(SWM_MARK_MINIMIZE, {"NAME 3", "SELECT 1", "FOCUS 1"}),
        // Marks of a hidden list are ignored: nothing to rename.
        S(SWM_CANCEL, {"END"}), S(SWM_MARK_CLOSE, kNone)}},
      {"the mouse: from the sixth move on, and a press; the release switches",
       "A* B C",
       [] { Settings.Mouse.Enable = 1; },
       {S(SWM_NEXT, {"START", "SELECT 2", "FOCUS 2"}), M(WM_MOUSEMOVE, 80, kNone),
        M(WM_MOUSEMOVE, 80, kNone), M(WM_MOUSEMOVE, 80, kNone), M(WM_MOUSEMOVE, 80, kNone),
        M(WM_MOUSEMOVE, 80, kNone), M(WM_MOUSEMOVE, 80, {"SELECT 3", "FOCUS 3"}),
        // The same row again, and a point below the last row: no move.
        M(WM_MOUSEMOVE, 90, kNone), M(WM_MOUSEMOVE, 200, kNone),
        M(WM_LBUTTONDOWN, 10, {"SELECT 1", "FOCUS 1"}), M(WM_LBUTTONUP, 10, {"END"})}},
      {"a held list turned into the list that stays open: one opening, each focus told once",
       "A* B C",
       {},
       {S(SWM_NEXT, {"START", "SELECT 2", "FOCUS 2"}), S(SWM_STICKY, {"SELECT 3", "FOCUS 3"}),
        S(SWM_STICKY, {"SELECT 1", "FOCUS 1"}), K(VK_END, {"SELECT 3", "FOCUS 3"}),
        K(VK_RETURN, {"END"}),
        // Key.Search turns it without a step: the focus, now in front, again.
        S(SWM_NEXT, {"START", "SELECT 2", "FOCUS 2"}), S(SWM_SEARCH, {"SELECT 2", "FOCUS 2"}),
        S(SWM_SEARCH, kNone), K('Z', {"FOCUS 0"}), K(VK_BACK, {"SELECT 1", "FOCUS 1"}),
        K(VK_ESCAPE, {"END"})}},
      {"held by the show delay: a tap begins and ends the switch, and names no row",
       "A*@Edit B@Mail C@Edit",
       [] { Settings.Window.ShowDelay = 150; },
       {S(SWM_NEXT, {"START"}), S(SWM_MARK_CLOSE, kNone), S(SWM_GATHER, kNone),
        S(SWM_COMMIT, {"END"})}},
      {"held by the show delay: the second move shows the row to readers",
       "A* B C",
       [] { Settings.Window.ShowDelay = 150; },
       {S(SWM_NEXT, {"START"}), S(SWM_MARK_CLOSE, kNone), S(SWM_NEXT, {"SELECT 1", "FOCUS 1"}),
        S(SWM_CANCEL, {"END"})}},
      {"held by the show delay, then turned into the list that stays open: its row told once",
       "A* B C",
       [] { Settings.Window.ShowDelay = 150; },
       {S(SWM_NEXT, {"START"}), S(SWM_SEARCH, {"SELECT 2", "FOCUS 2"}),
        K(VK_ESCAPE, {"END"}), S(SWM_NEXT, {"START"}), S(SWM_STICKY, {"SELECT 3", "FOCUS 3"}),
        K(VK_ESCAPE, {"END"})}},
      {"without Mouse.Enable moves say nothing until a press",
       "A* B C",
       {},
       {S(SWM_NEXT, {"START", "SELECT 2", "FOCUS 2"}), M(WM_MOUSEMOVE, 80, kNone),
        M(WM_LBUTTONDOWN, 80, {"SELECT 3", "FOCUS 3"}), M(WM_MOUSEMOVE, 10, {"SELECT 1", "FOCUS 1"}),
        S(SWM_CANCEL, {"END"})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk::Start();
    desk::Lay(c.desk);
    if (c.settings) c.settings();
    sim::ClearWinEvents();
    int index = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE("step " + std::to_string(index++));
      desk::Send(step.message, step.wParam, step.lParam);
      EXPECT_EQ(Raised(), step.events);
      sim::ClearWinEvents();
    }
    EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
    desk::Stop();
    EXPECT_EQ(Raised(), kNone) << "an opening was left announced";
  }
}

// A list on screen when the host unloads the plug-in is closed for screen
// readers too; a list closed before says nothing more.
TEST(AccessEventsTest, UnloadEndsTheSwitchOfAShownListOnly) {
  desk::Start();
  desk::Lay("A* B C");
  desk::Send(SWM_NEXT);
  HWND list = SwitcherWindow;
  sim::ClearWinEvents();
  TTBEvent_Unload();
  ASSERT_EQ(sim::WinEvents().size(), 1u);
  EXPECT_EQ(sim::WinEvents()[0].event, (DWORD)EVENT_SYSTEM_SWITCHEND);
  EXPECT_EQ(sim::WinEvents()[0].window, list);

  desk::Start();
  desk::Lay("A* B C");
  desk::Send(SWM_NEXT);
  desk::Send(SWM_COMMIT);
  sim::ClearWinEvents();
  TTBEvent_Unload();
  EXPECT_EQ(Raised(), kNone);
}

}  // namespace
