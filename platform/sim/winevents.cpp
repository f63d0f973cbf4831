// Accessibility events of the simulated desktop: out-of-context event hooks
// (SetWinEventHook), the events the window system raises when the
// foreground moves, and NotifyWinEvent's. Each event waits for the hook's
// thread and reaches the callback when that thread retrieves messages, as
// out-of-context events do on Windows.
#include <deque>

#include "platform/sim/state.h"

namespace sim {

using internal::Arg;
using internal::LogCall;
using state::W;

namespace {

struct EventHook {
  HWINEVENTHOOK handle = nullptr;
  DWORD eventMin = 0, eventMax = 0;
  WINEVENTPROC proc = nullptr;
  DWORD process = 0, thread = 0;  // 0: every one
  DWORD flags = 0;
  DWORD owner = 0;                // the installing thread, which the callback runs on
};

struct Pending {
  HWINEVENTHOOK hook;
  DWORD event;
  HWND window;
  LONG object, child;
  DWORD thread;
  DWORD time;
};

struct Events {
  std::vector<EventHook> hooks;
  std::deque<Pending> pending;  // oldest first
  int made = 0;
  bool foregroundEvents = true;
  HWND lastForeground = nullptr;
};

Events& E() {
  static Events events;
  return events;
}

internal::ResetHook resetEvents([] { E() = Events(); });

EventHook* FindHook(HWINEVENTHOOK handle) {
  for (EventHook& h : E().hooks)
    if (h.handle == handle) return &h;
  return nullptr;
}

// Runs the callbacks of the events waiting for the current thread, in the
// order raised; a hook removed meanwhile gets nothing.
void DeliverHere() {
  DWORD me = W().currentThread;
  for (size_t i = 0; i < E().pending.size();) {
    EventHook* h = FindHook(E().pending[i].hook);
    if (!h || h->owner != me) {
      if (!h) E().pending.erase(E().pending.begin() + static_cast<long>(i));
      else ++i;
      continue;
    }
    Pending p = E().pending[i];
    E().pending.erase(E().pending.begin() + static_cast<long>(i));
    h->proc(p.hook, p.event, p.window, p.object, p.child, p.thread, p.time);
  }
}

LRESULT DeliverOnThread(int, WPARAM, LPARAM) {
  DeliverHere();
  return 0;
}

// The event, from the given thread, to every hook that asks for it.
void Raise(DWORD event, HWND window, LONG object, LONG child, DWORD from) {
  DWORD fromProcess = state::ProcessOfThread(from);
  std::vector<DWORD> owners;
  for (const EventHook& h : E().hooks) {
    if (event < h.eventMin || event > h.eventMax) continue;
    if (h.process && h.process != fromProcess) continue;
    if (h.thread && h.thread != from) continue;
    if ((h.flags & WINEVENT_SKIPOWNTHREAD) && h.owner == from) continue;
    if ((h.flags & WINEVENT_SKIPOWNPROCESS) && state::ProcessOfThread(h.owner) == fromProcess)
      continue;
    E().pending.push_back({h.handle, event, window, object, child, from, W().now});
    owners.push_back(h.owner);
  }
  // A thread of CreateThread waiting for messages takes them at once.
  for (DWORD owner : owners) {
    LRESULT result = 0;
    internal::CallOnThread(owner, DeliverOnThread, 0, 0, 0, &result);
  }
}

}  // namespace

namespace internal {

void RaiseWinEvent(DWORD event, HWND window, LONG object, LONG child) {
  Raise(event, window, object, child, W().currentThread);
}

void DeliverWinEvents(DWORD thread) {
  if (E().pending.empty()) return;
  state::OnThread on(thread);
  DeliverHere();
}

}  // namespace internal

namespace state {

void ForegroundMoved() {
  HWND now = W().foreground;
  if (now == E().lastForeground) return;
  E().lastForeground = now;
  Win* w = Find(now);
  if (!w || !E().foregroundEvents) return;
  Raise(EVENT_SYSTEM_FOREGROUND, now, OBJID_WINDOW, CHILDID_SELF, w->thread);
}

}  // namespace state

int WinEventHookCount() { return static_cast<int>(E().hooks.size()); }

void RaiseForegroundEvents(bool raise) { E().foregroundEvents = raise; }

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;
using sim::state::W;

HWINEVENTHOOK SetWinEventHook(DWORD eventMin, DWORD eventMax, HMODULE module, WINEVENTPROC proc,
                              DWORD processId, DWORD threadId, DWORD flags) {
  LogCall("SetWinEventHook", {Arg(eventMin), Arg(eventMax), Arg(module),
                              Arg(reinterpret_cast<void*>(proc)), Arg(processId), Arg(threadId),
                              Arg(flags)});
  // In-context hooks run inside other processes and are not modelled.
  if (!proc || eventMin > eventMax || (flags & WINEVENT_INCONTEXT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  sim::EventHook hook;
  hook.handle = static_cast<HWINEVENTHOOK>(sim::internal::NewHandle());
  hook.eventMin = eventMin;
  hook.eventMax = eventMax;
  hook.proc = proc;
  hook.process = processId;
  hook.thread = threadId;
  hook.flags = flags;
  hook.owner = W().currentThread;
  sim::E().hooks.push_back(hook);
  sim::internal::SetName(hook.handle, "winEventHook" + std::to_string(++sim::E().made));
  return hook.handle;
}

BOOL UnhookWinEvent(HWINEVENTHOOK hook) {
  LogCall("UnhookWinEvent", {Arg(hook)});
  auto& hooks = sim::E().hooks;
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    // As documented: only the thread that installed the hook removes it.
    if (it->handle == hook && it->owner == W().currentThread) {
      hooks.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
