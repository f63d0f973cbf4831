// Foreground activation and the call-window-procedure hook.
#include "activation/activation.h"

#include "host/host.h"
#include "tasks/tasks.h"

// The class name of console windows, with its terminating zero: 19 bytes.
static const char CONSOLE_CLASS[] = "ConsoleWindowClass";

// The current-process pseudo handle, the value GetCurrentProcess returns.
#define OWN_PROCESS ((HANDLE)(LONG_PTR)-1)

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

// The host's thread sets the target to the foreground itself, sharing the
// foreground thread's input for the call.
// When the foreground thread does not answer, the host does not share
// its input: activation across shared input waits for the old foreground
// window to take its deactivation, and that thread is the one not answering.
// The switch may then be refused, but the keyboard never freezes.
static void ForegroundWithSharedInput(HWND target, BOOL foregroundAnswers) {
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

// Used when the foreground window's thread did not carry the request out, and
// over a console for a target that does not answer: the host's thread brings
// the target forward itself. The restore is posted,
// not waited for, so a target that does not answer cannot hold the host.
static void ForegroundFromOwnThread(HWND target, BOOL foregroundAnswers) {
  if (IsIconic(target)) ShowWindowAsync(target, SW_RESTORE);
  ForegroundWithSharedInput(target, foregroundAnswers);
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

// Used where no request can be carried out: the host's thread brings the
// target forward itself. A minimized target is restored first, and waited
// for when it answers, so that it is back before it takes the foreground.
static void ActivateFromOwnThread(HWND target, BOOL foregroundAnswers) {
  if (IsIconic(target)) {
    if (TargetAnswers(target)) {
      ShowWindow(target, SW_RESTORE);
    } else {
      ShowWindowAsync(target, SW_RESTORE);
    }
  }
  ForegroundWithSharedInput(target, foregroundAnswers);
}

// A 32-bit hook module is never loaded into a 64-bit process: while the
// plug-in runs under WoW64, a request sent to a native 64-bit foreground
// program would be answered without being carried out. Without
// IsWow64Process, or when the foreground process cannot be opened, the answer
// is no and the request goes out as usual.
static BOOL ForegroundIsNative64(HWND foreground) {
  if (!kernelIsWow64Process) return FALSE;
  BOOL ownWow64 = FALSE;
  if (!kernelIsWow64Process(OWN_PROCESS, &ownWow64) || !ownWow64) return FALSE;
  DWORD processId = 0;
  if (!GetWindowThreadProcessId(foreground, &processId)) return FALSE;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return FALSE;
  BOOL foregroundWow64 = TRUE;
  BOOL known = kernelIsWow64Process(process, &foregroundWow64);
  CloseHandle(process);
  return known && !foregroundWow64;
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
// The request attaches the target's input to the foreground thread and
// activates the target there, which waits for the target's thread without a
// limit: a target that does not answer would freeze the program in front,
// and take the foreground whenever it recovered. Such a target gets no
// request; the host's thread brings it forward itself, sharing input only
// with a foreground thread that answers.
// A request that was answered while the foreground stayed where it was was
// not carried out: the foreground thread runs no hook (a process the hook
// cannot enter) or the hook's attach failed. The host's thread then brings
// the target forward once itself. A minimized target's request only posts the
// restore, which may still be on its way, so it is left to that.
static void SendActivationRequest(HWND target) {
  HWND foreground = GetForegroundWindow();
  if (!TargetAnswers(target)) {
    ForegroundFromOwnThread(target, TargetAnswers(foreground));
    return;
  }
  BOOL minimized = IsIconic(target);
  DWORD_PTR result = 0;
  SetLastError(0);
  LRESULT sent = SendMessageTimeoutA(foreground, WM_NULL, (WPARAM)target, WM_NULL,
                                     SMTO_ABORTIFHUNG, ACTIVATION_REQUEST_TIMEOUT_MS, &result);
  if (sent == 0) {
    ForegroundFromOwnThread(target, GetLastError() != ERROR_TIMEOUT);
    return;
  }
  if (!minimized && target != foreground && GetForegroundWindow() == foreground) {
    ForegroundWithSharedInput(target, TRUE);
  }
}

void ActivateWindow(HWND target) {
  NoteRecentWindow(target);
  if (GetForegroundWindow() == 0) {
    SetForegroundWindow(target);
    return;
  }
  if (IsConsoleForeground()) {
    ActivateOverConsole(target);
    return;
  }
  HWND foreground = GetForegroundWindow();
  if (ForegroundIsNative64(foreground)) {
    ActivateFromOwnThread(target, TargetAnswers(foreground));
    return;
  }
  SendActivationRequest(target);
}

// The restore is synchronous, so that the window is back before it takes the
// foreground; a target that does not answer gets it posted instead.
void RestoreAndForeground(HWND target) {
  NoteRecentWindow(target);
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
