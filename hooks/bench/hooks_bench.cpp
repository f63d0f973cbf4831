// The keyboard and mouse hooks' cost per event, outside a switch (every key
// and mouse event of the desktop) and inside one, each as a ratio to a hook
// procedure that only passes the event on, both timed in one run.
//
// The simulated CallNextHookEx and PostMessageA each record a line in the
// call log, which dominates both sides: a swallowed event (no CallNextHookEx)
// is cheaper than the floor, a posted one costs about one more call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "hooks/hooks.h"
#include "host/host.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"

namespace {

typedef LRESULT(CALLBACK* HookProcedure)(int code, WPARAM wParam, LPARAM lParam);

// The floors: what any low-level hook has to do at the least.
__attribute__((noinline)) LRESULT CALLBACK PassOnlyKeyboardProc(int code, WPARAM wParam,
                                                                LPARAM lParam) {
  return CallNextHookEx(keyboardHook, code, wParam, lParam);
}

__attribute__((noinline)) LRESULT CALLBACK PassOnlyMouseProc(int code, WPARAM wParam,
                                                             LPARAM lParam) {
  return CallNextHookEx(mouseHook, code, wParam, lParam);
}

struct Event {
  WPARAM kind;
  LPARAM data;
};

const int kBatch = 256;

double TimeBatch(HookProcedure procedure, const Event* events, int count) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBatch; ++i) {
    const Event& e = events[i % count];
    benchmark::DoNotOptimize(procedure(HC_ACTION, e.kind, e.data));
  }
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count();
}

// Both procedures run in alternating batches within the same iterations, so
// that frequency changes and cache effects fall on both alike.
void Compare(benchmark::State& state, HookProcedure measured, HookProcedure passOnly,
             const Event* events, int count, int switching) {
  HookProcedure volatile hook = measured;
  HookProcedure volatile floor = passOnly;
  double hookNs = 0, floorNs = 0;
  long long rounds = 0;
  for (auto _ : state) {
    switchingActive = switching;
    if (rounds & 1) {
      hookNs += TimeBatch(hook, events, count);
      floorNs += TimeBatch(floor, events, count);
    } else {
      floorNs += TimeBatch(floor, events, count);
      hookNs += TimeBatch(hook, events, count);
    }
    ++rounds;
    sim::ClearLog();
  }
  double calls = (double)rounds * kBatch;
  state.counters["ratio"] = floorNs > 0 ? hookNs / floorNs : 0;
  state.counters["hook_ns"] = calls > 0 ? hookNs / calls : 0;
  state.counters["floor_ns"] = calls > 0 ? floorNs / calls : 0;
  // What the hook adds per event beyond passing it on (negative: the event
  // was swallowed, so the hook did not pass it on).
  state.counters["extra_ns"] = calls > 0 ? (hookNs - floorNs) / calls : 0;
}

KBDLLHOOKSTRUCT typedA = {'A', 0x1E, 0, 0, 0};
KBDLLHOOKSTRUCT typedAUp = {'A', 0x1E, LLKHF_UP, 0, 0};
KBDLLHOOKSTRUCT shift = {VK_LSHIFT, 0x2A, 0, 0, 0};
KBDLLHOOKSTRUCT shiftUp = {VK_LSHIFT, 0x2A, LLKHF_UP, 0, 0};
KBDLLHOOKSTRUCT altQ = {'Q', 0x10, LLKHF_ALTDOWN, 0, 0};
KBDLLHOOKSTRUCT altDown = {VK_DOWN, 0x50, LLKHF_ALTDOWN | LLKHF_EXTENDED, 0, 0};
MSLLHOOKSTRUCT move = {{10, 10}, 0, 0, 0, 0};
MSLLHOOKSTRUCT wheel = {{10, 10}, (DWORD)(WORD)-120 << 16, 0, 0, 0};
// A touchpad's or high-resolution wheel's turn: one notch in 15 deltas.
MSLLHOOKSTRUCT smallWheel = {{10, 10}, (DWORD)(WORD)-8 << 16, 0, 0, 0};

void Setup() {
  sim::Reset();
  keyboardHook = mouseHook = nullptr;
  // Posts go to a handle that is no window: the post fails at once and
  // nothing piles up in a queue between rounds.
  SwitcherWindow = (HWND)(uintptr_t)0x7FFF0000;
  std::memset(&Settings, 0, sizeof Settings);
  Settings.Key.Close = 'C';
  Settings.Key.Gather = 'G';
  shiftDown = 0;
}

// Typing: key presses and releases, Shift among them, no switch.
void BM_KeyboardOutsideASwitch(benchmark::State& state) {
  Setup();
  const Event events[] = {{WM_KEYDOWN, (LPARAM)&typedA},  {WM_KEYUP, (LPARAM)&typedAUp},
                          {WM_KEYDOWN, (LPARAM)&shift},   {WM_KEYDOWN, (LPARAM)&typedA},
                          {WM_KEYUP, (LPARAM)&typedAUp}, {WM_KEYUP, (LPARAM)&shiftUp}};
  Compare(state, KeyboardHookProc, PassOnlyKeyboardProc, events, 6, 0);
}
BENCHMARK(BM_KeyboardOutsideASwitch);

// Alt held in a switch, a key that matches nothing: all twelve comparisons,
// no post, swallowed.
void BM_KeyboardInsideASwitchNoMatch(benchmark::State& state) {
  Setup();
  const Event events[] = {{WM_SYSKEYDOWN, (LPARAM)&altQ}};
  Compare(state, KeyboardHookProc, PassOnlyKeyboardProc, events, 1, 1);
}
BENCHMARK(BM_KeyboardInsideASwitchNoMatch);

// Alt+Down in a switch: the first comparison matches, one post, swallowed.
void BM_KeyboardInsideASwitchPost(benchmark::State& state) {
  Setup();
  const Event events[] = {{WM_SYSKEYDOWN, (LPARAM)&altDown}};
  Compare(state, KeyboardHookProc, PassOnlyKeyboardProc, events, 1, 1);
}
BENCHMARK(BM_KeyboardInsideASwitchPost);

// Pointer moves, no switch: the most frequent mouse event.
void BM_MouseOutsideASwitch(benchmark::State& state) {
  Setup();
  const Event events[] = {{WM_MOUSEMOVE, (LPARAM)&move}, {WM_MOUSEWHEEL, (LPARAM)&wheel}};
  Compare(state, MouseHookProc, PassOnlyMouseProc, events, 2, 0);
}
BENCHMARK(BM_MouseOutsideASwitch);

// Pointer moves inside a switch: passed on after the three tests.
void BM_MouseInsideASwitchMove(benchmark::State& state) {
  Setup();
  const Event events[] = {{WM_MOUSEMOVE, (LPARAM)&move}};
  Compare(state, MouseHookProc, PassOnlyMouseProc, events, 1, 1);
}
BENCHMARK(BM_MouseInsideASwitchMove);

// The wheel inside a switch: one post, swallowed.
void BM_MouseInsideASwitchWheel(benchmark::State& state) {
  Setup();
  const Event events[] = {{WM_MOUSEWHEEL, (LPARAM)&wheel}};
  Compare(state, MouseHookProc, PassOnlyMouseProc, events, 1, 1);
}
BENCHMARK(BM_MouseInsideASwitchWheel);

// Small wheel deltas inside a switch: added up, one post every fifteenth
// event, all swallowed.
void BM_MouseInsideASwitchSmallWheel(benchmark::State& state) {
  Setup();
  const Event events[] = {{WM_MOUSEWHEEL, (LPARAM)&smallWheel}};
  Compare(state, MouseHookProc, PassOnlyMouseProc, events, 1, 1);
}
BENCHMARK(BM_MouseInsideASwitchSmallWheel);

}  // namespace
