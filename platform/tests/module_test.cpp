// GetModuleFileNameA for the plug-in module: its path, failure and truncation.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

// Checks what GetModuleFileNameA reports for the simulated plug-in module. The path has a default,
// can be replaced with sim::SetPluginPath, and the call can be made to fail. Each test starts from
// a reset simulation, so a path or failure set in one does not carry over.
class SimModule : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

TEST_F(SimModule, ReportsThePluginPathAndItsLength) {
  char path[MAX_PATH];
  // The length leaves out the terminator: the default path has 25 characters.
  EXPECT_EQ(25u, GetModuleFileNameA(sim::PluginModule(), path, MAX_PATH));
  EXPECT_STREQ("C:\\TTBase\\Plugins\\nuv.dll", path);
  sim::SetPluginPath("D:\\x.dll");
  EXPECT_EQ(8u, GetModuleFileNameA(sim::PluginModule(), path, MAX_PATH));
  EXPECT_STREQ("D:\\x.dll", path);
  EXPECT_STREQ("D:\\x.dll", sim::PluginPath());
}

TEST_F(SimModule, TooSmallBufferIsTruncatedTerminatedAndReportsItsSize) {
  sim::SetPluginPath("D:\\x.dll");  // 8 characters
  // Size 9 just holds the 8 characters and the terminator. Size 8 also returns 8, but only 7
  // characters fit, so the last error alone tells the two apart.
  struct {
    DWORD size;
    DWORD result;
    const char* text;
    DWORD error;
  } cases[] = {
      {9, 8, "D:\\x.dll", 0},
      {8, 8, "D:\\x.dl", ERROR_INSUFFICIENT_BUFFER},
      {4, 4, "D:\\", ERROR_INSUFFICIENT_BUFFER},
      {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cases) {
    char path[16];
    std::memset(path, 'X', sizeof(path));
    // Cleared first because the case that fits expects 0 afterwards.
    SetLastError(0);
    EXPECT_EQ(c.result, GetModuleFileNameA(sim::PluginModule(), path, c.size)) << c.size;
    EXPECT_STREQ(c.text, path) << c.size;
    EXPECT_EQ(c.error, GetLastError()) << c.size;
    // The byte just after the given size must still hold the fill.
    EXPECT_EQ('X', path[c.size]) << "wrote past the buffer, size " << c.size;
  }
}

TEST_F(SimModule, FailureGivesZero) {
  sim::FailModuleFileName(true);
  char path[MAX_PATH] = "untouched";
  EXPECT_EQ(0u, GetModuleFileNameA(sim::PluginModule(), path, MAX_PATH));
  EXPECT_NE(0u, GetLastError());
}

}  // namespace
