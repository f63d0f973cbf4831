// The plug-in image loaded into a Wine test program (and a private copy of
// it to load), helper processes that own a window each, as the tests start
// and stop them and as they serve their windows, and waits on the
// foreground and on a window's visibility. Every wait is bounded; between
// looks it passes the time with wtest_pause.
#pragma once

#include "platform/wine/wtest.h"

// How the waits below pass ms milliseconds: Sleep, unless the program set
// its own (one that keeps the windows of its own thread answering).
typedef void (*WtestPause)(DWORD ms);
static inline void wtest_sleep(DWORD ms) { Sleep(ms); }
static inline WtestPause* wtest_pause_cell(void) {
  static WtestPause pause = wtest_sleep;
  return &pause;
}
static inline void wtest_set_pause(WtestPause pause) { *wtest_pause_cell() = pause; }
static inline void wtest_pause(DWORD ms) { (*wtest_pause_cell())(ms); }

// Under Wine on Xvfb a window that appears under the pointer (the list,
// centred where the pointer rests by default) makes the X server report its
// own keyboard state, on which no key is down, and Wine forgets every
// injected key still held (the conformance cases record it). A test that
// holds keys first moves the pointer to the bottom-right corner of the
// primary screen, where none of its windows appears, and lets the move's
// own events pass.
static inline void PointerAside(void) {
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  wtest_pause(100);
}

// The plug-in's two lifecycle exports.
typedef BOOL(WINAPI* PluginInitProc)(char* fileName, DWORD_PTR data);
typedef BOOL(WINAPI* PluginUnloadProc)(void);

// Loads the plug-in image at path (*module, NULL when it does not load) and
// finds its lifecycle exports, with a check each; 1 when all is there.
static inline int LoadPlugin(const char* path, HMODULE* module, PluginInitProc* init,
                             PluginUnloadProc* unload) {
  *init = NULL;
  *unload = NULL;
  *module = LoadLibraryA(path);
  ok(*module != NULL, "LoadLibraryA(%s) failed: %lu\n", path, (unsigned long)GetLastError());
  if (!*module) return 0;
  *init = (PluginInitProc)(void*)GetProcAddress(*module, "TTBEvent_Init");
  *unload = (PluginUnloadProc)(void*)GetProcAddress(*module, "TTBEvent_Unload");
  ok(*init && *unload, "the lifecycle exports of %s are missing\n", path);
  return *init && *unload ? 1 : 0;
}

// Copies the shipped nuv.dll into folder (beside this program, made when
// missing) so that it has a nuv.ini of its own there, none yet: dllPath and
// iniPath (MAX_PATH each) get the copy's and the ini's paths. 1 when copied.
static inline int PreparePrivateDll(const char* folder, char* dllPath, char* iniPath) {
  char shipped[MAX_PATH];
  if (!wtest_find_file("nuv.dll", shipped, MAX_PATH)) return 0;
  char dir[MAX_PATH];
  lstrcpynA(dir, wtest_self_path(), MAX_PATH);
  char* slash = strrchr(dir, '\\');
  if (slash) slash[1] = 0;
  lstrcatA(dir, folder);
  CreateDirectoryA(dir, NULL);
  _snprintf(dllPath, MAX_PATH, "%s\\nuv.dll", dir);
  _snprintf(iniPath, MAX_PATH, "%s\\nuv.ini", dir);
  if (!CopyFileA(shipped, dllPath, FALSE)) return 0;
  DeleteFileA(iniPath);
  return 1;
}

// In a helper process whose windows are made: prints "ready" for the test
// and answers the windows' messages until the quit event is set, at most
// lifetimeMs.
static inline void ServeUntilQuit(HANDLE quit, DWORD lifetimeMs) {
  printf("ready\n");
  fflush(stdout);
  DWORD start = GetTickCount();
  while (GetTickCount() - start < lifetimeMs) {
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (MsgWaitForMultipleObjects(1, &quit, FALSE, 200, QS_ALLINPUT) == WAIT_OBJECT_0) break;
  }
}

// A helper process and its window (NULL until it has appeared).
struct HelperProcess {
  PROCESS_INFORMATION process;
  HWND window;
};

// Starts commandLine and waits at most 10 s for a visible window of that
// class and title; 1 when it is there.
static inline int StartHelperProcess(const char* commandLine, const char* windowClass,
                                     const char* title, HelperProcess* helper) {
  memset(helper, 0, sizeof *helper);
  char line[4096];
  lstrcpynA(line, commandLine, sizeof line);
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &helper->process))
    return 0;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; wtest_pause(20)) {
    helper->window = FindWindowA(windowClass, title);
    if (helper->window && IsWindowVisible(helper->window)) return 1;
  }
  return 0;
}

// Whether the helper's process has ended within timeoutMs.
static inline int HelperEnded(HelperProcess* helper, DWORD timeoutMs) {
  return helper->process.hProcess &&
         WaitForSingleObject(helper->process.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

// Closes the helper's window, waits at most closeMs for the process to end
// (kills it then) and closes its handles. Does nothing for one never started.
static inline void StopHelperProcess(HelperProcess* helper, DWORD closeMs) {
  if (!helper->process.hProcess) return;
  if (helper->window && IsWindow(helper->window)) PostMessageA(helper->window, WM_CLOSE, 0, 0);
  if (!HelperEnded(helper, closeMs)) {
    TerminateProcess(helper->process.hProcess, 1);
    WaitForSingleObject(helper->process.hProcess, 5000);
  }
  CloseHandle(helper->process.hThread);
  CloseHandle(helper->process.hProcess);
  memset(helper, 0, sizeof *helper);
}

// Waits for the event (or, without one, the time alone) at most timeoutMs
// while this thread keeps answering its windows' messages; 1 when the event
// is set (or without one, always).
static inline int PumpWait(HANDLE event, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return event ? WaitForSingleObject(event, 0) == WAIT_OBJECT_0 : 1;
    DWORD got = MsgWaitForMultipleObjects(event ? 1 : 0, event ? &event : NULL, FALSE,
                                          timeoutMs - elapsed, QS_ALLINPUT);
    if (event && got == WAIT_OBJECT_0) return 1;
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// Polls until the foreground window is the given one, at most timeoutMs.
static inline int WaitForeground(HWND window, DWORD timeoutMs) {
  for (DWORD start = GetTickCount();; wtest_pause(20)) {
    if (GetForegroundWindow() == window) return 1;
    if (GetTickCount() - start >= timeoutMs) return 0;
  }
}

// Puts a window in front and makes sure it stays there for a moment, so
// that a later change of the foreground is someone else's doing.
static inline int MakeForeground(HWND window) {
  SetForegroundWindow(window);
  if (!WaitForeground(window, 3000)) return 0;
  wtest_pause(150);
  return GetForegroundWindow() == window;
}

// Polls until the window is visible (visible non-zero) or hidden, at most timeoutMs.
static inline int WaitVisible(HWND window, int visible, DWORD timeoutMs) {
  for (DWORD start = GetTickCount();; wtest_pause(20)) {
    if ((IsWindowVisible(window) != 0) == (visible != 0)) return 1;
    if (GetTickCount() - start >= timeoutMs) return 0;
  }
}
