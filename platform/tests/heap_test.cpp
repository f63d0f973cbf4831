// The simulated process heap: addresses, fill, failure injection, accounting
// and the faults it stops on; wsprintfA.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

// Checks the simulated process heap from allocation to release, then the length limit of
// wsprintfA. Blocks come from HeapAlloc, and the simulation tracks each one so that it can count
// live blocks, name them in the log and recognise a wrong HeapFree. Failures can be planned ahead
// to test code that runs out of memory. Misuse of the heap ends the process with a message instead
// of being counted, so those cases run as death tests.
class SimHeap : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

TEST_F(SimHeap, BlocksLieBelow4GiBAndAreFilledUnlessZeroed) {
  HANDLE heap = GetProcessHeap();
  unsigned char* fresh = (unsigned char*)HeapAlloc(heap, 0, 64);
  unsigned char* zeroed = (unsigned char*)HeapAlloc(heap, HEAP_ZERO_MEMORY, 64);
  ASSERT_TRUE(fresh && zeroed);
  // The whole block, not just its start, must lie below 4 GiB, so an address in it fits in 32
  // bits.
  EXPECT_LT((uintptr_t)fresh + 64, (uintptr_t)1 << 32);
  EXPECT_LT((uintptr_t)zeroed + 64, (uintptr_t)1 << 32);
  for (int i = 0; i < 64; ++i) {
    // Memory not asked to be zeroed has a recognisable fill, so code that reads it before writing
    // does not find zeros by luck.
    EXPECT_EQ(0xCD, fresh[i]);
    EXPECT_EQ(0, zeroed[i]);
  }
  size_t size = 0;
  EXPECT_TRUE(sim::IsHeapBlock(fresh, &size));
  EXPECT_EQ(64u, size);
  EXPECT_EQ(2, sim::LiveHeapBlocks());
  EXPECT_TRUE(HeapFree(heap, 0, fresh));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));  // ignored, succeeds
  EXPECT_FALSE(sim::IsHeapBlock(fresh));
  EXPECT_EQ(1, sim::LiveHeapBlocks());
  HeapFree(heap, 0, zeroed);
  EXPECT_EQ(0, sim::LiveHeapBlocks());
}

TEST_F(SimHeap, PlannedFailures) {
  HANDLE heap = GetProcessHeap();
  // Lets two allocations through and fails those after them, until another plan is set.
  sim::FailHeapAfter(2);
  void* a = HeapAlloc(heap, 0, 4);
  void* b = HeapAlloc(heap, 0, 4);
  EXPECT_TRUE(a && b);
  EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 4));
  EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 4));
  // Replaces the plan above: one allocation succeeds, the next fails, and those after it succeed
  // again.
  sim::FailHeapAllocation(1);
  void* c = HeapAlloc(heap, 0, 4);
  EXPECT_NE(nullptr, c);
  EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 4));
  void* d = HeapAlloc(heap, 0, 4);
  EXPECT_NE(nullptr, d);
  // The blocks a, b, c and d; failed allocations are not counted.
  EXPECT_EQ(4, sim::LiveHeapBlocks());
  EXPECT_EQ(nullptr, HeapAlloc(heap, 0, ~SIZE_T(0)));  // more than any heap holds
  for (void* p : {a, b, c, d}) HeapFree(heap, 0, p);
  EXPECT_EQ(0, sim::LiveHeapBlocks());
}

TEST_F(SimHeap, BlocksOfAnEarlierTestSurviveResetUncounted) {
  void* old = HeapAlloc(GetProcessHeap(), 0, 8);
  sim::Reset();
  EXPECT_EQ(0, sim::LiveHeapBlocks());
  // The old block can still be freed without stopping the process, and the count stays at 0
  // instead of dropping to -1.
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, old));
  EXPECT_EQ(0, sim::LiveHeapBlocks());
}

TEST_F(SimHeap, LogNamesBlocksInAllocationOrder) {
  void* a = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 32);
  HeapFree(GetProcessHeap(), 0, a);
  EXPECT_EQ((std::vector<std::string>{"HeapAlloc(processHeap, 8, 32)",
                                      "HeapFree(processHeap, 0, block1)"}),
            sim::LogOf({"HeapAlloc", "HeapFree"}));
}

using SimHeapDeathTest = SimHeap;

TEST_F(SimHeapDeathTest, MisuseStopsTheProcess) {
  HANDLE heap = GetProcessHeap();
  // EXPECT_DEATH runs its block in a child process and matches the text against what that process
  // prints to stderr. This process goes on with its heap untouched, so the three cases do not
  // disturb each other.
  EXPECT_DEATH(
      {
        void* p = HeapAlloc(heap, 0, 8);
        HeapFree(heap, 0, p);
        HeapFree(heap, 0, p);
      },
      "already freed");
  EXPECT_DEATH(
      {
        static char foreign[8];
        HeapFree(heap, 0, foreign);
      },
      "never gave out");
  EXPECT_DEATH(
      {
        char* p = (char*)HeapAlloc(heap, 0, 3);
        std::strcpy(p, "Nuv");  // one byte too many
        HeapFree(heap, 0, p);
      },
      "past the end");
}

TEST(SimFormat, WsprintfStopsAt1024Bytes) {
  char buffer[2048];
  std::string long_text(1500, 'a');
  // The limit of 1024 bytes includes the terminator, which leaves 1023 of the 1500 characters.
  EXPECT_EQ(1023, wsprintfA(buffer, "%s", long_text.c_str()));
  EXPECT_EQ(1023u, std::strlen(buffer));
  EXPECT_EQ(9, wsprintfA(buffer, "[%s] - %s", "C", "Tit"));
  EXPECT_STREQ("[C] - Tit", buffer);
}

}  // namespace
