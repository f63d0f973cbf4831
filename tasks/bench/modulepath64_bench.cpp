// What 64-bit programs cost the task list: building it over windows of 64-bit
// processes, whose paths need the second query after PSAPI fails, relative to
// building it over as many windows of 32-bit processes in the same run (the
// "ratio" counter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "host/host.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "tasks/tasks.h"
#include "tasks/tests/tables.h"

namespace {

using Clock = std::chrono::steady_clock;

// windows qualifying windows; two executables take turns, 64-bit or not.
void MakeDesktop(int windows, bool sixtyFour) {
  sim::Reset();
  ClearAllTables();
  Settings.Icon.Size = 2;
  sim::SetWow64(true);
  UnloadOptionalLibrary(LIBRARY_PSAPI);
  UnloadOptionalLibrary(LIBRARY_KERNEL32);
  LoadOptionalLibrary(LIBRARY_PSAPI);
  LoadOptionalLibrary(LIBRARY_KERNEL32);
  HICON icon = sim::NewIcon("icon");
  const char* one = "C:\\Program Files\\One\\one.exe";
  const char* two = "C:\\Program Files\\Two\\two.exe";
  DWORD a = sixtyFour ? sim::Add64BitProcess(one) : sim::AddProcess(one);
  DWORD b = sixtyFour ? sim::Add64BitProcess(two) : sim::AddProcess(two);
  for (int i = 0; i < windows; i++) {
    sim::Window("App").Title("Window " + std::to_string(i)).Process(i % 2 ? b : a)
        .Icons(icon, icon).Add();
  }
  sim::ClearLog();
}

// Seconds of one build, the best of several.
double BestBuildSeconds() {
  double best = 1e9;
  for (int round = 0; round < 10; round++) {
    Clock::time_point start = Clock::now();
    int count = BuildTaskList();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(count);
    sim::ClearLog();
    if (seconds < best) best = seconds;
  }
  return best;
}

void BM_BuildTaskListOf64BitPrograms(benchmark::State& state) {
  int windows = (int)state.range(0);
  MakeDesktop(windows, false);
  double floor = BestBuildSeconds();
  MakeDesktop(windows, true);
  double total = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    int count = BuildTaskList();
    total += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(count);
    state.PauseTiming();
    if (count != windows || TaskList[0].modulePath[0] == 0)
      state.SkipWithError("not every window was listed with its path");
    sim::ClearLog();
    state.ResumeTiming();
  }
  double perIteration = state.iterations() ? total / (double)state.iterations() : 0;
  state.counters["floor_us"] = floor * 1e6;
  state.counters["ratio"] = floor > 0 ? perIteration / floor : 0;
  UnloadOptionalLibrary(LIBRARY_PSAPI);
  UnloadOptionalLibrary(LIBRARY_KERNEL32);
}
BENCHMARK(BM_BuildTaskListOf64BitPrograms)->Arg(10)->Arg(1000);

}  // namespace
