// The other threads and programs of the conformance cases on the real window
// system: a window made and served by a second thread of this process, and
// the helper program conformance_helper.exe, beside the test program,
// started with the arguments a case gives and found by the window it makes.
// Natively the cases describe the same windows on the simulated desktop.
#pragma once

#include "platform/conformance/check.h"

// A window of a second thread of this process, and that thread.
struct ConformanceThreadWindow {
  HWND window;
#ifdef _WIN32
  HANDLE thread;
  DWORD threadId;
  HANDLE ready;
  DWORD exStyle;
  const char* windowClass;
  const char* title;
  DWORD style;
  int x, y;
#endif
};

#ifdef _WIN32
inline DWORD WINAPI ConformanceThreadWindowMain(LPVOID param) {
  ConformanceThreadWindow* t = (ConformanceThreadWindow*)param;
  t->window = CreateWindowExA(t->exStyle, t->windowClass, t->title, t->style, t->x, t->y, 100, 60,
                              NULL, NULL, ConformanceInstance(), NULL);
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
  SetEvent(t->ready);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
  if (t->window) DestroyWindow(t->window);
  return 0;
}

// Starts a thread that makes a 100x60 window of windowClass at x,y and
// serves it until ConformanceStopThreadWindow; waits at most 10 s for the
// window. True when it is there.
inline bool ConformanceStartThreadWindow(ConformanceThreadWindow* t, DWORD exStyle,
                                         const char* windowClass, const char* title, DWORD style,
                                         int x, int y) {
  memset(t, 0, sizeof *t);
  t->exStyle = exStyle;
  t->windowClass = windowClass;
  t->title = title;
  t->style = style;
  t->x = x;
  t->y = y;
  t->ready = CreateEventA(NULL, TRUE, FALSE, NULL);
  t->thread = CreateThread(NULL, 0, ConformanceThreadWindowMain, t, 0, &t->threadId);
  if (!t->thread || WaitForSingleObject(t->ready, 10000) != WAIT_OBJECT_0) return false;
  return t->window != NULL;
}

// Ends the thread (its window goes with it) and closes its handles.
inline void ConformanceStopThreadWindow(ConformanceThreadWindow* t) {
  if (t->thread) {
    PostThreadMessageA(t->threadId, WM_QUIT, 0, 0);
    WaitForSingleObject(t->thread, 10000);
    CloseHandle(t->thread);
  }
  if (t->ready) CloseHandle(t->ready);
}

struct ConformanceHelperSearch {
  DWORD processId;
  const char* windowClass;
  HWND found;
};

inline BOOL CALLBACK ConformanceFindHelperWindow(HWND window, LPARAM param) {
  ConformanceHelperSearch* search = (ConformanceHelperSearch*)param;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[64];
  if (process == search->processId && GetClassNameA(window, name, sizeof name) &&
      strcmp(name, search->windowClass) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Starts conformance_helper.exe with arguments and waits at most 10 s for
// its window of windowClass: a top-level one, or with parent a child of
// parent (this thread's messages handled meanwhile, since the child's
// creation talks to its parent). False when the program did not start; then
// *process is NULL. *window stays NULL when the window did not appear. The
// caller closes *process (ConformanceStopProgram).
inline bool ConformanceStartHelper(const char* arguments, const char* windowClass, HWND parent,
                                   HANDLE* process, DWORD* processId, HWND* window) {
  *process = NULL;
  *processId = 0;
  *window = NULL;
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  char* slash = strrchr(path, '\\');
  if (slash) slash[1] = 0;
  char line[2 * MAX_PATH];
  _snprintf(line, sizeof line, "\"%sconformance_helper.exe\" %s", path, arguments);
  line[sizeof line - 1] = 0;
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info;
  if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info)) return false;
  CloseHandle(info.hThread);
  *process = info.hProcess;
  *processId = info.dwProcessId;
  ConformanceHelperSearch search = {info.dwProcessId, windowClass, NULL};
  for (DWORD start = GetTickCount(); !search.found && GetTickCount() - start < 10000; Sleep(20)) {
    if (parent) {
      EnumChildWindows(parent, ConformanceFindHelperWindow, (LPARAM)&search);
      MSG msg;
      while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    } else {
      EnumWindows(ConformanceFindHelperWindow, (LPARAM)&search);
    }
  }
  *window = search.found;
  return true;
}
#endif
