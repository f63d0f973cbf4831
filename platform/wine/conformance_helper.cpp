// Helper program of the conformance cases on the real window system: owns one
// top-level window in a process of its own.
//
//   conformance_helper.exe <owner window, hexadecimal, 0 for none> <lifetime ms>
//                          [child | wide | notify]
//
// The window, of class "NuvConformanceHelper" with the title "Helper title",
// is owned by the given window of another process, or with "child" a child
// window of it. Its procedure answers
// WM_GETTEXT with "marker" and WM_GETTEXTLENGTH with 6, so a caller sees
// whether a title read asked the window or read the window structure. With
// "wide" the window is instead a Unicode window of class
// "NuvConformanceHelperW" titled with the title of wide_title.h, which its
// procedure, DefWindowProcW, keeps as written. With "notify" the window,
// once made, is named in an EVENT_SYSTEM_FOREGROUND of NotifyWinEvent. It
// runs until the window is closed or the lifetime has passed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "platform/conformance/wide_title.h"

static LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const char marker[] = "marker";
  switch (message) {
    case WM_GETTEXTLENGTH:
      return 6;
    case WM_GETTEXT: {
      char* buffer = (char*)lParam;
      int n = 0;
      for (; n < 6 && n + 1 < (int)wParam; n++) buffer[n] = marker[n];
      if (wParam > 0) buffer[n] = 0;
      return n;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

static LRESULT CALLBACK WideHelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

static HWND MakeWideWindow(HWND owner) {
  WNDCLASSW wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = WideHelperProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = L"" WIDE_TITLE_CLASS;
  if (!RegisterClassW(&wc)) return NULL;
  return CreateWindowExW(0, wc.lpszClassName, kWideTitle, WS_POPUP, 20, 20, 100, 60, owner, NULL,
                         GetModuleHandleA(NULL), NULL);
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  HWND owner = (HWND)(ULONG_PTR)strtoul(argv[1], NULL, 16);
  UINT lifetime = (UINT)atoi(argv[2]);
  if (lifetime == 0 || lifetime > 120000) lifetime = 30000;
  if (argc >= 4 && strcmp(argv[3], "wide") == 0) {
    if (!MakeWideWindow(owner)) return 4;
    SetTimer(NULL, 0, lifetime, NULL);
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
      if (msg.message == WM_TIMER && !msg.hwnd) break;
      DispatchMessageW(&msg);
    }
    return 0;
  }

  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = HelperProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "NuvConformanceHelper";
  // "icon": the class icon is this program's icon group #1, as LoadIcon
  // gives it, and its handle is the window's GWLP_USERDATA.
  if (argc >= 4 && strcmp(argv[3], "icon") == 0) wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(1));
  if (!RegisterClassA(&wc)) return 3;
  // DefWindowProcA sets the title in the window structure during creation.
  DWORD style = argc >= 4 && strcmp(argv[3], "child") == 0 ? WS_CHILD | WS_VISIBLE : WS_POPUP;
  HWND window = CreateWindowExA(0, "NuvConformanceHelper", "Helper title", style, 20, 20, 100,
                                60, owner, NULL, GetModuleHandleA(NULL), NULL);
  if (!window) return 4;
  // The icon's handle, for a test to read across processes.
  if (wc.hIcon) SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)wc.hIcon);
  if (argc >= 4 && strcmp(argv[3], "notify") == 0)
    NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
  SetTimer(NULL, 0, lifetime, NULL);
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageA(&msg);
  }
  return 0;
}
