// The list's colours: light (the classic menu colours), dark, or the
// system's high-contrast colours, chosen at each opening; and the rounded
// corners both popups ask for. Painting asks here for every colour it uses.
//
// Light draws exactly as the list always has: the system's menu brush, the
// device context's own text colour, the highlight brush and text colour for
// the selected row, and nothing more is called. Dark makes two brushes,
// kept while it lasts and freed when the theme changes and at shut-down.
// High contrast uses the system's colours alone and frames the selected
// row, so that the selection shows without colour.
#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"

#define THEME_LIGHT 0
#define THEME_DARK 1
#define THEME_HIGH_CONTRAST 2

#define DARK_BACKGROUND RGB(32, 32, 32)
#define DARK_TEXT RGB(255, 255, 255)
#define DARK_SELECTED RGB(77, 77, 77)

// The frame around the selected row in high contrast, at 96 DPI.
#define FRAME_WIDTH_96 2

// DWMWA_WINDOW_CORNER_PREFERENCE and DWMWCP_ROUND: Windows 11 takes them,
// earlier systems refuse the attribute.
#define CORNER_PREFERENCE_ATTRIBUTE 33
#define ROUND_CORNERS 2

static int theme = THEME_LIGHT;
static HBRUSH darkBackground;
static HBRUSH darkSelected;

// The app mode of the user's desktop: light unless AppsUseLightTheme is a
// DWORD of 0. Without ADVAPI32, or without the key or the value, light.
static int SystemUsesLightTheme(void) {
  if (!advapiRegOpenKeyExA || !advapiRegQueryValueExA || !advapiRegCloseKey) return 1;
  HKEY key = 0;
  if (advapiRegOpenKeyExA(HKEY_CURRENT_USER,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                          KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return 1;
  DWORD type = 0;
  DWORD value = 1;
  DWORD size = sizeof value;
  LONG result =
      advapiRegQueryValueExA(key, "AppsUseLightTheme", 0, &type, (BYTE*)&value, &size);
  advapiRegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return 1;
  return value != 0;
}

static int HighContrastOn(void) {
  HIGHCONTRASTA contrast;
  unsigned char* bytes = (unsigned char*)&contrast;
  for (unsigned i = 0; i < sizeof contrast; i++) bytes[i] = 0;
  contrast.cbSize = sizeof contrast;
  if (!SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0)) return 0;
  return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

static int WantedTheme(void) {
  if (HighContrastOn()) return THEME_HIGH_CONTRAST;
  if (Settings.Window.Theme == 1) return THEME_LIGHT;
  if (Settings.Window.Theme == 2) return THEME_DARK;
  return SystemUsesLightTheme() ? THEME_LIGHT : THEME_DARK;
}

static void FreeDarkBrushes(void) {
  if (darkBackground) DeleteObject(darkBackground);
  if (darkSelected) DeleteObject(darkSelected);
  darkBackground = 0;
  darkSelected = 0;
}

// What the popups erase their background with: the whole client area of the
// list, edges and gaps between rows included, and the preview where no
// thumbnail covers it.
static void SetPopupBackground(HBRUSH brush) {
  LONG value = (LONG)(LONG_PTR)brush;
  if (SwitcherWindow) SetClassLongA(SwitcherWindow, GCL_HBRBACKGROUND, value);
  if (PreviewWindow) SetClassLongA(PreviewWindow, GCL_HBRBACKGROUND, value);
}

static void TakeTheme(int wanted) {
  if (wanted == THEME_DARK) {
    HBRUSH background = CreateSolidBrush(DARK_BACKGROUND);
    HBRUSH selected = CreateSolidBrush(DARK_SELECTED);
    if (!background || !selected) {
      // Without its brushes the list stays as it is.
      if (background) DeleteObject(background);
      if (selected) DeleteObject(selected);
      return;
    }
    // The class lets go of the old brush before it is freed.
    SetPopupBackground(background);
    FreeDarkBrushes();
    darkBackground = background;
    darkSelected = selected;
  } else {
    SetPopupBackground(GetSysColorBrush(wanted == THEME_HIGH_CONTRAST ? COLOR_WINDOW : COLOR_MENU));
    FreeDarkBrushes();
  }
  theme = wanted;
}

void ChooseTheme(void) {
  int wanted = WantedTheme();
  if (wanted != theme) TakeTheme(wanted);
}

void ReleaseTheme(void) {
  if (theme != THEME_LIGHT) SetPopupBackground(GetSysColorBrush(COLOR_MENU));
  FreeDarkBrushes();
  theme = THEME_LIGHT;
}

HBRUSH RowBrush(void) {
  if (theme == THEME_DARK) return darkBackground;
  if (theme == THEME_HIGH_CONTRAST) return GetSysColorBrush(COLOR_WINDOW);
  return GetSysColorBrush(COLOR_MENU);
}

HBRUSH SelectedRowBrush(void) {
  if (theme == THEME_DARK) return darkSelected;
  return GetSysColorBrush(COLOR_HIGHLIGHT);
}

COLORREF SelectedTextColor(void) {
  if (theme == THEME_DARK) return DARK_TEXT;
  return GetSysColor(COLOR_HIGHLIGHTTEXT);
}

void SetRowTextColor(HDC dc) {
  if (theme == THEME_DARK) SetTextColor(dc, DARK_TEXT);
  if (theme == THEME_HIGH_CONTRAST) SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
}

int SelectionFrameWidth(void) {
  if (theme != THEME_HIGH_CONTRAST) return 0;
  long long width = ScaleToListDpi(FRAME_WIDTH_96);
  return width < FRAME_WIDTH_96 ? FRAME_WIDTH_96 : ClampToInt(width);
}

HBRUSH SelectionFrameBrush(void) { return GetSysColorBrush(COLOR_HIGHLIGHTTEXT); }

void RoundPopupCorners(void) {
  if (!dwmSetWindowAttribute) return;
  DWORD preference = ROUND_CORNERS;
  // Refused before Windows 11: the corners stay as they are.
  if (SwitcherWindow)
    dwmSetWindowAttribute(SwitcherWindow, CORNER_PREFERENCE_ATTRIBUTE, &preference,
                          sizeof preference);
  if (PreviewWindow)
    dwmSetWindowAttribute(PreviewWindow, CORNER_PREFERENCE_ATTRIBUTE, &preference,
                          sizeof preference);
}
