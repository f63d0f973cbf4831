// Titles outside the ANSI code page on the real window system, black-box
// through nuv.dll: a helper process owns a Unicode window titled in Greek,
// and a window of this test's thread (another thread of the host's process,
// whose title the plug-in copies from the window structure) has a Greek
// title too. Each one's row shows its title as written: the row's pixels
// equal the same text drawn with DrawTextW in the menu font, in the same
// rectangle and colours, into a memory DC, and differ from the '?' that an
// ANSI read would have drawn. Wine draws Greek with real glyphs in its
// default font, so the two drawings differ. A row with a title inside the
// code page looks as DrawTextA drew it.
#include "hooks/wine/desktop.h"
#include "switcher/wine/titles_helper.h"

// The settings this test writes: 36-pixel rows with 32-pixel icons, a list
// 400 wide, no preview.
#define LIST_WIDTH 400
#define ICON_SIDE 32
#define ROW_PITCH 36
#define TITLE_FORMAT (DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX)

// This thread's window: Greek "Κύκλος", letters for which code page 1252 has
// no look-alike, so that an ANSI read gives '?' for each.
static const WCHAR kOwnTitle[] = {0x039A, 0x03CD, 0x03BA, 0x03BB, 0x03BF, 0x03C2, 0};

static void PumpPause(DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) return;
    MsgWaitForMultipleObjects(0, NULL, FALSE, ms - elapsed, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// A private copy of nuv.dll with its own nuv.ini beside it; the name to
// start it by, relative to this program's folder.
static const char kDllName[] = "titles_test_dll\\nuv.dll";

static int PrepareDll(void) {
  char dll[MAX_PATH], ini[MAX_PATH];
  if (!PreparePrivateDll("titles_test_dll", dll, ini)) return 0;
  WritePrivateProfileStringA("Icon", "Size", "2", ini);
  WritePrivateProfileStringA("Window", "Width", "400", ini);
  WritePrivateProfileStringA("Mouse", "Enable", "0", ini);
  WritePrivateProfileStringA("Preview", "Enable", "0", ini);
  WritePrivateProfileStringA(NULL, NULL, NULL, ini);  // flush
  return 1;
}

// An ANSI window of this thread, titled inside the code page.
static const char kAnsiTitle[] = "Caf\xE9 cr\xE8me - Notes";

static HWND MakeAnsiWindow(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "NuvTitlesTestAnsi";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, kAnsiTitle, WS_OVERLAPPEDWINDOW, 560, 60,
                                300, 200, NULL, NULL, wc.hInstance, NULL);
  if (window) ShowWindow(window, SW_SHOWNOACTIVATE);
  return window;
}

static HWND MakeOwnWindow(void) {
  WNDCLASSW wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = L"NuvTitlesTestOwn";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, kOwnTitle, WS_OVERLAPPEDWINDOW, 520, 300, 300,
                                200, NULL, NULL, wc.hInstance, NULL);
  if (window) ShowWindow(window, SW_SHOWNOACTIVATE);
  return window;
}

// The windows the list shows, top of the z-order first, by the task list's
// rules for unowned windows (every window of this test is unowned).
struct Listed {
  HWND windows[64];
  int count;
};

static BOOL CALLBACK CollectListed(HWND window, LPARAM param) {
  Listed* list = (Listed*)param;
  if (GetWindowTextLengthW(window) <= 0 || !IsWindowVisible(window) || !IsWindowEnabled(window))
    return TRUE;
  if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return TRUE;
  if (GetWindow(window, GW_OWNER) || GetParent(window)) return TRUE;
  RECT r;
  GetWindowRect(window, &r);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  if (list->count < 64) list->windows[list->count++] = window;
  return TRUE;
}

static int RowOf(HWND window) {
  Listed list;
  list.count = 0;
  EnumWindows(CollectListed, (LPARAM)&list);
  for (int i = 0; i < list.count; i++)
    if (list.windows[i] == window) return i;
  return -1;
}

// ---- Pixels -------------------------------------------------------------------

#define TITLE_WIDTH (LIST_WIDTH - 8 - (ICON_SIDE + 6))
#define TITLE_HEIGHT ICON_SIDE

struct Picture {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ kept;
  DWORD* bits;  // TITLE_WIDTH x TITLE_HEIGHT, top-down, 32 bits a pixel
};

static int MakePicture(Picture* p) {
  memset(p, 0, sizeof *p);
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = TITLE_WIDTH;
  info.bmiHeader.biHeight = -TITLE_HEIGHT;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  p->dc = CreateCompatibleDC(NULL);
  void* bits = NULL;
  p->bitmap = CreateDIBSection(p->dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  if (!p->dc || !p->bitmap) return 0;
  p->bits = (DWORD*)bits;
  p->kept = SelectObject(p->dc, p->bitmap);
  return 1;
}

static void FreePicture(Picture* p) {
  if (p->dc && p->kept) SelectObject(p->dc, p->kept);
  if (p->bitmap) DeleteObject(p->bitmap);
  if (p->dc) DeleteDC(p->dc);
  memset(p, 0, sizeof *p);
}

// The row's title rectangle as the screen shows it.
static void CaptureTitle(HWND list, int row, Picture* p) {
  POINT at = {ICON_SIDE + 6, row * ROW_PITCH + 3};
  ClientToScreen(list, &at);
  HDC screen = GetDC(NULL);
  BitBlt(p->dc, 0, 0, TITLE_WIDTH, TITLE_HEIGHT, screen, at.x, at.y, SRCCOPY);
  ReleaseDC(NULL, screen);
  GdiFlush();
}

// The text drawn as a row draws it: the row's background, the menu font,
// transparent, in the row's text colour; wide or through the ANSI call.
static void DrawReference(Picture* p, const WCHAR* wide, const char* ansi, int selected) {
  RECT all = {0, 0, TITLE_WIDTH, TITLE_HEIGHT};
  FillRect(p->dc, &all, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  NONCLIENTMETRICSA metrics;
  memset(&metrics, 0, sizeof metrics);
  metrics.cbSize = 340;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0);
  HFONT font = CreateFontIndirectA(&metrics.lfMenuFont);
  HGDIOBJ keptFont = SelectObject(p->dc, font);
  SetBkMode(p->dc, TRANSPARENT);
  SetTextColor(p->dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
  if (wide)
    DrawTextW(p->dc, wide, lstrlenW(wide), &all, TITLE_FORMAT);
  else
    DrawTextA(p->dc, ansi, lstrlenA(ansi), &all, TITLE_FORMAT);
  SelectObject(p->dc, keptFont);
  DeleteObject(font);
  GdiFlush();
}

static int DifferingPixels(const Picture* a, const Picture* b) {
  int differ = 0;
  for (int i = 0; i < TITLE_WIDTH * TITLE_HEIGHT; i++)
    if ((a->bits[i] & 0xFFFFFF) != (b->bits[i] & 0xFFFFFF)) differ++;
  return differ;
}

// Whether the row is the selected one, by the colour at the right end of
// its background.
static int RowSelected(HWND list, int row) {
  POINT at = {LIST_WIDTH - 12, row * ROW_PITCH + 2};
  ClientToScreen(list, &at);
  HDC screen = GetDC(NULL);
  COLORREF colour = GetPixel(screen, at.x, at.y);
  ReleaseDC(NULL, screen);
  return (colour & 0xFFFFFF) == (GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF);
}

// Waits for the X server to show the row as the reference draws it; gives
// the pixels that still differ, and whether the row is the selected one.
static int RowMatches(HWND list, int row, Picture* screen, Picture* reference, const WCHAR* wide,
                      const char* ansi, int* selected) {
  int differ = -1;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 2000; PumpPause(50)) {
    *selected = RowSelected(list, row);
    DrawReference(reference, wide, ansi, *selected);
    CaptureTitle(list, row, screen);
    differ = DifferingPixels(screen, reference);
    if (differ == 0) break;
  }
  return differ;
}

// A row with a title inside the code page looks as it did when rows were
// drawn with DrawTextA.
static void CheckAnsiRow(HWND list, HWND window, const char* title, const char* what) {
  int row = RowOf(window);
  ok(row >= 0, "%s: no row\n", what);
  Picture screen, reference;
  if (row < 0 || !MakePicture(&screen) || !MakePicture(&reference)) {
    ok(row < 0, "%s: no memory pictures\n", what);
  } else {
    int selected = 0;
    int differ = RowMatches(list, row, &screen, &reference, NULL, title, &selected);
    ok(differ == 0, "%s: row %d differs from the DrawTextA drawing in %d pixels\n", what, row,
       differ);
  }
  FreePicture(&screen);
  FreePicture(&reference);
}

// The row shows the title as DrawTextW draws it, and not as the '?' of an
// ANSI read; waits for the X server to show the paint.
static void CheckRow(HWND list, HWND window, const WCHAR* title, const char* what) {
  int row = RowOf(window);
  ok(row >= 0, "%s: no row\n", what);
  if (row < 0) return;
  Picture screen, wide, questions;
  if (!MakePicture(&screen) || !MakePicture(&wide) || !MakePicture(&questions)) {
    ok(0, "%s: no memory pictures\n", what);
    FreePicture(&screen);
    FreePicture(&wide);
    FreePicture(&questions);
    return;
  }
  char ansi[64];
  int units = lstrlenW(title);
  for (int i = 0; i < units; i++) ansi[i] = '?';
  ansi[units] = 0;
  int selected = 0;
  int differ = RowMatches(list, row, &screen, &wide, title, NULL, &selected);
  DrawReference(&questions, NULL, ansi, selected);
  int apart = DifferingPixels(&wide, &questions);
  trace("%s: row %d%s; the Greek and the '?' drawings differ in %d pixels\n", what, row,
        selected ? " (selected)" : "", apart);
  ok(differ == 0, "%s: row %d differs from the DrawTextW drawing in %d pixels\n", what, row,
     differ);
  ok(apart > 0, "%s: the Greek and the '?' drawings are the same\n", what);
  ok(DifferingPixels(&screen, &questions) > 0, "%s: row %d shows '?' for the title\n", what, row);
  FreePicture(&screen);
  FreePicture(&wide);
  FreePicture(&questions);
}

START_TEST(titles) {
  wtest_set_pause(PumpPause);
  char helperPath[MAX_PATH];
  if (!PrepareDll() || !wtest_find_file("titles_helper.exe", helperPath, MAX_PATH)) {
    ok(0, "nuv.dll or titles_helper.exe not found beside the test\n");
    return;
  }
  HWND own = MakeOwnWindow();
  HWND ansi = MakeAnsiWindow();
  char line[MAX_PATH + 64];
  _snprintf(line, sizeof line, "\"%s\" 40 60 400 300 60000", helperPath);
  line[sizeof line - 1] = 0;
  HelperProcess helper;
  int started = StartHelperProcess(line, TITLES_HELPER_CLASS, NULL, &helper);
  ok(started && own && ansi, "the windows did not appear\n");

  WCHAR read[16];
  ok(started && GetWindowTextW(helper.window, read, 16) == 7 &&
         !memcmp(read, kTitlesHelperTitle, sizeof kTitlesHelperTitle),
     "the helper's title is not the Greek one\n");

  PluginHost host;
  memset(&host, 0, sizeof host);
  if (started && own && ansi && StartPluginHost(kDllName, &host)) {
    ok(MakeForeground(helper.window), "the helper did not take the foreground\n");
    PostToSwitcher(&host, SWM_NEXT);
    ok(WaitVisible(host.switcher, 1, 5000), "the list did not open\n");
    PumpPause(300);
    CheckRow(host.switcher, helper.window, kTitlesHelperTitle, "another process");
    CheckRow(host.switcher, own, kOwnTitle, "another thread of the host's process");
    CheckAnsiRow(host.switcher, ansi, kAnsiTitle, "an ANSI title");
    PostToSwitcher(&host, SWM_CANCEL);
    ok(WaitVisible(host.switcher, 0, 5000), "the list did not close\n");
  }
  StopPluginHost(&host);
  StopHelperProcess(&helper, 8000);
  if (own) DestroyWindow(own);
  if (ansi) DestroyWindow(ansi);
}
