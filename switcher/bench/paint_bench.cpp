// A selection move on a list of 400 windows (the partial paint of two rows)
// relative to the complete paint of the same list in the same run (the
// "ratio" counter): it should reflect two rows out of 400, not the list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "switcher/tests/desk.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kWindows = 400;

// The list opened on kWindows windows, each of its own program and icon.
bool OpenList(int preview) {
  desk::Start();
  Settings.Preview.Enable = preview;
  for (int i = 0; i < kWindows; i++) {
    sim::Window("App").Title("Window number " + std::to_string(i))
        .Icons(nullptr, sim::NewIcon("icon" + std::to_string(i))).Add();
  }
  desk::Send(SWM_NEXT);
  if (preview) SendMessageA(SwitcherWindow, WM_TIMER, PREVIEW_TIMER_ID, 0);
  sim::ClearLog();
  return painted == 1 && CountTasks() == kWindows;
}

// Seconds of one complete paint of the list, the best of several.
double CompletePaintSeconds() {
  double best = 1e9;
  for (int round = 0; round < 20; round++) {
    painted = 0;
    Clock::time_point start = Clock::now();
    InvalidateRect(SwitcherWindow, nullptr, FALSE);
    UpdateWindow(SwitcherWindow);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    sim::ClearLog();
    if (seconds < best) best = seconds;
  }
  return best;
}

void BM_SelectionMove(benchmark::State& state) {
  int preview = (int)state.range(0);
  if (!OpenList(preview)) {
    state.SkipWithError("the list did not open");
    return;
  }
  double complete = CompletePaintSeconds();
  double total = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    desk::Send(SWM_NEXT);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    sim::ClearLog();
    state.ResumeTiming();
  }
  double perMove = state.iterations() ? total / (double)state.iterations() : 0;
  state.counters["complete_us"] = complete * 1e6;
  state.counters["ratio"] = complete > 0 ? perMove / complete : 0;
  desk::Stop();
}
// 0: the list alone; 1: with the preview of the selected window redrawn.
BENCHMARK(BM_SelectionMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
