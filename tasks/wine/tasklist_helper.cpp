// Helper program for the task-list test on the real window system: makes one
// window of each kind the list must take or leave out, then runs until its
// lifetime is over or it is told to close.
//
//   tasklist_helper.exe <title prefix> <lifetime ms>
//
// Windows (titles are "<prefix> <name>"):
//   Owner      ordinary window, disabled under its dialog      not listed
//   Dialog     "#32770" owned by Owner                          listed, Owner's icon
//   Plain      ordinary window                                  listed
//   Tool       tool window                                      not listed
//   ToolDialog "#32770" owned by Tool                           listed
//   Hidden     ordinary window, never shown                     not listed
//   Zero       ordinary window of no width and no height        not listed
// When all exist it prints "ready" on its standard output.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

static const char kClass[] = "NuvTaskHelper";

static LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

static HWND Make(const char* prefix, const char* name, const char* className, DWORD exStyle,
                 DWORD style, int x, int y, int width, int height, HWND owner) {
  char title[256];
  wsprintfA(title, "%s %s", prefix, name);
  return CreateWindowExA(exStyle, className, title, style, x, y, width, height, owner, 0,
                         GetModuleHandleA(0), 0);
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* prefix = argv[1];
  UINT lifetime = (UINT)atoi(argv[2]);
  if (lifetime == 0 || lifetime > 120000) lifetime = 60000;

  WNDCLASSA wc = {};
  wc.lpfnWndProc = HelperProc;
  wc.hInstance = GetModuleHandleA(0);
  wc.hIcon = LoadIconA(0, IDI_ASTERISK);
  wc.hCursor = LoadCursorA(0, IDC_ARROW);
  wc.lpszClassName = kClass;
  if (!RegisterClassA(&wc)) return 3;

  const DWORD frame = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  const DWORD popup = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  HWND owner = Make(prefix, "Owner", kClass, 0, frame, 40, 40, 300, 200, 0);
  HWND dialog = Make(prefix, "Dialog", "#32770", 0, popup, 80, 80, 200, 120, owner);
  if (owner) EnableWindow(owner, FALSE);
  // Distinct own icons: the dialog's row must show its owner's, and the class
  // icon of another process is not readable under every window system.
  if (owner) SendMessageA(owner, WM_SETICON, ICON_BIG, (LPARAM)LoadIconA(0, IDI_ASTERISK));
  if (dialog) SendMessageA(dialog, WM_SETICON, ICON_BIG, (LPARAM)LoadIconA(0, IDI_HAND));
  HWND plain = Make(prefix, "Plain", kClass, 0, frame, 120, 120, 300, 200, 0);
  HWND tool = Make(prefix, "Tool", kClass, WS_EX_TOOLWINDOW, popup, 160, 160, 150, 100, 0);
  HWND toolDialog = Make(prefix, "ToolDialog", "#32770", 0, popup, 200, 200, 200, 120, tool);
  HWND hidden = Make(prefix, "Hidden", kClass, 0, WS_OVERLAPPEDWINDOW, 240, 240, 300, 200, 0);
  HWND zero = Make(prefix, "Zero", kClass, 0, WS_POPUP | WS_VISIBLE, 280, 280, 0, 0, 0);
  if (!owner || !dialog || !plain || !tool || !toolDialog || !hidden || !zero) return 4;

  // The lifetime bounds the helper even when nobody tells it to close.
  SetTimer(0, 0, lifetime, 0);
  printf("ready\n");
  fflush(stdout);

  MSG msg;
  while (GetMessageA(&msg, 0, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == 0) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
