// The low-level keyboard and mouse hooks that turn input into switcher messages.
#pragma once

#include "platform/platform.h"

// HookState: written only by the hook procedures (and start-up).
extern int switchingActive;
extern int shiftDown;

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam);

// The mask key (mask.cpp). A switch swallows Tab and the other keys between
// Alt's press and release, so the program in front would see a lone Alt and
// open its menu bar. The switcher calls MaskLoneAlt on its own thread for
// every SWM_NEXT and SWM_BACK; it injects one press and release of an
// unassigned key once per Alt hold. EndLoneAltMask, called for every
// SWM_COMMIT (Alt released), arms it for the next hold. The keyboard hook
// passes exactly that injected key on.
#define MASK_KEY 0xE8  // a virtual-key code that no key and no layout uses

void MaskLoneAlt(void);
void EndLoneAltMask(void);
