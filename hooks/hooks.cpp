// Keyboard and mouse hook procedures.
#include "hooks/hooks.h"

#include "host/host.h"

int switchingActive;
int shiftDown;

// Until the switcher reads input, both hooks pass every event on.
LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(keyboardHook, code, wParam, lParam);
}

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(mouseHook, code, wParam, lParam);
}
