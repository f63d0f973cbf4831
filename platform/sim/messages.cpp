// The simulated window system's messages: sending (with call-window-procedure
// hooks and the receiver's thread), posting and the thread queues, painting
// requests, timers and the clock, and the hook chains.
#include <algorithm>
#include <cstring>

#include "platform/sim/state.h"

namespace sim {

using internal::Arg;
using internal::LogCall;
using internal::Str;
using state::Find;
using state::W;
using state::Win;

namespace {

// One running hook chain: the hooks it calls, newest first, and which one
// runs now; CallNextHookEx continues from there, whatever handle it is given.
struct Chain {
  std::vector<HHOOK> hooks;
  size_t position;
  const void* event;       // the structure lParam points to, for the log
  const char* eventName;
};
std::vector<Chain>& Chains() {
  static std::vector<Chain> chains;
  return chains;
}

state::Hook* FindHook(HHOOK handle) {
  for (state::Hook& h : W().hooks)
    if (h.handle == handle) return &h;
  return nullptr;
}

bool LowLevel(int type) { return type == WH_KEYBOARD_LL || type == WH_MOUSE_LL; }

void TimedOut(HHOOK handle) {
  auto& hooks = W().hooks;
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    if (it->handle == handle) {
      hooks.erase(it);
      break;
    }
  }
  ++W().hooksTimedOut;
}

// Calls hook number `position` of the innermost chain, or the ones after it
// that still exist; 0 when the chain is exhausted.
LRESULT CallFrom(size_t position, int code, WPARAM wParam, LPARAM lParam) {
  Chain& chain = Chains().back();
  for (; position < chain.hooks.size(); ++position) {
    state::Hook* hook = FindHook(chain.hooks[position]);
    if (!hook) continue;
    HOOKPROC proc = hook->proc;
    // Low-level hooks run on the thread that installed them.
    DWORD thread = LowLevel(hook->type) ? hook->owner : 0;
    if (thread && internal::ThreadBusy(thread)) {
      // The event waits for the thread, which takes no call: past the
      // timeout the system passes it on without the hook and, as Windows 7
      // and later do, removes the hook.
      W().now += internal::LowLevelHooksTimeout();
      TimedOut(chain.hooks[position]);
      continue;
    }
    size_t saved = chain.position;
    chain.position = position;
    LRESULT result;
    if (thread && thread != W().currentThread && internal::IsRunnerThread(thread)) {
      if (!internal::CallOnThread(thread, proc, code, wParam, lParam, &result)) {
        // Not waiting for messages (busy with a wait of its own): the same.
        Chains().back().position = saved;
        W().now += internal::LowLevelHooksTimeout();
        TimedOut(chain.hooks[position]);
        continue;
      }
    } else {
      state::OnThread on(thread);
      result = proc(code, wParam, lParam);
    }
    Chains().back().position = saved;
    return result;
  }
  return 0;
}

LRESULT RunChain(int type, DWORD thread, int code, WPARAM wParam, LPARAM lParam,
                 const char* eventName) {
  Chain chain;
  for (auto it = W().hooks.rbegin(); it != W().hooks.rend(); ++it) {
    if (it->type != type || (it->thread != 0 && it->thread != thread)) continue;
    // A 32-bit hook module is never loaded into a 64-bit process, nor the
    // other way round: such a thread's messages skip the hook.
    if (type == WH_CALLWNDPROC &&
        internal::Native64Thread(thread) != internal::Native64Thread(it->owner))
      continue;
    chain.hooks.push_back(it->handle);
  }
  if (chain.hooks.empty()) return 0;
  chain.position = 0;
  chain.event = reinterpret_cast<const void*>(lParam);
  chain.eventName = eventName;
  Chains().push_back(chain);
  LRESULT result = CallFrom(0, code, wParam, lParam);
  Chains().pop_back();
  return result;
}

UINT ClampPeriod(UINT elapse) {
  // USER_TIMER_MINIMUM and USER_TIMER_MAXIMUM.
  if (elapse < 10) return 10;
  if (elapse > 0x7FFFFFFF) return 0x7FFFFFFF;
  return elapse;
}

bool Matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
  if (window == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (window && m.hwnd != window) {
    return false;
  }
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

void DeliverCallbacks(DWORD caller);

// The next message of a thread's queue, in the order the real queue yields
// them: posted messages, WM_QUIT, WM_PAINT for an invalid window, then
// WM_TIMER for a due timer. WM_PAINT stays until the window is validated
// (BeginPaint, ValidateRect, DefWindowProcA), up to the paint spin bound.
bool NextMessage(DWORD thread, MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove,
                 bool takeQuit) {
  state::CarryOutShowCommands(thread);
  DeliverCallbacks(thread);
  internal::DeliverWinEvents(thread);
  state::Thread& t = W().threads[thread];
  for (auto it = t.queue.begin(); it != t.queue.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *msg = *it;
    if (remove) t.queue.erase(it);
    return true;
  }
  if (takeQuit && t.quit) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(t.quitCode), 0, W().now, {0, 0}};
    if (remove) t.quit = false;
    return true;
  }
  for (size_t i = 0; i < W().invalid.size();) {
    HWND h = W().invalid[i];
    Win* w = Find(h);
    MSG m{h, WM_PAINT, 0, 0, W().now, {0, 0}};
    if (!w || w->thread != thread || !state::Drawable(*w) ||
        !Matches(m, window, filterMin, filterMax)) {
      ++i;
      continue;
    }
    // A window never validated is stopped (a paint spin): it leaves the list.
    if (remove && !state::PaintRetrieved(*w)) continue;
    *msg = m;
    return true;
  }
  state::Timer* best = nullptr;
  state::TimerKey bestKey{nullptr, 0};
  for (auto& entry : W().timers) {
    state::Timer& timer = entry.second;
    if (timer.thread != thread || timer.due > W().now) continue;
    MSG m{entry.first.window, WM_TIMER, entry.first.id, 0, W().now, {0, 0}};
    if (!Matches(m, window, filterMin, filterMax)) continue;
    if (!best || timer.due < best->due || (timer.due == best->due && entry.first.id < bestKey.id)) {
      best = &timer;
      bestKey = entry.first;
    }
  }
  if (best) {
    *msg = MSG{bestKey.window, WM_TIMER, bestKey.id,
               reinterpret_cast<LPARAM>(best->proc), W().now, {0, 0}};
    if (remove) best->due = W().now + best->period;
    return true;
  }
  return false;
}

LRESULT Dispatch(const MSG& msg) {
  if (msg.message == WM_TIMER && msg.lParam) {
    reinterpret_cast<TIMERPROC>(msg.lParam)(msg.hwnd, WM_TIMER, msg.wParam, W().now);
    return 0;
  }
  if (!Find(msg.hwnd)) return 0;
  return state::CallProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

std::string LParamArg(LPARAM lParam) {
  for (auto it = Chains().rbegin(); it != Chains().rend(); ++it)
    if (it->event && it->event == reinterpret_cast<const void*>(lParam))
      return std::string("&") + it->eventName;
  return Arg(static_cast<long long>(lParam));
}

internal::ResetHook resetChains([] { Chains().clear(); });

// SendMessageCallbackA requests to a window of another thread that the
// caller has not yet been told the answer of, oldest first.
struct PendingCallback {
  HWND target;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  SENDASYNCPROC callback;
  ULONG_PTR data;
  DWORD caller;
  bool gone;  // its window was destroyed before it answered
};
std::vector<PendingCallback>& PendingCallbacks() {
  static std::vector<PendingCallback> pending;
  return pending;
}

bool& CallBackForGoneWindows() {
  static bool callBack = false;
  return callBack;
}

internal::ResetHook resetCallbacks([] {
  PendingCallbacks().clear();
  CallBackForGoneWindows() = false;
});

// The caller's thread retrieves messages: each request to a window that
// still exists and answers is answered on the window's thread, then its
// callback runs on the caller's thread. A request to a hung window waits; one
// whose window was destroyed before it answered is dropped without a
// callback, or, as under Wine, called back with 0 (the handle as given, which
// a new window may have by now).
void DeliverCallbacks(DWORD caller) {
  std::vector<PendingCallback> ready;
  std::vector<PendingCallback>& pending = PendingCallbacks();
  for (size_t i = 0; i < pending.size();) {
    Win* w = pending[i].gone ? nullptr : Find(pending[i].target);
    if (pending[i].caller != caller || (w && w->hung)) {
      ++i;
      continue;
    }
    if (w || CallBackForGoneWindows()) ready.push_back(pending[i]);
    pending.erase(pending.begin() + i);
  }
  for (const PendingCallback& p : ready) {
    LRESULT answer = 0;
    if (!p.gone) {
      if (!Find(p.target)) continue;
      answer = state::Deliver(p.target, p.message, p.wParam, p.lParam);
    }
    state::OnThread on(caller);
    p.callback(p.target, p.message, p.data, answer);
  }
}

}  // namespace

namespace internal {

void RequestsOfGoneWindow(HWND window) {
  for (PendingCallback& p : PendingCallbacks())
    if (p.target == window) p.gone = true;
}

}  // namespace internal

void CallBackGoneWindows(bool callBack) { CallBackForGoneWindows() = callBack; }

namespace state {

LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  Win* w = Find(window);
  if (!w) return 0;
  if (w->proc) {
    auto proc = w->proc;  // the procedure may destroy its window
    if (wide) return AnsiProcForWide(proc, window, message, wParam, lParam);
    return proc(window, message, wParam, lParam);
  }
  if (w->wndProc) {
    WindowDpiScope awareness(*w);
    if (wide) return AnsiProcForWide(w->wndProc, window, message, wParam, lParam);
    return w->wndProc(window, message, wParam, lParam);
  }
  if (wide) return DefaultWideAnswer(*w, message, wParam, lParam);
  return DefaultAnswer(*w, message, wParam, lParam);
}

LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  Win* w = Find(window);
  if (!w) return 0;
  DWORD sender = W().currentThread;
  OnThread on(w->thread);
  CWPSTRUCT cwp{lParam, wParam, message, window};
  RunChain(WH_CALLWNDPROC, w->thread, HC_ACTION, sender == w->thread ? 1 : 0,
           reinterpret_cast<LPARAM>(&cwp), "CWPSTRUCT");
  return CallProc(window, message, wParam, lParam, wide);
}

LRESULT DefaultAnswer(Win& w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_GETICON:
      if (wParam == ICON_BIG) return reinterpret_cast<LRESULT>(w.bigIcon);
      // ICON_SMALL2 without a small icon: one the system made from the big
      // icon, the same handle until the big icon changes.
      if (wParam == ICON_SMALL2 && !w.smallIcon && w.bigIcon) {
        if (w.madeUpFrom != w.bigIcon) {
          w.madeUpSmallIcon = static_cast<HICON>(internal::NewHandle());
          internal::SetName(w.madeUpSmallIcon, "small from " + internal::NameOf(w.bigIcon));
          internal::RegisterIcon(w.madeUpSmallIcon, 16, true);
          w.madeUpFrom = w.bigIcon;
        }
        return reinterpret_cast<LRESULT>(w.madeUpSmallIcon);
      }
      return reinterpret_cast<LRESULT>(w.smallIcon);
    case WM_SETICON: {
      HICON& slot = wParam == ICON_BIG ? w.bigIcon : w.smallIcon;
      HICON previous = slot;
      slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    // DefWindowProcA: the title through the ANSI code page.
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(internal::ToAnsi(w.title).size());
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      std::string ansi = internal::ToAnsi(w.title);
      size_t n = std::min<size_t>(ansi.size(), wParam - 1);
      std::memcpy(buffer, ansi.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_SETTEXT:
      w.title = internal::FromAnsi(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return TRUE;
    case WM_PAINT:
      // BeginPaint and EndPaint, without drawing anything.
      SetInvalid(w, false);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PRINT:
      return DefaultPrint(w, wParam, lParam);
    case WM_CLOSE: {
      HWND h = w.handle;
      ForegroundGone(h);
      DestroyTree(h);
      return 0;
    }
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          ShowState(w, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowState(w, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowState(w, SW_RESTORE);
          break;
        case SC_CLOSE:
          Deliver(w.handle, WM_CLOSE, 0, 0);
          break;
      }
      return 0;
    default:
      return 0;
  }
}

void KillTimersOf(HWND window) {
  for (auto it = W().timers.begin(); it != W().timers.end();) {
    if (it->first.window == window)
      it = W().timers.erase(it);
    else
      ++it;
  }
}

}  // namespace state

namespace internal {
void CountUnboundedWait() { ++W().unboundedWaits; }
}  // namespace internal

std::vector<Message> PostedTo(HWND window) {
  auto it = W().posted.find(window);
  return it == W().posted.end() ? std::vector<Message>() : it->second;
}

namespace {
// Threads whose Pump runs now, innermost last.
std::vector<DWORD>& Pumping() {
  static std::vector<DWORD> pumping;
  return pumping;
}
internal::ResetHook resetPumping([] { Pumping().clear(); });
}  // namespace

namespace internal {
bool PumpingThread(DWORD thread) {
  return std::find(Pumping().begin(), Pumping().end(), thread) != Pumping().end();
}
}  // namespace internal

int Pump() {
  int count = 0;
  MSG msg;
  DWORD thread = W().currentThread;
  if (internal::ThreadBusy(thread)) return 0;
  Pumping().push_back(thread);
  while (NextMessage(thread, &msg, nullptr, 0, 0, true, false)) {
    Dispatch(msg);
    ++count;
  }
  Pumping().pop_back();
  return count;
}

bool QuitPosted(int* exitCode) {
  if (exitCode && W().quitPosted) *exitCode = W().quitCode;
  return W().quitPosted;
}

DWORD Now() { return W().now; }
void Advance(DWORD milliseconds) { W().now += milliseconds; }

bool TimerRunning(HWND window, UINT_PTR id) {
  return W().timers.count(state::TimerKey{window, id}) != 0;
}

std::vector<UINT_PTR> TimersOf(HWND window) {
  std::vector<UINT_PTR> ids;
  for (const auto& entry : W().timers)
    if (entry.first.window == window) ids.push_back(entry.first.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

int UnboundedWaits() { return W().unboundedWaits; }

int HookCount(int type) {
  int n = 0;
  for (const state::Hook& h : W().hooks)
    if (h.type == type) ++n;
  return n;
}

namespace internal {
LRESULT KeyChain(UINT message, DWORD vkCode, DWORD flags, int code, DWORD scanCode) {
  KBDLLHOOKSTRUCT event{vkCode, scanCode, flags, W().now, 0};
  LRESULT result = RunChain(WH_KEYBOARD_LL, 0, code, message, reinterpret_cast<LPARAM>(&event),
                            "KBDLLHOOKSTRUCT");
  // What no hook swallowed goes on to the program in front (input.cpp).
  if (result == 0) KeyPassed(message, vkCode, flags);
  return result;
}
}  // namespace internal

int HooksTimedOut() { return W().hooksTimedOut; }

DWORD HookOwner(HHOOK hook) {
  state::Hook* h = FindHook(hook);
  return h ? h->owner : 0;
}

LRESULT MouseEvent(UINT message, DWORD mouseData, int code) {
  MSLLHOOKSTRUCT event{{0, 0}, mouseData, 0, W().now, 0};
  return RunChain(WH_MOUSE_LL, 0, code, message, reinterpret_cast<LPARAM>(&event),
                  "MSLLHOOKSTRUCT");
}

}  // namespace sim

using sim::Find;
using sim::W;
using sim::Win;
using sim::internal::Arg;
using sim::internal::LogCall;
using sim::internal::Str;
using sim::CallFrom;
using sim::Chains;
using sim::ClampPeriod;
using sim::Dispatch;
using sim::LParamArg;
using sim::NextMessage;

// ---- Sending and posting ---------------------------------------------------

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LogCall("PostMessageA", {Arg(window), Arg(message), Arg(wParam), Arg(lParam)});
  DWORD thread = W().currentThread;
  if (window) {
    Win* w = Find(window);
    if (!w) {
      SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
      return FALSE;
    }
    W().posted[window].push_back({window, message, wParam, lParam});
    // Other programs' windows without a procedure only record the message.
    if (!w->proc && !w->wndProc) return TRUE;
    thread = w->thread;
  }
  W().threads[thread].queue.push_back(MSG{window, message, wParam, lParam, W().now, {0, 0}});
  sim::internal::Posted(thread);
  return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LogCall("SendMessageA", {Arg(window), Arg(message), Arg(wParam), Arg(lParam)});
  Win* w = Find(window);
  if (!w) return 0;
  if (w->refuseSends && w->thread != W().currentThread) {
    if (w->refuseSends != sim::kRefuseSilently) SetLastError(w->refuseSends);
    return 0;
  }
  // No bound: to a thread that never answers the real call never comes back.
  if (!sim::state::WaitForThreadOf(*w)) return 0;
  return sim::state::Deliver(window, message, wParam, lParam);
}

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, DWORD_PTR* result) {
  LogCall("SendMessageTimeoutA", {Arg(window), Arg(message), Arg(wParam), Arg(lParam), Arg(flags),
                                  Arg(timeout)});
  Win* w = Find(window);
  if (!w) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return 0;
  }
  bool otherThread = w->thread != W().currentThread;
  if (w->refuseSends && otherThread) {
    if (w->refuseSends != sim::kRefuseSilently) SetLastError(w->refuseSends);
    return 0;
  }
  if (W().refuseIconQueriesBetweenProcesses && message == WM_GETICON &&
      sim::state::ProcessOfThread(w->thread) != sim::state::ProcessOfThread(W().currentThread)) {
    return 0;  // as Wine: at once, and the last error as it was
  }
  DWORD started = W().now;
  if (otherThread && sim::state::NotAnswering(*w)) {
    // The full timeout passes, SMTO_ABORTIFHUNG or not: a window that has
    // just stopped answering does not count as hung to the system yet. A
    // hang that ends within the timeout is waited out.
    if (!w->hangEnds || w->hungUntil - started > timeout) {
      W().now = started + timeout;
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
    W().now = w->hungUntil;
    sim::state::NotAnswering(*w);
  }
  LRESULT answer = sim::state::Deliver(window, message, wParam, lParam);
  if (otherThread && W().now - started > timeout) {
    // The receiver took the message in time but handled it for longer: the
    // sender stopped waiting when the timeout ran out, the handling went on
    // to its end all the same.
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  if (result) *result = static_cast<DWORD_PTR>(answer);
  return 1;
}

BOOL SendMessageCallbackA(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          SENDASYNCPROC callback, ULONG_PTR data) {
  LogCall("SendMessageCallbackA", {Arg(window), Arg(message), Arg(wParam), Arg(lParam),
                                   callback ? std::string("callback") : std::string("0"), Arg(data)});
  Win* w = Find(window);
  if (!w) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return FALSE;
  }
  DWORD caller = W().currentThread;
  if (w->thread == caller) {
    // The caller's own window: the procedure runs now, the callback right
    // after it, before the call returns.
    LRESULT answer = sim::state::Deliver(window, message, wParam, lParam);
    if (callback) callback(window, message, data, answer);
    return TRUE;
  }
  if (w->refuseSends) {
    if (w->refuseSends != sim::kRefuseSilently) SetLastError(w->refuseSends);
    return FALSE;
  }
  if (callback) sim::PendingCallbacks().push_back({window, message, wParam, lParam, callback, data,
                                                   caller, false});
  return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LogCall("DefWindowProcA", {Arg(window), Arg(message), Arg(wParam), Arg(lParam)});
  Win* w = Find(window);
  if (!w) return 0;
  return sim::state::DefaultAnswer(*w, message, wParam, lParam);
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
  LogCall("PeekMessageA", {Arg(window), Arg(filterMin), Arg(filterMax), Arg(remove)});
  MSG m;
  if (sim::internal::ThreadBusy(W().currentThread)) return FALSE;
  if (!NextMessage(W().currentThread, &m, window, filterMin, filterMax, (remove & PM_REMOVE) != 0,
                   true))
    return FALSE;
  if (msg) *msg = m;
  return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  LogCall("GetMessageA", {Arg(window), Arg(filterMin), Arg(filterMax)});
  MSG m;
  DWORD thread = W().currentThread;
  for (;;) {
    if (NextMessage(thread, &m, window, filterMin, filterMax, true, true)) break;
    // A thread of CreateThread waits until it is given something to do.
    if (sim::internal::OnOwnThread()) {
      if (sim::internal::WaitForMessages()) continue;
      m = MSG{nullptr, WM_QUIT, 0, 0, W().now, {0, 0}};
      break;
    }
    // Waiting: the clock runs to the next timer of this thread.
    sim::state::Timer* next = nullptr;
    for (auto& entry : W().timers)
      if (entry.second.thread == thread && (!next || entry.second.due < next->due))
        next = &entry.second;
    if (!next) {
      // Nothing could ever arrive: the wait would not end. Return WM_QUIT so
      // that a message loop under test ends.
      sim::internal::CountUnboundedWait();
      m = MSG{nullptr, WM_QUIT, 0, 0, W().now, {0, 0}};
      break;
    }
    W().now = next->due;
  }
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  LogCall("TranslateMessage", {msg ? Arg(msg->message) : "0"});
  return FALSE;  // no character messages are generated
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) {
    LogCall("DispatchMessageA", {"0"});
    return 0;
  }
  LogCall("DispatchMessageA", {Arg(msg->hwnd), Arg(msg->message), Arg(msg->wParam),
                               Arg(msg->lParam)});
  return Dispatch(*msg);
}

void PostQuitMessage(int exitCode) {
  LogCall("PostQuitMessage", {Arg(exitCode)});
  sim::state::Thread& t = W().threads[W().currentThread];
  t.quit = true;
  t.quitCode = exitCode;
  W().quitPosted = true;
  W().quitCode = exitCode;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  LogCall("MessageBoxA", {Arg(owner), Str(text), Str(caption), Arg(type)});
  return 1;  // IDOK, as if the user closed the box at once
}

// ---- Painting requests -----------------------------------------------------

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  std::string shown = "0";
  if (rect)
    shown = "{" + std::to_string(rect->left) + ", " + std::to_string(rect->top) + ", " +
            std::to_string(rect->right) + ", " + std::to_string(rect->bottom) + "}";
  LogCall("InvalidateRect", {Arg(window), shown, Arg(erase)});
  if (!window) return TRUE;  // the whole desktop: nothing modelled
  Win* w = Find(window);
  if (!w) return FALSE;
  // A window that cannot be seen gets no update region.
  if (sim::state::Drawable(*w)) sim::state::SetInvalid(*w, true);
  return TRUE;
}

BOOL UpdateWindow(HWND window) {
  LogCall("UpdateWindow", {Arg(window)});
  Win* w = Find(window);
  if (!w) return FALSE;
  // WM_PAINT is sent at once, bypassing the queue, when anything is invalid.
  if (w->invalid && sim::state::Drawable(*w)) sim::state::Deliver(window, WM_PAINT, 0, 0);
  return TRUE;
}

// ---- Timers and the clock --------------------------------------------------

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  LogCall("SetTimer", {Arg(window), Arg(id), Arg(elapse), Arg(reinterpret_cast<void*>(proc))});
  DWORD thread = W().currentThread;
  if (window) {
    Win* w = Find(window);
    if (!w) return 0;
    // Only the window's own thread may set its timers.
    if (w->thread != thread) return 0;
  } else if (!id || !W().timers.count(sim::state::TimerKey{nullptr, id})) {
    id = W().nextTimerId++;
  }
  sim::state::Timer& timer = W().timers[sim::state::TimerKey{window, id}];
  timer.period = ClampPeriod(elapse);
  timer.due = W().now + timer.period;  // setting it again restarts the period
  timer.thread = thread;
  timer.proc = proc;
  return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  LogCall("KillTimer", {Arg(window), Arg(id)});
  return W().timers.erase(sim::state::TimerKey{window, id}) ? TRUE : FALSE;
}

DWORD GetTickCount(void) {
  LogCall("GetTickCount", {});
  return W().now;
}

void Sleep(DWORD milliseconds) {
  LogCall("Sleep", {Arg(milliseconds)});
  W().now += milliseconds;
}

// ---- Hooks -----------------------------------------------------------------

HHOOK SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
  LogCall("SetWindowsHookExA",
          {Arg(type), Arg(reinterpret_cast<void*>(proc)), Arg(module), Arg(threadId)});
  if (!proc || type == W().failHookType) return nullptr;
  if (threadId && !W().threads.count(threadId)) return nullptr;
  if (threadId && (type == WH_KEYBOARD_LL || type == WH_MOUSE_LL)) {
    SetLastError(1429);  // ERROR_GLOBAL_ONLY_HOOK
    return nullptr;
  }
  // A desktop-wide hook other than the low-level ones lives in a DLL that the
  // system loads into other processes: it needs that module.
  if (!threadId && !module && type != WH_KEYBOARD_LL && type != WH_MOUSE_LL) return nullptr;
  sim::state::Hook hook;
  hook.handle = static_cast<HHOOK>(sim::internal::NewHandle());
  hook.type = type;
  hook.proc = proc;
  hook.module = module;
  hook.thread = threadId;
  hook.owner = W().currentThread;
  W().hooks.push_back(hook);
  sim::internal::SetName(hook.handle, "hook" + std::to_string(++W().hookCount));
  return hook.handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  LogCall("UnhookWindowsHookEx", {Arg(hook)});
  auto& hooks = W().hooks;
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    if (it->handle == hook) {
      hooks.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  LogCall("CallNextHookEx", {Arg(hook), Arg(code), Arg(wParam), LParamArg(lParam)});
  // The handle is not looked at: the chain continues after the hook that runs.
  if (Chains().empty()) return 0;
  return CallFrom(Chains().back().position + 1, code, wParam, lParam);
}
