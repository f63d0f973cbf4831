// The list's rows on the real window system, white-box on this thread (which
// serves as the host's thread) over windows of a helper process (this program
// started again with "windows ..."):
//   - a title with '&' is drawn as it is: the row's pixels equal "Q&A" drawn
//     with DT_NOPREFIX and differ from it drawn without;
//   - a list taller than the screen (40 windows, Icon.Size 4: 68-pixel rows
//     on 1280x1024) lies inside the screen, and the highlighted row is on
//     screen after every step to the last row and back.
#include "platform/wine/helpers.h"

#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

#include <vector>

static const char HELPER_CLASS[] = "NuvRowsWindow";
static const char REFERENCE_CLASS[] = "NuvRowsReference";

// ---- the helper process ----

// "windows <quit event> <count> <title>": one window of that title, or count
// windows "<title> <i>"; prints "ready" and runs until the quit event is set
// (at most two minutes).
static int RunHelper(const char* quitName, int count, const char* title) {
  HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, quitName);
  if (!quit) return 3;
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = HELPER_CLASS;
  if (!RegisterClassA(&wc)) return 4;
  for (int i = 0; i < count; i++) {
    char text[128];
    if (count == 1) {
      lstrcpynA(text, title, sizeof text);
    } else {
      wsprintfA(text, "%s %d", title, i);
    }
    HWND window = CreateWindowExA(0, HELPER_CLASS, text, WS_OVERLAPPEDWINDOW, 40 + (i * 23) % 700,
                                  40 + (i * 17) % 600, 240, 140, NULL, NULL, wc.hInstance, NULL);
    if (!window) return 5;
    ShowWindow(window, SW_SHOWNOACTIVATE);
  }
  ServeUntilQuit(quit, 120000);
  return 0;
}

struct Helper {
  WtestChild child;
  HANDLE quit;
};

static int StartHelper(int count, const char* title, Helper* helper) {
  static int made;
  char quitName[64];
  wsprintfA(quitName, "NuvRowsQuit%lu_%d", (unsigned long)GetCurrentProcessId(), ++made);
  helper->quit = CreateEventA(NULL, TRUE, FALSE, quitName);
  char line[MAX_PATH + 160];
  _snprintf(line, sizeof line, "\"%s\" windows %s %d \"%s\"", wtest_self_path(), quitName, count,
            title);
  line[sizeof line - 1] = 0;
  if (!wtest_start(line, 0, 1, &helper->child)) return 0;
  return wtest_wait_output(&helper->child, "ready", 30000);
}

static void StopHelper(Helper* helper) {
  SetEvent(helper->quit);
  wtest_finish(&helper->child, 20000);
  CloseHandle(helper->quit);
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

static int RowOfWindow(HWND window) {
  for (int i = 0; i < MAX_TASKS && TaskList[i].window; i++)
    if (TaskList[i].window == window) return i;
  return -1;
}

// ---- pixels ----

// The screen's pixels in a rectangle, row by row, as 0x00RRGGBB.
static std::vector<DWORD> ScreenPixels(int x, int y, int width, int height) {
  std::vector<DWORD> pixels((size_t)width * height, 0);
  HDC screen = GetDC(NULL);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  if (bitmap && bits) {
    HGDIOBJ kept = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY);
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

// The reference: a popup of the title rectangle's size that draws "Q&A" as a
// row that is not selected is drawn (the menu colour, the menu font, the DC's
// black text, transparent), with or without DT_NOPREFIX.
static UINT referenceFormat;

static LRESULT CALLBACK ReferenceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  NONCLIENTMETRICSA metrics;
  memset(&metrics, 0, sizeof metrics);
  metrics.cbSize = 340;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0);
  HFONT font = CreateFontIndirectA(&metrics.lfMenuFont);
  HGDIOBJ kept = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, "Q&A", 3, &client, referenceFormat);
  SelectObject(dc, kept);
  DeleteObject(font);
  EndPaint(window, &paint);
  return 0;
}

static std::vector<DWORD> ReferencePixels(HWND reference, UINT format, int width, int height) {
  referenceFormat = format;
  InvalidateRect(reference, NULL, FALSE);
  UpdateWindow(reference);
  GdiFlush();
  PumpFor(100);
  return ScreenPixels(0, 0, width, height);
}

static int Differences(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  int count = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) count += a[i] != b[i];
  return count;
}

static void CheckAmpersandTitle(void) {
  Helper helper;
  if (!StartHelper(1, "Q&A", &helper)) {
    ok(0, "the Q&A window did not appear\n");
    StopHelper(&helper);
    return;
  }
  Helper other;
  int started = StartHelper(1, "Nuv rows other", &other);
  ok(started, "the second window did not appear\n");
  HWND qa = FindWindowA(HELPER_CLASS, "Q&A");
  ok(qa != NULL, "no window titled Q&A\n");

  Settings.Icon.Size = 2;
  Settings.Window.Width = 300;
  SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
  int row = RowOfWindow(qa);
  ok(painted && row >= 0, "the list did not open with the Q&A row (%d)\n", row);
  // A row that is not selected, in the menu colours.
  if (row == selection) SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
  Pump();

  int side = Settings.Icon.Size * 16;
  int pitch = side + 4;
  RECT title = {side + 6, ShownRowOffset(row) * pitch + 3, Settings.Window.Width - 8,
                ShownRowOffset(row) * pitch + 3 + side};
  int width = title.right - title.left;
  int height = title.bottom - title.top;
  POINT at = {title.left, title.top};
  ClientToScreen(SwitcherWindow, &at);

  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = ReferenceProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = REFERENCE_CLASS;
  RegisterClassA(&wc);
  HWND reference = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                   REFERENCE_CLASS, "", WS_POPUP, 0, 0, width, height, NULL, NULL,
                                   wc.hInstance, NULL);
  ShowWindow(reference, SW_SHOWNOACTIVATE);
  UINT format = DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
  std::vector<DWORD> asItIs = ReferencePixels(reference, format | DT_NOPREFIX, width, height);
  std::vector<DWORD> asPrefix = ReferencePixels(reference, format, width, height);
  int inkDiffers = Differences(asItIs, asPrefix);
  ok(inkDiffers > 0, "Q&A drawn with and without DT_NOPREFIX looks the same\n");

  // The X server may show a paint a moment after it was made.
  std::vector<DWORD> shown;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 1500; PumpFor(30)) {
    shown = ScreenPixels(at.x, at.y, width, height);
    if (!Differences(shown, asItIs)) break;
  }
  int fromItIs = Differences(shown, asItIs);
  int fromPrefix = Differences(shown, asPrefix);
  ok(fromItIs == 0, "the Q&A row differs from \"Q&A\" drawn as it is in %d of %d pixels\n",
     fromItIs, width * height);
  ok(fromPrefix > 0, "the Q&A row is drawn with its & taken as a prefix\n");

  SendMessageA(SwitcherWindow, SWM_CANCEL, 0, 0);
  DestroyWindow(reference);
  UnregisterClassA(REFERENCE_CLASS, wc.hInstance);
  StopHelper(&helper);
  if (started) StopHelper(&other);
  Pump();
}

// ---- a list taller than the screen ----

// Which shown row carries the highlight colour, -1 for none or several; the
// colour is sampled at the right end of each row's background.
static int HighlightedPlace(int shown, int pitch) {
  RECT client;
  GetClientRect(SwitcherWindow, &client);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF;
  int found = -1;
  for (int place = 0; place < shown; place++) {
    POINT at = {client.right - 12, place * pitch + 2};
    ClientToScreen(SwitcherWindow, &at);
    HDC screen = GetDC(NULL);
    COLORREF seen = GetPixel(screen, at.x, at.y) & 0xFFFFFF;
    ReleaseDC(NULL, screen);
    if (seen != highlight) continue;
    if (found >= 0) return -1;
    found = place;
  }
  return found;
}

// The first row of the run that shows the selection, moved by the least
// amount from the run before.
static int RunFor(int first, int selected, int shown) {
  if (selected < first) return selected;
  if (selected >= first + shown) return selected - shown + 1;
  return first;
}

static int CheckHighlight(int selected, int first, int shown, int pitch, const char* when) {
  int expected = selected - first;
  int place = -2;
  // The window system shows what was drawn when this thread next retrieves
  // its messages, and the X server a moment later: a look at once could see
  // the screen before the step, whose highlight may stand where the step's
  // should.
  PumpFor(80);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 1500; PumpFor(20)) {
    place = HighlightedPlace(shown, pitch);
    if (place == expected) break;
  }
  RECT r;
  GetWindowRect(SwitcherWindow, &r);
  int top = r.top + expected * pitch;
  int onScreen = top >= 0 && top + pitch <= GetSystemMetrics(SM_CYSCREEN);
  return ok(place == expected && onScreen,
            "%s: row %d highlighted at place %d of the list, expected %d (screen y %d)\n", when,
            selected, place, expected, top);
}

static void CheckLongList(void) {
  Helper helper;
  if (!StartHelper(40, "Nuv row", &helper)) {
    ok(0, "the 40 windows did not appear\n");
    StopHelper(&helper);
    return;
  }
  Settings.Icon.Size = 4;
  Settings.Window.Width = 400;
  int pitch = 4 * 16 + 4;
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  ok(screenWidth == 1280 && screenHeight == 1024, "the screen is %dx%d\n", screenWidth,
     screenHeight);

  SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
  Pump();
  int count = CountTasks();
  ok(painted && count >= 40, "the list did not open over the 40 windows (%d rows)\n", count);
  int shown = (screenHeight - 8) / pitch;  // 14
  RECT r;
  GetWindowRect(SwitcherWindow, &r);
  ok(r.left >= 0 && r.top >= 0 && r.right <= screenWidth && r.bottom <= screenHeight,
     "the list at %ld,%ld-%ld,%ld is not inside the screen\n", r.left, r.top, r.right, r.bottom);
  ok(r.bottom - r.top == shown * pitch + 8, "the list is %ld high, expected %d\n",
     r.bottom - r.top, shown * pitch + 8);

  int selected = selection;
  int first = RunFor(0, selected, shown);
  int good = CheckHighlight(selected, first, shown, pitch, "opening");
  // Down to the last row, then back up to the first.
  while (good && selected < count - 1) {
    SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
    selected++;
    first = RunFor(first, selected, shown);
    good = CheckHighlight(selected, first, shown, pitch, "stepping down");
  }
  while (good && selected > 0) {
    SendMessageA(SwitcherWindow, SWM_PREV, 0, 0);
    selected--;
    first = RunFor(first, selected, shown);
    good = CheckHighlight(selected, first, shown, pitch, "stepping up");
  }
  // Around both ways: the other end of the list.
  if (good) {
    SendMessageA(SwitcherWindow, SWM_PREV, 0, 0);
    selected = count - 1;
    first = RunFor(first, selected, shown);
    good = CheckHighlight(selected, first, shown, pitch, "wrapping up");
  }
  if (good) {
    SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
    selected = 0;
    first = RunFor(first, selected, shown);
    CheckHighlight(selected, first, shown, pitch, "wrapping down");
  }
  GetWindowRect(SwitcherWindow, &r);
  ok(r.top >= 0 && r.bottom <= screenHeight, "after stepping the list is at %ld-%ld\n", r.top,
     r.bottom);

  SendMessageA(SwitcherWindow, SWM_CANCEL, 0, 0);
  StopHelper(&helper);
  Pump();
}

START_TEST(rows) {
  if (wtest_argc() >= 5 && !strcmp(wtest_argv()[1], "windows")) {
    int code = RunHelper(wtest_argv()[2], atoi(wtest_argv()[3]), wtest_argv()[4]);
    ExitProcess(code);
  }
  MSG message;
  PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
  moduleInstance = GetModuleHandleA(NULL);
  if (!ok(StartPlugin(), "the plug-in did not start\n")) return;
  Settings.Preview.Enable = 0;
  Settings.Mouse.Enable = 0;

  CheckAmpersandTitle();
  CheckLongList();

  StopPlugin();
}
