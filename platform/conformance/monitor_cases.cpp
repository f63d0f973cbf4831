// Conformance cases of monitors and DPI: the monitors the desktop reports,
// which monitor a point, a rectangle or a window (also a minimized one) lies
// on, the pointer's position, and the DPI awareness of threads and windows
// with the sizes each awareness sees. They hold for any number of monitors
// and any DPI, so they run on the desktop the test program finds: one
// monitor at 96 DPI, two side by side, or a screen scaled to 150 %.
#include "platform/conformance/check.h"

namespace {

const char kMonitorCaseClass[] = "NuvConformanceMonitors";
const int kMaxMonitors = 8;

struct MonitorList {
  HMONITOR handles[kMaxMonitors];
  RECT rects[kMaxMonitors];
  int count;
};

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data) {
  MonitorList* list = (MonitorList*)data;
  if (list->count < kMaxMonitors) {
    list->handles[list->count] = monitor;
    list->rects[list->count] = *rect;
    list->count++;
  }
  return TRUE;
}

MonitorList ListMonitors() {
  MonitorList list;
  memset(&list, 0, sizeof list);
  EnumDisplayMonitors(NULL, NULL, CollectMonitor, (LPARAM)&list);
  return list;
}

MONITORINFO InfoOf(HMONITOR monitor) {
  MONITORINFO info;
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) memset(&info, 0, sizeof info);
  return info;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

POINT CentreOf(const RECT& r) {
  POINT p;
  p.x = r.left + (r.right - r.left) / 2;
  p.y = r.top + (r.bottom - r.top) / 2;
  return p;
}

POINT At(LONG x, LONG y) {
  POINT p;
  p.x = x;
  p.y = y;
  return p;
}

// The desktop's monitors: as many as SM_CMONITORS, each with a work area
// inside it, exactly one primary, at (0, 0) and of the screen's size.
void MonitorsOfTheDesktop() {
  MonitorList list = ListMonitors();
  CHECK(list.count >= 1, "no monitor enumerated");
  CHECK_INT(GetSystemMetrics(SM_CMONITORS), list.count);
  int primaries = 0;
  for (int i = 0; i < list.count; i++) {
    MONITORINFO info = InfoOf(list.handles[i]);
    CHECK(info.cbSize == sizeof info, "GetMonitorInfoA failed for monitor %d", i);
    CHECK(SameRect(info.rcMonitor, list.rects[i]), "monitor %d: enumerated as {%ld, %ld, %ld, %ld}",
          i, list.rects[i].left, list.rects[i].top, list.rects[i].right, list.rects[i].bottom);
    const RECT& r = info.rcMonitor;
    const RECT& w = info.rcWork;
    CHECK(w.left >= r.left && w.top >= r.top && w.right <= r.right && w.bottom <= r.bottom &&
              w.right > w.left && w.bottom > w.top,
          "monitor %d: work area {%ld, %ld, %ld, %ld} not inside {%ld, %ld, %ld, %ld}", i, w.left,
          w.top, w.right, w.bottom, r.left, r.top, r.right, r.bottom);
    if (info.dwFlags & MONITORINFOF_PRIMARY) {
      ++primaries;
      CHECK(r.left == 0 && r.top == 0, "the primary monitor starts at %ld, %ld", r.left, r.top);
      CHECK_INT(GetSystemMetrics(SM_CXSCREEN), r.right - r.left);
      CHECK_INT(GetSystemMetrics(SM_CYSCREEN), r.bottom - r.top);
      CHECK(MonitorFromPoint(At(0, 0), MONITOR_DEFAULTTONULL) == list.handles[i],
            "(0, 0) is not on the primary monitor");
    }
  }
  CHECK_INT(1, primaries);
}

// A point belongs to the monitor that holds it, its right and bottom edges
// outside; a rectangle to the monitor with the largest share of it. Off every
// monitor the flag decides: NULL, the primary one, or the nearest.
void PointsAndRectangles() {
  MonitorList list = ListMonitors();
  HMONITOR primary = MonitorFromPoint(At(0, 0), MONITOR_DEFAULTTONULL);
  int leftmost = 0;
  for (int i = 0; i < list.count; i++) {
    const RECT& r = list.rects[i];
    HMONITOR m = list.handles[i];
    CHECK(MonitorFromPoint(CentreOf(r), MONITOR_DEFAULTTONULL) == m, "centre of monitor %d", i);
    CHECK(MonitorFromPoint(At(r.left, r.top), MONITOR_DEFAULTTONULL) == m, "corner of monitor %d", i);
    CHECK(MonitorFromPoint(At(r.right - 1, r.bottom - 1), MONITOR_DEFAULTTONULL) == m,
          "last pixel of monitor %d", i);
    CHECK(MonitorFromPoint(At(r.right, r.top), MONITOR_DEFAULTTONULL) != m,
          "the right edge of monitor %d counts as on it", i);
    RECT inside = {r.left + 10, r.top + 10, r.left + 60, r.top + 40};
    CHECK(MonitorFromRect(&inside, MONITOR_DEFAULTTONULL) == m, "rectangle on monitor %d", i);
    if (r.left < list.rects[leftmost].left) leftmost = i;
  }

  POINT away = At(-200000, -200000);
  CHECK(MonitorFromPoint(away, MONITOR_DEFAULTTONULL) == NULL, "a point far away is on a monitor");
  CHECK(MonitorFromPoint(away, MONITOR_DEFAULTTOPRIMARY) == primary, "DEFAULTTOPRIMARY");
  const RECT& left = list.rects[leftmost];
  POINT beside = At(left.left - 500, CentreOf(left).y);
  CHECK(MonitorFromPoint(beside, MONITOR_DEFAULTTONEAREST) == list.handles[leftmost],
        "the nearest monitor to a point left of all");

  // Two monitors side by side: a rectangle across the seam, mostly on the
  // right one.
  for (int i = 0; i < list.count; i++) {
    for (int j = 0; j < list.count; j++) {
      if (list.rects[j].left != list.rects[i].right) continue;
      LONG top = list.rects[j].top > list.rects[i].top ? list.rects[j].top : list.rects[i].top;
      RECT across = {list.rects[i].right - 100, top + 10, list.rects[i].right + 300, top + 110};
      CHECK(MonitorFromRect(&across, MONITOR_DEFAULTTONULL) == list.handles[j],
            "a rectangle across monitors %d and %d", i, j);
    }
  }
}

// A window is on the monitor of its rectangle, also hidden, and follows a
// move; a minimized window is on the monitor of its restored position. That
// holds for windows of the caller's own process; Wine 8 reports no monitor
// (and GetWindowPlacement the iconic rectangle) for a minimized window of
// another process, where Windows answers as for one's own.
void WindowsOnMonitors() {
  MonitorList list = ListMonitors();
  for (int i = 0; i < list.count; i++) {
    MONITORINFO info = InfoOf(list.handles[i]);
    POINT centre = CentreOf(info.rcWork);
    HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW, kMonitorCaseClass, "popup", WS_POPUP,
                                 centre.x - 100, centre.y - 50, 200, 100, NULL, NULL,
                                 ConformanceInstance(), NULL);
    CHECK(popup != NULL, "cannot create a window");
    if (!popup) continue;
    CHECK(MonitorFromWindow(popup, MONITOR_DEFAULTTONULL) == list.handles[i],
          "a hidden window on monitor %d", i);
    int other = (i + 1) % list.count;
    POINT there = CentreOf(list.rects[other]);
    SetWindowPos(popup, NULL, there.x - 100, there.y - 50, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CHECK(MonitorFromWindow(popup, MONITOR_DEFAULTTONULL) == list.handles[other],
          "moved from monitor %d to %d", i, other);
    DestroyWindow(popup);

    HWND window = CreateWindowExA(0, kMonitorCaseClass, "minimized", WS_OVERLAPPEDWINDOW,
                                  centre.x - 150, centre.y - 100, 300, 200, NULL, NULL,
                                  ConformanceInstance(), NULL);
    CHECK(window != NULL, "cannot create a window");
    if (!window) continue;
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    CHECK(IsIconic(window), "not minimized");
    CHECK(MonitorFromWindow(window, MONITOR_DEFAULTTONULL) == list.handles[i],
          "a minimized window restored on monitor %d", i);
    DestroyWindow(window);
  }
  CHECK(MonitorFromWindow(NULL, MONITOR_DEFAULTTONULL) == NULL, "no window, DEFAULTTONULL");
  CHECK(MonitorFromWindow(NULL, MONITOR_DEFAULTTOPRIMARY) ==
            MonitorFromPoint(At(0, 0), MONITOR_DEFAULTTONULL),
        "no window, DEFAULTTOPRIMARY");
}

// The pointer goes where SetCursorPos puts it, on any monitor.
void PointerOnMonitors() {
  MonitorList list = ListMonitors();
  POINT kept = {0, 0};
  CHECK(GetCursorPos(&kept), "GetCursorPos failed");
  for (int i = 0; i < list.count; i++) {
    POINT centre = CentreOf(list.rects[i]);
    CHECK(SetCursorPos(centre.x, centre.y), "SetCursorPos failed");
    POINT now = {0, 0};
    GetCursorPos(&now);
    CHECK(now.x == centre.x && now.y == centre.y, "pointer at %ld, %ld, set to %ld, %ld", now.x,
          now.y, centre.x, centre.y);
    CHECK(MonitorFromPoint(now, MONITOR_DEFAULTTONULL) == list.handles[i],
          "the pointer is not on monitor %d", i);
  }
  SetCursorPos(kept.x, kept.y);
}

// ---- DPI awareness ------------------------------------------------------------

typedef DPI_AWARENESS_CONTEXT(WINAPI* SetContextProc)(DPI_AWARENESS_CONTEXT);
typedef DPI_AWARENESS_CONTEXT(WINAPI* GetContextProc)(void);
typedef DPI_AWARENESS_CONTEXT(WINAPI* WindowContextProc)(HWND);
typedef int(WINAPI* AwarenessProc)(DPI_AWARENESS_CONTEXT);
typedef UINT(WINAPI* DpiForWindowProc)(HWND);
typedef BOOL(WINAPI* ParametersForDpiProc)(UINT, UINT, PVOID, UINT, UINT);

struct DpiFunctions {
  SetContextProc setContext;
  GetContextProc getContext;
  WindowContextProc windowContext;
  AwarenessProc awareness;
  DpiForWindowProc dpiForWindow;
  ParametersForDpiProc parametersForDpi;
};

DpiFunctions LoadDpiFunctions() {
  DpiFunctions f;
  memset(&f, 0, sizeof f);
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (!user32) return f;
  f.setContext = (SetContextProc)(void (*)(void))GetProcAddress(user32,
                                                                 "SetThreadDpiAwarenessContext");
  f.getContext = (GetContextProc)(void (*)(void))GetProcAddress(user32,
                                                                 "GetThreadDpiAwarenessContext");
  f.windowContext = (WindowContextProc)(void (*)(void))GetProcAddress(
      user32, "GetWindowDpiAwarenessContext");
  f.awareness = (AwarenessProc)(void (*)(void))GetProcAddress(
      user32, "GetAwarenessFromDpiAwarenessContext");
  f.dpiForWindow = (DpiForWindowProc)(void (*)(void))GetProcAddress(user32, "GetDpiForWindow");
  f.parametersForDpi = (ParametersForDpiProc)(void (*)(void))GetProcAddress(
      user32, "SystemParametersInfoForDpi");
  return f;
}

// The awareness the procedure of the case's window ran in, the last time.
int awarenessInProcedure = -2;
AwarenessProc awarenessOfContext = NULL;
GetContextProc threadContext = NULL;

LRESULT CALLBACK MonitorCaseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER && awarenessOfContext && threadContext) {
    awarenessInProcedure = awarenessOfContext(threadContext());
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// MulDiv's rule: rounded to nearest, halves away from zero.
int MulDivRounded(int value, int numerator, int denominator) {
  long long product = (long long)value * numerator;
  long long half = denominator / 2;
  return (int)(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

LONG MenuFontForDpi(const DpiFunctions& f, UINT dpi) {
  NONCLIENTMETRICSW metrics;
  memset(&metrics, 0, sizeof metrics);
  metrics.cbSize = sizeof metrics;
  if (!f.parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) return 0;
  return metrics.lfMenuFont.lfHeight;
}

LONG MenuFontOfThread() {
  NONCLIENTMETRICSA metrics;
  memset(&metrics, 0, sizeof metrics);
  metrics.cbSize = sizeof metrics - sizeof metrics.iPaddedBorderWidth;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return 0;
  return metrics.lfMenuFont.lfHeight;
}

// A thread takes the awareness it is given and hands the previous one back;
// Wine 8 refuses PER_MONITOR_AWARE_V2 (ERROR_INVALID_PARAMETER) and takes
// PER_MONITOR_AWARE. A window keeps the awareness of the thread that created
// it, and its procedure runs in it whatever the sender's. A per-monitor
// window has its monitor's DPI; an unaware thread sees the screen and the
// fonts at 96 DPI, a per-monitor one in physical pixels, and
// SystemParametersInfoForDpi gives the fonts at the DPI asked for.
void DpiAwareness() {
#ifndef _WIN32
  bool hadFunctions = sim::DpiFunctions();
  sim::SetDpiFunctions(true);  // a desktop of Windows 10 1607 or later
#endif
  DpiFunctions f = LoadDpiFunctions();
  CHECK(f.setContext && f.getContext && f.windowContext && f.awareness && f.dpiForWindow &&
            f.parametersForDpi,
        "the DPI functions are missing");
  if (!(f.setContext && f.getContext && f.windowContext && f.awareness && f.dpiForWindow &&
        f.parametersForDpi))
    return;
  awarenessOfContext = f.awareness;
  threadContext = f.getContext;

  DPI_AWARENESS_CONTEXT original = f.getContext();
  int originalAwareness = f.awareness(original);
  CHECK(originalAwareness >= 0 && originalAwareness <= 2, "awareness %d", originalAwareness);

  DPI_AWARENESS_CONTEXT previous = f.setContext(DPI_AWARENESS_CONTEXT_UNAWARE);
  CHECK(previous != NULL, "unaware refused: %lu", (unsigned long)GetLastError());
  CHECK_INT(originalAwareness, f.awareness(previous));
  CHECK_INT(0, f.awareness(f.getContext()));
  int unawareWidth = GetSystemMetrics(SM_CXSCREEN);
  LONG unawareFont = MenuFontOfThread();
  HWND unaware = CreateWindowExA(WS_EX_TOOLWINDOW, kMonitorCaseClass, "unaware", WS_POPUP, 20, 20,
                                 200, 100, NULL, NULL, ConformanceInstance(), NULL);

  SetLastError(0);
  DPI_AWARENESS_CONTEXT fromV2 = f.setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  DWORD v2Error = GetLastError();
  CHECK(fromV2 != NULL || v2Error == ERROR_INVALID_PARAMETER, "V2 refused with %lu",
        (unsigned long)v2Error);
  if (ConformanceOnWine()) CHECK(fromV2 == NULL, "Wine took PER_MONITOR_AWARE_V2");
  if (fromV2) {
    CHECK_INT(2, f.awareness(f.getContext()));
    f.setContext(fromV2);
  }
  DPI_AWARENESS_CONTEXT fromUnaware = f.setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  CHECK(fromUnaware != NULL, "per monitor refused: %lu", (unsigned long)GetLastError());
  CHECK_INT(0, f.awareness(fromUnaware));
  CHECK_INT(2, f.awareness(f.getContext()));
  int awareWidth = GetSystemMetrics(SM_CXSCREEN);
  LONG awareFont = MenuFontOfThread();
  HWND aware = CreateWindowExA(WS_EX_TOOLWINDOW, kMonitorCaseClass, "aware", WS_POPUP, 20, 20,
                               200, 100, NULL, NULL, ConformanceInstance(), NULL);
  CHECK(unaware && aware, "cannot create the windows");

  // From an unaware thread again.
  f.setContext(fromUnaware);
  CHECK_INT(0, f.awareness(f.getContext()));
  if (unaware && aware) {
    CHECK_INT(0, f.awareness(f.windowContext(unaware)));
    CHECK_INT(2, f.awareness(f.windowContext(aware)));
    awarenessInProcedure = -2;
    SendMessageA(aware, WM_USER, 0, 0);
    CHECK_INT(2, awarenessInProcedure);
    CHECK_INT(0, f.awareness(f.getContext()));
    SendMessageA(unaware, WM_USER, 0, 0);
    CHECK_INT(0, awarenessInProcedure);

    CHECK_INT(96, f.dpiForWindow(unaware));
    UINT dpi = f.dpiForWindow(aware);
    CHECK(dpi >= 96, "DPI %u", dpi);
    // The aware window lies on the primary monitor, whose DPI is the
    // system's: the unaware thread sees the screen and the fonts at 96.
    int expectedWidth = MulDivRounded(awareWidth, 96, (int)dpi);
    CHECK(unawareWidth >= expectedWidth - 1 && unawareWidth <= expectedWidth + 1,
          "screen %d unaware, %d at %u DPI", unawareWidth, awareWidth, dpi);
    LONG font96 = MenuFontForDpi(f, 96);
    CHECK(font96 < 0, "menu font at 96 DPI %ld", font96);
    CHECK_INT(font96, unawareFont);
    CHECK_INT(MulDivRounded(font96, dpi, 96), awareFont);
    CHECK_INT(MulDivRounded(font96, dpi, 96), MenuFontForDpi(f, dpi));
    CHECK_INT(MulDivRounded(font96, 144, 96), MenuFontForDpi(f, 144));
  }
  if (unaware) DestroyWindow(unaware);
  if (aware) DestroyWindow(aware);

  CHECK(f.setContext(original) != NULL, "the original context was not taken back");
  CHECK_INT(originalAwareness, f.awareness(f.getContext()));
  awarenessOfContext = NULL;
  threadContext = NULL;
#ifndef _WIN32
  sim::SetDpiFunctions(hadFunctions);
#endif
}

}  // namespace

void RunMonitorConformanceCases(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = MonitorCaseProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kMonitorCaseClass;
  if (!RegisterClassA(&wc)) {
    CHECK(false, "cannot register the class of the monitor cases");
    return;
  }
  MonitorsOfTheDesktop();
  PointsAndRectangles();
  WindowsOnMonitors();
  PointerOnMonitors();
  DpiAwareness();
  UnregisterClassA(kMonitorCaseClass, ConformanceInstance());
}
