// The simulated desktop's event hooks, registry and high contrast where the
// conformance cases (look_cases.cpp) cannot go: which hooks an event
// reaches, when a hook of the test's own thread gets it, the system's
// foreground events turned off as under Wine 8, and the calls refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace {

struct Got {
  HWND window;
  DWORD thread;    // idEventThread
  DWORD ranOn;     // the thread the callback ran on
};
std::vector<Got> got;

void Record(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD thread, DWORD) {
  if (event == EVENT_SYSTEM_FOREGROUND) got.push_back({window, thread, GetCurrentThreadId()});
}

// A hook of the test's own thread gets its events when the thread retrieves
// messages; each foreground change raises one, from the new window's thread.
TEST(SimLook, ForegroundEventsWaitForTheHooksThread) {
  sim::Reset();
  got.clear();
  HWND a = sim::Window("A").Add();
  HWND b = sim::Window("B").Add();
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                       Record, 0, 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(sim::WinEventHookCount(), 1);
  SetForegroundWindow(a);
  SetForegroundWindow(a);  // already in front: no event
  sim::SetForeground(b);
  EXPECT_TRUE(got.empty());
  sim::Pump();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].window, a);
  EXPECT_EQ(got[0].thread, GetWindowThreadProcessId(a, nullptr));
  EXPECT_EQ(got[1].window, b);
  EXPECT_EQ(got[0].ranOn, sim::HostThread());

  // Minimizing the window in front passes the foreground on: an event.
  got.clear();
  DWORD bThread = GetWindowThreadProcessId(b, nullptr);
  sim::SetCurrentThread(bThread);
  ShowWindow(b, SW_MINIMIZE);
  sim::SetCurrentThread(sim::HostThread());
  sim::Pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, a);
  EXPECT_EQ(sim::ZOrder().back(), b);

  // As under Wine 8: no event for a foreground change, NotifyWinEvent's still.
  got.clear();
  sim::RaiseForegroundEvents(false);
  SetForegroundWindow(b);
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, b, OBJID_WINDOW, CHILDID_SELF);
  sim::Pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].thread, sim::HostThread());

  EXPECT_TRUE(UnhookWinEvent(hook));
  EXPECT_FALSE(UnhookWinEvent(hook));
  EXPECT_EQ(sim::WinEventHookCount(), 0);
}

TEST(SimLook, HooksTakeOnlyTheEventsTheyAskFor) {
  sim::Reset();
  got.clear();
  DWORD other = sim::AddProcess("C:\\Programs\\other.exe");
  DWORD otherThread = sim::AddThread(other);
  HWND mine = sim::Window("Mine").Thread(sim::HostThread()).Add();
  HWND theirs = sim::Window("Theirs").Thread(otherThread).Add();
  // In-context hooks are not modelled; an empty range is refused.
  EXPECT_EQ(SetWinEventHook(3, 3, sim::PluginModule(), Record, 0, 0, WINEVENT_INCONTEXT), nullptr);
  EXPECT_EQ(SetWinEventHook(4, 3, nullptr, Record, 0, 0, 0), nullptr);
  HWINEVENTHOOK skipOwn = SetWinEventHook(3, 3, nullptr, Record, 0, 0, WINEVENT_SKIPOWNPROCESS);
  HWINEVENTHOOK onlyOther = SetWinEventHook(3, 3, nullptr, Record, other, 0, 0);
  HWINEVENTHOOK otherEvents = SetWinEventHook(4, 10, nullptr, Record, 0, 0, 0);
  SetForegroundWindow(mine);
  sim::Pump();
  EXPECT_TRUE(got.empty());
  SetForegroundWindow(theirs);
  sim::Pump();
  EXPECT_EQ(got.size(), 2u);  // both hooks of the event, neither of the range 4-10
  UnhookWinEvent(skipOwn);
  UnhookWinEvent(onlyOther);
  UnhookWinEvent(otherEvents);
}

TEST(SimLook, RegistryAndHighContrastRefuseWhatWindowsRefuses) {
  sim::Reset();
  const char key[] = "Software\\Nuv\\Look";
  sim::SetRegistryDword(key, "Value", 5);
  HKEY opened = nullptr;
  // The key above exists too; names compare without case.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\NUV", 0, KEY_QUERY_VALUE, &opened),
            ERROR_SUCCESS);
  HKEY below = nullptr;
  EXPECT_EQ(RegOpenKeyExA(opened, "look", 0, KEY_QUERY_VALUE, &below), ERROR_SUCCESS);
  DWORD value = 0, size = sizeof value, type = 0;
  EXPECT_EQ(RegQueryValueExA(below, "VALUE", nullptr, &type, (LPBYTE)&value, &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 5u);
  sim::RemoveRegistryValue(key, "Value");
  EXPECT_EQ(RegQueryValueExA(below, "Value", nullptr, &type, (LPBYTE)&value, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(sim::OpenRegistryKeys(), 2);
  EXPECT_EQ(RegCloseKey(below), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(below), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(below, "Value", nullptr, &type, (LPBYTE)&value, &size),
            ERROR_INVALID_HANDLE);
  RegCloseKey(opened);
  EXPECT_EQ(sim::OpenRegistryKeys(), 0);

  HIGHCONTRASTA contrast;
  std::memset(&contrast, 0, sizeof contrast);
  contrast.cbSize = sizeof contrast - 1;
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0));
  contrast.cbSize = sizeof contrast;
  sim::SetHighContrast(true);
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0));
  EXPECT_EQ(contrast.dwFlags & HCF_HIGHCONTRASTON, (DWORD)HCF_HIGHCONTRASTON);
}

}  // namespace
