// The plug-in started from nuv.dll on a thread of the test that pumps
// messages, as the host starts it, and helper processes owning one window
// each: what the hook and mark Wine tests drive through nuv.dll.
#pragma once

#include "hooks/wine/menu_helper.h"
#include "platform/wine/helpers.h"
#include "switcher/switcher.h"

#define DESKTOP_HOST_UNLOAD (WM_APP + 7)
// Posted to the host's thread: it sleeps wParam milliseconds inside the
// message, as a host busy with long work (another plug-in's) does.
#define DESKTOP_HOST_BUSY (WM_APP + 8)

struct PluginHost {
  char path[MAX_PATH];
  HMODULE module;
  PluginInitProc init;
  PluginUnloadProc unload;
  HANDLE thread, started, unloaded;
  DWORD threadId;
  BOOL initResult;
  HWND switcher;  // the "Nuv" window the plug-in made in this process
};

static inline DWORD WINAPI DesktopHostThread(LPVOID param) {
  PluginHost* host = (PluginHost*)param;
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);  // the thread's queue exists before Init
  host->initResult = host->init(host->path, 1);
  SetEvent(host->started);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    if (!msg.hwnd && msg.message == DESKTOP_HOST_BUSY) {
      Sleep((DWORD)msg.wParam);
      continue;
    }
    if (!msg.hwnd && msg.message == DESKTOP_HOST_UNLOAD) {
      host->unload();
      SetEvent(host->unloaded);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

static inline BOOL CALLBACK DesktopFindSwitcher(HWND window, LPARAM param) {
  PluginHost* host = (PluginHost*)param;
  char name[16];
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && GetClassNameA(window, name, sizeof name) &&
      !strcmp(name, "Nuv")) {
    host->switcher = window;
    return FALSE;
  }
  return TRUE;
}

// Loads the plug-in image of that name (beside the test) and starts it.
static inline int StartPluginHost(const char* dllName, PluginHost* host) {
  memset(host, 0, sizeof *host);
  if (!wtest_find_file(dllName, host->path, MAX_PATH)) {
    ok(0, "%s not found beside the test\n", dllName);
    return 0;
  }
  if (!LoadPlugin(host->path, &host->module, &host->init, &host->unload)) return 0;
  host->started = CreateEventA(NULL, TRUE, FALSE, NULL);
  host->unloaded = CreateEventA(NULL, TRUE, FALSE, NULL);
  host->thread = CreateThread(NULL, 0, DesktopHostThread, host, 0, &host->threadId);
  if (WaitForSingleObject(host->started, 10000) != WAIT_OBJECT_0 || host->initResult != 1) {
    ok(0, "TTBEvent_Init of %s did not return 1\n", dllName);
    return 0;
  }
  EnumWindows(DesktopFindSwitcher, (LPARAM)host);
  ok(host->switcher != NULL, "no switcher window after the start of %s\n", dllName);
  return host->switcher != NULL;
}

static inline void StopPluginHost(PluginHost* host) {
  if (host->thread) {
    PostThreadMessageA(host->threadId, DESKTOP_HOST_UNLOAD, 0, 0);
    ok(WaitForSingleObject(host->unloaded, 10000) == WAIT_OBJECT_0,
       "TTBEvent_Unload did not return\n");
    PostThreadMessageA(host->threadId, WM_QUIT, 0, 0);
    ok(WaitForSingleObject(host->thread, 5000) == WAIT_OBJECT_0, "the host thread did not end\n");
    CloseHandle(host->thread);
  }
  if (host->started) CloseHandle(host->started);
  if (host->unloaded) CloseHandle(host->unloaded);
  if (host->module) FreeLibrary(host->module);
  memset(host, 0, sizeof *host);
}

// The host's thread busy for ms from now (it is inside the work on return).
static inline void MakeHostBusy(PluginHost* host, DWORD ms) {
  PostThreadMessageA(host->threadId, DESKTOP_HOST_BUSY, ms, 0);
  Sleep(30);
}

// A switcher message posted as the hooks post it.
static inline void PostToSwitcher(PluginHost* host, UINT message) {
  PostMessageA(host->switcher, message, 0, 0);
}

typedef HelperProcess MenuHelper;

// Starts a helper whose window is titled title at left edge x, in state
// "normal", "maximized" or "minimized", and waits until it is there.
static inline int StartMenuHelper(const char* title, int x, const char* state, MenuHelper* helper) {
  memset(helper, 0, sizeof *helper);
  char exe[MAX_PATH];
  if (!wtest_find_file("menu_helper.exe", exe, MAX_PATH)) return 0;
  char line[MAX_PATH + 128];
  _snprintf(line, sizeof line, "\"%s\" %s 60000 %d %s", exe, title, x, state);
  line[sizeof line - 1] = 0;
  return StartHelperProcess(line, MENU_HELPER_CLASS, title, helper);
}

static inline void StopMenuHelper(MenuHelper* helper) { StopHelperProcess(helper, 5000); }

// The helper's counts (menu_helper.h); -1 when it does not answer.
static inline LRESULT QueryMenuHelper(MenuHelper* helper) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(helper->window, MENU_HELPER_QUERY, 0, 0, SMTO_ABORTIFHUNG, 5000,
                           &answer))
    return -1;
  return (LRESULT)answer;
}

static inline DWORD_PTR AskMenuHelper(MenuHelper* helper, UINT query) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(helper->window, query, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer)) return 0;
  return answer;
}

// When the helper's window was last activated (a tick count), 0 if never.
static inline DWORD LastActivation(MenuHelper* helper) {
  return (DWORD)AskMenuHelper(helper, MENU_HELPER_QUERY_ACTIVATED);
}

// The first window command the helper received (SC_MINIMIZE...), 0 if none.
static inline UINT FirstCommand(MenuHelper* helper) {
  return (UINT)AskMenuHelper(helper, MENU_HELPER_QUERY_COMMAND);
}

// One key pressed or released as the keyboard would, from this thread.
static inline void InjectKey(WORD vk, int up) {
  INPUT input;
  memset(&input, 0, sizeof input);
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  ok(SendInput(1, &input, sizeof(INPUT)) == 1, "SendInput of key %#x failed\n", vk);
}
