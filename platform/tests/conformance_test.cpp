// The conformance cases against the simulated desktop: the same cases run
// against the real window system in the Wine build, so the simulation and
// the window system are pinned to the same behaviour.
#include <gtest/gtest.h>

#include <vector>

#include "platform/conformance/check.h"
#include "platform/sim/sim.h"

// The native build compiles only the tests' folders; the cases are built here.
#include "platform/conformance/cases.cpp"
#include "platform/conformance/wow64_cases.cpp"
#include "platform/conformance/process_cases.cpp"
#include "platform/conformance/callback_cases.cpp"
#include "platform/conformance/icons_cases.cpp"
#include "platform/conformance/cache_cases.cpp"
#include "platform/conformance/dwm_cases.cpp"
#include "platform/conformance/monitor_cases.cpp"
#include "platform/conformance/titles_cases.cpp"
#include "platform/conformance/libraries_cases.cpp"
#include "platform/conformance/hung_cases.cpp"
#include "platform/conformance/hookthread_cases.cpp"
#include "platform/conformance/sticky_cases.cpp"
#include "platform/conformance/access_cases.cpp"
#include "platform/conformance/look_cases.cpp"

TEST(Conformance, SimulatedDesktopPassesEveryCase) {
  sim::Reset();
  EXPECT_EQ(0, RunConformanceCases());
  EXPECT_GT(ConformanceCheckCount(), 0);
  // The cases clean up after themselves; the one fault is the deletion of a
  // selected object that a case makes on purpose.
  EXPECT_EQ(0, sim::LiveDCs());
  EXPECT_EQ(0, sim::LiveGdiObjects());
  EXPECT_EQ(1u, sim::GdiFaults().size());
  // The two activations through shared input of a thread that does not
  // answer, which a case makes on purpose.
  EXPECT_EQ(2, sim::UnboundedWaits());
  EXPECT_EQ(0, sim::PaintSpins());
}

// The monitor cases hold for any desktop; here on those the Wine tier also
// runs them on: two monitors side by side (the second with a taskbar and a
// DPI of its own), and a screen scaled to 150 %.
TEST(Conformance, MonitorCasesHoldOnOtherDesktops) {
  struct Case {
    const char* what;
    std::vector<sim::Monitor> monitors;
    bool perMonitor;  // the program's thread per-monitor aware, as Wine makes an exe
  };
  const Case cases[] = {
      {"two monitors",
       {{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 96},
        {{1280, 0, 2304, 768}, {1280, 0, 2304, 728}, 96}},
       false},
      {"two monitors, the second at 120 DPI and above",
       {{{0, 0, 1280, 1024}, {0, 0, 1280, 984}, 96}, {{-200, -768, 1080, 0}, {-200, -768, 1080, 0}, 120}},
       true},
      {"150 %", {{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 144}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    sim::SetMonitors(c.monitors);
    if (c.perMonitor) SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    int failuresBefore = ConformanceFailureCount();
    RunMonitorConformanceCases();
    EXPECT_EQ(failuresBefore, ConformanceFailureCount());
    EXPECT_EQ(0, sim::UnboundedWaits());
  }
}
