// Bringing a chosen window to the foreground, directly, over a console, or
// through a request carried out inside the foreground window's process.
#pragma once

#include "platform/platform.h"

// Longest wait for the foreground window's thread to carry out a request;
// well under the system's low-level hook timeout.
#define ACTIVATION_REQUEST_TIMEOUT_MS 200

// Longest wait for the target's thread to show that it answers before the
// host's thread shows, restores or raises the target synchronously.
#define TARGET_PROBE_TIMEOUT_MS 100

void ActivateWindow(HWND target);
void RestoreAndForeground(HWND target);
BOOL IsConsoleForeground(void);
void ForceForeground(HWND target);
LRESULT CALLBACK ActivationHookProc(int code, WPARAM wParam, LPARAM lParam);
