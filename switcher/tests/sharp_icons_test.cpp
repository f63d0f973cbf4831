// Row icons above 96 DPI: where the window's icon is smaller than the row's
// square, the image of that size from the icon group it was loaded from, or
// where that cannot be known from the executable's first group, made once
// per source and side and destroyed at the stop; the window's icon unscaled
// where nothing better exists; nothing of this at 96 DPI.
#include <gtest/gtest.h>

#include <map>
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

// Each row's icon, from the top (the selected row is drawn last).
std::vector<std::string> RowIcons() {
  std::map<int, std::string> byRow;
  for (const std::string& line : sim::LogOf({"DrawIconEx"})) {
    // DrawIconEx(paintDC, x, y, icon, ...)
    size_t y = line.find(", ", line.find(", ") + 2) + 2;
    size_t icon = line.find(", ", y) + 2;
    byRow[std::stoi(line.substr(y))] = line.substr(icon, line.find(',', icon) - icon);
  }
  std::vector<std::string> drawn;
  for (const auto& row : byRow) drawn.push_back(row.second);
  return drawn;
}

// How GetIconInfoExW answers for the window's icon.
enum Source {
  kMissing,     // USER32 has no GetIconInfoExW (before Vista)
  kUnreadable,  // it fails for the handle (under Wine, another process's icon)
  kFromBits,    // it names no module: an icon made from bits
  kResource,    // it names the module and the group the icon was loaded from
};

TEST(SharpIcons, Table) {
  struct Case {
    UINT dpi;
    int iconSize;               // Icon.Size
    int own;                    // the window's icon's width
    std::vector<int> group;     // the executable's first icon group
    Source source;
    const char* module;         // kResource: the module the icon names
    const char* resource;       // and its group, "#7" or a name
    std::vector<int> inModule;  // that group's images in the module's file; none: no such group
                                // (with kMissing: another group of the executable)
    const char* drawn;          // icon, side, offset in the square
  };
  const char kLib[] = "C:\\Programs\\Shared\\Pictures.dll";
  const Case cases[] = {
      {96, 2, 32, {32, 48}, kMissing, "", "", {}, "x1 32 +0"},
      {96, 1, 16, {16, 32}, kMissing, "", "", {}, "x1 16 +0"},
      {96, 2, 32, {32, 48}, kResource, kLib, "#7", {32, 48}, "x1 32 +0"},
      {144, 2, 32, {32, 48}, kMissing, "", "", {}, "image48 48 +0"},
      {144, 2, 32, {16, 32}, kMissing, "", "", {}, "x1 32 +8"},
      {144, 2, 32, {}, kMissing, "", "", {}, "x1 32 +8"},
      {144, 2, 48, {32, 48}, kMissing, "", "", {}, "x1 48 +0"},
      {144, 2, 64, {32, 48}, kMissing, "", "", {}, "x1 48 +0"},
      {144, 2, 32, {32, 64}, kMissing, "", "", {}, "image64@48 48 +0"},
      {144, 2, 32, {256, 48, 32}, kMissing, "", "", {}, "image48 48 +0"},
      {144, 2, 16, {16, 32}, kMissing, "", "", {}, "image32 32 +8"},
      {120, 2, 32, {32, 48}, kMissing, "", "", {}, "image48@40 40 +0"},
      {144, 1, 16, {16, 24, 32}, kMissing, "", "", {}, "image24 24 +0"},
      {168, 2, 32, {32, 48, 64}, kMissing, "", "", {}, "image64@56 56 +0"},
      // The first group is the first named one, whose name is kept past the
      // enumeration that gave it.
      {144, 2, 32, {32, 64}, kMissing, kExe, "MAINICON", {32, 48}, "image48 48 +0"},
      // The handle cannot be read: the executable's first group, as without
      // the function (the window's icon's size is not known either).
      {144, 2, 32, {32, 64}, kUnreadable, "", "", {}, "image64@48 48 +0"},
      {144, 2, 48, {32, 64}, kUnreadable, "", "", {}, "image64@48 48 +0"},
      // Made from bits: nothing better than the icon, never the executable's.
      {144, 2, 32, {32, 64}, kFromBits, "", "", {}, "x1 32 +8"},
      {144, 1, 16, {16, 32}, kFromBits, "", "", {}, "x1 16 +4"},
      // Loaded from a group of another module, or of the executable that is
      // not its first: that group's image.
      {144, 2, 32, {32, 64}, kResource, kLib, "#7", {32, 48}, "image48 48 +0"},
      {144, 2, 32, {32, 64}, kResource, kLib, "Folder", {16, 32, 48, 256}, "image48 48 +0"},
      {144, 2, 32, {32, 64}, kResource, kExe, "#7", {16, 32, 48}, "image48 48 +0"},
      {120, 2, 32, {32, 48}, kResource, kLib, "#7", {32, 64}, "image64@40 40 +0"},
      {144, 2, 48, {32, 64}, kResource, kLib, "#7", {32, 48}, "x1 48 +0"},
      // The system's IDI_WINLOGO, as Wine names its module, stands in for an
      // icon not known: the executable's first group.
      {144, 2, 32, {32, 64}, kResource, "C:\\windows\\system32\\user32.dll", "#32517",
       {16, 32, 48}, "image64@48 48 +0"},
      // That group has nothing better, or the module or the group is not
      // there: the icon at its own size, never the executable's.
      {144, 2, 32, {32, 64}, kResource, kLib, "#7", {16, 32}, "x1 32 +8"},
      {144, 2, 32, {32, 64}, kResource, kLib, "#8", {}, "x1 32 +8"},
      {144, 2, 32, {32, 64}, kResource, "C:\\Gone\\Pictures.dll", "#7", {}, "x1 32 +8"},
  };
  for (const Case& c : cases) {
    std::string group;
    for (int w : c.group) group += std::to_string(w) + " ";
    SCOPED_TRACE(testing::Message() << c.dpi << " DPI, Icon.Size " << c.iconSize << ", own "
                                    << c.own << ", group " << group << ", source " << c.source
                                    << " " << c.module << " " << c.resource);
    desk::Start([&] {
      OneMonitorAt(c.dpi);
      sim::SetGetIconInfoEx(c.source != kMissing);
    });
    Settings.Preview.Enable = 0;
    Settings.Icon.Size = c.iconSize;
    if (!c.group.empty()) sim::SetIconGroup(kExe, c.group);
    if (!c.inModule.empty()) sim::AddIconGroup(c.module, c.resource, c.inModule);
    // The module's other groups: only the one named may be taken.
    if (c.source == kResource) sim::AddIconGroup(c.module, "#3", {16, 24, 64});
    HICON x1 = c.source == kResource ? sim::NewResourceIcon("x1", c.own, c.module, c.resource)
                                     : sim::NewIcon("x1", c.own);
    if (c.source == kUnreadable) sim::MakeIconUnreadable(x1);
    HWND x = sim::Window("Xeno").Title("X").Name("X").Icons(x1, x1).Add();
    sim::Window("Yak").Title("Y").Name("Y").Add();
    sim::SetForeground(x);
    desk::Seen();
    sim::ClearLog();
    desk::Send(SWM_NEXT);
    EXPECT_EQ(FirstRowIcon(c.dpi), c.drawn);
    // At 96 DPI not even the icon's size is asked.
    if (c.dpi == 96) {
      EXPECT_TRUE(
          sim::LogOf({"GetIconInfo", "GetIconInfoExW", "LoadLibraryExA", "LoadLibraryExW"}).empty());
    }
    desk::Send(SWM_CANCEL);
    desk::Stop();
    EXPECT_EQ(sim::LiveMadeIcons(), 0);
    EXPECT_EQ(sim::LiveGdiObjects(), 0);
    EXPECT_TRUE(sim::GdiFaults().empty());
  }
}

// The system's icons name USER32 alone: it is read from the system folder,
// with the search flag or, where the system has none, by its full path. A
// class icon that is the system's default application icon is that icon,
// sharp; the system's icon that stands in for a window without one is not
// the window's picture, and the executable's is taken instead.
TEST(SharpIcons, SystemIcons) {
  for (bool searchFlags : {true, false}) {
    SCOPED_TRACE(searchFlags ? "search flags" : "no search flags");
    desk::Start([&] {
      OneMonitorAt(144);
      sim::SetLibrarySearchFlags(searchFlags);
    });
    Settings.Preview.Enable = 0;
    sim::SetIconGroup(kExe, {32, 64});
    sim::AddIconGroup("C:\\windows\\system32\\USER32.dll", "#32512", {16, 32, 48});
    sim::AddIconGroup("C:\\windows\\system32\\USER32.dll", "#32517", {16, 32, 256});
    HICON application = LoadIconA(0, IDI_APPLICATION);
    HWND x = sim::Window("Xeno").Title("X").Name("X").ClassIcons(application, application).Add();
    sim::Window("Xeno").Title("Y").Name("Y").Add();  // no icon: the system's IDI_WINLOGO
    sim::SetForeground(x);
    desk::Seen();
    sim::ClearLog();
    desk::Send(SWM_NEXT);
    EXPECT_EQ(RowIcons(), (std::vector<std::string>{"image48", "image64@48"}));
    Calls loads = {"LoadLibraryExW(\"USER32\", 0, 2050)"};
    if (!searchFlags) loads.push_back("LoadLibraryExW(\"C:\\windows\\system32\\USER32.dll\", 0, 2)");
    loads.push_back("LoadLibraryExA(\"C:\\Programs\\Xeno.exe\", 0, 2)");
    EXPECT_EQ(sim::LogOf({"LoadLibraryExW", "LoadLibraryExA"}), loads);
    desk::Send(SWM_CANCEL);
    desk::Stop();
    EXPECT_EQ(sim::LiveMadeIcons(), 0);
  }
}

// Kept per source: two icons of one group share the image made from it;
// another group of the same file, the group of that id in another file, and
// the executable's first group (for an icon that cannot be read), have images
// of their own.
TEST(SharpIcons, KeptPerSource) {
  desk::Start([] { OneMonitorAt(144); });
  Settings.Preview.Enable = 0;
  sim::SetIconGroup(kExe, {32, 48});
  sim::AddIconGroup(kExe, "#7", {32, 64});
  sim::AddIconGroup(kExe, "#9", {32, 256});
  HICON a = sim::NewResourceIcon("a", 32, kExe, "#7");
  HICON b = sim::NewIcon("b", 32);
  sim::MakeIconUnreadable(b);
  HICON c = sim::NewResourceIcon("c", 32, kExe, "#7");
  HICON d = sim::NewResourceIcon("d", 32, kExe, "#9");
  sim::AddIconGroup("C:\\Programs\\Shared\\Pictures.dll", "#7", {32, 40, 128});
  HICON e = sim::NewResourceIcon("e", 32, "C:\\Programs\\Shared\\Pictures.dll", "#7");
  HWND first = sim::Window("Xeno").Title("A").Name("A").Icons(a, a).Add();
  sim::Window("Xeno").Title("B").Name("B").Icons(b, b).Add();
  sim::Window("Xeno").Title("C").Name("C").Icons(c, c).Add();
  sim::Window("Xeno").Title("D").Name("D").Icons(d, d).Add();
  sim::Window("Xeno").Title("E").Name("E").Icons(e, e).Add();
  sim::SetForeground(first);
  desk::Seen();
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  std::vector<std::string> drawn = RowIcons();
  EXPECT_EQ(drawn, (std::vector<std::string>{"image64@48", "image48", "image64@48", "image256@48",
                                              "image128@48"}));
  EXPECT_EQ(sim::LogOf({"CreateIconFromResourceEx"}).size(), 4u);
  EXPECT_EQ(sim::LiveMadeIcons(), 4);
  desk::Send(SWM_CANCEL);
  desk::Stop();
  EXPECT_EQ(sim::LiveMadeIcons(), 0);
  EXPECT_EQ(sim::LiveGdiObjects(), 0);
}

// Two windows of one executable over two openings: its file is read once for
// the side; a list on a monitor of another DPI reads it for that side.
TEST(SharpIcons, KeptPerExecutableAndSide) {
  desk::Start([] {
    sim::SetDpiFunctions(true);
    sim::SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 144},
                      {{1280, 0, 2560, 1024}, {1280, 0, 2560, 1024}, 120}});
    // The executable's first group, as before Vista.
    sim::SetGetIconInfoEx(false);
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
