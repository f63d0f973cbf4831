// Helper program of the titles Wine test: owns one Unicode window, titled in
// Greek with CreateWindowExW, in a process of its own.
//
//   titles_helper.exe <x> <y> <width> <height> <lifetime ms>
//       Shows the window without taking the activation and runs its message
//       loop until the window is closed or the lifetime has passed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "switcher/wine/titles_helper.h"

static LRESULT CALLBACK HelperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int main(int argc, char** argv) {
  if (argc < 6) return 1;
  WNDCLASSW wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = HelperWindowProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = L"" TITLES_HELPER_CLASS;
  if (!RegisterClassW(&wc)) return 2;
  HWND window = CreateWindowExW(0, wc.lpszClassName, kTitlesHelperTitle, WS_OVERLAPPEDWINDOW,
                                atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), NULL,
                                NULL, wc.hInstance, NULL);
  if (!window) return 3;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  DWORD lifetime = (DWORD)strtoul(argv[5], NULL, 10);
  DWORD start = GetTickCount();
  for (;;) {
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= lifetime) break;
    MsgWaitForMultipleObjects(0, NULL, FALSE, lifetime - elapsed, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 0;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (IsWindow(window)) DestroyWindow(window);
  return 0;
}
