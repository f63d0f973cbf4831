// The simulated 64-bit Windows: what the conformance cases cannot pin on the
// real one (the hook that never enters a 64-bit process needs a hook DLL
// there), and the simulation's own bookkeeping of KERNEL32.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

class SimWow64 : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

int hookCalls;
HWND hookedWindow;
LRESULT CALLBACK CountingHook(int code, WPARAM wParam, LPARAM lParam) {
  ++hookCalls;
  hookedWindow = ((const CWPSTRUCT*)lParam)->hwnd;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The host's global call-window-procedure hook runs for a 32-bit program's
// window and not for a 64-bit one's; the 64-bit window still answers.
TEST_F(SimWow64, HostsCallWindowHookSkipsSixtyFourBitThreads) {
  ASSERT_NE(SetWindowsHookExA(WH_CALLWNDPROC, CountingHook, sim::PluginModule(), 0), nullptr);
  HWND narrow = sim::Window("Editor").Add();
  HWND wide = sim::Window("Browser").Process(sim::Add64BitProcess("C:\\P\\browser.exe")).Add();
  const struct {
    HWND window;
    int calls;
  } cases[] = {{narrow, 1}, {wide, 0}};
  for (const auto& c : cases) {
    hookCalls = 0;
    hookedWindow = nullptr;
    DWORD_PTR result = 7;
    EXPECT_NE(SendMessageTimeoutA(c.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &result), 0);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(hookCalls, c.calls);
    EXPECT_EQ(hookedWindow, c.calls ? c.window : nullptr);
  }
}

// KERNEL32 loads under any case, with or without ".DLL", counts as a loaded
// library until freed, and hands out only the exports a test leaves it.
TEST_F(SimWow64, KernelExportsCanBeTakenAway) {
  const struct {
    bool isWow64, queryImage;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    sim::Reset();
    sim::SetKernelExports(c.isWow64, c.queryImage);
    HMODULE kernel = LoadLibraryA("kernel32");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(LoadLibraryA("KERNEL32.DLL"), kernel);
    EXPECT_EQ(sim::LoadedLibraries(), 2);
    EXPECT_EQ(GetProcAddress(kernel, "IsWow64Process") != nullptr, c.isWow64);
    EXPECT_EQ(GetProcAddress(kernel, "QueryFullProcessImageNameA") != nullptr, c.queryImage);
    EXPECT_EQ(GetProcAddress(kernel, "isWow64Process"), nullptr);  // names are case-sensitive
    EXPECT_TRUE(FreeLibrary(kernel));
    EXPECT_TRUE(FreeLibrary(kernel));
    EXPECT_FALSE(FreeLibrary(kernel));
    EXPECT_EQ(sim::LoadedLibraries(), 0);
    EXPECT_EQ(GetProcAddress(kernel, "IsWow64Process"), nullptr);  // not loaded any more
  }
}

// Which processes run under WoW64: none on a 32-bit Windows; on a 64-bit one
// every 32-bit process, the host included, and no native 64-bit one.
TEST_F(SimWow64, IsWow64ProcessFollowsTheSystemAndTheProcess) {
  const HANDLE own = (HANDLE)(LONG_PTR)-1;
  DWORD editor = sim::AddProcess("C:\\P\\editor.exe");
  BOOL wow64 = TRUE;
  ASSERT_TRUE(IsWow64Process(own, &wow64));
  EXPECT_FALSE(wow64);

  sim::SetWow64(true);
  DWORD browser = sim::Add64BitProcess("C:\\P\\browser.exe");
  const struct {
    DWORD process;
    BOOL wow64;
  } cases[] = {{sim::HostProcess(), TRUE}, {editor, TRUE}, {browser, FALSE}};
  for (const auto& c : cases) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, c.process);
    ASSERT_NE(process, nullptr);
    wow64 = 2;
    EXPECT_TRUE(IsWow64Process(process, &wow64));
    EXPECT_EQ(wow64, c.wow64);
    CloseHandle(process);
  }
  ASSERT_TRUE(IsWow64Process(own, &wow64));
  EXPECT_TRUE(wow64);
  SetLastError(0);
  EXPECT_FALSE(IsWow64Process((HANDLE)(uintptr_t)0x1234, &wow64));
  EXPECT_EQ(GetLastError(), 6u);  // ERROR_INVALID_HANDLE
  EXPECT_EQ(sim::OpenProcessHandles(), 0);
}

// The image name is never cut; flags other than 0 are not modelled.
TEST_F(SimWow64, ImageNameNeedsRoomForTheNul) {
  DWORD browser = sim::Add64BitProcess("C:\\P\\b.exe");  // 10 characters
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, browser);
  const struct {
    DWORD flags, size;
    BOOL result;
    DWORD sizeAfter, error;
    const char* text;
  } cases[] = {
      {0, 11, TRUE, 10, 0, "C:\\P\\b.exe"},
      {0, 10, FALSE, 10, ERROR_INSUFFICIENT_BUFFER, "untouched"},
      {0, 0, FALSE, 0, ERROR_INSUFFICIENT_BUFFER, "untouched"},
      {1, 260, FALSE, 260, 87, "untouched"},
  };
  for (const auto& c : cases) {
    char name[32] = "untouched";
    DWORD size = c.size;
    SetLastError(0);
    EXPECT_EQ(QueryFullProcessImageNameA(process, c.flags, name, &size), c.result);
    EXPECT_EQ(size, c.sizeAfter);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_STREQ(name, c.text);
  }
  CloseHandle(process);
}

}  // namespace
