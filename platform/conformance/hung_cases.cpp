// Conformance cases of threads that stop answering for a while: activation
// through shared input waits for the activated window's thread, a bounded
// send whose handling outlasts its timeout still runs to its end, and a send
// between processes that the window system refuses at once. The busy thread
// is a second thread of this program on the real window system, a described
// thread of the simulated desktop natively, where HangFor stands for its
// sleep.
#include "platform/conformance/check.h"
#include "platform/conformance/helper_program.h"

namespace {

const char kBusyClass[] = "NuvConformanceBusy";
const char kBusyHelperClass[] = "NuvConformanceHelper";
const char kBusyOwnClass[] = "NuvConformanceBusyOwn";

// Posted: the thread sleeps wParam milliseconds without taking messages.
#define BUSY_HANG (WM_APP + 0x140)
// Sent: handled for wParam milliseconds, then counted.
#define BUSY_SLOW (WM_APP + 0x141)

// Slow messages whose handling has ended.
volatile LONG busySlowHandled;

#ifdef _WIN32
HANDLE busyHangStarted;
#endif

LRESULT CALLBACK BusyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BUSY_HANG) {
#ifdef _WIN32
    SetEvent(busyHangStarted);
    Sleep((DWORD)wParam);
#endif
    return 0;
  }
  if (message == BUSY_SLOW) {
    Sleep((DWORD)wParam);
#ifdef _WIN32
    InterlockedIncrement(&busySlowHandled);
#else
    ++busySlowHandled;
#endif
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A visible popup of a second thread of this process, and that thread.
typedef ConformanceThreadWindow BusyWindow;

bool StartBusyWindow(BusyWindow* b) {
  memset(b, 0, sizeof *b);
#ifdef _WIN32
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = BusyProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kBusyClass;
  RegisterClassA(&wc);
  busyHangStarted = CreateEventA(NULL, FALSE, FALSE, NULL);
  if (!ConformanceStartThreadWindow(b, WS_EX_TOOLWINDOW, kBusyClass, "busy", WS_POPUP | WS_VISIBLE,
                                    30, 30))
    return false;
#else
  b->window = sim::Window(kBusyClass).Title("busy").Style(WS_POPUP | WS_VISIBLE)
                  .Tool().Thread(sim::AddThread(sim::HostProcess())).Proc(BusyProc).Add();
#endif
  return b->window != NULL;
}

// The busy window's thread stops answering for that long, from now.
void HangBusyWindow(BusyWindow* b, DWORD milliseconds) {
#ifdef _WIN32
  PostMessageA(b->window, BUSY_HANG, milliseconds, 0);
  WaitForSingleObject(busyHangStarted, 5000);
#else
  sim::HangFor(b->window, milliseconds);
#endif
}

// Waits, at most 5 s, until the busy thread answers again.
void WaitUntilBusyAnswers(BusyWindow* b) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(b->window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
}

void StopBusyWindow(BusyWindow* b) {
#ifdef _WIN32
  ConformanceStopThreadWindow(b);
  if (busyHangStarted) CloseHandle(busyHangStarted);
  busyHangStarted = NULL;
  UnregisterClassA(kBusyClass, ConformanceInstance());
#else
  if (b->window) sim::Destroy(b->window);
#endif
}

int UnboundedWaitCount() {
#ifdef _WIN32
  return 0;
#else
  return sim::UnboundedWaits();
#endif
}

// ---- Activation through shared input --------------------------------------------

// A thread that shares its input with another thread's window activates it
// synchronously: SetActiveWindow and SetForegroundWindow send it the
// activation and wait until its thread has taken it, without a limit, so
// they return only when that thread answers again. Without shared input
// SetForegroundWindow only tells the window's thread and returns at once.
// The simulated desktop counts each such wait as an unbounded one.
void ActivationThroughSharedInputWaits() {
  BusyWindow busy;
  bool started = StartBusyWindow(&busy);
  HWND own = CreateWindowExA(WS_EX_TOOLWINDOW, kBusyOwnClass, "own",
                             WS_POPUP | WS_VISIBLE, 150, 30, 100, 60, NULL, NULL,
                             ConformanceInstance(), NULL);
  CHECK(started && own, "busy window %p, own window %p", (void*)busy.window, (void*)own);
  if (!started || !own) {
    if (own) DestroyWindow(own);
    StopBusyWindow(&busy);
    return;
  }
  SetForegroundWindow(own);
  DWORD me = GetCurrentThreadId();
  DWORD busyThread = GetWindowThreadProcessId(busy.window, NULL);

  // Not sharing input: no wait.
  HangBusyWindow(&busy, 600);
  int waits = UnboundedWaitCount();
  DWORD start = GetTickCount();
  SetForegroundWindow(busy.window);
  DWORD took = GetTickCount() - start;
  CHECK(took < 300, "SetForegroundWindow without shared input waited %lu ms",
        (unsigned long)took);
  CHECK_INT(waits, UnboundedWaitCount());
#ifndef _WIN32
  sim::Advance(600);
#endif
  WaitUntilBusyAnswers(&busy);
  SetForegroundWindow(own);
  WaitUntilBusyAnswers(&busy);

  CHECK(AttachThreadInput(me, busyThread, TRUE), "attach failed");
  HangBusyWindow(&busy, 600);
  start = GetTickCount();
  SetActiveWindow(busy.window);
  took = GetTickCount() - start;
  CHECK(took >= 400, "SetActiveWindow through shared input returned after %lu ms",
        (unsigned long)took);
#ifndef _WIN32
  CHECK_INT(waits + 1, UnboundedWaitCount());
#endif
  WaitUntilBusyAnswers(&busy);
  SetActiveWindow(own);
  WaitUntilBusyAnswers(&busy);

  HangBusyWindow(&busy, 600);
  start = GetTickCount();
  SetForegroundWindow(busy.window);
  took = GetTickCount() - start;
  CHECK(took >= 400, "SetForegroundWindow through shared input returned after %lu ms",
        (unsigned long)took);
#ifndef _WIN32
  CHECK_INT(waits + 2, UnboundedWaitCount());
#endif
  WaitUntilBusyAnswers(&busy);
  AttachThreadInput(me, busyThread, FALSE);

  DestroyWindow(own);
  StopBusyWindow(&busy);
}

// ---- A bounded send that outlasts its timeout -------------------------------

// The receiver takes the message at once and handles it for 400 ms: the
// sender stops waiting after its 100 ms with ERROR_TIMEOUT, and the handling
// still runs to its end. One that the receiver had not taken when the timeout
// ran out is never handled.
void TimedOutSendRunsToItsEnd() {
  BusyWindow busy;
  bool started = StartBusyWindow(&busy);
  CHECK(started, "busy window %p", (void*)busy.window);
  if (!started) {
    StopBusyWindow(&busy);
    return;
  }
  busySlowHandled = 0;
  DWORD_PTR answer = 0;
  SetLastError(0);
  DWORD start = GetTickCount();
  LRESULT sent = SendMessageTimeoutA(busy.window, BUSY_SLOW, 400, 0, SMTO_ABORTIFHUNG, 100, &answer);
  DWORD error = GetLastError();
  DWORD took = GetTickCount() - start;
  CHECK(sent == 0, "the send did not time out");
  CHECK_INT(ERROR_TIMEOUT, error);
#ifdef _WIN32
  CHECK(took < 350, "the sender waited %lu ms", (unsigned long)took);
#else
  (void)took;  // the simulated clock also counts the handling
#endif
  for (DWORD begin = GetTickCount(); busySlowHandled == 0 && GetTickCount() - begin < 3000;)
    Sleep(20);
  CHECK_INT(1, busySlowHandled);

  // A send that times out before the receiver takes it is dropped: the
  // receiver does not handle it once it answers again.
  HangBusyWindow(&busy, 400);
  SetLastError(0);
  sent = SendMessageTimeoutA(busy.window, BUSY_SLOW, 0, 0, SMTO_ABORTIFHUNG, 100, &answer);
  error = GetLastError();
  CHECK(sent == 0, "the send to a busy thread did not time out");
  CHECK_INT(ERROR_TIMEOUT, error);
#ifndef _WIN32
  sim::Advance(400);
#endif
  WaitUntilBusyAnswers(&busy);
  CHECK_INT(1, busySlowHandled);
  StopBusyWindow(&busy);
}

// ---- A send refused between processes --------------------------------------

// WM_GETICON to a window of another process: Windows passes it on and the
// window answers. Wine refuses it at once: 0, and the last error stays as it
// was, here an ERROR_TIMEOUT left from an earlier send. The simulated desktop
// does the same when asked to.
void IconQueryBetweenProcesses(bool asWine) {
#ifdef _WIN32
  HANDLE process;
  DWORD processId;
  HWND window;
  if (!ConformanceStartHelper("0 30000", kBusyHelperClass, NULL, &process, &processId, &window)) {
    CHECK(false, "cannot start conformance_helper.exe");
    return;
  }
#else
  sim::RefuseIconQueriesBetweenProcesses(asWine);
  HWND window = sim::Window(kBusyHelperClass).Title("Helper title").Style(WS_POPUP)
                    .Process(sim::AddProcess("C:\\Programs\\conformance_helper.exe")).Add();
#endif
  CHECK(window != NULL, "the helper's window did not appear");
  if (window) {
    DWORD_PTR answer = 7;
    SetLastError(ERROR_TIMEOUT);
    DWORD start = GetTickCount();
    LRESULT sent = SendMessageTimeoutA(window, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 1000,
                                       &answer);
    DWORD error = GetLastError();
    DWORD took = GetTickCount() - start;
    CHECK(took < 500, "the icon query took %lu ms", (unsigned long)took);
    if (asWine) {
      CHECK(sent == 0, "the icon query between processes was answered");
      CHECK_INT(ERROR_TIMEOUT, error);
    } else {
      CHECK(sent != 0, "the icon query between processes failed: %lu", (unsigned long)error);
    }
    // Other messages between the processes are answered.
    CHECK(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer) != 0,
          "WM_NULL between processes failed");
  }
#ifdef _WIN32
  ConformanceStopProgram(window, process, 10000);
#else
  if (window) sim::Destroy(window);
  sim::RefuseIconQueriesBetweenProcesses(false);
#endif
}

}  // namespace

void RunHungConformanceCases(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kBusyOwnClass;
  bool registered = RegisterClassA(&wc) != 0;
  ActivationThroughSharedInputWaits();
  TimedOutSendRunsToItsEnd();
  IconQueryBetweenProcesses(ConformanceOnWine());
#ifndef _WIN32
  IconQueryBetweenProcesses(true);  // the simulated desktop as Wine has it
#endif
  if (registered) UnregisterClassA(kBusyOwnClass, ConformanceInstance());
}
