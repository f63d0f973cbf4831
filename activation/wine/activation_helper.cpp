// Helper program of the activation Wine test: owns one top-level window of its
// own process, or reports the foreground lock timeout as seen by a fresh process.
//
//   activation_helper.exe window <title> <lifetime ms> <x>
//       Shows a window with that title at left edge x and runs its message loop until the
//       window is closed or the lifetime has passed. The window answers
//       HELPER_QUERY_MODULE with 1 when nuv.dll is loaded in this process.
//   activation_helper.exe locktimeout
//       Exits with SPI_GETFOREGROUNDLOCKTIMEOUT, or 0xFFFFFFF0 when it fails.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "platform/wine/helper_window.h"
#include "activation/wine/activation_helper.h"

static LRESULT CALLBACK HelperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case HELPER_QUERY_MODULE:
      return GetModuleHandleA("nuv.dll") ? 1 : 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

static int RunWindow(const char* title, DWORD lifetimeMs, int x) {
  if (!RegisterHelperClass(HELPER_CLASS, HelperWindowProc)) return 2;
  HWND window = CreateWindowExA(0, HELPER_CLASS, title, WS_OVERLAPPEDWINDOW, x, 60, 300, 200,
                                NULL, NULL, GetModuleHandleA(NULL), NULL);
  if (!window) return 3;
  // Shown without taking the activation: which window is in front is the
  // test's to decide, not a race with the helpers' start.
  ShowWindow(window, SW_SHOWNOACTIVATE);

  if (RunHelperLoop(lifetimeMs)) return 0;
  if (IsWindow(window)) DestroyWindow(window);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 2 && !strcmp(argv[1], "locktimeout")) {
    DWORD timeout = 0;
    if (!SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0)) return (int)0xFFFFFFF0;
    return (int)timeout;
  }
  if (argc >= 5 && !strcmp(argv[1], "window")) {
    return RunWindow(argv[2], (DWORD)strtoul(argv[3], NULL, 10), atoi(argv[4]));
  }
  return 1;
}
