// One character typed in the list that stays open on 400 windows (the rows
// filtered anew and the places of the list whose rows changed drawn again)
// relative to one complete paint of the same list in the same run (the
// "ratio" counter): typing should cost no more than drawing the list once.
// Both are the mean over their rounds, the call log cleared between rounds
// outside the timing. Three cases: a character every row holds (no row
// changes), one that half the rows hold, every other one (nearly every place
// changes), and the Backspace that brings the other half back.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "switcher/tests/desk.h"
#include "tasks/tasks.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kWindows = 400;

// The list that stays open on kWindows windows, each of its own program;
// every title holds the letter W, and with half every other one also holds
// the letter Q, which no program's name holds.
bool OpenStickyList(bool half = false) {
  desk::Start();
  Settings.Preview.Enable = 0;
  for (int i = 0; i < kWindows; i++) {
    std::string title = "Window number " + std::to_string(i);
    if (half && i % 2 == 0) title += " q";
    sim::Window("App" + std::to_string(i)).Title(title)
        .Icons(nullptr, sim::NewIcon("icon" + std::to_string(i))).Add();
  }
  desk::Send(SWM_STICKY);
  sim::ClearLog();
  return painted == 1 && stickyList == 1 && CountTasks() == kWindows;
}

const int kCompleteRounds = 200;

double CompletePaintSeconds() {
  double total = 0;
  for (int round = 0; round < kCompleteRounds; round++) {
    painted = 0;
    Clock::time_point start = Clock::now();
    InvalidateRect(SwitcherWindow, nullptr, FALSE);
    UpdateWindow(SwitcherWindow);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    sim::ClearLog();
  }
  return total / kCompleteRounds;
}

void Report(benchmark::State& state, double complete, double total) {
  double each = state.iterations() ? total / (double)state.iterations() : 0;
  state.counters["complete_us"] = complete * 1e6;
  state.counters["ratio"] = complete > 0 ? each / complete : 0;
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
  Report(state, complete, total);
  desk::Stop();
}
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMicrosecond);

// Q: every other row leaves, so nearly every place shows another row.
void BM_NarrowingCharacter(benchmark::State& state) {
  if (!OpenStickyList(true)) {
    state.SkipWithError("the list did not open");
    return;
  }
  double complete = CompletePaintSeconds();
  double total = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    desk::Send(WM_KEYDOWN, 'Q', 0);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    if (CountTasks() != kWindows / 2) state.SkipWithError("the rows did not narrow");
    desk::Send(WM_KEYDOWN, VK_BACK, 0);
    sim::ClearLog();
    state.ResumeTiming();
  }
  Report(state, complete, total);
  desk::Stop();
}
BENCHMARK(BM_NarrowingCharacter)->Unit(benchmark::kMicrosecond);

// Backspace after Q: the other half comes back between the rows shown.
void BM_WideningBackspace(benchmark::State& state) {
  if (!OpenStickyList(true)) {
    state.SkipWithError("the list did not open");
    return;
  }
  double complete = CompletePaintSeconds();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    desk::Send(WM_KEYDOWN, 'Q', 0);
    sim::ClearLog();
    state.ResumeTiming();
    Clock::time_point start = Clock::now();
    desk::Send(WM_KEYDOWN, VK_BACK, 0);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    if (CountTasks() != kWindows) state.SkipWithError("the rows did not come back");
  }
  Report(state, complete, total);
  desk::Stop();
}
BENCHMARK(BM_WideningBackspace)->Unit(benchmark::kMicrosecond);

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
  Report(state, complete, total);
  desk::Stop();
}
BENCHMARK(BM_FilterAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
