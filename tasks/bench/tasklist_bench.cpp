// Cost of building the task list and of grouping it, each relative to one bare
// enumeration of the same simulated desktop (the "ratio" counter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"
#include "tasks/tests/tables.h"

namespace {

using Clock = std::chrono::steady_clock;

// windows qualifying windows; two executables take turns so that grouping has
// something to gather. With ownProcesses every window has a process of its
// own (the most module-path lookups a build can make), else the windows share
// the two processes.
void MakeDesktop(int windows, bool ownProcesses = false) {
  sim::Reset();
  ClearAllTables();
  Settings.Icon.Size = 2;
  sim::SetPsapi(true);
  LoadOptionalLibrary(LIBRARY_PSAPI);
  HICON icon = sim::NewIcon("icon");
  DWORD one = sim::AddProcess("C:\\Program Files\\One\\one.exe");
  DWORD two = sim::AddProcess("C:\\Program Files\\Two\\two.exe");
  for (int i = 0; i < windows; i++) {
    DWORD process = i % 2 ? two : one;
    if (ownProcesses) process = sim::AddProcess(i % 2 ? "C:\\Program Files\\Two\\two.exe"
                                                      : "C:\\Program Files\\One\\one.exe");
    sim::Window("App").Title("Window " + std::to_string(i)).Process(process)
        .Icons(icon, icon).Add();
  }
  sim::ClearLog();
}

BOOL CALLBACK ReadTitleLength(HWND window, LPARAM param) {
  *(long long*)param += GetWindowTextLengthA(window);
  return TRUE;
}

// Seconds of one bare enumeration, the best of several.
double FloorSeconds() {
  double best = 1e9;
  for (int round = 0; round < 20; round++) {
    long long sum = 0;
    Clock::time_point start = Clock::now();
    EnumWindows(ReadTitleLength, (LPARAM)&sum);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(sum);
    sim::ClearLog();
    if (seconds < best) best = seconds;
  }
  return best;
}

void Report(benchmark::State& state, double floor, double total) {
  double perIteration = state.iterations() ? total / (double)state.iterations() : 0;
  state.counters["floor_us"] = floor * 1e6;
  state.counters["ratio"] = floor > 0 ? perIteration / floor : 0;
}

// range(0) windows, range(1) 1 when each has a process of its own.
void BM_BuildTaskList(benchmark::State& state) {
  int windows = (int)state.range(0);
  MakeDesktop(windows, state.range(1) != 0);
  double floor = FloorSeconds();
  double total = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    int count = BuildTaskList();
    total += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(count);
    state.PauseTiming();
    if (count != windows) state.SkipWithError("not every window was listed");
    sim::ClearLog();
    state.ResumeTiming();
  }
  Report(state, floor, total);
}
BENCHMARK(BM_BuildTaskList)
    ->Args({10, 0})->Args({100, 0})->Args({1000, 0})->Args({5000, 0})
    ->Args({100, 1})->Args({1000, 1})->Args({5000, 1})
    ->Unit(benchmark::kMicrosecond);

// Narrowing a full list to one of its two applications and restoring it.
void BM_ToggleGrouping(benchmark::State& state) {
  MakeDesktop(MAX_TASKS);
  double floor = FloorSeconds();
  if (BuildTaskList() != MAX_TASKS) state.SkipWithError("not every window was listed");
  sim::ClearLog();
  double total = 0;
  for (auto _ : state) {
    selection = 1;
    int newIndex = 0;
    Clock::time_point start = Clock::now();
    int narrowed = ToggleGrouping(1, &newIndex);
    selection = newIndex;
    int restored = ToggleGrouping(0, &newIndex);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(narrowed);
    benchmark::DoNotOptimize(restored);
  }
  Report(state, floor, total);
}
BENCHMARK(BM_ToggleGrouping)->Unit(benchmark::kMicrosecond);

}  // namespace
