// One character typed in the list that stays open on 400 windows (the rows
// filtered anew and the list drawn again) relative to one complete paint of
// the same list in the same run (the "ratio" counter): typing should cost
// no more than drawing the list once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "switcher/tests/desk.h"
#include "tasks/tasks.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kWindows = 400;

// The list that stays open on kWindows windows, each of its own program;
// every title holds the typed letter, so every row stays.
bool OpenStickyList() {
  desk::Start();
  Settings.Preview.Enable = 0;
  for (int i = 0; i < kWindows; i++) {
    sim::Window("App" + std::to_string(i)).Title("Window number " + std::to_string(i))
        .Icons(nullptr, sim::NewIcon("icon" + std::to_string(i))).Add();
  }
  desk::Send(SWM_STICKY);
  sim::ClearLog();
  return painted == 1 && stickyList == 1 && CountTasks() == kWindows;
}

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

void BM_TypedCharacter(benchmark::State& state) {
  if (!OpenStickyList()) {
    state.SkipWithError("the list did not open");
    return;
  }
  double complete = CompletePaintSeconds();
  double total = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    desk::Send(WM_KEYDOWN, 'W', 0);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    if (CountTasks() != kWindows || searchLength != 1) state.SkipWithError("the rows changed");
    desk::Send(WM_KEYDOWN, VK_BACK, 0);
    sim::ClearLog();
    state.ResumeTiming();
  }
  double perCharacter = state.iterations() ? total / (double)state.iterations() : 0;
  state.counters["complete_us"] = complete * 1e6;
  state.counters["ratio"] = complete > 0 ? perCharacter / complete : 0;
  desk::Stop();
}
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The filter alone: the rows kept anew for one typed letter, against the
// same complete paint.
void BM_FilterAlone(benchmark::State& state) {
  if (!OpenStickyList()) {
    state.SkipWithError("the list did not open");
    return;
  }
  double complete = CompletePaintSeconds();
  const WCHAR letter[] = {'w'};
  BeginFilter();
  double total = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    int kept = FilterTasks(letter, 1);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    if (kept != kWindows) state.SkipWithError("the rows changed");
  }
  EndFilter();
  double perFilter = state.iterations() ? total / (double)state.iterations() : 0;
  state.counters["ratio"] = complete > 0 ? perFilter / complete : 0;
  desk::Stop();
}
BENCHMARK(BM_FilterAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
