// The mask key: what the program in front receives of a switch, and one
// injection per Alt hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hooks/tests/plugin.h"

namespace {

struct Received {
  UINT message;
  WPARAM key;
  bool operator==(const Received& other) const {
    return message == other.message && key == other.key;
  }
};

std::ostream& operator<<(std::ostream& out, const Received& r) {
  return out << "{" << r.message << ", " << r.key << "}";
}

std::vector<Received> KeysOf(HWND window) {
  std::vector<Received> keys;
  for (const sim::Message& m : sim::KeyMessages(window)) keys.push_back({m.message, m.wParam});
  return keys;
}

// Alt+Tab, Tab again, Escape, Alt released, each hook event followed by the
// switcher's handling of what it posted. The program in front receives, as
// these messages, Alt's press, the mask key's press and release (with Alt
// down, so as system keys), the key-ups the hooks pass, and Alt's release:
// no press of the switch's keys, and never a lone Alt.
TEST(MaskKey, ProgramInFrontReceivesTheMaskBetweenAltPressAndRelease) {
  sim::Reset();
  HWND front = sim::Window("Editor").Add();
  sim::Window("Mail").Add();
  sim::SetForeground(front);
  ASSERT_TRUE(StartPluginOnDesktop());
  sim::ClearLog();

  const struct {
    UINT message;
    DWORD vk;
    DWORD flags;
    LRESULT result;
  } events[] = {
      {WM_SYSKEYDOWN, VK_LMENU, LLKHF_ALTDOWN, 0},
      {WM_SYSKEYDOWN, VK_TAB, LLKHF_ALTDOWN, 1},
      {WM_SYSKEYUP, VK_TAB, LLKHF_ALTDOWN | LLKHF_UP, 0},
      {WM_SYSKEYDOWN, VK_TAB, LLKHF_ALTDOWN, 1},
      {WM_SYSKEYUP, VK_TAB, LLKHF_ALTDOWN | LLKHF_UP, 0},
      {WM_SYSKEYDOWN, VK_ESCAPE, LLKHF_ALTDOWN, 1},
      {WM_KEYUP, VK_LMENU, LLKHF_UP, 0},
  };
  for (const auto& e : events) {
    EXPECT_EQ(e.result, sim::KeyEvent(e.message, e.vk, e.flags)) << e.vk;
    sim::Pump();
  }

  const std::vector<Received> expected = {
      {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, MASK_KEY}, {WM_SYSKEYUP, MASK_KEY},
      {WM_SYSKEYUP, VK_TAB},    {WM_SYSKEYUP, VK_TAB},     {WM_KEYUP, VK_MENU}};
  EXPECT_EQ(expected, KeysOf(front));
  EXPECT_EQ((std::vector<std::string>{"SendInput(2, {232 down, 232 up}, sizeof(INPUT))"}),
            sim::LogOf({"SendInput"}));
  EXPECT_EQ(front, GetForegroundWindow());
}

// Once per Alt hold: M is MaskLoneAlt (SWM_NEXT, SWM_BACK), E is
// EndLoneAltMask (SWM_COMMIT), R is the host stopping and starting the
// plug-in again (an Alt release while it was stopped reached no hook).
struct HoldRow {
  const char* calls;
  int injections;
};

TEST(MaskKey, InjectedOncePerAltHold) {
  const HoldRow rows[] = {
      {"MMM", 1}, {"MEM", 2}, {"EM", 1}, {"EE", 0}, {"MEEMMEM", 3}, {"", 0},
      {"MRM", 2}, {"MRMM", 2},
  };
  for (const HoldRow& row : rows) {
    SCOPED_TRACE(row.calls);
    sim::Reset();
    ASSERT_TRUE(StartPluginOnDesktop());
    sim::ClearLog();
    for (const char* c = row.calls; *c; ++c) {
      if (*c == 'M') MaskLoneAlt();
      if (*c == 'E') EndLoneAltMask();
      if (*c == 'R') {
        TTBEvent_Unload();
        ASSERT_EQ(TRUE, TTBEvent_Init(nullptr, 0));
      }
    }
    EXPECT_EQ(static_cast<size_t>(row.injections), sim::LogOf({"SendInput"}).size());
  }
}

}  // namespace
