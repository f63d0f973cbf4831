// Start-up and shut-down: the two window classes and popups, the task tables,
// the settings, the optional system functions, the hook thread with the
// keyboard and mouse hooks, and the call-window-procedure hook.
#include "activation/activation.h"
#include "hooks/hooks.h"
#include "host/host.h"
#include "settings/settings.h"
#include "switcher/access.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

HWND SwitcherWindow;
HWND PreviewWindow;

HHOOK keyboardHook;
HHOOK activationHook;
HHOOK mouseHook;

int popupsPerMonitor;

namespace {

const char SWITCHER_CLASS[] = "Nuv";
const char PREVIEW_CLASS[] = "NuvPV";
const int SWITCHER_CREATE_HEIGHT = 500;

ATOM RegisterPopupClass(const char* name, UINT style, WNDPROC procedure) {
  WNDCLASSA wc;
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = moduleInstance;
  wc.hIcon = 0;
  wc.hCursor = LoadCursorA(0, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_MENU);
  wc.lpszMenuName = 0;
  wc.lpszClassName = name;
  return RegisterClassA(&wc);
}

// (screen - size) / 2, truncated toward zero. Window.Width is used as read,
// so the difference is taken in 64 bits; the half always fits an int.
int CentredOrigin(int screen, int size) {
  long long offset = (long long)screen - (long long)size;
  return (int)(offset / 2);
}

// The host's thread made per-monitor aware for the creation of one popup:
// the window keeps that awareness, and Windows runs its messages in it. V2
// first (it also scales the frame); Wine 8 refuses V2 with
// ERROR_INVALID_PARAMETER and takes the first version. The thread's previous
// context, to be put back, or 0 when nothing changed.
DPI_AWARENESS_CONTEXT EnterPerMonitorDpi(void) {
  if (!user32SetThreadDpiAwarenessContext) return 0;
  DPI_AWARENESS_CONTEXT previous =
      user32SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (!previous)
    previous = user32SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  return previous;
}

void LeaveDpiContext(DPI_AWARENESS_CONTEXT previous) {
  if (previous && user32SetThreadDpiAwarenessContext) user32SetThreadDpiAwarenessContext(previous);
}

}  // namespace

// Every window that qualifies is asked for its icon once now, and its
// process's path read, so the first opening already draws real icons. The
// list itself stays empty until the first opening.
void PrimeTaskCaches(void) {
  ForgetTaskIcons();
  ForgetProcessPaths();
  // Every monitor's windows, whichever monitor an opening lists.
  HMONITOR kept = taskMonitor;
  taskMonitor = 0;
  BuildTaskList();
  ClearTaskList();
  taskMonitor = kept;
}

// Icons asked for and not answered yet are answered on the host's thread,
// through IconAnswered, whenever they come: a window that hangs may answer
// after this module would have been unloaded. The module then takes one
// more reference of itself and stays loaded; IconAnswered finds nothing and
// does nothing.
static void KeepLoadedForAnswers(void) {
  if (!OutstandingIconQueries() || !moduleInstance) return;
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(moduleInstance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  LoadLibraryA(path);
}

void ForgetTaskCaches(void) {
  ForgetTaskIcons();
  ForgetProcessPaths();
  KeepLoadedForAnswers();
}

int fullContentCapture;

// GetVersionExA says 6.2 on Windows 8.1 and later to a host without a
// manifest that names them, so the version is ntdll's.
void ReadSystemVersion(void) {
  fullContentCapture = 0;
  if (!ntdllRtlGetVersion) return;
  RTL_OSVERSIONINFOW version;
  unsigned char* bytes = (unsigned char*)&version;
  for (unsigned i = 0; i < sizeof version; i++) bytes[i] = 0;
  version.dwOSVersionInfoSize = sizeof version;
  if (ntdllRtlGetVersion(&version) != 0) return;
  fullContentCapture = version.dwMajorVersion > 6 ||
                       (version.dwMajorVersion == 6 && version.dwMinorVersion >= 3);
}

int StartPlugin(void) {
  // A class that exists already (a start that is still running, or a class
  // left by someone else) ends the start before anything else is touched.
  if (!RegisterPopupClass(PREVIEW_CLASS, CS_DROPSHADOW | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                          DefWindowProcA))
    return 0;
  if (!RegisterPopupClass(SWITCHER_CLASS, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                          SwitcherWindowProc))
    return 0;

  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);

  // Window.Width still holds what an earlier start read (0 at the first);
  // the list is placed anew at every show, so this size never shows.
  int width = Settings.Window.Width;
  // Before the popups exist: they are made per-monitor aware with them.
  LoadOptionalFunctions();
  ReadSystemVersion();
  DPI_AWARENESS_CONTEXT previous = EnterPerMonitorDpi();
  SwitcherWindow = CreateWindowExA(
      WS_EX_TOOLWINDOW | WS_EX_TOPMOST, SWITCHER_CLASS, SWITCHER_CLASS, WS_POPUP | WS_DLGFRAME,
      CentredOrigin(screenWidth, width), CentredOrigin(screenHeight, SWITCHER_CREATE_HEIGHT),
      width, SWITCHER_CREATE_HEIGHT, 0, 0, moduleInstance, 0);
  LeaveDpiContext(previous);
  popupsPerMonitor = previous != 0;
  previous = EnterPerMonitorDpi();
  PreviewWindow = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, PREVIEW_CLASS, PREVIEW_CLASS,
                                  WS_POPUP, 0, 0, 1, 1, 0, 0, moduleInstance, 0);
  LeaveDpiContext(previous);
  popupsPerMonitor = popupsPerMonitor && previous != 0;
  RoundPopupCorners();

  HideSwitcher();
  mouseTracking = 0;
  SetRowIconHandler(PaintRowNow);

  for (int i = 0; i < MAX_TASKS; ++i) RootTable[i] = 0;
  for (int i = 0; i < MAX_TASKS; ++i) {
    TaskList[i].window = 0;
    TaskList[i].activationWindow = 0;
    TaskList[i].icon = 0;
    TaskList[i].mark = MARK_NONE;
    TaskList[i].modulePath[0] = 0;
  }

  // Read before the hooks go in, so no hook procedure sees partial settings.
  ReadSettings();
  ForgetRecentWindows();
  PrimeTaskCaches();

  // The keyboard and mouse hooks on a thread of their own, which also ends
  // any switch an earlier start left on. Without them the plug-in could do
  // nothing: the start is undone.
  if (!StartHookThread()) {
    StopPlugin();
    return 0;
  }
  activationHook = SetWindowsHookExA(WH_CALLWNDPROC, ActivationHookProc, moduleInstance, 0);
  return 1;
}

int StopPlugin(void) {
  // While the optional functions and the switcher window are still there.
  StopAccess();
  ForgetTaskCaches();
  // While dwmapi is still loaded: the window manager's thumbnail of the
  // selected window, if one is shown.
  ReleaseLiveThumbnail();
  UnloadOptionalFunctions();
  popupsPerMonitor = 0;

  // The keyboard and mouse hooks go with their thread.
  StopHookThread();
  UnhookWindowsHookEx(activationHook);

  // The host may unload the module after this: no window or class may stay
  // bound to a procedure inside it. That also lets a later start in the same
  // process register the classes afresh.
  ReleaseTheme();
  if (SwitcherWindow) DestroyWindow(SwitcherWindow);
  if (PreviewWindow) DestroyWindow(PreviewWindow);
  UnregisterClassA(SWITCHER_CLASS, moduleInstance);
  UnregisterClassA(PREVIEW_CLASS, moduleInstance);

  keyboardHook = 0;
  activationHook = 0;
  mouseHook = 0;
  SwitcherWindow = 0;
  PreviewWindow = 0;
  return 0;
}
