// The conformance cases against the simulated desktop: the same cases run
// against the real window system in the Wine build, so the simulation and
// the window system are pinned to the same behaviour.
#include <gtest/gtest.h>

#include "platform/conformance/check.h"
#include "platform/sim/sim.h"

// The native build compiles only the tests' folders; the cases are built here.
#include "platform/conformance/cases.cpp"
#include "platform/conformance/wow64_cases.cpp"
#include "platform/conformance/process_cases.cpp"
#include "platform/conformance/titles_cases.cpp"
#include "platform/conformance/libraries_cases.cpp"
#include "platform/conformance/hung_cases.cpp"
#include "platform/conformance/hookthread_cases.cpp"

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
