// The monitor the list opens on, the area it is centred in, and the DPI its
// geometry is drawn at.
#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

HMONITOR listMonitor;
int listDpi;

// The work area of the monitor Window.Monitor chose, when it chose one.
static RECT listWorkArea;
static int listOnWorkArea;

#define MONITOR_OF_FOREGROUND 1
#define MONITOR_UNDER_POINTER 2

static HMONITOR PrimaryMonitor(void) {
  POINT origin = {0, 0};
  return MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
}

static int SameClassName(const char* a, const char* b) {
  // Class names compare without regard to ASCII case.
  for (;; a++, b++) {
    char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 32) : *b;
    if (x != y) return 0;
    if (!x) return 1;
  }
}

// The shell's desktop (Progman) or the window behind its icons that Win+D
// brings forward (WorkerW): it spans every monitor, so its monitor is the one
// holding most of it, not the one the user is on.
static int IsShellDesktop(HWND window) {
  char name[16];
  if (!GetClassNameA(window, name, sizeof name)) return 0;
  return SameClassName(name, "Progman") || SameClassName(name, "WorkerW");
}

// A window or point on no monitor counts on the nearest one. With the desktop
// or no window in front, the foreground's monitor is the pointer's.
static HMONITOR ChosenMonitor(int mode) {
  if (mode == MONITOR_OF_FOREGROUND) {
    HWND foreground = GetForegroundWindow();
    if (foreground && !IsShellDesktop(foreground))
      return MonitorFromWindow(foreground, MONITOR_DEFAULTTONEAREST);
  }
  POINT pointer = {0, 0};
  if (!GetCursorPos(&pointer)) return 0;
  return MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST);
}

void ChooseListMonitor(void) {
  int mode = Settings.Window.Monitor;
  listMonitor = 0;
  listOnWorkArea = 0;
  if (mode == MONITOR_OF_FOREGROUND || mode == MONITOR_UNDER_POINTER) {
    HMONITOR monitor = ChosenMonitor(mode);
    if (!monitor) monitor = PrimaryMonitor();
    MONITORINFO info;
    info.cbSize = sizeof info;
    if (monitor && GetMonitorInfoA(monitor, &info)) {
      listMonitor = monitor;
      listWorkArea = info.rcWork;
      listOnWorkArea = 1;
    }
  } else if (Settings.Window.ThisMonitorOnly || (popupsPerMonitor && user32GetDpiForWindow)) {
    // The primary screen, as ever; its monitor is asked for only where it
    // is needed, for the windows on it or for its DPI.
    listMonitor = PrimaryMonitor();
  }
  taskMonitor = Settings.Window.ThisMonitorOnly ? listMonitor : 0;
}

void GetListArea(RECT* area) {
  if (listOnWorkArea) {
    *area = listWorkArea;
    return;
  }
  area->left = 0;
  area->top = 0;
  area->right = GetSystemMetrics(SM_CXSCREEN);
  area->bottom = GetSystemMetrics(SM_CYSCREEN);
}

long long ListAreaBottom(void) {
  if (listOnWorkArea) return listWorkArea.bottom;
  return GetSystemMetrics(SM_CYSCREEN);
}

void TakeListDpi(const RECT* area) {
  listDpi = USER_DEFAULT_SCREEN_DPI;
  if (!popupsPerMonitor || !user32GetDpiForWindow) return;
  HMONITOR target = listMonitor ? listMonitor : PrimaryMonitor();
  // A window has the DPI of the monitor it is on: the list goes there
  // first, while it is hidden, as one pixel in the middle of the area, which
  // no other monitor can claim a share of; ShowSwitcher then sizes it.
  if (MonitorFromWindow(SwitcherWindow, MONITOR_DEFAULTTONEAREST) != target) {
    long long x = area->left + ((long long)area->right - area->left) / 2;
    long long y = area->top + ((long long)area->bottom - area->top) / 2;
    SetWindowPos(SwitcherWindow, 0, ClampToInt(x), ClampToInt(y), 1, 1,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  UINT dpi = user32GetDpiForWindow(SwitcherWindow);
  if (dpi > 0 && dpi < 100000) listDpi = (int)dpi;
}

long long ScaleToListDpi(long long length) {
  if (listDpi <= 0 || listDpi == USER_DEFAULT_SCREEN_DPI) return length;
  // Rounded to nearest, halves away from zero, as MulDiv.
  long long product = length * listDpi;
  long long half = USER_DEFAULT_SCREEN_DPI / 2;
  return product >= 0 ? (product + half) / USER_DEFAULT_SCREEN_DPI
                      : -((-product + half) / USER_DEFAULT_SCREEN_DPI);
}
