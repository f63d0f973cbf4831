// A native 64-bit program for the Wine tier's 64-bit prefix, where the 32-bit
// plug-in runs under WoW64 beside programs its hook cannot enter. Built with
// the x86_64 cross compiler, beside the 32-bit test programs.
//
//   window64.exe <title> <lifetime ms> <x> [<windows>]
//       Shows <windows> top-level windows (1 by default) at left edge x, the
//       first titled <title>, the others "<title> 2", "<title> 3"..., without
//       taking the activation, and runs its message loop until every window
//       is closed or the lifetime has passed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/wine/helper_window.h"
#include "platform/wine64/window64.h"

static int openWindows;

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WINDOW64_QUERY_POINTER_SIZE:
      return (LRESULT)sizeof(void*);
    case WM_DESTROY:
      if (--openWindows <= 0) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int main(int argc, char** argv) {
  if (argc < 4) return 1;
  DWORD lifetimeMs = (DWORD)strtoul(argv[2], NULL, 10);
  int x = atoi(argv[3]);
  int count = argc >= 5 ? atoi(argv[4]) : 1;
  if (count < 1 || count > 8) return 1;

  if (!RegisterHelperClass(WINDOW64_CLASS, WindowProc)) return 2;
  HWND windows[8];
  for (int i = 0; i < count; i++) {
    char title[256];
    if (i == 0) {
      _snprintf(title, sizeof title, "%s", argv[1]);
    } else {
      _snprintf(title, sizeof title, "%s %d", argv[1], i + 1);
    }
    title[sizeof title - 1] = 0;
    windows[i] = CreateWindowExA(0, WINDOW64_CLASS, title, WS_OVERLAPPEDWINDOW, x + 30 * i,
                                 60 + 30 * i, 300, 200, NULL, NULL, GetModuleHandleA(NULL), NULL);
    if (!windows[i]) return 3;
    openWindows++;
    // Shown without taking the activation: which window is in front is the
    // test's to decide.
    ShowWindow(windows[i], SW_SHOWNOACTIVATE);
  }

  if (RunHelperLoop(lifetimeMs)) return 0;
  for (int i = 0; i < count; i++)
    if (IsWindow(windows[i])) DestroyWindow(windows[i]);
  return 0;
}
