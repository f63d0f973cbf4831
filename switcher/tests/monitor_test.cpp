// The list on several monitors and at their DPI: the popups made per-monitor
// aware inside an unaware host, every length of the geometry scaled from 96
// DPI, hit testing at the scaled pitch, the menu font at the monitor's DPI;
// Window.Monitor choosing the monitor, and Window.ThisMonitorOnly the windows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "switcher/tests/desk.h"
#include "tasks/tasks.h"

namespace {

using Calls = std::vector<std::string>;

// 96-DPI length at dpi, rounded to nearest.
int At(int length, int dpi) { return (int)std::floor(length * dpi / 96.0 + 0.5); }

// What the geometry of one opening shows: where the list went, and every
// drawing call of its complete paint.
Calls Geometry() {
  Calls calls;
  for (const std::string& line : desk::WithTopmostNamed(sim::LogOf({"SetWindowPos"})))
    calls.push_back(line);
  for (const sim::Drawing& d : sim::Drawings()) calls.push_back(d.call);
  return calls;
}

// A desktop of three windows with the list opened on it.
Calls OpenThree() {
  desk::Lay("A* B C");
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  return Geometry();
}

void OneMonitor(UINT dpi, int height = 1024) {
  sim::SetMonitors({{{0, 0, 1280, height}, {0, 0, 1280, height}, dpi}});
}

// At 96 DPI every figure is the one of a system without the DPI functions;
// only the menu font comes from SystemParametersInfoForDpi.
TEST(MonitorDpi, At96EveryFigureIsTodays) {
  desk::Start();
  Calls without = OpenThree();
  std::vector<std::string> fontWithout = sim::LogOf({"CreateFontIndirectA"});
  desk::Stop();

  desk::Start([] { sim::SetDpiFunctions(true); });
  EXPECT_EQ(2, sim::WindowDpiAwareness(SwitcherWindow));
  Calls with = OpenThree();
  EXPECT_EQ(without, with);
  EXPECT_EQ((Calls{"CreateFontIndirectW(\"Segoe UI\", -12)"}), sim::LogOf({"CreateFontIndirectW"}));
  EXPECT_EQ((Calls{"CreateFontIndirectA(\"Segoe UI\", -12)"}), fontWithout);
  desk::Stop();
}

// The popups are per-monitor aware, the host's thread keeps its awareness,
// and the list is drawn at the monitor's DPI: every length of 96 DPI scaled
// and rounded.
TEST(MonitorDpi, TheListIsDrawnAtTheMonitorsDpi) {
  struct Case {
    UINT dpi;
    bool refuseV2;  // as Wine 8
  };
  const Case cases[] = {{144, false}, {144, true}, {120, false}, {168, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << (c.refuseV2 ? " V2 refused" : ""));
    desk::Start([&] {
      sim::SetDpiFunctions(true);
      sim::RefusePerMonitorV2(c.refuseV2);
      OneMonitor(c.dpi);
    });
    EXPECT_EQ(2, sim::WindowDpiAwareness(SwitcherWindow));
    EXPECT_EQ(2, sim::WindowDpiAwareness(PreviewWindow));
    EXPECT_EQ(0, sim::ThreadDpiAwareness(sim::HostThread()));

    Calls geometry = OpenThree();
    int width = At(300, c.dpi), pitch = At(36, c.dpi), side = At(32, c.dpi);
    int height = 3 * pitch + At(8, c.dpi);
    std::string placed = "SetWindowPos(Nuv, TOPMOST, " + std::to_string((1280 - width) / 2) + ", " +
                         std::to_string((1024 - height) / 2) + ", " + std::to_string(width) +
                         ", " + std::to_string(height) + ", 80)";
    ASSERT_FALSE(geometry.empty());
    EXPECT_EQ(placed, geometry[0]);
    // Row 0 (A, the foreground window), not selected, drawn first. Its icon,
    // the system's of 32 pixels, has nothing sharper for the scaled square
    // and is drawn unscaled in its middle.
    int top = 0;
    int centred = (side - 32) / 2;
    Calls rowA = {
        "Rectangle(paintDC, 0, " + std::to_string(top + At(1, c.dpi)) + ", " +
            std::to_string(At(294, c.dpi)) + ", " + std::to_string(top + At(38, c.dpi)) + ")",
        "DrawIconEx(paintDC, " + std::to_string(At(3, c.dpi) + centred) + ", " +
            std::to_string(top + At(3, c.dpi) + centred) + ", IDI_WINLOGO, 32, 32, 0, 0, 3)",
    };
    ASSERT_GE(geometry.size(), 4u);
    EXPECT_EQ(rowA[0], geometry[1]);
    EXPECT_EQ(rowA[1], geometry[2]);
    std::string title = geometry[3];
    EXPECT_NE(title.find(", " + std::to_string(At(38, c.dpi)) + ", " +
                         std::to_string(top + At(3, c.dpi)) + ", " +
                         std::to_string(At(292, c.dpi)) + ", " +
                         std::to_string(top + At(35, c.dpi)) + ", "),
              std::string::npos)
        << title;
    EXPECT_EQ((Calls{"CreateFontIndirectW(\"Segoe UI\", -" + std::to_string(At(12, c.dpi)) + ")"}),
              sim::LogOf({"CreateFontIndirectW"}));

    // Hit testing at the scaled pitch: the dead zone, row 1's first and last
    // pixel, row 2.
    EXPECT_EQ(-1, RowFromY(At(3, c.dpi) - 1));
    EXPECT_EQ(0, RowFromY(At(3, c.dpi)));
    EXPECT_EQ(1, RowFromY(pitch));
    EXPECT_EQ(1, RowFromY(2 * pitch - 1));
    EXPECT_EQ(2, RowFromY(2 * pitch));
    desk::Send(WM_LBUTTONDOWN, 0, desk::AtY(2 * pitch + 1));
    EXPECT_EQ(2, selection);
    desk::Stop();
  }
}

// Without the DPI functions (before Windows 10 1607) the popups stay as the
// host made them and every figure is that of 96 DPI, whatever the monitor.
TEST(MonitorDpi, WithoutTheFunctionsNothingChanges) {
  desk::Start([] { OneMonitor(144); });
  EXPECT_EQ(0, sim::WindowDpiAwareness(SwitcherWindow));
  EXPECT_TRUE(sim::LogOf({"SetThreadDpiAwarenessContext"}).empty());
  Calls geometry = OpenThree();
  ASSERT_FALSE(geometry.empty());
  // The unaware thread sees a screen of 1280 x 1024 at 96 / 144: 853 x 683.
  EXPECT_EQ("SetWindowPos(Nuv, TOPMOST, 276, 283, 300, 116, 80)", geometry[0]);
  EXPECT_EQ((Calls{"CreateFontIndirectA(\"Segoe UI\", -12)"}), sim::LogOf({"CreateFontIndirectA"}));
  desk::Stop();
}

// ---- Several monitors ----------------------------------------------------------

// The primary monitor with a taskbar at its bottom, a second one to its right.
void TwoMonitors(UINT secondDpi = 96) {
  sim::SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 984}, 96},
                    {{1280, 0, 2304, 768}, {1280, 0, 2304, 728}, secondDpi}});
}

std::string Placed(int x, int y, int width, int height) {
  return "SetWindowPos(Nuv, TOPMOST, " + std::to_string(x) + ", " + std::to_string(y) + ", " +
         std::to_string(width) + ", " + std::to_string(height) + ", 80)";
}

HWND AddOn(const std::string& title, int left, int top, bool minimized = false) {
  sim::Window w("App" + title);
  w.Title(title).Name(title).Rect(left, top, left + 400, top + 300);
  if (minimized) w.Minimized();
  return w.Add();
}

// Window.Monitor: 0 the primary screen as ever, 1 the foreground window's
// monitor, 2 the pointer's; with 1 and 2 centred in that monitor's work area.
// The shell's desktop window in front (after a click on the desktop, or
// Win+D), which spans every monitor, or no window in front: with 1 the
// pointer's monitor.
TEST(Monitors, WindowMonitorChoosesWhereTheListOpens) {
  struct Case {
    const char* what;
    int mode;
    const char* front;  // "First" (primary), "Second", a desktop class, or none
    POINT pointer;
    std::string placed;  // three rows: 116 high
  };
  const Case cases[] = {
      {"primary screen", 0, "Second", {1500, 100}, Placed(490, 454, 300, 116)},
      {"foreground on the second", 1, "Second", {10, 10}, Placed(1642, 306, 300, 116)},
      {"foreground on the primary", 1, "First", {1500, 100}, Placed(490, 434, 300, 116)},
      {"the desktop in front, pointer on the second", 1, "Progman", {1500, 100},
       Placed(1642, 306, 300, 116)},
      {"the desktop's worker window in front, pointer on the second", 1, "WorkerW", {1500, 100},
       Placed(1642, 306, 300, 116)},
      {"the desktop in front, pointer on the primary", 1, "Progman", {10, 10},
       Placed(490, 434, 300, 116)},
      {"no window in front, pointer on the second", 1, "none", {1500, 100},
       Placed(1642, 306, 300, 116)},
      {"pointer on the second", 2, "First", {1500, 100}, Placed(1642, 306, 300, 116)},
      {"pointer on the primary", 2, "Second", {10, 10}, Placed(490, 434, 300, 116)},
      {"pointer off every monitor: the nearest", 2, "First", {5000, 100},
       Placed(1642, 306, 300, 116)},
      {"another value: the primary screen", 7, "Second", {1500, 100}, Placed(490, 454, 300, 116)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk::Start([] { TwoMonitors(); });
    Settings.Window.Monitor = c.mode;
    HWND first = AddOn("First", 100, 100);
    HWND second = AddOn("Second", 1400, 100);
    AddOn("Third", 200, 200);
    // The shell's desktop windows lie at the bottom, over both monitors and
    // most of them on the primary; they are not listed.
    HWND progman = sim::Window("Progman").Title("Program Manager").Tool().Rect(0, 0, 2304, 1024).Add();
    HWND worker = sim::Window("WorkerW").Tool().Rect(0, 0, 2304, 1024).Add();
    std::string front = c.front;
    sim::SetForeground(front == "First" ? first : front == "Second" ? second
                       : front == "Progman" ? progman : front == "WorkerW" ? worker : nullptr);
    SetCursorPos(c.pointer.x, c.pointer.y);
    sim::ClearLog();
    desk::Send(SWM_NEXT);
    EXPECT_EQ((Calls{c.placed}), desk::WithTopmostNamed(sim::LogOf({"SetWindowPos"})));
    EXPECT_EQ(3, CountTasks());
    desk::Stop();
  }
}

// The preview is kept above the bottom of the list's monitor's work area.
TEST(Monitors, PreviewStaysAboveTheWorkAreaOfTheListsMonitor) {
  desk::Start([] { TwoMonitors(); });
  Settings.Window.Monitor = 1;
  Settings.Preview.MaxHeight = 700;
  HWND other = AddOn("Other", 1600, 50);
  HWND tall = sim::Window("Tall").Title("Tall").Name("Tall").Rect(1300, 0, 1500, 699).Add();
  sim::SetForeground(other);
  desk::Send(SWM_NEXT);
  ASSERT_EQ(tall, TaskList[selection].window);
  sim::ClearLog();
  sim::Advance(PREVIEW_DELAY_MS);
  sim::Pump();
  std::vector<std::string> placed = sim::LogOf({"DeferWindowPos"});
  ASSERT_EQ(1u, placed.size());
  // 700 high, its bottom at the work area's 728, not at the screen's 1024.
  EXPECT_NE(placed[0].find(", 28, 201, 700, "), std::string::npos) << placed[0];
  desk::Stop();
}

// Window.ThisMonitorOnly lists the windows of the list's monitor alone, a
// minimized one by its restored position.
TEST(Monitors, ThisMonitorOnlyListsTheListsMonitor) {
  struct Case {
    const char* what;
    int mode;
    int only;
    const char* listed;
  };
  const Case cases[] = {
      {"every monitor", 1, 0, "A1 B2 C1 D2m E1m"},
      {"the foreground window's monitor", 1, 1, "B2 D2m"},
      {"the primary screen", 0, 1, "A1 C1 E1m"},
      {"the pointer's monitor", 2, 1, "A1 C1 E1m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk::Start([] { TwoMonitors(); });
    Settings.Window.Monitor = c.mode;
    Settings.Window.ThisMonitorOnly = c.only;
    AddOn("A1", 100, 100);
    HWND b = AddOn("B2", 1400, 100);
    AddOn("C1", 700, 600);
    AddOn("D2m", 1500, 300, true);
    AddOn("E1m", 300, 300, true);
    sim::SetForeground(b);
    SetCursorPos(640, 500);
    desk::Send(SWM_NEXT);
    std::string listed;
    for (int i = 0; i < CountTasks(); i++)
      listed += (i ? " " : "") + desk::NameOf(TaskList[i].window);
    EXPECT_EQ(c.listed, listed);
    desk::Stop();
  }
}

// Monitors of different DPI: the list opens on the second at its 144 DPI,
// brought there first so that the window has that monitor's DPI; the start
// created it 0 pixels wide, on the seam of nothing.
TEST(Monitors, TheListTakesTheDpiOfTheMonitorItOpensOn) {
  desk::Start([] {
    sim::SetDpiFunctions(true);
    TwoMonitors(144);
  });
  Settings.Window.Monitor = 1;
  AddOn("First", 100, 100);
  HWND second = AddOn("Second", 1400, 100);
  AddOn("Third", 200, 200);
  sim::SetForeground(second);
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  int height = 3 * 54 + 12;
  EXPECT_EQ((Calls{"SetWindowPos(Nuv, 0, 1792, 364, 1, 1, 20)",
                   Placed(1280 + (1024 - 450) / 2, (728 - height) / 2, 450, height)}),
            desk::WithTopmostNamed(sim::LogOf({"SetWindowPos"})));
  EXPECT_EQ(144u, listDpi);
  EXPECT_EQ((Calls{"CreateFontIndirectW(\"Segoe UI\", -18)"}), sim::LogOf({"CreateFontIndirectW"}));
  // Back on the primary at 96: moved there first, drawn at 96.
  desk::Send(SWM_CANCEL);
  Settings.Window.Monitor = 0;
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  EXPECT_EQ(96, listDpi);
  EXPECT_EQ((Calls{"SetWindowPos(Nuv, 0, 640, 512, 1, 1, 20)", Placed(490, 454, 300, 116)}),
            desk::WithTopmostNamed(sim::LogOf({"SetWindowPos"})));
  desk::Stop();
}

// A list taller than its area shows the rows that fit at the scaled pitch
// and margin, in the chosen monitor's work area.
TEST(Monitors, TallListsFitTheListsMonitorAtItsDpi) {
  struct Case {
    const char* what;
    UINT dpi;
    int mode;
    int rows;      // shown
    int height;
    int screenHeight;
  };
  const Case cases[] = {
      {"primary screen at 144 DPI", 144, 0, (1024 - 12) / 54, (1024 - 12) / 54 * 54 + 12, 1024},
      {"the second monitor's work area", 96, 1, (728 - 8) / 36, (728 - 8) / 36 * 36 + 8, 1024},
      // 18 rows and the 96-DPI margin would fit 980; with the scaled margin
      // only 17 do.
      {"a screen the scaled margin decides", 144, 0, 17, 17 * 54 + 12, 18 * 54 + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk::Start([&] {
      sim::SetDpiFunctions(true);
      if (c.mode == 0)
        OneMonitor(c.dpi, c.screenHeight);
      else
        TwoMonitors();
    });
    Settings.Window.Monitor = c.mode;
    HWND front = AddOn("Front", 1400, 100);
    for (int i = 0; i < 30; i++) AddOn("W" + std::to_string(i), 100 + i, 100);
    sim::SetForeground(front);
    desk::Send(SWM_NEXT);
    EXPECT_EQ(c.rows, shownRows);
    RECT r;
    GetWindowRect(SwitcherWindow, &r);
    EXPECT_EQ(c.height, r.bottom - r.top);
    desk::Stop();
  }
}

}  // namespace
