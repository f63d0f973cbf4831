// The simulated window system's commands that a window's own thread carries
// out later: ShowWindowAsync queues its command for the window's thread,
// which carries it out when it next retrieves messages.
#include <vector>

#include "platform/sim/state.h"

namespace sim {
namespace {

struct ShowCommand {
  HWND window;
  DWORD thread;
  int command;
};

std::vector<ShowCommand>& Queued() {
  static std::vector<ShowCommand> queued;
  return queued;
}

internal::ResetHook resetQueued([] { Queued().clear(); });

}  // namespace

namespace state {

void CarryOutShowCommands(DWORD thread) {
  // Taken off the queue before any is carried out; a window that does not
  // answer keeps its commands.
  std::vector<ShowCommand> now;
  std::vector<ShowCommand>& queued = Queued();
  for (size_t i = 0; i < queued.size();) {
    Win* w = Find(queued[i].window);
    if (queued[i].thread == thread && w && NotAnswering(*w)) {
      ++i;  // its thread does not answer: the command waits
      continue;
    }
    if (queued[i].thread == thread) {
      if (w) now.push_back(queued[i]);
      queued.erase(queued.begin() + i);
      continue;
    }
    ++i;
  }
  OnThread on(thread);
  for (const ShowCommand& c : now)
    if (Win* w = Find(c.window)) ShowState(*w, c.command);
}

}  // namespace state

std::vector<int> QueuedShowCommands(HWND window) {
  std::vector<int> out;
  for (const ShowCommand& c : Queued())
    if (c.window == window) out.push_back(c.command);
  return out;
}

int PumpThread(DWORD threadId) {
  DWORD saved = state::W().currentThread;
  SetCurrentThread(threadId);
  int count = Pump();
  state::W().currentThread = saved;
  return count;
}

}  // namespace sim

BOOL ShowWindowAsync(HWND window, int command) {
  sim::internal::LogCall("ShowWindowAsync",
                         {sim::internal::Arg(window), sim::internal::Arg(command)});
  sim::state::Win* w = sim::state::Find(window);
  if (!w) return FALSE;
  // Posted to the window's thread, whichever thread calls.
  sim::Queued().push_back({window, w->thread, command});
  return TRUE;
}
