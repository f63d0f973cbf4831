// Foreground activation and the call-window-procedure hook.
#include "activation/activation.h"

#include "host/host.h"

LRESULT CALLBACK ActivationHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(activationHook, code, wParam, lParam);
}
