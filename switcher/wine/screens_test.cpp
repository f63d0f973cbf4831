// The switcher on the desktop the test finds, black-box through nuv.dll on a
// host thread made DPI-unaware before it loads the plug-in, as a real
// unaware host is: the list at the screen's DPI (its width, row pitch,
// margin, the highlight band and hit testing all scaled from 96 DPI, and,
// white box, the menu font at that DPI), and on two monitors the monitor
// Window.Monitor chooses and the windows Window.ThisMonitorOnly keeps. The
// Wine tier runs it at 96 DPI, in a prefix at 144 DPI, and on a display of
// two monitors; the monitor part skips on one.
#include "platform/wine/plugin_host.h"
#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "switcher/wine/switcher_helper.h"


#define LIST_WIDTH 400

typedef DPI_AWARENESS_CONTEXT(WINAPI* SetContextProc)(DPI_AWARENESS_CONTEXT);
typedef DPI_AWARENESS_CONTEXT(WINAPI* GetContextProc)(void);
typedef DPI_AWARENESS_CONTEXT(WINAPI* WindowContextProc)(HWND);
typedef int(WINAPI* AwarenessProc)(DPI_AWARENESS_CONTEXT);

static SetContextProc setContext;
static GetContextProc getContext;
static WindowContextProc windowContext;
static AwarenessProc awarenessOf;

static char dllPath[MAX_PATH];
static char iniPath[MAX_PATH];
static char helperPath[MAX_PATH];
static PluginHost pluginHost;
static int hostAwareness = -2;  // the host thread's, after each start

// As a host without a manifest on Windows: DPI-unaware.
static void HostUnaware(void) { setContext(DPI_AWARENESS_CONTEXT_UNAWARE); }
static void NoteHostAwareness(void) { hostAwareness = awarenessOf(getContext()); }

static void PumpPause(DWORD ms) { PumpWait(NULL, ms); }

static int AskHost(UINT request) { return AskPluginHost(&pluginHost, request); }

static HWND ListWindow(void) { return FindWindowA("Nuv", "Nuv"); }

static int Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  PostMessageA(ListWindow(), message, wParam, lParam);
  return AskHost(HOST_SYNC);
}

static void WriteSettings(int monitor, int thisMonitorOnly) {
  char value[16];
  WritePrivateProfileStringA("Icon", "Size", "2", iniPath);
  _snprintf(value, sizeof value, "%d", LIST_WIDTH);
  WritePrivateProfileStringA("Window", "Width", value, iniPath);
  _snprintf(value, sizeof value, "%d", monitor);
  WritePrivateProfileStringA("Window", "Monitor", value, iniPath);
  _snprintf(value, sizeof value, "%d", thisMonitorOnly);
  WritePrivateProfileStringA("Window", "ThisMonitorOnly", value, iniPath);
  WritePrivateProfileStringA("Mouse", "Enable", "0", iniPath);
  WritePrivateProfileStringA("Preview", "Enable", "0", iniPath);
  WritePrivateProfileStringA(NULL, NULL, NULL, iniPath);
}

static int Restart(int monitor, int thisMonitorOnly) {
  if (!AskHost(HOST_UNLOAD)) return 0;
  WriteSettings(monitor, thisMonitorOnly);
  return AskHost(HOST_INIT) && pluginHost.initResult == 1;
}

static int PrepareDll(void) {
  return PreparePrivateDll("screens_test_dll", dllPath, iniPath);
}

static int StartHelper(const char* title, int x, int y, int width, int height,
                       HelperProcess* helper) {
  char line[MAX_PATH + 160];
  _snprintf(line, sizeof line, "\"%s\" window %s %d %d %d %d 90000", helperPath, title, x, y,
            width, height);
  line[sizeof line - 1] = 0;
  return StartHelperProcess(line, SWITCHER_HELPER_CLASS, title, helper);
}

// ---- Geometry at the list's DPI ---------------------------------------------------

static int dpi = 96;
static int S(int length) { return MulDiv(length, dpi, 96); }
static int Pitch(void) { return S(36); }

static RECT ListRect(void) {
  RECT r = {0, 0, 0, 0};
  GetWindowRect(ListWindow(), &r);
  return r;
}

// The rows the list is sized for: its height is rows x pitch + margin.
static int ListedRows(void) {
  RECT r = ListRect();
  int rows = (r.bottom - r.top - S(8)) / Pitch();
  ok((r.bottom - r.top - S(8)) % Pitch() == 0, "list height %ld is no row count at %d DPI\n",
     r.bottom - r.top, dpi);
  return rows;
}

// The highlight band's first client y and height, down a column of the list
// clear of icons and text; -1 when there is none.
static void HighlightBand(int* top, int* height) {
  HWND list = ListWindow();
  RECT client;
  GetClientRect(list, &client);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF;
  *top = -1;
  *height = 0;
  HDC screen = GetDC(NULL);
  for (int y = 0; y < client.bottom; y++) {
    POINT at = {client.right - S(12), y};
    ClientToScreen(list, &at);
    int lit = (GetPixel(screen, at.x, at.y) & 0xFFFFFF) == highlight;
    if (lit && *top < 0) *top = y;
    if (lit) ++*height;
  }
  ReleaseDC(NULL, screen);
}

static int BandOnRow(int row) {
  int top = -1, height = 0;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 1500; PumpWait(NULL, 30)) {
    HighlightBand(&top, &height);
    // The band's rectangle spans S(1) .. S(38) of the row; a null pen leaves
    // its last line out.
    int wanted = S(38) - S(1) - 1;
    if (top == row * Pitch() + S(1) && height == wanted) return 1;
  }
  trace("band at %d, %d high; row %d wants %d, %d high\n", top, height, row, row * Pitch() + S(1),
        S(38) - S(1) - 1);
  return 0;
}

static void CheckGeometry(HelperProcess* first) {
  HWND list = ListWindow();
  ok(awarenessOf(windowContext(list)) == 2, "the list is not per-monitor aware: %d\n",
     awarenessOf(windowContext(list)));
  ok(hostAwareness == 0, "the host thread's awareness became %d\n", hostAwareness);

  ok(MakeForeground(first->window), "the first helper did not take the foreground\n");
  // The pointer away from the list: after the press below, a move over the
  // list would select the row under it.
  SetCursorPos(2, 2);
  Post(SWM_NEXT);
  ok(IsWindowVisible(list), "SWM_NEXT did not show the list\n");
  RECT r = ListRect();
  ok(r.right - r.left == S(LIST_WIDTH), "list %ld wide at %d DPI, expected %d\n",
     r.right - r.left, dpi, S(LIST_WIDTH));
  int rows = ListedRows();
  ok(rows >= 2, "the list has %d rows\n", rows);
  ok(BandOnRow(1), "the highlight band is not on row 1 at the scaled pitch\n");
  // A press on the last row's first lines selects it: hit testing at the
  // scaled pitch.
  int last = rows - 1;
  Post(WM_LBUTTONDOWN, 0, MAKELPARAM(20, last * Pitch() + 1));
  ok(BandOnRow(last), "a press at y %d did not select row %d\n", last * Pitch() + 1, last);
  Post(SWM_CANCEL);

  // White box: the menu font the paint makes, at the list's DPI.
  LoadOptionalLibrary(LIBRARY_USER32);
  popupsPerMonitor = 1;
  listDpi = dpi;
  HFONT font = MakeMenuFont();
  LOGFONTW logFont;
  memset(&logFont, 0, sizeof logFont);
  ok(font && GetObjectW(font, sizeof logFont, &logFont), "no menu font\n");
  ok(logFont.lfHeight == MulDiv(-11, dpi, 96), "menu font %ld at %d DPI, expected %d\n",
     logFont.lfHeight, dpi, MulDiv(-11, dpi, 96));
  if (dpi == 144) ok(logFont.lfHeight == -17, "menu font %ld at 144 DPI\n", logFont.lfHeight);
  if (font) DeleteObject(font);
  UnloadOptionalLibrary(LIBRARY_USER32);
  popupsPerMonitor = 0;
}

// Row 0 (the first helper, in front) above 96 DPI: its class icon is the
// 32-pixel image of the helper's icon group, which also has a 48-pixel one;
// the row shows the 48-pixel image unscaled, pixel for pixel.
// Under Wine the row cannot show the helper's own icon: the class icon of
// another process's window cannot be read, and the row shows the system's
// IDI_WINLOGO in its place, which stands in for an icon not known. The sharp
// image then comes from the fallback, the executable's first icon group.
static void CheckSharpIcon(HelperProcess* first) {
  int side = S(32);
  if (side != 48) {
    skip("sharp icons: the group has a 48-pixel image, the list is at %d DPI\n", dpi);
    return;
  }
  HMODULE file = LoadLibraryExA(helperPath, NULL, LOAD_LIBRARY_AS_DATAFILE);
  HICON wanted = file ? (HICON)LoadImageA(file, MAKEINTRESOURCEA(1), IMAGE_ICON, 48, 48, 0) : 0;
  HICON small = file ? (HICON)LoadImageA(file, MAKEINTRESOURCEA(1), IMAGE_ICON, 32, 32, 0) : 0;
  if (!ok(wanted && small, "the helper's icons cannot be loaded\n")) {
    if (file) FreeLibrary(file);
    return;
  }
  ok(MakeForeground(first->window), "the first helper did not take the foreground\n");
  SetCursorPos(2, 2);
  Post(SWM_NEXT);
  HWND list = ListWindow();
  PumpWait(NULL, 300);
  HDC screen = GetDC(NULL);
  HDC exact = CreateCompatibleDC(screen);
  HDC stretched = CreateCompatibleDC(screen);
  HBITMAP exactBitmap = CreateCompatibleBitmap(screen, side, side);
  HBITMAP stretchedBitmap = CreateCompatibleBitmap(screen, side, side);
  HGDIOBJ keptExact = SelectObject(exact, exactBitmap);
  HGDIOBJ keptStretched = SelectObject(stretched, stretchedBitmap);
  DrawIconEx(exact, 0, 0, wanted, side, side, 0, NULL, DI_NORMAL);
  DrawIconEx(stretched, 0, 0, small, side, side, 0, NULL, DI_NORMAL);
  POINT corner = {S(3), S(3)};
  ClientToScreen(list, &corner);
  int differ = 0, blurred = 0;
  for (int y = 0; y < side; y++) {
    for (int x = 0; x < side; x++) {
      COLORREF want = GetPixel(exact, x, y) & 0xFFFFFF;
      differ += (GetPixel(screen, corner.x + x, corner.y + y) & 0xFFFFFF) != want;
      blurred += (GetPixel(stretched, x, y) & 0xFFFFFF) != want;
    }
  }
  ok(blurred > side * side / 4, "the two images are too alike to tell apart: %d pixels differ\n",
     blurred);
  ok(differ == 0, "%d of the row's icon pixels differ from the 48-pixel image\n", differ);
  SelectObject(exact, keptExact);
  SelectObject(stretched, keptStretched);
  DeleteObject(exactBitmap);
  DeleteObject(stretchedBitmap);
  DeleteDC(exact);
  DeleteDC(stretched);
  ReleaseDC(NULL, screen);
  Post(SWM_CANCEL);
  DestroyIcon(wanted);
  DestroyIcon(small);
  FreeLibrary(file);
}

// ---- Two monitors -------------------------------------------------------------------

struct Monitors {
  HMONITOR handles[4];
  MONITORINFO info[4];
  int count;
};

static BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  Monitors* m = (Monitors*)data;
  if (m->count < 4) {
    m->handles[m->count] = monitor;
    m->info[m->count].cbSize = sizeof(MONITORINFO);
    GetMonitorInfoA(monitor, &m->info[m->count]);
    m->count++;
  }
  return TRUE;
}

// The list centred in that work area.
static int CentredIn(const RECT& work) {
  RECT r = ListRect();
  long w = r.right - r.left, h = r.bottom - r.top;
  long x = work.left + (work.right - work.left - w) / 2;
  long y = work.top + (work.bottom - work.top - h) / 2;
  if (r.left == x && r.top == y) return 1;
  trace("list at %ld,%ld, expected %ld,%ld\n", r.left, r.top, x, y);
  return 0;
}

static void CheckMonitors(const Monitors& m, HelperProcess* onPrimary, HelperProcess* onSecond) {
  const RECT& firstWork = m.info[0].rcWork;
  const RECT& secondWork = m.info[1].rcWork;

  ok(Restart(1, 0), "restart with Window.Monitor 1 failed\n");
  ok(MakeForeground(onSecond->window), "the helper on the second monitor is not in front\n");
  Post(SWM_NEXT);
  ok(CentredIn(secondWork), "Monitor 1: not on the foreground window's monitor\n");
  int allRows = ListedRows();
  Post(SWM_CANCEL);
  ok(MakeForeground(onPrimary->window), "the helper on the primary monitor is not in front\n");
  Post(SWM_NEXT);
  ok(CentredIn(firstWork), "Monitor 1: not on the primary monitor with its window in front\n");
  Post(SWM_CANCEL);

  ok(Restart(2, 0), "restart with Window.Monitor 2 failed\n");
  ok(MakeForeground(onSecond->window), "the helper on the second monitor is not in front\n");
  SetCursorPos(firstWork.left + 50, firstWork.top + 50);
  Post(SWM_NEXT);
  ok(CentredIn(firstWork), "Monitor 2: not on the pointer's monitor (the primary)\n");
  Post(SWM_CANCEL);
  SetCursorPos(secondWork.left + 50, secondWork.top + 50);
  Post(SWM_NEXT);
  ok(CentredIn(secondWork), "Monitor 2: not on the pointer's monitor (the second)\n");
  Post(SWM_CANCEL);

  // Two helpers are on the second monitor, the rest of the list on the first.
  ok(Restart(1, 1), "restart with Window.ThisMonitorOnly failed\n");
  ok(MakeForeground(onSecond->window), "the helper on the second monitor is not in front\n");
  Post(SWM_NEXT);
  ok(IsWindowVisible(ListWindow()) && ListedRows() == 2,
     "ThisMonitorOnly on the second monitor: %d rows, expected its 2 helpers\n", ListedRows());
  Post(SWM_CANCEL);
  ok(MakeForeground(onPrimary->window), "the helper on the primary monitor is not in front\n");
  Post(SWM_NEXT);
  ok(ListedRows() == allRows - 2, "ThisMonitorOnly on the primary: %d rows, expected %d\n",
     ListedRows(), allRows - 2);
  Post(SWM_CANCEL);
}

START_TEST(screens) {
  wtest_set_pause(PumpPause);
  HMODULE user32 = GetModuleHandleA("user32.dll");
  setContext = (SetContextProc)(void (*)(void))GetProcAddress(user32, "SetThreadDpiAwarenessContext");
  getContext = (GetContextProc)(void (*)(void))GetProcAddress(user32, "GetThreadDpiAwarenessContext");
  windowContext = (WindowContextProc)(void (*)(void))GetProcAddress(
      user32, "GetWindowDpiAwarenessContext");
  awarenessOf = (AwarenessProc)(void (*)(void))GetProcAddress(
      user32, "GetAwarenessFromDpiAwarenessContext");
  if (!ok(setContext && getContext && windowContext && awarenessOf, "no DPI functions\n")) return;
  // This thread measures in physical pixels.
  setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  HDC screen = GetDC(NULL);
  dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(NULL, screen);
  trace("%d DPI, %d monitor(s)\n", dpi, GetSystemMetrics(SM_CMONITORS));

  if (!PrepareDll() || !wtest_find_file("switcher_helper.exe", helperPath, MAX_PATH)) {
    ok(0, "nuv.dll or switcher_helper.exe not found beside the test\n");
    return;
  }
  WriteSettings(0, 0);
  HMODULE nuv;
  if (!LoadPlugin(dllPath, &nuv, &pluginHost.init, &pluginHost.unload)) return;

  Monitors monitors;
  memset(&monitors, 0, sizeof monitors);
  EnumDisplayMonitors(NULL, NULL, CollectMonitor, (LPARAM)&monitors);
  // The primary first.
  if (monitors.count >= 2 && !(monitors.info[0].dwFlags & MONITORINFOF_PRIMARY)) {
    HMONITOR h = monitors.handles[0];
    MONITORINFO i = monitors.info[0];
    monitors.handles[0] = monitors.handles[1];
    monitors.info[0] = monitors.info[1];
    monitors.handles[1] = h;
    monitors.info[1] = i;
  }

  HelperProcess one, two, three, four;
  memset(&three, 0, sizeof three);
  memset(&four, 0, sizeof four);
  int started = StartHelper("NuvScreensOne", 40, 60, 400, 300, &one);
  started = StartHelper("NuvScreensTwo", 480, 60, 300, 200, &two) && started;
  if (monitors.count >= 2) {
    const RECT& second = monitors.info[1].rcWork;
    started = StartHelper("NuvScreensThree", second.left + 40, second.top + 60, 300, 200, &three) &&
              started;
    started = StartHelper("NuvScreensFour", second.left + 400, second.top + 60, 300, 200, &four) &&
              started;
  }
  ok(started, "the helper windows did not appear\n");

  pluginHost.dllPath = dllPath;
  pluginHost.beforeFirstInit = HostUnaware;
  pluginHost.afterInit = NoteHostAwareness;
  pluginHost.done = CreateEventA(NULL, TRUE, FALSE, NULL);
  HANDLE host = CreateThread(NULL, 0, PluginHostThread, &pluginHost, 0, &pluginHost.threadId);
  ok(PumpWait(pluginHost.done, 10000) && pluginHost.initResult == 1, "TTBEvent_Init failed\n");

  if (started && ListWindow()) {
    CheckGeometry(&one);
    CheckSharpIcon(&one);
    if (monitors.count >= 2) {
      CheckMonitors(monitors, &one, &three);
    } else {
      skip("one monitor: Window.Monitor and ThisMonitorOnly need two\n");
    }
  }

  AskHost(HOST_UNLOAD);
  StopHelperProcess(&one, 8000);
  StopHelperProcess(&two, 8000);
  StopHelperProcess(&three, 8000);
  StopHelperProcess(&four, 8000);
  PostThreadMessageA(pluginHost.threadId, WM_QUIT, 0, 0);
  ok(WaitForSingleObject(host, 5000) == WAIT_OBJECT_0, "the host thread did not end\n");
  CloseHandle(host);
  CloseHandle(pluginHost.done);
  FreeLibrary(nuv);
  DeleteFileA(iniPath);
}
