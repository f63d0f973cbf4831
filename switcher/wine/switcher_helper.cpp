// Helper program of the switcher Wine test: owns one top-level window of a
// known title, place and size in a process of its own.
//
//   switcher_helper.exe window <title> <x> <y> <width> <height> <lifetime ms>
//       Shows the window without taking the activation and runs its message
//       loop until the window is closed or the lifetime has passed. Posting
//       SWITCHER_HELPER_HANG makes the thread stop answering for wParam ms.
//       The window's class icon is the 32-pixel image of the program's icon
//       group (switcher_helper.rc), which also has a 48-pixel one.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "platform/wine/helper_window.h"
#include "switcher/wine/switcher_helper.h"

static LRESULT CALLBACK HelperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case SWITCHER_HELPER_HANG:
      Sleep((DWORD)wParam);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

static int RunWindow(const char* title, int x, int y, int width, int height, DWORD lifetimeMs) {
  if (!RegisterHelperClass(SWITCHER_HELPER_CLASS, HelperWindowProc)) return 2;
  HWND window = CreateWindowExA(0, SWITCHER_HELPER_CLASS, title, WS_OVERLAPPEDWINDOW, x, y, width,
                                height, NULL, NULL, GetModuleHandleA(NULL), NULL);
  if (!window) return 3;
  HICON icon = (HICON)LoadImageA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(1), IMAGE_ICON, 32, 32, 0);
  if (icon) SetClassLongPtrA(window, GCLP_HICON, (LONG_PTR)icon);
  ShowWindow(window, SW_SHOWNOACTIVATE);

  if (RunHelperLoop(lifetimeMs)) return 0;
  if (IsWindow(window)) DestroyWindow(window);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 8 && !strcmp(argv[1], "window")) {
    return RunWindow(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]),
                     (DWORD)strtoul(argv[7], NULL, 10));
  }
  return 1;
}
