// Row icons above 96 DPI: where the window's icon is smaller than the row's
// square, the image of that size from the executable's icon group, made once
// per executable and side and destroyed at the stop; the window's icon
// unscaled where the group has nothing better; nothing of this at 96 DPI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "switcher/tests/desk.h"
#include "tasks/tasks.h"

namespace {

using Calls = std::vector<std::string>;

const char kExe[] = "C:\\Programs\\Xeno.exe";

void OneMonitorAt(UINT dpi) {
  sim::SetDpiFunctions(true);
  sim::SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, dpi}});
}

// The icon drawn on the first row and the side it was drawn at, with its
// offset from the square's corner.
std::string FirstRowIcon(int dpi) {
  int inset = sim::ScaleForDpi(3, dpi);
  for (const std::string& line : sim::LogOf({"DrawIconEx"})) {
    // DrawIconEx(paintDC, x, y, icon, cx, cy, 0, 0, 3)
    std::vector<std::string> args;
    size_t at = line.find('(') + 1;
    while (at < line.size()) {
      size_t end = line.find_first_of(",)", at);
      args.push_back(line.substr(at, end - at));
      at = end + 2;
    }
    int y = std::stoi(args[2]);
    if (y >= sim::ScaleForDpi(36, dpi)) continue;
    return args[3] + " " + args[4] + " +" + std::to_string(std::stoi(args[1]) - inset);
  }
  return "none";
}

TEST(SharpIcons, Table) {
  struct Case {
    UINT dpi;
    int iconSize;             // Icon.Size
    int own;                  // the window's icon's width
    std::vector<int> group;   // the executable's first icon group
    const char* drawn;        // icon, side, offset in the square
  };
  const Case cases[] = {
      {96, 2, 32, {32, 48}, "x1 32 +0"},
      {96, 1, 16, {16, 32}, "x1 16 +0"},
      {144, 2, 32, {32, 48}, "image48 48 +0"},
      {144, 2, 32, {16, 32}, "x1 32 +8"},
      {144, 2, 32, {}, "x1 32 +8"},
      {144, 2, 48, {32, 48}, "x1 48 +0"},
      {144, 2, 64, {32, 48}, "x1 48 +0"},
      {144, 2, 32, {32, 64}, "image64@48 48 +0"},
      {144, 2, 32, {256, 48, 32}, "image48 48 +0"},
      {144, 2, 16, {16, 32}, "image32 32 +8"},
      {120, 2, 32, {32, 48}, "image48@40 40 +0"},
      {144, 1, 16, {16, 24, 32}, "image24 24 +0"},
      {168, 2, 32, {32, 48, 64}, "image64@56 56 +0"},
  };
  for (const Case& c : cases) {
    std::string group;
    for (int w : c.group) group += std::to_string(w) + " ";
    SCOPED_TRACE(testing::Message() << c.dpi << " DPI, Icon.Size " << c.iconSize << ", own "
                                    << c.own << ", group " << group);
    desk::Start([&] { OneMonitorAt(c.dpi); });
    Settings.Preview.Enable = 0;
    Settings.Icon.Size = c.iconSize;
    if (!c.group.empty()) sim::SetIconGroup(kExe, c.group);
    HICON x1 = sim::NewIcon("x1", c.own);
    HWND x = sim::Window("Xeno").Title("X").Name("X").Icons(x1, x1).Add();
    sim::Window("Yak").Title("Y").Name("Y").Add();
    sim::SetForeground(x);
    desk::Seen();
    sim::ClearLog();
    desk::Send(SWM_NEXT);
    EXPECT_EQ(FirstRowIcon(c.dpi), c.drawn);
    // At 96 DPI not even the icon's size is asked.
    if (c.dpi == 96) {
      EXPECT_TRUE(sim::LogOf({"GetIconInfo", "LoadLibraryExA"}).empty());
    }
    desk::Send(SWM_CANCEL);
    desk::Stop();
    EXPECT_EQ(sim::LiveMadeIcons(), 0);
    EXPECT_EQ(sim::LiveGdiObjects(), 0);
    EXPECT_TRUE(sim::GdiFaults().empty());
  }
}

// Two windows of one executable over two openings: its file is read once for
// the side; a list on a monitor of another DPI reads it for that side.
TEST(SharpIcons, KeptPerExecutableAndSide) {
  desk::Start([] {
    sim::SetDpiFunctions(true);
    sim::SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 144},
                      {{1280, 0, 2560, 1024}, {1280, 0, 2560, 1024}, 120}});
  });
  Settings.Preview.Enable = 0;
  Settings.Window.Monitor = 2;
  sim::SetIconGroup(kExe, {32, 48});
  HICON x1 = sim::NewIcon("x1", 32);
  HWND x = sim::Window("Xeno").Title("X").Name("X").Icons(x1, x1).Add();
  sim::Window("Xeno").Title("X2").Name("X2").Icons(x1, x1).Add();
  sim::SetForeground(x);
  desk::Seen();
  sim::ClearLog();
  SetCursorPos(100, 100);
  for (int i = 0; i < 2; i++) {
    desk::Send(SWM_NEXT);
    desk::Send(SWM_CANCEL);
  }
  EXPECT_EQ(sim::LogOf({"LoadLibraryExA", "CreateIconFromResourceEx", "FreeLibrary"}),
            (Calls{"LoadLibraryExA(\"C:\\Programs\\Xeno.exe\", 0, 2)",
                   "CreateIconFromResourceEx(" + std::to_string(40 + 48 * 48 * 4 + 8 * 48) +
                       ", 1, 196608, 48, 48, 0)",
                   "FreeLibrary(Xeno.exe (data))"}));
  EXPECT_EQ(sim::LiveMadeIcons(), 1);
  sim::ClearLog();
  SetCursorPos(1400, 100);
  desk::Send(SWM_NEXT);
  desk::Send(SWM_CANCEL);
  EXPECT_EQ(sim::LogOf({"CreateIconFromResourceEx"}).size(), 1u);
  EXPECT_EQ(sim::LiveMadeIcons(), 2);
  desk::Stop();
  EXPECT_EQ(sim::LiveMadeIcons(), 0);
  EXPECT_EQ(sim::LiveGdiObjects(), 0);
}

}  // namespace
