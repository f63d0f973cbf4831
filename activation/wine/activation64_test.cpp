// Activation from, to and between 64-bit programs, in a 64-bit prefix where
// the plug-in runs under WoW64: a 64-bit helper program (window64.exe) and a
// 32-bit one (activation_helper.exe) own a window each. The real nuv.dll is
// started on a host thread, so its hook is in every 32-bit process; the
// host thread calls ActivateWindow of the logic linked into this test (the
// same sources as the DLL), as the switcher does when Alt is released.
#include "activation/activation.h"
#include "activation/wine/activation_helper.h"
#include "host/host.h"
#include "platform/wine/helpers.h"
#include "platform/wine64/window64.h"

#define HOST_UNLOAD (WM_APP + 7)
#define HOST_ACTIVATE (WM_APP + 8)

static char dllPath[MAX_PATH];
static char helperPath[MAX_PATH];
static char window64Path[MAX_PATH];
static PluginInitProc initPlugin;
static PluginUnloadProc unloadPlugin;
static HANDLE hostStarted, hostUnloaded, hostActivated;
static BOOL initResult;
static DWORD hostThreadId;

// Stands in for the host: starts the plug-in on a thread that pumps
// messages, carries out activations on that thread, and stops the plug-in
// there when asked.
static DWORD WINAPI HostThread(LPVOID) {
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
  initResult = initPlugin(dllPath, 1);
  LoadOptionalLibrary(LIBRARY_KERNEL32);
  SetEvent(hostStarted);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    if (!msg.hwnd && msg.message == HOST_ACTIVATE) {
      ActivateWindow((HWND)msg.wParam);
      SetEvent(hostActivated);
      continue;
    }
    if (!msg.hwnd && msg.message == HOST_UNLOAD) {
      UnloadOptionalLibrary(LIBRARY_KERNEL32);
      unloadPlugin();
      SetEvent(hostUnloaded);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

// ActivateWindow on the host thread; 1 when it returned within the bound.
static int Activate(HWND target) {
  ResetEvent(hostActivated);
  PostThreadMessageA(hostThreadId, HOST_ACTIVATE, (WPARAM)target, 0);
  return WaitForSingleObject(hostActivated, 5000) == WAIT_OBJECT_0;
}

static int HelperHasPlugin(HWND window) {
  DWORD_PTR loaded = 0;
  if (!SendMessageTimeoutA(window, HELPER_QUERY_MODULE, 0, 0, SMTO_ABORTIFHUNG, 5000, &loaded))
    return -1;
  return (int)loaded;
}

static int UnderWow64(void) {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

START_TEST(activation64) {
  if (!UnderWow64()) {
    skip("not under WoW64: a 32-bit prefix runs no 64-bit program\n");
    return;
  }
  if (!wtest_find_file("nuv.dll", dllPath, MAX_PATH) ||
      !wtest_find_file("activation_helper.exe", helperPath, MAX_PATH) ||
      !wtest_find_file("window64.exe", window64Path, MAX_PATH)) {
    ok(0, "nuv.dll, activation_helper.exe or window64.exe not found beside the test\n");
    return;
  }
  HMODULE nuv;
  if (!LoadPlugin(dllPath, &nuv, &initPlugin, &unloadPlugin)) return;

  HelperProcess wide, narrow;
  char line[MAX_PATH + 128];
  _snprintf(line, sizeof line, "\"%s\" NuvActivation64 45000 40", window64Path);
  line[sizeof line - 1] = 0;
  int started = StartHelperProcess(line, WINDOW64_CLASS, "NuvActivation64", &wide);
  _snprintf(line, sizeof line, "\"%s\" window NuvActivation32 45000 400", helperPath);
  line[sizeof line - 1] = 0;
  started = StartHelperProcess(line, HELPER_CLASS, "NuvActivation32", &narrow) && started;
  ok(started, "the helper windows did not appear\n");
  if (!started) {
    StopHelperProcess(&wide, 5000);
    StopHelperProcess(&narrow, 5000);
    return;
  }
  DWORD_PTR pointerSize = 0;
  SendMessageTimeoutA(wide.window, WINDOW64_QUERY_POINTER_SIZE, 0, 0, SMTO_ABORTIFHUNG, 5000,
                      &pointerSize);
  ok(pointerSize == 8, "window64.exe is not a 64-bit program: pointers of %lu bytes\n",
     (unsigned long)pointerSize);

  hostStarted = CreateEventA(NULL, TRUE, FALSE, NULL);
  hostUnloaded = CreateEventA(NULL, TRUE, FALSE, NULL);
  hostActivated = CreateEventA(NULL, TRUE, FALSE, NULL);
  HANDLE host = CreateThread(NULL, 0, HostThread, NULL, 0, &hostThreadId);
  ok(WaitForSingleObject(hostStarted, 10000) == WAIT_OBJECT_0, "TTBEvent_Init did not return\n");
  ok(initResult == 1, "TTBEvent_Init returned %d\n", initResult);

  // What the plug-in cannot rely on: a request sent to the 64-bit window is
  // answered, but no hook carries it out there.
  ok(MakeForeground(wide.window), "the 64-bit window did not take the foreground\n");
  DWORD_PTR result = 0;
  ok(SendMessageTimeoutA(wide.window, WM_NULL, (WPARAM)narrow.window, 0, SMTO_ABORTIFHUNG, 5000,
                         &result) != 0,
     "request to the 64-bit window not answered\n");
  ok(!WaitForeground(narrow.window, 500),
     "a request was carried out inside the 64-bit program after all\n");

  // With the 64-bit window in front, the 32-bit window comes forward.
  ok(MakeForeground(wide.window), "the 64-bit window did not take the foreground\n");
  ok(Activate(narrow.window), "ActivateWindow did not return\n");
  ok(WaitForeground(narrow.window, 3000),
     "from 64-bit: foreground is %p, not the 32-bit window %p (64-bit %p)\n",
     GetForegroundWindow(), narrow.window, wide.window);

  // A minimized one is restored as well.
  ShowWindow(narrow.window, SW_MINIMIZE);
  ok(IsIconic(narrow.window), "the 32-bit window did not minimize\n");
  ok(MakeForeground(wide.window), "the 64-bit window did not take the foreground\n");
  ok(Activate(narrow.window), "ActivateWindow did not return\n");
  ok(WaitForeground(narrow.window, 3000) && !IsIconic(narrow.window),
     "minimized, from 64-bit: foreground %p, iconic %d\n", GetForegroundWindow(),
     IsIconic(narrow.window));

  // From the 32-bit window in front, the request hands over to the 64-bit
  // window, carried out by the plug-in's hook in the 32-bit program.
  ok(MakeForeground(narrow.window), "the 32-bit window did not take the foreground\n");
  ok(Activate(wide.window), "ActivateWindow did not return\n");
  ok(WaitForeground(wide.window, 3000),
     "to 64-bit: foreground is %p, not the 64-bit window %p (32-bit %p)\n",
     GetForegroundWindow(), wide.window, narrow.window);
  ok(HelperHasPlugin(narrow.window) == 1, "the request did not reach the hook in the 32-bit program\n");

  PostThreadMessageA(hostThreadId, HOST_UNLOAD, 0, 0);
  ok(WaitForSingleObject(hostUnloaded, 10000) == WAIT_OBJECT_0, "TTBEvent_Unload did not return\n");
  StopHelperProcess(&wide, 5000);
  StopHelperProcess(&narrow, 5000);
  PostThreadMessageA(hostThreadId, WM_QUIT, 0, 0);
  ok(WaitForSingleObject(host, 5000) == WAIT_OBJECT_0, "the host thread did not end\n");
  CloseHandle(host);
  CloseHandle(hostStarted);
  CloseHandle(hostUnloaded);
  CloseHandle(hostActivated);
}
