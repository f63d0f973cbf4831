// Conformance cases of SendMessageCallbackA: when the callback runs, on
// which thread, with which answer, and that it never runs for a window that
// does not answer (for one that went before it answered, see below). The other thread is a
// real thread of this process on the real window system, a described thread
// of the host's process natively.
#include "platform/conformance/check.h"

namespace {

const char kCallbackClass[] = "NuvConformanceCallback";
const UINT kQuestion = WM_USER + 21;
const LRESULT kAnswer = 0x5A17;

LRESULT CALLBACK AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kQuestion) return kAnswer + (LRESULT)wParam;
  return DefWindowProcA(window, message, wParam, lParam);
}

struct Answer {
  int calls;
  HWND window;
  UINT message;
  ULONG_PTR data;
  LRESULT result;
  DWORD thread;
};

Answer answer;

void CALLBACK Answered(HWND window, UINT message, ULONG_PTR data, LRESULT result) {
  answer.calls++;
  answer.window = window;
  answer.message = message;
  answer.data = data;
  answer.result = result;
  answer.thread = GetCurrentThreadId();
}

// Retrieves this thread's messages (without taking any) for about
// milliseconds, or until the callback has run.
void RetrieveFor(DWORD milliseconds, bool untilAnswered) {
  for (DWORD waited = 0; waited <= milliseconds; waited += 10) {
    MSG msg;
    PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
    if (untilAnswered && answer.calls) return;
    Sleep(10);
  }
}

// A window of a second thread of this process, which either runs its message
// loop or, hung, waits on an event without retrieving a message.
struct OtherThread {
  HWND window;
  bool hung;
#ifdef _WIN32
  HANDLE thread;
  DWORD threadId;
  HANDLE ready;
  HANDLE release;  // a hung thread destroys its window and ends
#endif
};

#ifdef _WIN32
DWORD WINAPI OtherThreadMain(LPVOID param) {
  OtherThread* t = (OtherThread*)param;
  t->window = CreateWindowExA(0, kCallbackClass, "other", WS_POPUP, 0, 0, 50, 50, NULL, NULL,
                              ConformanceInstance(), NULL);
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
  SetEvent(t->ready);
  if (t->hung) {
    WaitForSingleObject(t->release, 20000);
    if (t->window) DestroyWindow(t->window);
    return 0;
  }
  while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
  if (t->window) DestroyWindow(t->window);
  return 0;
}
#endif

bool StartOtherThread(OtherThread* t, bool hung) {
  memset(t, 0, sizeof *t);
  t->hung = hung;
#ifdef _WIN32
  t->ready = CreateEventA(NULL, TRUE, FALSE, NULL);
  t->release = CreateEventA(NULL, TRUE, FALSE, NULL);
  t->thread = CreateThread(NULL, 0, OtherThreadMain, t, 0, &t->threadId);
  if (!t->thread || WaitForSingleObject(t->ready, 10000) != WAIT_OBJECT_0) return false;
#else
  sim::Window w(kCallbackClass);
  w.Title("other").Style(WS_POPUP).Thread(sim::AddThread(sim::HostProcess())).Proc(AnswerProc);
  if (hung) w.Hung();
  t->window = w.Add();
#endif
  return t->window != NULL;
}

// A hung thread: destroys its window and ends, without retrieving a message.
void EndHungThread(OtherThread* t) {
#ifdef _WIN32
  SetEvent(t->release);
  if (t->thread) WaitForSingleObject(t->thread, 10000);
#else
  sim::Destroy(t->window);
#endif
}

void StopOtherThread(OtherThread* t) {
#ifdef _WIN32
  if (t->thread) {
    if (!t->hung) PostThreadMessageA(t->threadId, WM_QUIT, 0, 0);
    SetEvent(t->release);
    WaitForSingleObject(t->thread, 10000);
    CloseHandle(t->thread);
  }
  if (t->ready) CloseHandle(t->ready);
  if (t->release) CloseHandle(t->release);
#else
  if (t->window && IsWindow(t->window)) sim::Destroy(t->window);
#endif
}

// A window of the calling thread: the procedure runs at once and the callback
// right after it, before SendMessageCallbackA returns.
void CallerThreadsWindowAnswersAtOnce() {
  HWND window = CreateWindowExA(0, kCallbackClass, "own", WS_POPUP, 0, 0, 50, 50, NULL, NULL,
                                ConformanceInstance(), NULL);
  CHECK(window != NULL, "creation failed");
  memset(&answer, 0, sizeof answer);
  BOOL sent = SendMessageCallbackA(window, kQuestion, 3, 0, Answered, 42);
  CHECK(sent, "SendMessageCallbackA failed, error %lu", GetLastError());
  CHECK_INT(1, answer.calls);
  CHECK_INT(kAnswer + 3, answer.result);
  CHECK_INT(42, answer.data);
  CHECK(answer.window == window, "callback for %p", (void*)answer.window);
  CHECK_INT(kQuestion, answer.message);
  DestroyWindow(window);
}

// A window of another thread: the call returns at once; the callback runs on
// the calling thread when it next retrieves messages, after the window's
// thread answered.
void OtherThreadsWindowAnswersAtTheNextRetrieval() {
  OtherThread other;
  bool started = StartOtherThread(&other, false);
  CHECK(started, "the other thread's window did not appear");
  if (!started) {
    StopOtherThread(&other);
    return;
  }
  memset(&answer, 0, sizeof answer);
  BOOL sent = SendMessageCallbackA(other.window, kQuestion, 5, 0, Answered, 7);
  CHECK(sent, "SendMessageCallbackA failed, error %lu", GetLastError());
  CHECK_INT(0, answer.calls);
  RetrieveFor(5000, true);
  CHECK_INT(1, answer.calls);
  CHECK_INT(kAnswer + 5, answer.result);
  CHECK_INT(7, answer.data);
  CHECK(answer.window == other.window, "callback for %p", (void*)answer.window);
  CHECK_INT(GetCurrentThreadId(), answer.thread);
  // Exactly once.
  RetrieveFor(100, false);
  CHECK_INT(1, answer.calls);
  StopOtherThread(&other);
}

// A window whose thread retrieves no message: no callback, however long the
// caller retrieves its own; and none once that window is gone without having
// answered.
void HungWindowNeverAnswers() {
  OtherThread other;
  bool started = StartOtherThread(&other, true);
  CHECK(started, "the hung thread's window did not appear");
  if (!started) {
    StopOtherThread(&other);
    return;
  }
  memset(&answer, 0, sizeof answer);
  BOOL sent = SendMessageCallbackA(other.window, kQuestion, 1, 0, Answered, 9);
  CHECK(sent, "SendMessageCallbackA failed, error %lu", GetLastError());
  RetrieveFor(300, false);
  CHECK_INT(0, answer.calls);
  EndHungThread(&other);
  CHECK(!IsWindow(other.window), "the window is still there");
  RetrieveFor(300, false);
  // Wine differs: when the window goes (its thread ends) without having
  // answered, the callback comes once, with 0. The simulated desktop calls
  // nothing, as a caller must expect either.
  if (ConformanceOnWine()) {
    CHECK_INT(1, answer.calls);
    CHECK_INT(0, answer.result);
    CHECK_INT(9, answer.data);
  } else {
    CHECK_INT(0, answer.calls);
  }
  StopOtherThread(&other);
}

// No window: the call fails at once and nothing is called.
void NoWindowFails() {
  memset(&answer, 0, sizeof answer);
  HWND none = CreateWindowExA(0, kCallbackClass, "gone", WS_POPUP, 0, 0, 50, 50, NULL, NULL,
                              ConformanceInstance(), NULL);
  DestroyWindow(none);
  SetLastError(0);
  BOOL sent = SendMessageCallbackA(none, kQuestion, 1, 0, Answered, 1);
  CHECK(!sent, "SendMessageCallbackA to no window succeeded");
  CHECK_INT(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
  RetrieveFor(50, false);
  CHECK_INT(0, answer.calls);
}

}  // namespace

void RunCallbackConformanceCases(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = AnswerProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kCallbackClass;
  if (!RegisterClassA(&wc)) {
    CHECK(false, "cannot register the class of the callback cases");
    return;
  }
  CallerThreadsWindowAnswersAtOnce();
  OtherThreadsWindowAnswersAtTheNextRetrieval();
  HungWindowNeverAnswers();
  NoWindowFails();
  UnregisterClassA(kCallbackClass, ConformanceInstance());
}
