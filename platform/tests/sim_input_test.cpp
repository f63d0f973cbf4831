// The simulated key input after the hooks: the kinds SendInput gives, what
// reaches the window in front, and SendInput's failures. The common path is
// pinned against Wine by the conformance case of synthesized keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace {

// Checks simulated keyboard input from SendInput or sim::KeyEvent through the low-level hooks to
// the window in front. Recorder notes what a hook sees in the shared list seen, as message, key
// and flags. Events that no hook swallows change the key state and are delivered to the foreground
// window, where sim::KeyMessages reads them. Each test resets the simulation first and then
// installs the hook it needs, if it needs one.
struct Seen {
  UINT message;
  DWORD vk;
  DWORD flags;
  bool operator==(const Seen& o) const {
    return message == o.message && vk == o.vk && flags == o.flags;
  }
};

// Lets a failed comparison print the events in readable form.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.message << ", " << s.vk << ", " << s.flags << "}";
}

// A hook procedure is a plain function without a context argument, so its results go into a
// global. Resetting the simulation does not empty it; the test must do so.
std::vector<Seen> seen;

// For a keyboard hook wParam is the message and lParam points to the event. Passing it on with
// CallNextHookEx keeps the recorder from swallowing the key.
LRESULT CALLBACK Recorder(int code, WPARAM wParam, LPARAM lParam) {
  const KBDLLHOOKSTRUCT* e = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  seen.push_back({static_cast<UINT>(wParam), e->vkCode, e->flags});
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

INPUT Key(WORD vk, DWORD flags = 0) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = flags;
  return input;
}

const DWORD IN = LLKHF_INJECTED, UP = LLKHF_UP, ALT = LLKHF_ALTDOWN;

TEST(SimInput, KindsFollowTheKeyState) {
  sim::Reset();
  SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, nullptr, 0);
  seen.clear();
  // Control+Alt+key is no system key; F10 alone is; an extended right Alt.
  INPUT keys[] = {Key(VK_LCONTROL),         Key(VK_LMENU),
                  Key('A'),                 Key('A', KEYEVENTF_KEYUP),
                  Key(VK_LMENU, KEYEVENTF_KEYUP), Key(VK_LCONTROL, KEYEVENTF_KEYUP),
                  Key(VK_F10),              Key(VK_F10, KEYEVENTF_KEYUP),
                  Key(VK_RMENU, KEYEVENTF_EXTENDEDKEY),
                  Key(VK_RMENU, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP)};
  ASSERT_EQ(10u, SendInput(10, keys, sizeof(INPUT)));
  // The Alt flag shows the state after the event: set on Alt's own press, gone on its release.
  // With Control held, 'A' carries the flag and is still a plain WM_KEYDOWN. The right Alt,
  // pressed alone, gives system messages both ways.
  const std::vector<Seen> expected = {
      {WM_KEYDOWN, VK_LCONTROL, IN},
      {WM_KEYDOWN, VK_LMENU, IN | ALT},
      {WM_KEYDOWN, 'A', IN | ALT},
      {WM_KEYUP, 'A', IN | ALT | UP},
      {WM_KEYUP, VK_LMENU, IN | UP},
      {WM_KEYUP, VK_LCONTROL, IN | UP},
      {WM_SYSKEYDOWN, VK_F10, IN},
      {WM_SYSKEYUP, VK_F10, IN | UP},
      {WM_SYSKEYDOWN, VK_RMENU, IN | ALT | LLKHF_EXTENDED},
      {WM_SYSKEYUP, VK_RMENU, IN | UP | LLKHF_EXTENDED},
  };
  EXPECT_EQ(expected, seen);
  EXPECT_FALSE(sim::KeyDown(VK_MENU));
}

TEST(SimInput, WhatPassesReachesTheWindowInFront) {
  sim::Reset();
  HWND front = sim::Window("Editor").Add();
  HWND other = sim::Window("Mail").Add();
  sim::SetForeground(front);
  // Swallows the Tab, as a switcher's hook does.
  SetWindowsHookExA(
      WH_KEYBOARD_LL,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->vkCode == VK_TAB) return 1;
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, 0);
  // The result is the hooks' answer: 0 lets the key through, 1 means that a hook swallowed it, as
  // with the Tab below.
  EXPECT_EQ(0, sim::KeyEvent(WM_SYSKEYDOWN, VK_LMENU, LLKHF_ALTDOWN));
  EXPECT_TRUE(sim::KeyDown(VK_LMENU));
  EXPECT_TRUE(sim::KeyDown(VK_MENU));
  EXPECT_EQ(1, sim::KeyEvent(WM_SYSKEYDOWN, VK_TAB, LLKHF_ALTDOWN));
  // A swallowed key does not count as pressed either.
  EXPECT_FALSE(sim::KeyDown(VK_TAB));
  INPUT up = Key(VK_LMENU, KEYEVENTF_KEYUP);
  // Nothing else went down since Alt: its release is a system key-up.
  SendInput(1, &up, sizeof(INPUT));
  std::vector<sim::Message> got = sim::KeyMessages(front);
  // Only Alt's press and release arrive; the Tab is missing.
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(static_cast<UINT>(WM_SYSKEYDOWN), got[0].message);
  // The window is told the general VK_MENU, although the event named the left key.
  EXPECT_EQ(static_cast<WPARAM>(VK_MENU), got[0].wParam);
  // The low bits hold the repeat count of 1; bit 29 says that Alt is down.
  EXPECT_EQ(static_cast<LPARAM>(1 | 1 << 29), got[0].lParam);
  EXPECT_EQ(static_cast<UINT>(WM_SYSKEYUP), got[1].message);
  // Bits 31 and 30 mark a release of a key that was down. Bit 29 is clear, as Alt itself has just
  // gone up.
  EXPECT_EQ(static_cast<LPARAM>(0xC0000001u), got[1].lParam);
  EXPECT_TRUE(sim::KeyMessages(other).empty());

  // No window in front: only the key state changes.
  sim::SetForeground(nullptr);
  sim::KeyEvent(WM_KEYDOWN, 'Q', 0);
  EXPECT_TRUE(sim::KeyDown('Q'));
  EXPECT_EQ(2u, sim::KeyMessages(front).size());
}

TEST(SimInput, WrongSizeOrNoArrayFails) {
  sim::Reset();
  INPUT key = Key('A');
  SetLastError(0);
  // The size must match exactly; one byte less makes the call insert nothing and set the error.
  EXPECT_EQ(0u, SendInput(1, &key, sizeof(INPUT) - 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  SetLastError(0);
  EXPECT_EQ(0u, SendInput(1, nullptr, sizeof(INPUT)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_FALSE(sim::KeyDown('A'));
  // The log writes a correct size as sizeof(INPUT) and a wrong one as its number; 65 is the key
  // code of 'A'. Failed calls are logged too.
  EXPECT_EQ((std::vector<std::string>{"SendInput(1, {65 down}, " + std::to_string(sizeof(INPUT) - 1) + ")",
                                      "SendInput(1, 0, sizeof(INPUT))"}),
            sim::LogOf({"SendInput"}));
}

}  // namespace
