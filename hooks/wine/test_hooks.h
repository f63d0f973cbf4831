// Low-level hooks of the Wine tests, each on a thread of the test that does
// nothing but wait for its messages, and the front hook that makes Wine 8
// report Alt as Windows does.
#pragma once

#include "platform/wine/wtest.h"

// A hook of the test on a thread of its own that does nothing but wait
// for its messages.
struct TestHook {
  HANDLE thread;
  DWORD id;
  HANDLE ready;
  HOOKPROC proc;
  HHOOK hook;
};

static inline DWORD WINAPI TestHookThread(LPVOID parameter) {
  TestHook* t = (TestHook*)parameter;
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
  t->hook = SetWindowsHookExA(WH_KEYBOARD_LL, t->proc, GetModuleHandleA(NULL), 0);
  SetEvent(t->ready);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
  }
  if (t->hook) UnhookWindowsHookEx(t->hook);
  return 0;
}

static inline int StartTestHook(TestHook* t, HOOKPROC proc) {
  memset(t, 0, sizeof *t);
  t->proc = proc;
  t->ready = CreateEventA(NULL, FALSE, FALSE, NULL);
  t->thread = CreateThread(NULL, 0, TestHookThread, t, 0, &t->id);
  int started = t->thread && WaitForSingleObject(t->ready, 5000) == WAIT_OBJECT_0 && t->hook;
  ok(started, "the test's hook thread did not start\n");
  return started;
}

static inline void StopTestHook(TestHook* t) {
  if (t->thread) {
    PostThreadMessageA(t->id, WM_QUIT, 0, 0);
    ok(WaitForSingleObject(t->thread, 5000) == WAIT_OBJECT_0, "the test's hook thread did not end\n");
    CloseHandle(t->thread);
  }
  if (t->ready) CloseHandle(t->ready);
  memset(t, 0, sizeof *t);
}

// One key pressed or released with SendInput.
static inline void TestInjectKey(WORD vk, int up) {
  INPUT input;
  memset(&input, 0, sizeof input);
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof(INPUT));
}

// The tail: a hook installed before the plug-in's, so called after them,
// that notes when PASSED_KEY presses reach it.
static const WORD PASSED_KEY = 0x7C;  // VK_F13: nothing uses it
static TestHook tail;
static LARGE_INTEGER frequency;
static volatile LONG tailSeen;      // PASSED_KEY presses seen
static LARGE_INTEGER tailSeenAt;    // when the last one was seen

static inline LRESULT CALLBACK TailHook(int code, WPARAM wParam, LPARAM lParam) {
  const KBDLLHOOKSTRUCT* e = (const KBDLLHOOKSTRUCT*)lParam;
  if (code == HC_ACTION && e->vkCode == PASSED_KEY && wParam == WM_KEYDOWN) {
    QueryPerformanceCounter(&tailSeenAt);
    InterlockedIncrement(&tailSeen);
  }
  return CallNextHookEx(tail.hook, code, wParam, lParam);
}

// Milliseconds from the injection of PASSED_KEY until the tail saw it; -1
// when it did not within a second.
static inline double KeyLatency(void) {
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LONG before = tailSeen;
  LARGE_INTEGER start, now;
  QueryPerformanceCounter(&start);
  TestInjectKey(PASSED_KEY, 0);
  for (;;) {
    if (tailSeen != before) break;
    QueryPerformanceCounter(&now);
    if ((now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart > 1000) {
      TestInjectKey(PASSED_KEY, 1);
      return -1;
    }
    Sleep(0);
  }
  double ms = (tailSeenAt.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
  TestInjectKey(PASSED_KEY, 1);
  return ms < 0 ? 0 : ms;
}

// The median of n values (sorts them).
static inline double Median(double* values, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && values[j] < values[j - 1]; --j) {
      double t = values[j];
      values[j] = values[j - 1];
      values[j - 1] = t;
    }
  return values[n / 2];
}

// The front hook. Wine 8 never sets LLKHF_ALTDOWN; installed after the
// plug-in's hooks (so called before them), this hook sets it as Windows
// does, on Alt's own press and on every key while Alt is held, not on Alt's
// release, and passes the event on: the plug-in's hooks then see Alt+Tab
// and Alt+Escape as on Windows.
static TestHook front;
static int frontAltHeld;

static inline int IsAltKey(DWORD vk) { return vk == VK_LMENU || vk == VK_RMENU || vk == VK_MENU; }

static inline LRESULT CALLBACK AltDownHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code != HC_ACTION) return CallNextHookEx(front.hook, code, wParam, lParam);
  KBDLLHOOKSTRUCT e = *(const KBDLLHOOKSTRUCT*)lParam;
  int up = wParam == WM_KEYUP || wParam == WM_SYSKEYUP;
  if (IsAltKey(e.vkCode)) frontAltHeld = !up;
  if (frontAltHeld && !(IsAltKey(e.vkCode) && up)) e.flags |= LLKHF_ALTDOWN;
  return CallNextHookEx(front.hook, code, wParam, (LPARAM)&e);
}

static inline int StartFrontHook(void) {
  frontAltHeld = 0;
  return StartTestHook(&front, AltDownHook);
}

static inline void StopFrontHook(void) { StopTestHook(&front); }
