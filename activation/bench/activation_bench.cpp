// The activation hook's cost on a message that is not a request, as a ratio to
// a hook procedure that only passes the message on, both timed in one run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "activation/activation.h"
#include "host/host.h"
#include "platform/sim/sim.h"

namespace {

typedef LRESULT(CALLBACK* HookProcedure)(int code, WPARAM wParam, LPARAM lParam);

// The floor: what any call-window-procedure hook has to do at the least.
__attribute__((noinline)) LRESULT CALLBACK PassOnlyHookProc(int code, WPARAM wParam,
                                                            LPARAM lParam) {
  return CallNextHookEx(activationHook, code, wParam, lParam);
}

const int kBatch = 256;

double TimeBatch(HookProcedure procedure, const CWPSTRUCT* call) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBatch; ++i) {
    benchmark::DoNotOptimize(procedure(HC_ACTION, 0, (LPARAM)call));
  }
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count();
}

// Both procedures run in alternating batches within the same iterations, so
// that frequency changes and cache effects fall on both alike.
void BM_ActivationHookNonRequest(benchmark::State& state) {
  sim::Reset();
  activationHook = nullptr;
  HWND window = sim::Window("Notepad").Add();
  CWPSTRUCT call = {};
  call.hwnd = window;
  call.message = WM_SETTEXT;  // a message that is not a request: lParam differs
  call.wParam = 0;
  call.lParam = 0x1234;

  // Read through volatile so that neither call can be inlined into the loop.
  HookProcedure volatile hook = ActivationHookProc;
  HookProcedure volatile floor = PassOnlyHookProc;
  double hookNs = 0, floorNs = 0;
  long long rounds = 0;
  for (auto _ : state) {
    if (rounds & 1) {
      hookNs += TimeBatch(hook, &call);
      floorNs += TimeBatch(floor, &call);
    } else {
      floorNs += TimeBatch(floor, &call);
      hookNs += TimeBatch(hook, &call);
    }
    ++rounds;
    sim::ClearLog();  // the simulated CallNextHookEx may record every call
  }
  double calls = (double)rounds * kBatch;
  state.counters["ratio"] = floorNs > 0 ? hookNs / floorNs : 0;
  state.counters["hook_ns"] = calls > 0 ? hookNs / calls : 0;
  state.counters["floor_ns"] = calls > 0 ? floorNs / calls : 0;
  // What the request test adds per message, beyond passing the message on.
  state.counters["extra_ns"] = calls > 0 ? (hookNs - floorNs) / calls : 0;
}
BENCHMARK(BM_ActivationHookNonRequest);

}  // namespace
