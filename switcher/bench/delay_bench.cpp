// An opening held back by the show delay and then shown (by the delay's tick,
// or by a second Tab) relative to an opening that shows at once, on the same
// desktop in the same run (the "ratio" counter): the delay may add nothing
// but the wait itself, so the ratio should stay near 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "switcher/tests/desk.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kWindows = 100;

bool StartDesktop(void) {
  desk::Start();
  for (int i = 0; i < kWindows; i++) {
    sim::Window("App").Title("Window number " + std::to_string(i))
        .Icons(nullptr, sim::NewIcon("icon" + std::to_string(i))).Add();
  }
  desk::Seen();
  return true;
}

// One opening until the list is on screen and drawn, in seconds; the list
// is closed afterwards, untimed.
double OpenOnce(int delay, int secondMove) {
  Settings.Window.ShowDelay = delay;
  Clock::time_point start = Clock::now();
  desk::Send(SWM_NEXT);
  if (delay > 0) {
    if (secondMove)
      desk::Send(SWM_NEXT);
    else
      desk::Send(WM_TIMER, SHOW_DELAY_TIMER_ID);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (painted != 1) return -1;
  desk::Send(SWM_CANCEL);
  sim::ClearLog();
  return seconds;
}

// Each iteration times a held opening; between iterations, untimed, an
// opening that shows at once is timed too, so that both means come from the
// same conditions (caches, the simulated desktop's state).
void BM_HeldOpening(benchmark::State& state) {
  int secondMove = (int)state.range(0);
  StartDesktop();
  double held = 0;
  double atOnce = 0;
  for (auto _ : state) {
    double seconds = OpenOnce(100, secondMove);
    state.PauseTiming();
    double floorSeconds = OpenOnce(0, 0);
    state.ResumeTiming();
    if (seconds < 0 || floorSeconds < 0) {
      state.SkipWithError("the list did not show");
      break;
    }
    held += seconds;
    atOnce += floorSeconds;
  }
  double n = state.iterations() ? (double)state.iterations() : 1;
  state.counters["at_once_us"] = atOnce / n * 1e6;
  state.counters["ratio"] = atOnce > 0 ? held / atOnce : 0;
  desk::Stop();
}
// 0: shown by the delay's tick; 1: shown at once by a second Tab.
BENCHMARK(BM_HeldOpening)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
