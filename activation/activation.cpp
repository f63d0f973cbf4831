// Foreground activation and the call-window-procedure hook.
#include "activation/activation.h"

#include "host/host.h"

// The class name of console windows, with its terminating zero: 19 bytes.
static const char CONSOLE_CLASS[] = "ConsoleWindowClass";

// Reached after any sequence that attached one thread's input to another:
// on some window systems the detach leaves no foreground window at all, and
// setting the target once more is what makes the switch land. Where the
// target is already in front this does nothing.
static void SetForegroundIfMissed(HWND target) {
  if (GetForegroundWindow() != target) SetForegroundWindow(target);
}

BOOL IsConsoleForeground(void) {
  char name[1024];
  name[0] = 0;
  if (GetClassNameA(GetForegroundWindow(), name, 1024) == 0) return FALSE;
  for (int i = 0; i < (int)sizeof(CONSOLE_CLASS); ++i) {
    if (name[i] != CONSOLE_CLASS[i]) return FALSE;
  }
  return TRUE;
}

// Used when the foreground window's thread did not carry the request out, and
// over a console for a target that does not answer: the host's thread brings
// the target forward itself. The restore is posted,
// not waited for, so a target that does not answer cannot hold the host.
// When the foreground thread did not answer in time, the host does not share
// its input: activation across shared input waits for the old foreground
// window to take its deactivation, and that thread is the one not answering.
// The switch may then be refused, but the keyboard never freezes.
static void ForegroundFromOwnThread(HWND target, BOOL foregroundAnswers) {
  if (IsIconic(target)) ShowWindowAsync(target, SW_RESTORE);
  if (!foregroundAnswers) {
    SetForegroundWindow(target);
    return;
  }
  DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), 0);
  DWORD ownThread = GetCurrentThreadId();
  if (!AttachThreadInput(ownThread, foregroundThread, TRUE)) {
    SetForegroundWindow(target);
    return;
  }
  SetForegroundWindow(target);
  AttachThreadInput(ownThread, foregroundThread, FALSE);
  SetForegroundIfMissed(target);
}

// ShowWindow and BringWindowToTop on a window of another thread wait until
// that thread has carried them out, with no limit. Before them, the target's
// thread is asked once, within a bound, whether it answers. The probe is a
// WM_NULL whose lParam is not its message number, which ActivationHookProc
// does not take for a request.
static BOOL TargetAnswers(HWND target) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(target, WM_NULL, 0, 1, SMTO_ABORTIFHUNG, TARGET_PROBE_TIMEOUT_MS,
                             &result) != 0;
}

// A console window lets another thread's SetForegroundWindow through only
// while that thread shares its input; minimizing and restoring the target
// with the animation off then puts it in front without a visible flicker.
// The animation setting is written with flags 0: it is put back at once, so
// no program needs to hear of it, and SPIF_SENDCHANGE would broadcast
// WM_SETTINGCHANGE to every top-level window and wait for each while the
// host's thread shares the console's input.
// A target that does not answer is brought forward without being shown or
// raised synchronously, as when a request is refused.
static void ActivateOverConsole(HWND target) {
  if (!TargetAnswers(target)) {
    ForegroundFromOwnThread(target, TRUE);
    return;
  }
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(WINDOWPLACEMENT);
  GetWindowPlacement(target, &placement);

  DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), 0);
  DWORD ownThread = GetCurrentThreadId();
  AttachThreadInput(ownThread, foregroundThread, TRUE);

  ANIMATIONINFO animation = {};
  animation.cbSize = sizeof(ANIMATIONINFO);
  SystemParametersInfoA(SPI_GETANIMATION, sizeof(ANIMATIONINFO), &animation, SPIF_SENDCHANGE);
  int savedMinAnimate = animation.iMinAnimate;
  animation.iMinAnimate = 0;
  SystemParametersInfoA(SPI_SETANIMATION, sizeof(ANIMATIONINFO), &animation, 0);

  if (placement.showCmd == SW_SHOWMINIMIZED) {
    ShowWindow(target, SW_RESTORE);
  } else {
    ShowWindow(target, SW_MINIMIZE);
  }
  BringWindowToTop(target);
  ShowWindow(target, SW_RESTORE);
  SetActiveWindow(target);
  SetForegroundWindow(target);
  AttachThreadInput(ownThread, foregroundThread, FALSE);

  animation.iMinAnimate = savedMinAnimate;
  SystemParametersInfoA(SPI_SETANIMATION, sizeof(ANIMATIONINFO), &animation, 0);

  SetForegroundIfMissed(target);
}

// The request is carried out by the foreground window's own thread, inside
// ActivationHookProc. The wait is bounded so that a foreground program that
// does not answer cannot hold the host's thread, and with it the switcher
// and the low-level hooks.
static void SendActivationRequest(HWND target) {
  DWORD_PTR result = 0;
  SetLastError(0);
  LRESULT sent = SendMessageTimeoutA(GetForegroundWindow(), WM_NULL, (WPARAM)target, WM_NULL,
                                     SMTO_ABORTIFHUNG, ACTIVATION_REQUEST_TIMEOUT_MS, &result);
  if (sent == 0) ForegroundFromOwnThread(target, GetLastError() != ERROR_TIMEOUT);
}

void ActivateWindow(HWND target) {
  if (GetForegroundWindow() == 0) {
    SetForegroundWindow(target);
    return;
  }
  if (IsConsoleForeground()) {
    ActivateOverConsole(target);
    return;
  }
  SendActivationRequest(target);
}

// The restore is synchronous, so that the window is back before it takes the
// foreground; a target that does not answer gets it posted instead.
void RestoreAndForeground(HWND target) {
  if (IsIconic(target)) {
    if (TargetAnswers(target)) {
      ShowWindow(target, SW_RESTORE);
    } else {
      ShowWindowAsync(target, SW_RESTORE);
    }
  }
  SetForegroundWindow(target);
}

// Runs on the thread that received the request, in the foreground window's
// process, where the plug-in's module data was never set up: it touches none.
void ForceForeground(HWND target) {
  if (IsIconic(target)) {
    ShowWindowAsync(target, SW_RESTORE);
    return;
  }
  DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), 0);
  DWORD targetThread = GetWindowThreadProcessId(target, 0);
  if (foregroundThread == targetThread) {
    SetForegroundWindow(target);
    return;
  }
  if (!AttachThreadInput(targetThread, foregroundThread, TRUE)) return;
  SetActiveWindow(target);

  // The lock timeout is 0 only for the two calls that need it; the new value
  // travels in the pointer argument.
  DWORD lockTimeout = 0;
  SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &lockTimeout, 0);
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, (LPVOID)0, 0);
  SetActiveWindow(target);
  SetForegroundWindow(target);
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, (LPVOID)(UINT_PTR)lockTimeout, 0);
  AttachThreadInput(targetThread, foregroundThread, FALSE);

  SetForegroundIfMissed(target);
}

// Called for every message sent to every window of every hooked process, so
// a message that is not a request costs one sign test and one comparison.
// A request is any message whose number equals its lParam; the plug-in's own
// requests are WM_NULL with lParam 0.
LRESULT CALLBACK ActivationHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0) {
    const CWPSTRUCT* call = (const CWPSTRUCT*)lParam;
    if (call->lParam == (LPARAM)call->message && code == HC_ACTION) {
      ForceForeground((HWND)call->wParam);
    }
  }
  return CallNextHookEx(activationHook, code, wParam, lParam);
}
