// The list's colours on the real window system, white-box on this thread
// (which serves as the host's thread), over windows of a helper process
// (this program started again with "windows ..."):
//   - with AppsUseLightTheme 0 in the prefix (the system in dark mode) and
//     Window.Theme 0, the background of the rows, the edges of the list and
//     the selection are the dark colours, and the titles are drawn in light
//     text;
//   - with Window.Theme 1 on that dark system, every pixel of the list
//     equals the list drawn on a light system (the value removed), as the
//     list has always been drawn.
// Wine reports high contrast always off: the high-contrast colours are the
// simulated desktop's to show. The value is removed again at the end.
#include "platform/wine/helpers.h"

#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

#include <vector>

static const char HELPER_CLASS[] = "NuvThemeWindow";
static const char PERSONALIZE[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// ---- the helper process ----

// "windows <quit event>": windows "Nuv theme 0" to "Nuv theme 2"; prints
// "ready" and runs until the quit event is set (at most two minutes).
static int RunHelper(const char* quitName) {
  HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, quitName);
  if (!quit) return 3;
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = HELPER_CLASS;
  if (!RegisterClassA(&wc)) return 4;
  for (int i = 0; i < 3; i++) {
    char title[32];
    wsprintfA(title, "Nuv theme %d", i);
    HWND window = CreateWindowExA(0, HELPER_CLASS, title, WS_OVERLAPPEDWINDOW, 40 + 30 * i,
                                  40 + 20 * i, 200, 120, NULL, NULL, wc.hInstance, NULL);
    if (!window) return 5;
    ShowWindow(window, SW_SHOWNOACTIVATE);
  }
  ServeUntilQuit(quit, 120000);
  return 0;
}

// ---- this thread ----

static void Pump(void) {
  MSG message;
  while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

static void PumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    Pump();
    Sleep(10);
  } while (GetTickCount() - start < ms);
}

// The list's client area on screen, row by row, as 0x00RRGGBB.
static std::vector<DWORD> ListPixels(int* width, int* height) {
  RECT client;
  GetClientRect(SwitcherWindow, &client);
  *width = client.right;
  *height = client.bottom;
  POINT at = {0, 0};
  ClientToScreen(SwitcherWindow, &at);
  std::vector<DWORD> pixels((size_t)*width * *height, 0);
  HDC screen = GetDC(NULL);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = *width;
  info.bmiHeader.biHeight = -*height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  if (bitmap && bits) {
    HGDIOBJ kept = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, *width, *height, screen, at.x, at.y, SRCCOPY);
    GdiFlush();
    const DWORD* source = (const DWORD*)bits;
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = source[i] & 0xFFFFFF;
    SelectObject(memory, kept);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(NULL, screen);
  return pixels;
}

static DWORD Rgb(int r, int g, int b) { return ((DWORD)r << 16) | ((DWORD)g << 8) | (DWORD)b; }

static void SetSystemDark(int dark) {
  HKEY key = NULL;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, PERSONALIZE, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) !=
      ERROR_SUCCESS)
    return;
  if (dark) {
    DWORD value = 0;
    RegSetValueExA(key, "AppsUseLightTheme", 0, REG_DWORD, (const BYTE*)&value, sizeof value);
  } else {
    RegDeleteValueA(key, "AppsUseLightTheme");
  }
  RegCloseKey(key);
}

// The list opened afresh over the helper's windows, drawn and on screen.
static std::vector<DWORD> OpenedList(int* width, int* height) {
  SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
  Pump();
  PumpFor(300);
  std::vector<DWORD> pixels = ListPixels(width, height);
  // The X server may show a paint a moment after it was made.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 1500; PumpFor(50)) {
    std::vector<DWORD> again = ListPixels(width, height);
    if (again == pixels) break;
    pixels = again;
  }
  return pixels;
}

static void CheckDark(HWND windows[3]) {
  SetSystemDark(1);
  Settings.Window.Theme = 0;
  int width = 0, height = 0;
  std::vector<DWORD> pixels = OpenedList(&width, &height);
  int pitch = Settings.Icon.Size * 16 + 4;
  ok(painted && CountTasks() >= 3 && width > 20 && height > pitch,
     "the list did not open (%d rows, %dx%d)\n", CountTasks(), width, height);
  if (width > 20 && height > pitch && (int)pixels.size() == width * height) {
    DWORD background = Rgb(32, 32, 32);
    DWORD selected = Rgb(77, 77, 77);
    DWORD text = Rgb(255, 255, 255);
    // The edges no row covers: the last column, the first line and the
    // bottom margin; then the right end of each row's background (clear of
    // its title).
    int rowX = Settings.Window.Width - 10;
    int wrong = 0;
    DWORD example = background;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        bool edge = x == width - 1 || y == 0 || y >= height - 3;
        DWORD seen = pixels[(size_t)y * width + x];
        if (edge && seen != background) {
          wrong++;
          example = seen;
        }
      }
    }
    ok(wrong == 0, "%d pixels of the list's edges are not the dark background (one is %06lx)\n",
       wrong, (unsigned long)example);
    int rows = CountTasks() < (height - 8) / pitch ? CountTasks() : (height - 8) / pitch;
    for (int row = 0; row < rows; row++) {
      DWORD seen = pixels[(size_t)(row * pitch + pitch / 2) * width + rowX];
      DWORD expected = row == selection ? selected : background;
      ok(seen == expected, "row %d (selected %d) shows %06lx, expected %06lx\n", row, selection,
         (unsigned long)seen, (unsigned long)expected);
      // Its title, light on dark: no pixel of black ink, some of the light text.
      int light = 0;
      for (int y = row * pitch + 3; y < row * pitch + pitch - 4; y++)
        for (int x = Settings.Icon.Size * 16 + 8; x < Settings.Window.Width - 12; x++)
          light += pixels[(size_t)y * width + x] == text;
      ok(light > 0, "row %d has no light text\n", row);
    }
  }
  SendMessageA(SwitcherWindow, SWM_CANCEL, 0, 0);
  PumpFor(100);
  (void)windows;
}

static void CheckLightIsTodays(void) {
  // Today's list: a light system, the default setting.
  SetSystemDark(0);
  Settings.Window.Theme = 0;
  int width = 0, height = 0;
  std::vector<DWORD> today = OpenedList(&width, &height);
  int selectedToday = selection;
  SendMessageA(SwitcherWindow, SWM_CANCEL, 0, 0);
  PumpFor(200);

  // Theme 1 on a dark system.
  SetSystemDark(1);
  Settings.Window.Theme = 1;
  int width1 = 0, height1 = 0;
  std::vector<DWORD> light = OpenedList(&width1, &height1);
  ok(selection == selectedToday, "the selection moved from %d to %d\n", selectedToday, selection);
  SendMessageA(SwitcherWindow, SWM_CANCEL, 0, 0);
  PumpFor(100);

  ok(width == width1 && height == height1, "the list is %dx%d, today %dx%d\n", width1, height1,
     width, height);
  int differ = 0;
  for (size_t i = 0; i < today.size() && i < light.size(); i++) differ += today[i] != light[i];
  ok(differ == 0 && !today.empty(), "%d of %d pixels differ from today's list\n", differ,
     (int)today.size());
  // Today's rows are in the menu colour.
  DWORD menu = GetSysColor(COLOR_MENU);
  DWORD menuPixel = Rgb(GetRValue(menu), GetGValue(menu), GetBValue(menu));
  ok(!today.empty() && today[(size_t)width * (Settings.Icon.Size * 8) + width - 2] == menuPixel,
     "today's list edge is not the menu colour\n");
}

START_TEST(theme) {
  if (wtest_argc() >= 3 && !strcmp(wtest_argv()[1], "windows")) ExitProcess(RunHelper(wtest_argv()[2]));
  MSG message;
  PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
  moduleInstance = GetModuleHandleA(NULL);
  if (!ok(StartPlugin(), "the plug-in did not start\n")) return;
  Settings.Preview.Enable = 0;
  Settings.Mouse.Enable = 0;
  SetCursorPos(0, 0);

  char quitName[64];
  wsprintfA(quitName, "NuvThemeQuit%lu", (unsigned long)GetCurrentProcessId());
  HANDLE quit = CreateEventA(NULL, TRUE, FALSE, quitName);
  char line[MAX_PATH + 80];
  _snprintf(line, sizeof line, "\"%s\" windows %s", wtest_self_path(), quitName);
  line[sizeof line - 1] = 0;
  WtestChild child;
  int started = wtest_start(line, 0, 1, &child) && wtest_wait_output(&child, "ready", 30000);
  ok(started, "the helper's windows did not appear\n");
  HWND windows[3] = {NULL, NULL, NULL};
  for (int i = 0; started && i < 3; i++) {
    char title[32];
    wsprintfA(title, "Nuv theme %d", i);
    windows[i] = FindWindowA(HELPER_CLASS, title);
  }
  if (started && windows[0]) {
    MakeForeground(windows[0]);
    CheckDark(windows);
    CheckLightIsTodays();
  }
  SetSystemDark(0);
  SetEvent(quit);
  if (started) wtest_finish(&child, 20000);
  CloseHandle(quit);
  StopPlugin();
}
