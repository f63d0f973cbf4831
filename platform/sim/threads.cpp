// The simulated desktop's threads of the host's own making (CreateThread),
// events, waits on both, and the low-level hook calls handed to such a thread.
//
// The simulation is single-threaded in effect: each CreateThread thread runs
// on a real thread of its own, but exactly one real thread runs at any time.
// A thread runs until it waits (GetMessageA with nothing to retrieve) or
// ends, and then hands on to the thread that woke it (see sim.h).
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/sim/state.h"

namespace sim {

using internal::Arg;
using internal::LogCall;
using state::W;

namespace {

struct Runner {
  int index = 0;            // in the scheduler's list, from 1; 0 is the test's own thread
  DWORD thread = 0;         // the simulated thread id
  HANDLE handle = nullptr;  // what CreateThread returned
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  std::thread real;
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  int returnTo = 0;         // who handed it the turn, and gets it back when it waits
  bool waitingForMessages = false;  // inside GetMessageA with nothing to retrieve
  bool stop = false;        // Reset: its wait returns WM_QUIT
  // A low-level hook call handed to it.
  bool callPending = false;
  HOOKPROC proc = nullptr;
  int code = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
};

struct Event {
  bool manualReset = false;
  bool signaled = false;
};

struct Scheduler {
  std::mutex mutex;
  std::condition_variable turn;
  std::atomic<int> holder{0};  // the runner whose turn it is
  std::vector<std::unique_ptr<Runner>> runners;
  std::unordered_map<const void*, Event> events;
  bool failCreation = false;
  std::unordered_map<DWORD, bool> busy;
  DWORD hookTimeout = 1000;
  bool receiverFirst = false;
  int pumping = 0;  // nested Pump calls the receiver-first mode made
  int testThreadWaits = 0;  // the test's own thread is inside WaitForSingleObject
};

// Never destroyed: a thread still waiting when the process exits stays
// parked on it.
Scheduler& S() {
  static Scheduler* scheduler = new Scheduler;
  return *scheduler;
}

thread_local int self = 0;

// Waits for the turn: a short spin first, since the turn mostly comes back
// within microseconds, then asleep.
void AwaitTurn(int me) {
  for (int i = 0; i < 20000; ++i) {
    if (S().holder.load(std::memory_order_acquire) == me) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (int i = 0; i < 200; ++i) {
    if (S().holder.load() == me) return;
    std::this_thread::yield();
  }
  std::unique_lock<std::mutex> lock(S().mutex);
  S().turn.wait(lock, [me] { return S().holder.load() == me; });
}

void Hand(int to) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().holder.store(to);
  S().turn.notify_all();
}

// Hands the turn to `to` and waits until it comes back.
void Transfer(int to) {
  int me = self;
  DWORD saved = W().currentThread;
  Hand(to);
  AwaitTurn(me);
  W().currentThread = saved;
}

void Resume(Runner& r) {
  r.returnTo = self;
  Transfer(r.index);
}

Runner* RunnerOfThread(DWORD thread) {
  for (auto& r : S().runners)
    if (r->thread == thread && !r->ended) return r.get();
  return nullptr;
}

Runner* RunnerOfHandle(HANDLE handle) {
  for (auto& r : S().runners)
    if (r->handle == handle) return r.get();
  return nullptr;
}

void Body(Runner* r) {
  self = r->index;
  AwaitTurn(r->index);
  W().currentThread = r->thread;
  if (!r->stop) r->exitCode = r->start(r->parameter);
  r->ended = true;
  Hand(r->returnTo);
}

}  // namespace

namespace internal {

bool ThreadBusy(DWORD thread) {
  auto it = S().busy.find(thread);
  return it != S().busy.end() && it->second;
}

DWORD LowLevelHooksTimeout() { return S().hookTimeout; }

bool IsRunnerThread(DWORD thread) { return RunnerOfThread(thread) != nullptr; }

bool CallOnThread(DWORD thread, HOOKPROC proc, int code, WPARAM wParam, LPARAM lParam,
                  LRESULT* result) {
  Runner* r = RunnerOfThread(thread);
  if (!r || !r->waitingForMessages) return false;
  r->callPending = true;
  r->proc = proc;
  r->code = code;
  r->wParam = wParam;
  r->lParam = lParam;
  Resume(*r);
  *result = r->result;
  return true;
}

bool WaitForMessages() {
  if (!self) return false;
  Runner* r = S().runners[self - 1].get();
  for (;;) {
    r->waitingForMessages = true;
    Transfer(r->returnTo);
    r->waitingForMessages = false;
    if (r->stop) return false;
    if (!r->callPending) return true;
    r->callPending = false;
    r->result = r->proc(r->code, r->wParam, r->lParam);
  }
}

bool OnOwnThread() { return self != 0; }

void Posted(DWORD thread) {
  if (!S().receiverFirst || thread == W().currentThread) return;
  if (Runner* r = RunnerOfThread(thread)) {
    if (r->waitingForMessages) Resume(*r);
    return;
  }
  // The test's own thread waits for messages whenever the test is not
  // pumping it: it is the host's idle message loop.
  if (ThreadBusy(thread) || PumpingThread(thread) || S().pumping || S().testThreadWaits) return;
  ++S().pumping;
  PumpThread(thread);
  --S().pumping;
}

bool CloseSyncHandle(HANDLE handle) {
  if (S().events.erase(handle)) return true;
  for (auto& r : S().runners) {
    if (r->handle == handle) {
      r->handle = nullptr;  // the thread goes on; only the handle is gone
      return true;
    }
  }
  return false;
}

void StopThreads() {
  for (auto& r : S().runners) {
    if (!r->ended) {
      r->stop = true;
      Resume(*r);
    }
    if (r->real.joinable()) r->real.join();
  }
  S().runners.clear();
  S().events.clear();
  S().busy.clear();
  S().failCreation = false;
  S().hookTimeout = 1000;
  S().receiverFirst = false;
  S().pumping = 0;
  S().testThreadWaits = 0;
}

}  // namespace internal

void SetBusy(DWORD thread, bool busy) { S().busy[thread] = busy; }
void SetLowLevelHooksTimeout(DWORD milliseconds) { S().hookTimeout = milliseconds; }
void FailThreadCreation(bool fail) { S().failCreation = fail; }
void RunReceiverFirst(bool on) { S().receiverFirst = on; }
int OpenEventHandles() { return static_cast<int>(S().events.size()); }

int RunningThreads() {
  int n = 0;
  for (auto& r : S().runners)
    if (!r->ended) ++n;
  return n;
}

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;
using sim::state::W;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  LogCall("CreateThread", {Arg(static_cast<long long>(stackSize)), Arg(parameter), Arg(flags)});
  if (sim::S().failCreation || !start) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto runner = std::make_unique<sim::Runner>();
  sim::Runner* r = runner.get();
  r->index = static_cast<int>(sim::S().runners.size()) + 1;
  r->thread = sim::AddThread(sim::state::ProcessOfThread(W().currentThread));
  r->handle = sim::internal::NewHandle();
  sim::internal::SetName(r->handle, "thread" + std::to_string(r->index));
  r->start = start;
  r->parameter = parameter;
  sim::S().runners.push_back(std::move(runner));
  r->real = std::thread(sim::Body, r);
  if (threadId) *threadId = r->thread;
  // The new thread runs until it first waits or ends.
  sim::Resume(*r);
  return r->handle;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name) {
  LogCall("CreateEventA", {Arg(manualReset), Arg(initialState)});
  HANDLE handle = sim::internal::NewHandle();
  sim::internal::SetName(handle, "event" + std::to_string(sim::S().events.size() + 1));
  sim::Event& e = sim::S().events[handle];
  e.manualReset = manualReset != 0;
  e.signaled = initialState != 0;
  return handle;
}

BOOL SetEvent(HANDLE event) {
  LogCall("SetEvent", {Arg(event)});
  auto it = sim::S().events.find(event);
  if (it == sim::S().events.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  it->second.signaled = true;
  return TRUE;
}

namespace {

// Whether the object is signaled; an auto-reset event is taken.
bool Take(HANDLE handle, bool* known) {
  *known = true;
  auto it = sim::S().events.find(handle);
  if (it != sim::S().events.end()) {
    if (!it->second.signaled) return false;
    if (!it->second.manualReset) it->second.signaled = false;
    return true;
  }
  if (sim::Runner* r = sim::RunnerOfHandle(handle)) return r->ended;
  *known = false;
  return false;
}

}  // namespace

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  LogCall("WaitForSingleObject",
          {Arg(handle), milliseconds == INFINITE ? "INFINITE" : Arg(milliseconds)});
  DWORD result = 0;
  if (sim::internal::WaitOnProcess(handle, milliseconds, &result)) return result;
  bool known = false;
  if (Take(handle, &known)) return WAIT_OBJECT_0;
  if (!known) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // Every other thread of ours that has something to do runs until it waits.
  bool signaled = false;
  if (!sim::self) ++sim::S().testThreadWaits;
  for (size_t i = 0; i < sim::S().runners.size() && !signaled; ++i) {
    sim::Runner& r = *sim::S().runners[i];
    if (r.ended || r.index == sim::self) continue;
    sim::Resume(r);
    signaled = Take(handle, &known);
  }
  if (!sim::self) --sim::S().testThreadWaits;
  if (signaled) return WAIT_OBJECT_0;
  if (milliseconds == INFINITE) {
    sim::internal::CountUnboundedWait();
    return WAIT_FAILED;
  }
  W().now += milliseconds;
  return WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  LogCall("GetExitCodeThread", {Arg(thread)});
  sim::Runner* r = sim::RunnerOfHandle(thread);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (exitCode) *exitCode = r->exitCode;
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  LogCall("PostThreadMessageA", {Arg(threadId), Arg(message), Arg(wParam), Arg(lParam)});
  // A thread that does not exist, or one of ours that has ended.
  bool ended = false;
  for (auto& r : sim::S().runners)
    if (r->thread == threadId && r->ended) ended = true;
  if (!W().threads.count(threadId) || ended) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  W().threads[threadId].queue.push_back(MSG{nullptr, message, wParam, lParam, W().now, {0, 0}});
  sim::internal::Posted(threadId);
  return TRUE;
}
