// The list's colours: each theme setting x high contrast x the system's app
// mode (light, dark, not set), the frame of the selected row in high
// contrast at the list's DPI, light drawn exactly as before, the brushes a
// theme makes freed, and the corners the popups ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "switcher/tests/desk.h"

namespace {

const char INI_PATH[] = "C:\\TTBase\\Plugins\\nuv.ini";
const char PERSONALIZE[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

enum System { SYSTEM_LIGHT, SYSTEM_DARK, SYSTEM_UNSET };

// Colours of their own for the high-contrast scheme, so that each shows.
const COLORREF HC_WINDOW = RGB(0, 0, 0);
const COLORREF HC_TEXT = RGB(255, 255, 0);
const COLORREF HC_HIGHLIGHT = RGB(0, 255, 255);
const COLORREF HC_HIGHLIGHT_TEXT = RGB(1, 2, 3);

void Desktop(int theme, bool highContrast, System system) {
  if (theme >= 0) sim::WriteFile(INI_PATH, "[Window]\nTheme=" + std::to_string(theme) + "\n");
  if (system != SYSTEM_UNSET)
    sim::SetRegistryDword(PERSONALIZE, "AppsUseLightTheme", system == SYSTEM_LIGHT ? 1 : 0);
  sim::SetHighContrast(highContrast);
  sim::SetSysColor(COLOR_WINDOW, HC_WINDOW);
  sim::SetSysColor(COLOR_WINDOWTEXT, HC_TEXT);
  if (highContrast) {
    sim::SetSysColor(COLOR_HIGHLIGHT, HC_HIGHLIGHT);
    sim::SetSysColor(COLOR_HIGHLIGHTTEXT, HC_HIGHLIGHT_TEXT);
  }
}

COLORREF ColorOf(HGDIOBJ brush) {
  COLORREF color = 0xFFFFFFFF;
  EXPECT_TRUE(sim::BrushColor(brush, &color)) << "no brush";
  return color;
}

// A row as drawn: its background and text colours, by title.
struct DrawnRow {
  std::u16string title;
  COLORREF background, text;
  std::vector<RECT> frame;  // the bands drawn over it after its text
};

RECT RectOfCall(const std::string& call) {
  int left = 0, top = 0, right = 0, bottom = 0;
  sscanf(call.c_str(), "Rectangle(%*[^,], %d, %d, %d, %d)", &left, &top, &right, &bottom);
  RECT r = {left, top, right, bottom};
  return r;
}

// A row's background is a Rectangle of the row's whole size; the bands of a
// frame after its text are a few pixels thin.
std::vector<DrawnRow> DrawnRows(size_t from = 0) {
  std::vector<DrawnRow> rows;
  HGDIOBJ background = nullptr;
  const std::vector<sim::Drawing>& drawings = sim::Drawings();
  for (size_t i = from; i < drawings.size(); ++i) {
    const sim::Drawing& d = drawings[i];
    if (d.call.rfind("Rectangle(", 0) == 0) {
      RECT r = RectOfCall(d.call);
      if (std::min(r.right - r.left, r.bottom - r.top) <= 8) {
        if (!rows.empty()) rows.back().frame.push_back(r);
        EXPECT_EQ(ColorOf(d.brush), HC_HIGHLIGHT_TEXT);
        continue;
      }
      background = d.brush;
    } else if (d.call.rfind("DrawTextW(", 0) == 0) {
      rows.push_back({d.text, ColorOf(background), d.textColor, {}});
      background = nullptr;
    }
  }
  return rows;
}

struct Look {
  COLORREF background, text, selected, selectedText;
  bool frame;
};

const Look LIGHT = {RGB(240, 240, 240), RGB(0, 0, 0), RGB(0, 120, 215), RGB(255, 255, 255), false};
const Look DARK = {RGB(32, 32, 32), RGB(255, 255, 255), RGB(77, 77, 77), RGB(255, 255, 255), false};
const Look CONTRAST = {HC_WINDOW, HC_TEXT, HC_HIGHLIGHT, HC_HIGHLIGHT_TEXT, true};

// Opens the list on A* B C: row 1 (B) is selected.
void Open() {
  desk::Lay("A* B C");
  sim::ClearLog();
  desk::Send(SWM_NEXT);
}

void ExpectLook(const Look& look) {
  std::vector<DrawnRow> rows = DrawnRows();
  ASSERT_EQ(rows.size(), 3u);
  for (const DrawnRow& row : rows) {
    SCOPED_TRACE(std::string(row.title.begin(), row.title.end()));
    bool selected = row.title == u"B";
    EXPECT_EQ(row.background, selected ? look.selected : look.background);
    EXPECT_EQ(row.text, selected ? look.selectedText : look.text);
    EXPECT_EQ(row.frame.size(), selected && look.frame ? 4u : 0u);
  }
  // The popups erase with the list's background: edges and the preview
  // where no thumbnail covers it.
  EXPECT_EQ(ColorOf((HGDIOBJ)(uintptr_t)GetClassLongA(SwitcherWindow, GCL_HBRBACKGROUND)),
            look.background);
  EXPECT_EQ(ColorOf((HGDIOBJ)(uintptr_t)GetClassLongA(PreviewWindow, GCL_HBRBACKGROUND)),
            look.background);
}

TEST(Theme, EachSettingHighContrastAndSystemModeGiveTheirColours) {
  for (int theme : {-1, 0, 1, 2, 3, -7}) {
    for (bool highContrast : {false, true}) {
      for (System system : {SYSTEM_LIGHT, SYSTEM_DARK, SYSTEM_UNSET}) {
        SCOPED_TRACE(testing::Message() << "Theme " << theme << (highContrast ? ", high contrast" : "")
                                        << ", system " << system);
        desk::Start([&] { Desktop(theme, highContrast, system); });
        Settings.Preview.Enable = 0;
        Open();
        const Look* look = &LIGHT;
        if (highContrast) look = &CONTRAST;
        else if (theme == 2 || (theme != 1 && system == SYSTEM_DARK)) look = &DARK;
        ExpectLook(*look);
        desk::Send(SWM_CANCEL);
        desk::Stop();
        EXPECT_EQ(sim::LiveGdiObjects(), 0);
        EXPECT_TRUE(sim::GdiFaults().empty());
        EXPECT_EQ(sim::OpenRegistryKeys(), 0);
      }
    }
  }
}

// The list that stays open in each look: its text line and the rows that
// typing leaves are drawn on the rows' background, never on a light one in
// the dark.
TEST(Theme, TheTextLineAndTypedRowsTakeTheLook) {
  for (int theme : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "Theme " << theme);
    desk::Start([&] { Desktop(theme, false, SYSTEM_UNSET); });
    Settings.Preview.Enable = 0;
    desk::Lay("A* B C");
    const Look& look = theme == 2 ? DARK : LIGHT;
    desk::Send(SWM_STICKY);
    sim::ClearLog();
    // A letter every title holds, then Backspace: only changed places and
    // the text line are drawn.
    desk::Send(WM_KEYDOWN, 'A', 0);
    desk::Send(WM_KEYDOWN, VK_BACK, 0);
    int rectangles = 0;
    for (const sim::Drawing& d : sim::Drawings()) {
      if (d.call.rfind("Rectangle(", 0) != 0) continue;
      rectangles++;
      COLORREF color = ColorOf(d.brush);
      EXPECT_TRUE(color == look.background || color == look.selected) << d.call;
    }
    EXPECT_GT(rectangles, 0);
    desk::Send(SWM_CANCEL);
    desk::Stop();
  }
}

// A value that is not a DWORD of 0, or a library that is missing, is light.
TEST(Theme, OnlyADwordOfZeroMeansDark) {
  const struct Case {
    const char* what;
    std::function<void()> system;
    const Look* look;
  } cases[] = {
      {"DWORD 0", [] { sim::SetRegistryDword(PERSONALIZE, "AppsUseLightTheme", 0); }, &DARK},
      {"DWORD 2", [] { sim::SetRegistryDword(PERSONALIZE, "AppsUseLightTheme", 2); }, &LIGHT},
      {"a string", [] { sim::SetRegistryValue(PERSONALIZE, "AppsUseLightTheme", REG_SZ, std::string("0\0", 2)); }, &LIGHT},
      {"a short binary 0", [] { sim::SetRegistryValue(PERSONALIZE, "AppsUseLightTheme", REG_BINARY, std::string(2, '\0')); }, &LIGHT},
      {"no ADVAPI32",
       [] {
         sim::SetRegistryDword(PERSONALIZE, "AppsUseLightTheme", 0);
         sim::SetAdvapi(false);
       },
       &LIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk::Start(c.system);
    Settings.Preview.Enable = 0;
    Open();
    ExpectLook(*c.look);
    desk::Stop();
    EXPECT_EQ(sim::OpenRegistryKeys(), 0);
  }
}

// Theme 1 draws exactly what the list always drew, on a dark system too.
TEST(Theme, LightIsTodaysPaintCallForCall) {
  auto paint = [](const std::function<void()>& desktop) {
    desk::Start(desktop);
    Settings.Preview.Enable = 0;
    Open();
    std::vector<std::string> calls;
    for (const sim::Drawing& d : sim::Drawings())
      calls.push_back(d.call + " text " + std::to_string(d.textColor) + " brush " +
                      std::to_string(ColorOf(d.brush)));
    std::vector<std::string> log = sim::LogOf({"SetTextColor", "SelectObject", "GetSysColorBrush",
                                               "CreateSolidBrush", "SetClassLongA"});
    calls.insert(calls.end(), log.begin(), log.end());
    desk::Stop();
    return calls;
  };
  std::vector<std::string> before = paint({});
  std::vector<std::string> light = paint([] { Desktop(1, false, SYSTEM_DARK); });
  EXPECT_EQ(light, before);
  EXPECT_TRUE(sim::LogOf({"CreateSolidBrush"}).empty());
}

// The frame is at least 2 pixels wide at the list's DPI, inside the row's
// background, and the selection moves with it.
TEST(Theme, HighContrastFramesTheSelectedRowAtTheListsDpi) {
  for (UINT dpi : {96u, 144u, 192u}) {
    SCOPED_TRACE(dpi);
    desk::Start([&] {
      sim::SetDpiFunctions(true);
      sim::SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, dpi}});
      Desktop(0, true, SYSTEM_LIGHT);
    });
    Settings.Preview.Enable = 0;
    Open();
    int width = sim::ScaleForDpi(2, dpi);
    std::vector<DrawnRow> rows = DrawnRows();
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[2].title, u"B");
    ASSERT_EQ(rows[2].frame.size(), 4u);
    // Without a pen each band fills to a pixel short of its right and bottom.
    const std::vector<RECT>& f = rows[2].frame;
    int pitch = sim::ScaleForDpi(36, dpi);
    int top = pitch + sim::ScaleForDpi(1, dpi);
    int bottom = pitch + sim::ScaleForDpi(38, dpi);
    int right = sim::ScaleForDpi(294, dpi);
    EXPECT_EQ(f[0].top, top);
    EXPECT_EQ(f[0].bottom - 1 - f[0].top, width);
    EXPECT_EQ(f[1].bottom, bottom);
    EXPECT_EQ(f[1].bottom - 1 - f[1].top, width);
    EXPECT_EQ(f[2].left, 0);
    EXPECT_EQ(f[2].right - 1 - f[2].left, width);
    EXPECT_EQ(f[3].right, right);
    EXPECT_EQ(f[3].right - 1 - f[3].left, width);
    EXPECT_GE(width, 2);

    // The next row gets the frame; the one it left is drawn without one.
    size_t drawn = sim::Drawings().size();
    desk::Send(SWM_NEXT);
    rows = DrawnRows(drawn);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, u"B");
    EXPECT_TRUE(rows[0].frame.empty());
    EXPECT_EQ(rows[1].title, u"C");
    EXPECT_EQ(rows[1].frame.size(), 4u);
    desk::Stop();
    EXPECT_EQ(sim::LiveGdiObjects(), 0);
  }
}

// The dark brushes live while dark lasts: a change of the system's mode
// frees them at the next opening, the class background first going back
// to the system's, and shut-down frees them too.
TEST(Theme, BrushesOfAThemeAreFreedOnChangeAndAtShutDown) {
  desk::Start([] { Desktop(0, false, SYSTEM_DARK); });
  Settings.Preview.Enable = 0;
  Open();
  desk::Send(SWM_CANCEL);
  EXPECT_EQ(sim::LiveGdiObjects(), 2);  // the dark background and selection
  EXPECT_EQ(sim::LogOf({"CreateSolidBrush"}).size(), 2u);

  // Still dark: nothing is made again.
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  desk::Send(SWM_CANCEL);
  EXPECT_TRUE(sim::LogOf({"CreateSolidBrush"}).empty());

  // Light now: the classes let go of the dark brush before it is freed.
  sim::SetRegistryDword(PERSONALIZE, "AppsUseLightTheme", 1);
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  EXPECT_EQ(sim::LiveGdiObjects(), 0);
  EXPECT_TRUE(sim::GdiFaults().empty());
  EXPECT_EQ(ColorOf((HGDIOBJ)(uintptr_t)GetClassLongA(SwitcherWindow, GCL_HBRBACKGROUND)),
            LIGHT.background);
  std::vector<std::string> order = sim::LogOf({"SetClassLongA", "DeleteObject"});
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0].rfind("SetClassLongA", 0), 0u);
  EXPECT_EQ(order[1].rfind("SetClassLongA", 0), 0u);
  desk::Send(SWM_CANCEL);

  // High contrast uses the system's brushes alone.
  sim::SetHighContrast(true);
  desk::Send(SWM_NEXT);
  desk::Send(SWM_CANCEL);
  EXPECT_EQ(sim::LiveGdiObjects(), 0);

  // Dark again, then shut-down.
  sim::SetHighContrast(false);
  sim::SetRegistryDword(PERSONALIZE, "AppsUseLightTheme", 0);
  desk::Send(SWM_NEXT);
  desk::Send(SWM_CANCEL);
  EXPECT_EQ(sim::LiveGdiObjects(), 2);
  desk::Stop();
  EXPECT_EQ(sim::LiveGdiObjects(), 0);
  EXPECT_TRUE(sim::GdiFaults().empty());
}

// Rounded corners where the window manager takes the preference (Windows
// 11); elsewhere the request is refused and nothing changes.
TEST(Theme, BothPopupsAskForRoundedCorners) {
  desk::Start([] { sim::SetWindowsVersion(10, 0, 22000); });
  EXPECT_EQ(sim::CornerPreference(SwitcherWindow), 2);
  EXPECT_EQ(sim::CornerPreference(PreviewWindow), 2);
  desk::Stop();

  desk::Start([] { sim::SetWindowsVersion(10, 0, 19045); });
  EXPECT_EQ(sim::LogOf({"DwmSetWindowAttribute"}).size(), 2u);
  EXPECT_EQ(sim::CornerPreference(SwitcherWindow), -1);
  EXPECT_EQ(sim::CornerPreference(PreviewWindow), -1);
  desk::Stop();

  // Without dwmapi nothing is asked.
  desk::Start([] { sim::SetDwmapi(false); });
  EXPECT_TRUE(sim::LogOf({"DwmSetWindowAttribute"}).empty());
  desk::Stop();
}

}  // namespace
