// The activation request on the real window system, black-box through nuv.dll:
// two helper processes own a window each, and a request sent to the first one
// must be carried out by the plug-in's hook inside the first helper's process.
#include <string>

#include "activation/wine/activation_helper.h"
#include "platform/wine/helpers.h"

#define HOST_UNLOAD (WM_APP + 7)

static char dllPath[MAX_PATH];
static char helperPath[MAX_PATH];
static PluginInitProc initPlugin;
static PluginUnloadProc unloadPlugin;
static HANDLE hostStarted, hostUnloaded;
static BOOL initResult;
static DWORD hostThreadId;

// Stands in for the host: starts the plug-in on a thread that pumps messages,
// as the host does, and stops it on that same thread when asked.
static DWORD WINAPI HostThread(LPVOID) {
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);  // the thread's queue exists before Init
  initResult = initPlugin(dllPath, 1);
  SetEvent(hostStarted);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    if (!msg.hwnd && msg.message == HOST_UNLOAD) {
      unloadPlugin();
      SetEvent(hostUnloaded);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

static int StartHelper(const char* title, int x, HelperProcess* helper) {
  char line[MAX_PATH + 128];
  _snprintf(line, sizeof line, "\"%s\" window %s 45000 %d", helperPath, title, x);
  line[sizeof line - 1] = 0;
  return StartHelperProcess(line, HELPER_CLASS, title, helper);
}

static void StopHelper(HelperProcess* helper) { StopHelperProcess(helper, 5000); }

// The request exactly as the plug-in sends it: WM_NULL, wParam the target,
// lParam 0, waiting for the receiving thread with a bound.
static int SendRequest(HWND foreground, HWND target) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(foreground, WM_NULL, (WPARAM)target, 0, SMTO_ABORTIFHUNG, 5000,
                             &result) != 0;
}

static int HelperHasPlugin(HWND window) {
  DWORD_PTR loaded = 0;
  if (!SendMessageTimeoutA(window, HELPER_QUERY_MODULE, 0, 0, SMTO_ABORTIFHUNG, 5000, &loaded))
    return -1;
  return (int)loaded;
}

// The lock timeout as a process that has never read it sees it: under Wine
// each process keeps its own copy of a system parameter once it has read
// it, so only a fresh process shows what the plug-in left behind.
static DWORD FreshLockTimeout(void) {
  char line[MAX_PATH + 32];
  _snprintf(line, sizeof line, "\"%s\" locktimeout", helperPath);
  line[sizeof line - 1] = 0;
  return (DWORD)wtest_run_child(line, 10000);
}

START_TEST(activation) {
  if (!wtest_find_file("nuv.dll", dllPath, MAX_PATH) ||
      !wtest_find_file("activation_helper.exe", helperPath, MAX_PATH)) {
    ok(0, "nuv.dll or activation_helper.exe not found beside the test\n");
    return;
  }
  HMODULE nuv;
  if (!LoadPlugin(dllPath, &nuv, &initPlugin, &unloadPlugin)) return;

  // A lock timeout that nothing else uses, so that "unchanged" can fail.
  const DWORD marker = 123457;
  DWORD original = FreshLockTimeout();
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, (LPVOID)(UINT_PTR)marker, 0);
  int lockVisible = FreshLockTimeout() == marker;
  if (!lockVisible) skip("a fresh process does not see the lock timeout set here\n");

  HelperProcess one, two;
  int started = StartHelper("NuvActivationOne", 40, &one);
  started = StartHelper("NuvActivationTwo", 400, &two) && started;
  ok(started, "the helper windows did not appear\n");
  if (!started) {
    StopHelper(&one);
    StopHelper(&two);
    return;
  }

  // Without the plug-in the same message is an ordinary WM_NULL: the check
  // below that it activates is about the hook, not about the message.
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  ok(SendRequest(one.window, two.window), "request before start not answered\n");
  ok(!WaitForeground(two.window, 500), "a request was carried out before the plug-in started\n");
  ok(HelperHasPlugin(one.window) == 0, "nuv.dll already loaded in helper one\n");

  hostStarted = CreateEventA(NULL, TRUE, FALSE, NULL);
  hostUnloaded = CreateEventA(NULL, TRUE, FALSE, NULL);
  HANDLE host = CreateThread(NULL, 0, HostThread, NULL, 0, &hostThreadId);
  ok(WaitForSingleObject(hostStarted, 10000) == WAIT_OBJECT_0, "TTBEvent_Init did not return\n");
  ok(initResult == 1, "TTBEvent_Init returned %d\n", initResult);

  // With helper one in front, the request brings helper two forward, carried
  // out by the hook in helper one's process. Under Wine 8 the detach after
  // AttachThreadInput + SetForegroundWindow can leave no foreground window at
  // all; the plug-in sets the target once more when that happens, so this
  // check stays strict, and a foreground of 0 here means that step is missing.
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  ok(SendRequest(one.window, two.window), "request not answered\n");
  int landed = WaitForeground(two.window, 3000);
  ok(landed, "request: foreground is %p, not helper two %p (helper one %p)\n",
     GetForegroundWindow(), two.window, one.window);
  ok(HelperHasPlugin(one.window) == 1, "the request was not handled by the hook in helper one\n");
  if (lockVisible) {
    DWORD after = FreshLockTimeout();
    ok(after == marker, "lock timeout after the request: %lu, expected %lu\n",
       (unsigned long)after, (unsigned long)marker);
  }

  // wParam 0: taken as a request for no window, it changes nothing.
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  ok(SendRequest(one.window, NULL), "request for no window not answered\n");
  ok(!WaitForeground(two.window, 500) && GetForegroundWindow() == one.window,
     "request for no window: foreground is %p, expected helper one %p\n", GetForegroundWindow(),
     one.window);
  if (lockVisible) ok(FreshLockTimeout() == marker, "lock timeout changed by a request for no window\n");

  // A minimized target is restored.
  ShowWindow(two.window, SW_MINIMIZE);
  ok(IsIconic(two.window), "helper two did not minimize\n");
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  ok(SendRequest(one.window, two.window), "request for a minimized window not answered\n");
  int restored = 0;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 3000 && !restored; Sleep(20))
    restored = !IsIconic(two.window);
  ok(restored, "a request for a minimized window did not restore it\n");

  // After TTBEvent_Unload the hook is gone: the request is an ordinary message again.
  PostThreadMessageA(hostThreadId, HOST_UNLOAD, 0, 0);
  ok(WaitForSingleObject(hostUnloaded, 10000) == WAIT_OBJECT_0, "TTBEvent_Unload did not return\n");
  if (IsIconic(two.window)) ShowWindow(two.window, SW_RESTORE);
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  ok(SendRequest(one.window, two.window), "request after unload not answered\n");
  ok(!WaitForeground(two.window, 700), "a request was carried out after TTBEvent_Unload\n");

  StopHelper(&one);
  StopHelper(&two);
  PostThreadMessageA(hostThreadId, WM_QUIT, 0, 0);
  ok(WaitForSingleObject(host, 5000) == WAIT_OBJECT_0, "the host thread did not end\n");
  CloseHandle(host);
  CloseHandle(hostStarted);
  CloseHandle(hostUnloaded);
  if (original != (DWORD)-1 && original != 0xFFFFFFF0)
    SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, (LPVOID)(UINT_PTR)original, 0);
}
