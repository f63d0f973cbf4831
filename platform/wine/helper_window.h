// What the helper programs of the Wine tests (the 32-bit ones and the 64-bit
// window64.exe) share: their window class and their bounded message loop.
// Needs no more than windows.h, so that both cross compilers build it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string.h>

// Registers a window class of that name and procedure, with the arrow cursor
// and the window colour as background; 0 when it fails.
static inline int RegisterHelperClass(const char* name, WNDPROC procedure) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = name;
  return RegisterClassA(&wc) ? 1 : 0;
}

// Runs the message loop until WM_QUIT (1) or until lifetimeMs have passed
// (0): bounded, so that a helper ends by itself even when nobody closes it.
static inline int RunHelperLoop(DWORD lifetimeMs) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= lifetimeMs) return 0;
    MsgWaitForMultipleObjects(0, NULL, FALSE, lifetimeMs - elapsed, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 1;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}
