// Helper program of the hook and mark Wine tests: one top-level window of its
// own process with a menu bar, which counts what a lone Alt would do to it.
//
//   menu_helper.exe <title> <lifetime ms> <x> [normal|maximized|minimized]
//       Shows the window, without taking the activation, at left edge x, in
//       that state, and runs its message loop until the window is closed
//       (WM_CLOSE destroys it and ends the program) or the lifetime is over.
//       The window answers the three MENU_HELPER_QUERY messages.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "platform/wine/helper_window.h"
#include "hooks/wine/menu_helper.h"

static int menuLoops, keyMenus, maskKeys, inMenuLoop;
static DWORD lastActivation;
static WPARAM firstCommand;

static int Capped(int n) { return n > 255 ? 255 : n; }

static LRESULT CALLBACK HelperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case MENU_HELPER_QUERY:
      if (inMenuLoop) EndMenu();
      return Capped(menuLoops) | Capped(keyMenus) << 8 | Capped(maskKeys) << 16;
    case MENU_HELPER_QUERY_ACTIVATED:
      return (LRESULT)lastActivation;
    case MENU_HELPER_QUERY_COMMAND:
      return (LRESULT)firstCommand;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) lastActivation = GetTickCount() | 1;
      break;
    case WM_ENTERMENULOOP:
      menuLoops++;
      inMenuLoop = 1;
      break;
    case WM_EXITMENULOOP:
      inMenuLoop = 0;
      break;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_KEYMENU) keyMenus++;
      else if (!firstCommand) firstCommand = wParam & 0xFFF0;
      break;
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
      if (wParam == 0xE8) maskKeys++;
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

static int RunWindow(const char* title, DWORD lifetimeMs, int x, const char* state) {
  if (!RegisterHelperClass(MENU_HELPER_CLASS, HelperWindowProc)) return 2;
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 1, "&Quit");
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
  HWND window = CreateWindowExA(0, MENU_HELPER_CLASS, title, WS_OVERLAPPEDWINDOW, x, 60, 300, 200,
                                NULL, bar, GetModuleHandleA(NULL), NULL);
  if (!window) return 3;
  int show = SW_SHOWNOACTIVATE;
  if (!strcmp(state, "maximized")) show = SW_SHOWMAXIMIZED;
  if (!strcmp(state, "minimized")) show = SW_SHOWMINNOACTIVE;
  ShowWindow(window, show);

  if (RunHelperLoop(lifetimeMs)) return 0;
  if (IsWindow(window)) DestroyWindow(window);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4) return 1;
  return RunWindow(argv[1], (DWORD)strtoul(argv[2], NULL, 10), atoi(argv[3]),
                   argc >= 5 ? argv[4] : "normal");
}
