// Conformance cases of what the list's order and looks rely on: foreground
// events reaching an out-of-context event hook on a thread of its own
// (SetWinEventHook, NotifyWinEvent, UnhookWinEvent), a minimized window's
// place in the Z order, the registry value read through ADVAPI32 at run
// time, SPI_GETHIGHCONTRAST, the class background brush, and the window
// manager's answer to the corner preference.
#include "platform/conformance/check.h"
#include "platform/conformance/helper_program.h"

namespace {

const char kLookClass[] = "NuvLookCase";

LRESULT CALLBACK LookWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateLookWindow(const char* title, DWORD exStyle) {
  return CreateWindowExA(exStyle, kLookClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200,
                         120, NULL, NULL, ConformanceInstance(), NULL);
}

// ---- Event hooks -------------------------------------------------------------

// What the event hook saw: the windows of EVENT_SYSTEM_FOREGROUND events,
// and the thread each callback ran on.
struct LookEvents {
  HWND windows[16];
  DWORD callbackThreads[16];
  LONG objects[16];
  volatile LONG count;
};
LookEvents lookEvents;

struct LookHookThread {
  HANDLE thread;
  DWORD id;
  HANDLE ready;
  HWINEVENTHOOK hook;
  BOOL unhooked;
};

void CALLBACK LookEventProc(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child,
                            DWORD thread, DWORD time) {
  if (event != EVENT_SYSTEM_FOREGROUND) return;
  LONG n = lookEvents.count;
  if (n >= 16) return;
  lookEvents.windows[n] = window;
  lookEvents.callbackThreads[n] = GetCurrentThreadId();
  lookEvents.objects[n] = object;
  lookEvents.count = n + 1;
}

// A window of another program, which names it in an EVENT_SYSTEM_FOREGROUND
// of NotifyWinEvent once it is made; natively a window of another process
// whose thread raises the event.
#ifdef _WIN32
HANDLE lookHelper;
HWND lookHelperWindow;
#endif

HWND LookNotifyingHelper() {
#ifdef _WIN32
  DWORD processId = 0;
  lookHelperWindow = NULL;
  ConformanceStartHelper("0 10000 notify", "NuvConformanceHelper", NULL, &lookHelper, &processId,
                         &lookHelperWindow);
  return lookHelperWindow;
#else
  DWORD process = sim::AddProcess("C:\\Programs\\helper.exe");
  DWORD thread = sim::AddThread(process);
  HWND window = sim::Window("NuvConformanceHelper").Thread(thread).Add();
  DWORD me = GetCurrentThreadId();
  sim::SetCurrentThread(thread);
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
  sim::SetCurrentThread(me);
  return window;
#endif
}

void LookStopHelper() {
#ifdef _WIN32
  ConformanceStopProgram(lookHelperWindow, lookHelper, 5000);
  lookHelper = NULL;
#endif
}

DWORD WINAPI LookHookThreadMain(LPVOID parameter) {
  LookHookThread* t = (LookHookThread*)parameter;
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
  t->hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, NULL, LookEventProc,
                            0, 0, WINEVENT_OUTOFCONTEXT);
  SetEvent(t->ready);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
  }
  t->unhooked = t->hook ? UnhookWinEvent(t->hook) : FALSE;
  return 0;
}

// Waits until the hook has seen count events: out of context, they reach
// the hook's thread through its message loop, some time after they were
// raised (the simulated desktop hands them over at once).
bool LookWaitForEvents(LONG count) {
  for (int i = 0; i < 200 && lookEvents.count < count; ++i) Sleep(10);
  return lookEvents.count >= count;
}

void EventsReachTheHookThread() {
  memset(&lookEvents, 0, sizeof lookEvents);
  LookHookThread t;
  memset(&t, 0, sizeof t);
  t.ready = CreateEventA(NULL, FALSE, FALSE, NULL);
  t.thread = CreateThread(NULL, 0, LookHookThreadMain, &t, 0, &t.id);
  CHECK(t.thread && WaitForSingleObject(t.ready, 5000) == WAIT_OBJECT_0,
        "the event hook thread did not start");
  CHECK(t.hook != NULL, "SetWinEventHook failed: %lu", (unsigned long)GetLastError());
  if (!t.hook) {
    if (t.thread) {
      PostThreadMessageA(t.id, WM_QUIT, 0, 0);
      WaitForSingleObject(t.thread, 5000);
      CloseHandle(t.thread);
    }
    CloseHandle(t.ready);
    return;
  }

  HWND first = CreateLookWindow("look first", 0);
  HWND second = CreateLookWindow("look second", 0);
  // Wine 8 raises no EVENT_SYSTEM_FOREGROUND for a foreground change; its
  // programs' NotifyWinEvent reaches the hook all the same.
  LONG before = lookEvents.count;
  SetForegroundWindow(first);
  if (!ConformanceOnWine()) {
    CHECK(LookWaitForEvents(before + 1), "no event for a foreground change");
    CHECK(lookEvents.windows[lookEvents.count - 1] == first, "the event named another window");
  }
  // NotifyWinEvent of this process: Wine 8 gives it to no out-of-context
  // hook of the process itself.
  before = lookEvents.count;
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, second, OBJID_WINDOW, CHILDID_SELF);
  if (!ConformanceOnWine()) {
    CHECK(LookWaitForEvents(before + 1), "NotifyWinEvent did not reach the hook");
    if (lookEvents.count > before) {
      CHECK(lookEvents.windows[before] == second, "the event named another window");
      CHECK_INT(t.id, lookEvents.callbackThreads[before]);
      CHECK_INT(OBJID_WINDOW, lookEvents.objects[before]);
    }
  } else {
    Sleep(200);
    CHECK_INT(before, lookEvents.count);
  }
  // NotifyWinEvent of another program reaches the hook, on the hook's thread.
  before = lookEvents.count;
  HWND helperWindow = LookNotifyingHelper();
  CHECK(LookWaitForEvents(before + 1), "another program's NotifyWinEvent did not reach the hook");
  if (lookEvents.count > before) {
    CHECK(lookEvents.windows[before] == helperWindow, "the event named another window");
    CHECK_INT(t.id, lookEvents.callbackThreads[before]);
    CHECK_INT(OBJID_WINDOW, lookEvents.objects[before]);
  }
  LookStopHelper();

  // Only the installing thread removes the hook, as documented; Wine 8 lets
  // any thread of the process remove it.
  BOOL removedElsewhere = UnhookWinEvent(t.hook);
  CHECK_INT(ConformanceOnWine() ? 1 : 0, removedElsewhere);
  PostThreadMessageA(t.id, WM_QUIT, 0, 0);
  CHECK(WaitForSingleObject(t.thread, 5000) == WAIT_OBJECT_0, "the event hook thread did not end");
  CHECK_INT(removedElsewhere ? 0 : 1, t.unhooked);
  CloseHandle(t.thread);
  CloseHandle(t.ready);

  // Removed: nothing reaches the callback any more.
  before = lookEvents.count;
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, first, OBJID_WINDOW, CHILDID_SELF);
  Sleep(100);
  CHECK_INT(before, lookEvents.count);
  DestroyWindow(first);
  DestroyWindow(second);
}

// ---- A minimized window's place -------------------------------------------------

struct LookOrder {
  HWND lower, upper;
  int lowerAt, upperAt;
  int index;
};

BOOL CALLBACK LookCollectOrder(HWND window, LPARAM param) {
  LookOrder* order = (LookOrder*)param;
  if (window == order->lower) order->lowerAt = order->index;
  if (window == order->upper) order->upperAt = order->index;
  order->index++;
  return TRUE;
}

// SW_MINIMIZE sends the window to the bottom of the Z order, below windows
// that were under it, on Windows and the simulated desktop; Wine 8 leaves it
// where it was.
void MinimizedWindowGoesToTheBottom() {
  HWND lower = CreateLookWindow("look lower", 0);
  HWND upper = CreateLookWindow("look upper", 0);
  SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(upper, SW_MINIMIZE);
  LookOrder order = {lower, upper, -1, -1, 0};
  EnumWindows(LookCollectOrder, (LPARAM)&order);
  bool below = order.lowerAt >= 0 && order.upperAt > order.lowerAt;
  CHECK(below != ConformanceOnWine(), "the minimized window is at %d, the one below it at %d",
        order.upperAt, order.lowerAt);
  DestroyWindow(upper);
  DestroyWindow(lower);
}

// ---- The registry through ADVAPI32 -----------------------------------------------

typedef LONG(WINAPI* LookOpenKey)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
typedef LONG(WINAPI* LookQueryValue)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
typedef LONG(WINAPI* LookCloseKey)(HKEY);

const char kLookKey[] = "Software\\NuvConformance\\Look";

void LookWriteDword(const char* name, DWORD value) {
#ifdef _WIN32
  HKEY key = NULL;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kLookKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) ==
      ERROR_SUCCESS) {
    RegSetValueExA(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
  }
#else
  sim::SetRegistryDword(kLookKey, name, value);
#endif
}

void LookRemoveKey() {
#ifdef _WIN32
  RegDeleteKeyA(HKEY_CURRENT_USER, kLookKey);
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\NuvConformance");
#endif
}

void RegistryValuesThroughAdvapi() {
  HMODULE advapi = LoadLibraryExA("ADVAPI32.DLL", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
  CHECK(advapi != NULL, "ADVAPI32.DLL did not load");
  if (!advapi) return;
  LookOpenKey open = (LookOpenKey)(void*)GetProcAddress(advapi, "RegOpenKeyExA");
  LookQueryValue query = (LookQueryValue)(void*)GetProcAddress(advapi, "RegQueryValueExA");
  LookCloseKey close = (LookCloseKey)(void*)GetProcAddress(advapi, "RegCloseKey");
  CHECK(open && query && close, "ADVAPI32 lacks a registry function");
  if (open && query && close) {
    HKEY key = NULL;
    CHECK_INT(ERROR_FILE_NOT_FOUND,
              open(HKEY_CURRENT_USER, "Software\\NuvConformance\\NoSuchKey", 0, KEY_QUERY_VALUE, &key));
    LookWriteDword("Zero", 0);
    CHECK_INT(ERROR_SUCCESS, open(HKEY_CURRENT_USER, kLookKey, 0, KEY_QUERY_VALUE, &key));
    if (key) {
      DWORD type = 0, value = 7, size = sizeof value;
      CHECK_INT(ERROR_SUCCESS, query(key, "Zero", NULL, &type, (LPBYTE)&value, &size));
      CHECK_INT(REG_DWORD, type);
      CHECK_INT(0, value);
      CHECK_INT(4, size);
      // Without a buffer, the size alone; too small a buffer, the size needed.
      size = 0;
      CHECK_INT(ERROR_SUCCESS, query(key, "Zero", NULL, NULL, NULL, &size));
      CHECK_INT(4, size);
      BYTE small[2];
      size = sizeof small;
      CHECK_INT(ERROR_MORE_DATA, query(key, "Zero", NULL, &type, small, &size));
      CHECK_INT(4, size);
      size = sizeof value;
      CHECK_INT(ERROR_FILE_NOT_FOUND, query(key, "Missing", NULL, &type, (LPBYTE)&value, &size));
      CHECK_INT(ERROR_SUCCESS, close(key));
    }
  }
  LookRemoveKey();
  FreeLibrary(advapi);
}

// ---- High contrast, class background, corners ------------------------------------

// Wine reports high contrast always off; the simulated desktop's own tests
// turn it on.
void HighContrastIsReported() {
  HIGHCONTRASTA contrast;
  memset(&contrast, 0, sizeof contrast);
  contrast.cbSize = sizeof contrast;
  CHECK(SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0),
        "SPI_GETHIGHCONTRAST failed: %lu", (unsigned long)GetLastError());
  CHECK_INT(0, contrast.dwFlags & HCF_HIGHCONTRASTON);
  // A structure of another size is refused.
  contrast.cbSize = sizeof contrast + 4;
  CHECK(!SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0),
        "SPI_GETHIGHCONTRAST took a structure of %u bytes", (unsigned)contrast.cbSize);
}

void ClassBackgroundCanBeSetAnew() {
  HWND window = CreateLookWindow("look background", 0);
  HBRUSH brush = CreateSolidBrush(RGB(32, 32, 32));
  DWORD before = GetClassLongA(window, GCL_HBRBACKGROUND);
  CHECK(before == (DWORD)(ULONG_PTR)GetSysColorBrush(COLOR_MENU), "the class background is %lx",
        (unsigned long)before);
  CHECK_INT(before, SetClassLongA(window, GCL_HBRBACKGROUND, (LONG)(LONG_PTR)brush));
  CHECK(GetClassLongA(window, GCL_HBRBACKGROUND) == (DWORD)(ULONG_PTR)brush,
        "the new class background did not stay");
  SetClassLongA(window, GCL_HBRBACKGROUND, (LONG)before);
  DestroyWindow(window);
  DeleteObject(brush);
}

typedef HRESULT(WINAPI* LookSetAttribute)(HWND, DWORD, LPCVOID, DWORD);

// DWMWA_WINDOW_CORNER_PREFERENCE: Windows 11 takes DWMWCP_ROUND, earlier
// systems refuse the attribute with E_INVALIDARG (the simulated desktop as
// Windows 8 by default). Wine 8's dwmapi does not draw corners; the case
// records its answer, which is one of the two.
void CornerPreferenceAnswer() {
  HMODULE dwmapi = LoadLibraryExA("dwmapi.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!dwmapi) return;
  LookSetAttribute set = (LookSetAttribute)(void*)GetProcAddress(dwmapi, "DwmSetWindowAttribute");
  CHECK(set != NULL, "dwmapi.dll has no DwmSetWindowAttribute");
  if (set) {
    HWND window = CreateLookWindow("look corners", WS_EX_TOOLWINDOW);
    DWORD round = 2;
    HRESULT result = set(window, 33, &round, sizeof round);
    if (ConformanceOnWine()) {
      CHECK(result == S_OK || result == E_INVALIDARG, "DwmSetWindowAttribute gave %lx",
            (unsigned long)result);
    } else {
      CHECK_INT(E_INVALIDARG, result);
    }
    DestroyWindow(window);
  }
  FreeLibrary(dwmapi);
}

}  // namespace

void RunLookConformanceCases(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = LookWindowProc;
  wc.hInstance = ConformanceInstance();
  wc.hbrBackground = GetSysColorBrush(COLOR_MENU);
  wc.lpszClassName = kLookClass;
  CHECK(RegisterClassA(&wc) != 0, "the look class did not register");
  EventsReachTheHookThread();
  MinimizedWindowGoesToTheBottom();
  RegistryValuesThroughAdvapi();
  HighContrastIsReported();
  ClassBackgroundCanBeSetAnew();
  CornerPreferenceAnswer();
  UnregisterClassA(kLookClass, ConformanceInstance());
}
