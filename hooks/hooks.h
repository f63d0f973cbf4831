// The low-level keyboard and mouse hooks that turn input into switcher messages.
#pragma once

#include "platform/platform.h"

// HookState: written only by the hook procedures (and start-up).
extern int switchingActive;
extern int shiftDown;

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam);
