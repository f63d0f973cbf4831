// The hook thread: the keyboard and mouse hooks are called on the thread
// that installed them, and every key and mouse event of the desktop waits
// for that thread. This one does nothing but wait for its own messages, so
// no work of the host's (the switcher, the list, the painting, other
// plug-ins) ever holds an event back, and the system never skips or removes
// the hooks for being slow.
#include "hooks/hooks.h"

#include "host/host.h"
#include "tasks/tasks.h"

HANDLE hookThread;
DWORD hookThreadId;

static HANDLE hookThreadReady;  // set by the hook thread once both hooks are in, or failed
// Written by the hook thread before it sets hookThreadReady, read by the
// host thread after the wait: both hooks are installed.
static int hooksInstalled;

static DWORD WINAPI HookThreadProc(LPVOID parameter) {
  // The thread's message queue, so that the quit message can reach it.
  MSG msg;
  PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE);
  // An Alt release while the plug-in was stopped reached no hook: the next
  // hold masks its Alt again, and no switch is on.
  switchingActive = 0;
  EndLoneAltMask();
  keyboardHook = SetWindowsHookExA(WH_KEYBOARD_LL, KeyboardHookProc, moduleInstance, 0);
  if (keyboardHook) mouseHook = SetWindowsHookExA(WH_MOUSE_LL, MouseHookProc, moduleInstance, 0);
  int installed = keyboardHook && mouseHook;
  if (!installed && keyboardHook) UnhookWindowsHookEx(keyboardHook);
  if (!installed) {
    keyboardHook = 0;
    mouseHook = 0;
  }
  hooksInstalled = installed;
  SetEvent(hookThreadReady);
  if (!installed) return 1;
  WatchForeground();

  while (GetMessageA(&msg, 0, 0, 0) > 0) {
  }
  UnwatchForeground();
  UnhookWindowsHookEx(keyboardHook);
  UnhookWindowsHookEx(mouseHook);
  return 0;
}

int StartHookThread(void) {
  hooksInstalled = 0;
  hookThreadReady = CreateEventA(0, FALSE, FALSE, 0);
  if (!hookThreadReady) return 0;
  hookThread = CreateThread(0, 0, HookThreadProc, 0, 0, &hookThreadId);
  // The thread sets the event on every path; it only installs two hooks.
  if (hookThread) WaitForSingleObject(hookThreadReady, INFINITE);
  CloseHandle(hookThreadReady);
  hookThreadReady = 0;
  if (hookThread && hooksInstalled) return 1;
  if (hookThread) {
    // It ends by itself after a failed installation.
    WaitForSingleObject(hookThread, INFINITE);
    CloseHandle(hookThread);
  }
  hookThread = 0;
  hookThreadId = 0;
  return 0;
}

void StopHookThread(void) {
  if (!hookThread) return;
  // Its loop waits on nothing but its own messages, so it ends at once. The
  // module may be unloaded after this: no code of it may still run there.
  PostThreadMessageA(hookThreadId, WM_QUIT, 0, 0);
  WaitForSingleObject(hookThread, INFINITE);
  CloseHandle(hookThread);
  hookThread = 0;
  hookThreadId = 0;
  keyboardHook = 0;
  mouseHook = 0;
}
