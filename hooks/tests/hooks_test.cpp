// The keyboard and mouse hooks through the installed chains: for each event
// of a sequence, whether it is swallowed or passed on (with the next hook's
// result), and which switcher messages it posts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hooks/tests/plugin.h"

namespace {

// What the hook after the plug-in's answers; passing on must return it.
const LRESULT NEXT_RESULT = 7;
const LRESULT SWALLOWED = 1;
// Seven differs from 0 and from SWALLOWED, so a hook that passed an event on but returned a
// constant of its own, instead of what CallNextHookEx gave it, would fail the result check.
const LRESULT PASSES = NEXT_RESULT;

// Set to zero before each step. The mask key's press and release run through the same chain, so
// one step can raise the keyboard count by two without its own event getting here.
int tailKeyEvents;
int tailMouseEvents;

// Ends the chain: it does not call CallNextHookEx itself, so nothing after it adds to the log. It
// leaves lParam unread, which lets the handle test below pass 0 there.
LRESULT CALLBACK TailKeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  ++tailKeyEvents;
  return NEXT_RESULT;
}

LRESULT CALLBACK TailMouseHook(int code, WPARAM wParam, LPARAM lParam) {
  ++tailMouseEvents;
  return NEXT_RESULT;
}

// One input event for either chain. The test picks the chain by the mouse member and hands flags
// on only for keys; the helpers below fill code with HC_ACTION, and Code() replaces it.
struct Event {
  bool mouse;
  UINT message;
  DWORD data;  // vkCode, or mouseData
  DWORD flags;
  int code;
};

// A low-level event as Windows reports it (Wine leaves LLKHF_ALTDOWN out).
Event Key(UINT message, DWORD vk, DWORD flags) { return {false, message, vk, flags, HC_ACTION}; }
Event AltPress() { return Key(WM_SYSKEYDOWN, VK_LMENU, LLKHF_ALTDOWN); }
// The extended flag is what tells the right Alt apart on the keyboard. The hook does not look at
// it and goes by the key code alone, so both Alt keys must act alike.
Event RightAltPress() { return Key(WM_SYSKEYDOWN, VK_RMENU, LLKHF_ALTDOWN | LLKHF_EXTENDED); }
// After another key: a plain key-up. Alone: a system key-up.
Event AltRelease() { return Key(WM_KEYUP, VK_LMENU, LLKHF_UP); }
// The hook handles both key-up messages in one branch, so this one posts SWM_COMMIT just as
// AltRelease does, even when no switch was started.
Event LoneAltRelease() { return Key(WM_SYSKEYUP, VK_LMENU, LLKHF_UP); }
Event RightAltRelease() { return Key(WM_KEYUP, VK_RMENU, LLKHF_UP | LLKHF_EXTENDED); }
// The hook asks for both the system key message and LLKHF_ALTDOWN. Rows that send WM_SYSKEYDOWN
// with flags 0 check that the message alone neither starts a switch nor acts in one.
Event WithAlt(DWORD vk) { return Key(WM_SYSKEYDOWN, vk, LLKHF_ALTDOWN); }
// Key-ups pass even during a switch, because the swallowing branch takes only WM_SYSKEYDOWN. The
// release of a swallowed Tab therefore still reaches the next hook.
Event WithAltUp(DWORD vk) { return Key(WM_SYSKEYUP, vk, LLKHF_ALTDOWN | LLKHF_UP); }
Event Injected(Event e) {
  e.flags |= LLKHF_INJECTED;
  return e;
}
// The hook lets WM_KEYDOWN go before it looks at the key, so a Shift pressed this way does not set
// shiftDown, and an Alt+Tab after it still posts SWM_NEXT.
Event Down(DWORD vk) { return Key(WM_KEYDOWN, vk, 0); }
Event Up(DWORD vk) { return Key(WM_KEYUP, vk, LLKHF_UP); }
// With any code but HC_ACTION the hooks must pass the event on and leave their state alone: an Alt
// release sent with code 3 does not end the switch.
Event Code(Event e, int code) {
  e.code = code;
  return e;
}
Event Mouse(UINT message, DWORD mouseData) { return {true, message, mouseData, 0, HC_ACTION}; }
// The delta in the high word; the low word is not part of it.
Event Wheel(int delta, WORD low = 0) {
  // The shift binds tighter than the or, so low fills the bottom 16 bits only. A delta of -120 is
  // 0xFF88 and gives 0xFF880000, from which the hook reads -120 back; Wheel(0, 0xFFFF) gives
  // 0x0000FFFF, which the hook must read as a delta of 0.
  return Mouse(WM_MOUSEWHEEL, (DWORD)(WORD)(SHORT)delta << 16 | low);
}

// An event and all it may cause: the value the whole chain returns and the switcher messages in
// the exact order posted. The result also decides whether a CallNextHookEx is expected in the log
// and whether the tail hook must have run.
struct Step {
  Event event;
  LRESULT result;
  std::vector<UINT> posts;
  // The first key swallowed in an Alt hold: the hook also injects the mask
  // key, which then comes through the chain (and is passed on) after it.
  bool masks = false;
};

// A swallowed step that sends the mask key.
Step Masking(Step step) {
  step.masks = true;
  return step;
}

// Needed for the extreme deltas: -32768 holds 273 notches (32760) and leaves -8. The 32767 after
// it turns the other way, so the -8 is dropped, 273 steps back follow and 7 remain; 113 more make
// 120 and one last step.
std::vector<UINT> Times(int n, UINT message) { return std::vector<UINT>(n, message); }

// Fourteen deltas of -8 come to -112 and post nothing; the fifteenth reaches -120, posts once and
// leaves 0, so a sixteenth is silent again.
std::vector<Step> Repeat(int n, const Step& step) { return std::vector<Step>(n, step); }

std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Keys {
  signed char down, up, escape, close, minimize, maximize, restore, foreground, gather;
  int mouseEnable;
  signed char search;
};

// The steps of a row run in order on one started plug-in, so the switch, the Shift state, the
// wheel remainder and the mask all carry over from step to step. The name becomes part of the
// test's name.
struct Row {
  const char* name;
  Keys keys;
  std::vector<Step> steps;
};

// With every byte zero only the built-in Down, Up and Escape keys act in a switch.
const Keys NO_KEYS = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Nine different letters, none of them Q, so that Alt+Q stays a key that matches nothing even with
// every action configured.
const Keys ALL_KEYS = {'J', 'K', 'X', 'C', 'N', 'M', 'R', 'F', 'G', 0};

// Alt held and Tab pressed: a switch is under way.
std::vector<Step> Switching(std::vector<Step> more) {
  // The Tab here uses up this hold's mask key, so the steps passed in need no Masking until one of
  // them releases Alt and a later key is swallowed in a new hold.
  std::vector<Step> steps = {{AltPress(), PASSES, {}},
                             Masking({WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}})};
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

const std::vector<Row> ROWS = {
    {"AltTabStartsTheSwitch", NO_KEYS,
     {{AltPress(), PASSES, {}},
      Masking({WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}}),
      {WithAltUp(VK_TAB), PASSES, {}},
      {WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}},
      {AltRelease(), PASSES, {SWM_COMMIT}}}},
    {"ShiftAfterAltGoesBack", NO_KEYS,
     {{AltPress(), PASSES, {}},
      {WithAlt(VK_LSHIFT), PASSES, {}},
      Masking({WithAlt(VK_TAB), SWALLOWED, {SWM_BACK}}),
      {WithAlt(VK_TAB), SWALLOWED, {SWM_BACK}},
      {Key(WM_SYSKEYUP, VK_LSHIFT, LLKHF_ALTDOWN | LLKHF_UP), PASSES, {}},
      {WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}}}},
    {"ShiftBeforeAltIsAPlainKeyDown", NO_KEYS,
     {{Down(VK_LSHIFT), PASSES, {}},
      {AltPress(), PASSES, {}},
      Masking({WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}})}},
    {"ShiftWhileSwitchingIsSwallowedAndTurnsBack", NO_KEYS,
     Switching({{WithAlt(VK_RSHIFT), SWALLOWED, {}},
                {WithAlt(VK_TAB), SWALLOWED, {SWM_BACK}},
                {Key(WM_KEYUP, VK_RSHIFT, LLKHF_UP), PASSES, {}},
                {WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}}})},
    {"TabWithoutAltAndKeyUpsPass", NO_KEYS,
     {{Down(VK_TAB), PASSES, {}},
      {Up(VK_TAB), PASSES, {}},
      {Key(WM_SYSKEYDOWN, VK_TAB, 0), PASSES, {}},
      {AltPress(), PASSES, {}},
      Masking({WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}}),
      {Key(WM_SYSKEYDOWN, VK_TAB, 0), PASSES, {}},
      {Key(WM_SYSKEYDOWN, VK_DOWN, 0), PASSES, {}},
      {Down(VK_DOWN), PASSES, {}},
      {WithAltUp(VK_TAB), PASSES, {}},
      {WithAltUp(VK_DOWN), PASSES, {}},
      {Key(WM_KEYUP, VK_LCONTROL, LLKHF_UP), PASSES, {}},
      {Key(WM_SYSKEYUP, VK_RCONTROL, LLKHF_UP | LLKHF_ALTDOWN), PASSES, {}}}},
    {"EitherAltReleaseCommitsAndPasses", NO_KEYS,
     {{AltPress(), PASSES, {}},
      {LoneAltRelease(), PASSES, {SWM_COMMIT}},
      {RightAltPress(), PASSES, {}},
      Masking({WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}}),
      {RightAltRelease(), PASSES, {SWM_COMMIT}},
      {Key(WM_SYSKEYUP, VK_RMENU, LLKHF_UP), PASSES, {SWM_COMMIT}},
      // The switch is over: Alt+Down is an ordinary key again.
      {AltPress(), PASSES, {}},
      {WithAlt(VK_DOWN), PASSES, {}}}},
    {"AltArrowsWithoutASwitchPass", ALL_KEYS,
     {{AltPress(), PASSES, {}},
      {WithAlt(VK_DOWN), PASSES, {}},
      {WithAlt(VK_ESCAPE), PASSES, {}},
      {WithAlt('C'), PASSES, {}}}},
    {"AltWithAnUnknownKeyIsSwallowedSilently", NO_KEYS,
     Switching({{WithAlt('Q'), SWALLOWED, {}}, {WithAlt(VK_RETURN), SWALLOWED, {}}})},
    {"BuiltInKeysWhileSwitching", NO_KEYS,
     Switching({{WithAlt(VK_DOWN), SWALLOWED, {SWM_NEXT}},
                {WithAlt(VK_UP), SWALLOWED, {SWM_PREV}},
                {WithAlt(VK_ESCAPE), SWALLOWED, {SWM_CANCEL}}})},
    {"EveryConfiguredKeyWhileSwitching", ALL_KEYS,
     Switching({{WithAlt('J'), SWALLOWED, {SWM_NEXT}},
                {WithAlt('K'), SWALLOWED, {SWM_PREV}},
                {WithAlt('X'), SWALLOWED, {SWM_CANCEL}},
                {WithAlt('C'), SWALLOWED, {SWM_MARK_CLOSE}},
                {WithAlt('N'), SWALLOWED, {SWM_MARK_MINIMIZE}},
                {WithAlt('M'), SWALLOWED, {SWM_MARK_MAXIMIZE}},
                {WithAlt('R'), SWALLOWED, {SWM_MARK_RESTORE}},
                {WithAlt('F'), SWALLOWED, {SWM_MARK_FOREGROUND}},
                {WithAlt('G'), SWALLOWED, {SWM_GATHER}},
                {WithAlt('Q'), SWALLOWED, {}}})},
    {"KeyDownOfUpArrowTakesUpArrowOver", {0x26, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     Switching({{WithAlt(VK_UP), SWALLOWED, {SWM_NEXT}}})},
    {"KeyCloseEqualToKeyDownMovesOn", {'D', 0, 0, 'D', 0, 0, 0, 0, 0, 0},
     Switching({{WithAlt('D'), SWALLOWED, {SWM_NEXT}}})},
    {"KeyCloseOnDownArrowNeverMarks", {0, 0, 0, 0x28, 0, 0, 0, 0, 0, 0},
     Switching({{WithAlt(VK_DOWN), SWALLOWED, {SWM_NEXT}}})},
    {"KeyEscapeEqualToKeyCloseCancels", {0, 0, 'X', 'X', 0, 0, 0, 0, 0, 0},
     Switching({{WithAlt('X'), SWALLOWED, {SWM_CANCEL}}})},
    {"LaterKeyOnEarlierBuiltInKeyNeverActs", {0, 0, 0, 0, 0, 0, 0, 0, VK_ESCAPE, 0},
     Switching({{WithAlt(VK_ESCAPE), SWALLOWED, {SWM_CANCEL}}})},
    {"KeyBytesFrom0x80NeverMatch",
     {(signed char)0x80, (signed char)0xA4, 0, (signed char)0xC0, (signed char)0xFF, 0, 0, 0, 0, 0},
     Switching({{WithAlt(0x80), SWALLOWED, {}},
                {WithAlt(0xC0), SWALLOWED, {}},
                {WithAlt(0xFF), SWALLOWED, {}},
                // 0xA4 is the left Alt: pressed again while switching, it
                // proves the release lost (below), whatever the keys say.
                {WithAlt(0xA4), PASSES, {SWM_CANCEL}}})},
    // An Alt press while switching (after the Tab, so no repeat): Alt went
    // up where no hook saw it and is held again. The switch ends (its list
    // closes as at Escape), the press and the keys after it pass, Shift's
    // lost release with it, and the next Alt+Tab starts afresh, masked.
    {"AltPressedAgainWhileSwitchingEndsTheSwitch", ALL_KEYS,
     Switching({{WithAlt(VK_LSHIFT), SWALLOWED, {}},
                {AltPress(), PASSES, {SWM_CANCEL}},
                {WithAlt('F'), PASSES, {}},
                {Wheel(-120), PASSES, {}},
                {WithAlt(VK_ESCAPE), PASSES, {}},
                Masking({WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}})})},
    {"EitherAltPressedAgainEndsTheSwitch", NO_KEYS,
     Switching({{RightAltPress(), PASSES, {SWM_CANCEL}},
                {RightAltPress(), PASSES, {}},
                Masking({WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}}),
                {AltPress(), PASSES, {SWM_CANCEL}}})},
    // Held alone, Alt repeats its press: no switch is on, and each passes.
    {"AltRepeatsBeforeASwitchPass", NO_KEYS,
     {{AltPress(), PASSES, {}},
      {AltPress(), PASSES, {}},
      Masking({WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}}),
      {WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}}}},
    {"AfterAltEscapeTheKeysAndWheelStillPost", NO_KEYS,
     Switching({{WithAlt(VK_ESCAPE), SWALLOWED, {SWM_CANCEL}},
                {WithAlt(VK_DOWN), SWALLOWED, {SWM_NEXT}},
                {Wheel(-120), SWALLOWED, {SWM_NEXT}},
                {WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}}})},
    {"WheelOutsideASwitchPasses", NO_KEYS,
     {{Wheel(-120), PASSES, {}},
      {Wheel(120), PASSES, {}},
      {AltPress(), PASSES, {}},
      {Wheel(-120), PASSES, {}}}},
    // Wheel deltas add up during a switch: one step per notch of 120 in
    // their direction, the rest kept; a turn the other way starts again
    // from that event; a delta of 0 posts nothing; all are swallowed.
    {"ClassicWheelStepsOncePerNotch", NO_KEYS,
     Switching({{Wheel(-120), SWALLOWED, {SWM_NEXT}},
                {Wheel(-120), SWALLOWED, {SWM_NEXT}},
                {Wheel(120), SWALLOWED, {SWM_BACK}},
                {Wheel(-240), SWALLOWED, {SWM_NEXT, SWM_NEXT}}})},
    {"FifteenSmallDeltasMakeOneNotch", NO_KEYS,
     Switching(Join(Repeat(14, {Wheel(-8), SWALLOWED, {}}),
                    {{Wheel(-8), SWALLOWED, {SWM_NEXT}}, {Wheel(-8), SWALLOWED, {}}}))},
    {"AChangeOfDirectionStartsFromThatEvent", NO_KEYS,
     Switching({{Wheel(-100), SWALLOWED, {}},
                {Wheel(50), SWALLOWED, {}},
                {Wheel(70), SWALLOWED, {SWM_BACK}},
                {Wheel(-119), SWALLOWED, {}},
                {Wheel(-1), SWALLOWED, {SWM_NEXT}},
                {Wheel(130), SWALLOWED, {SWM_BACK}},
                {Wheel(-10), SWALLOWED, {}},
                {Wheel(-110), SWALLOWED, {SWM_NEXT}}})},
    {"ZeroDeltaPostsNothing", NO_KEYS,
     Switching({{Wheel(0), SWALLOWED, {}},
                {Wheel(0, 0xFFFF), SWALLOWED, {}},
                {Wheel(-60), SWALLOWED, {}},
                {Wheel(0), SWALLOWED, {}},
                {Wheel(-60), SWALLOWED, {SWM_NEXT}}})},
    {"RemainderKeptAcrossManyEvents", NO_KEYS,
     Switching({{Wheel(-100), SWALLOWED, {}},
                {Wheel(-100), SWALLOWED, {SWM_NEXT}},
                {Wheel(-40), SWALLOWED, {SWM_NEXT}},
                {Wheel(-119), SWALLOWED, {}},
                {Wheel(-361), SWALLOWED, {SWM_NEXT, SWM_NEXT, SWM_NEXT, SWM_NEXT}},
                {Wheel(-119), SWALLOWED, {}}})},
    {"ExtremeDeltasStepOncePerNotch", NO_KEYS,
     Switching({{Wheel(-32768), SWALLOWED, Times(273, SWM_NEXT)},
                {Wheel(32767, 0x8000), SWALLOWED, Times(273, SWM_BACK)},
                {Wheel(113), SWALLOWED, {SWM_BACK}}})},
    {"EverySwitchStartsFromZero", NO_KEYS,
     Switching({{Wheel(-100), SWALLOWED, {}},
                {AltRelease(), PASSES, {SWM_COMMIT}},
                {AltPress(), PASSES, {}},
                Masking({WithAlt(VK_TAB), SWALLOWED, {SWM_NEXT}}),
                {Wheel(-100), SWALLOWED, {}},
                {Wheel(-20), SWALLOWED, {SWM_NEXT}}})},
    {"WheelWhileSwitchingIgnoresMouseEnable", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     Switching({{Wheel(-120), SWALLOWED, {SWM_NEXT}}, {Wheel(120), SWALLOWED, {SWM_BACK}}})},
    {"OtherMouseMessagesPass", NO_KEYS,
     Switching({{Mouse(WM_MOUSEHWHEEL, (DWORD)120 << 16), PASSES, {}},
                {Mouse(WM_MOUSEHWHEEL, (DWORD)(WORD)-120 << 16), PASSES, {}},
                {Mouse(WM_MOUSEMOVE, 0), PASSES, {}},
                {Mouse(WM_LBUTTONDOWN, 0), PASSES, {}},
                {Mouse(WM_LBUTTONUP, 0), PASSES, {}}})},
    {"CodesOtherThanHcActionPass", NO_KEYS,
     Switching({{Code(WithAlt(VK_DOWN), 1), PASSES, {}},
                {Code(WithAlt(VK_TAB), -1), PASSES, {}},
                {Code(AltRelease(), 3), PASSES, {}},
                {Code(Wheel(-120), -1), PASSES, {}},
                {Code(Wheel(120), 2), PASSES, {}},
                // The switch is still on.
                {WithAlt(VK_DOWN), SWALLOWED, {SWM_NEXT}}})},
    // With Ctrl held the system reports Alt+Tab as a plain key press: it
    // opens the list that stays open, swallowed, whichever key went first;
    // every other plain press still passes.
    {"CtrlAltTabIsAPlainPressThatOpensTheListThatStaysOpen", NO_KEYS,
     {{Down(VK_LCONTROL), PASSES, {}},
      {Key(WM_KEYDOWN, VK_LMENU, LLKHF_ALTDOWN), PASSES, {}},
      Masking({Key(WM_KEYDOWN, VK_TAB, LLKHF_ALTDOWN), SWALLOWED, {SWM_STICKY}}),
      {Key(WM_KEYUP, VK_TAB, LLKHF_ALTDOWN | LLKHF_UP), PASSES, {}},
      {Key(WM_KEYDOWN, VK_TAB, LLKHF_ALTDOWN), SWALLOWED, {SWM_STICKY}},
      {Key(WM_KEYDOWN, 'Q', LLKHF_ALTDOWN), PASSES, {}},
      {AltRelease(), PASSES, {SWM_COMMIT}},
      {Up(VK_LCONTROL), PASSES, {}},
      {Down(VK_TAB), PASSES, {}},
      {Down('Q'), PASSES, {}}}},
    {"AltThenCtrlThenTab", NO_KEYS,
     {{AltPress(), PASSES, {}},
      {WithAlt(VK_LCONTROL), PASSES, {}},
      Masking({Key(WM_KEYDOWN, VK_TAB, LLKHF_ALTDOWN), SWALLOWED, {SWM_STICKY}}),
      {AltRelease(), PASSES, {SWM_COMMIT}}}},
    // Key.Search during a held switch; outside one it is Alt's key as any.
    {"SearchKeyWhileSwitching", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'S'},
     Switching({{WithAlt('S'), SWALLOWED, {SWM_SEARCH}}, {AltRelease(), PASSES, {SWM_COMMIT}},
                {AltPress(), PASSES, {}}, {WithAlt('S'), PASSES, {}}})},
    {"OnlyTheInjectedMaskKeyPassesWhileSwitching", ALL_KEYS,
     Switching({{Injected(WithAlt(MASK_KEY)), PASSES, {}},
                {Injected(WithAltUp(MASK_KEY)), PASSES, {}},
                {WithAlt(MASK_KEY), SWALLOWED, {}},
                {Injected(WithAlt(MASK_KEY + 1)), SWALLOWED, {}},
                {Injected(WithAlt('Q')), SWALLOWED, {}},
                // Other injected keys act as typed ones.
                {Injected(WithAlt('C')), SWALLOWED, {SWM_MARK_CLOSE}},
                {Injected(WithAlt(VK_TAB)), SWALLOWED, {SWM_NEXT}},
                {Injected(AltRelease()), PASSES, {SWM_COMMIT}}})},
};

// GoogleTest finds this overload by the argument's type and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Holds no state: the test body resets the simulation and starts the plug-in itself, once for each
// row.
class HookTable : public ::testing::TestWithParam<Row> {};

std::string Describe(const Event& e) {
  // All numbers come out in decimal: Alt+Tab reads "key 260 9 flags 32 code 0", where 260 is
  // WM_SYSKEYDOWN and 32 is LLKHF_ALTDOWN.
  return std::string(e.mouse ? "mouse " : "key ") + std::to_string(e.message) + " " +
         std::to_string(e.data) + " flags " + std::to_string(e.flags) + " code " +
         std::to_string(e.code);
}

TEST_P(HookTable, EachEventIsSwallowedOrPassedAndPostsAsListed) {
  const Row& row = GetParam();
  sim::Reset();
  // Installed before the plug-in's hooks, so they run after them.
  SetWindowsHookExA(WH_KEYBOARD_LL, TailKeyboardHook, nullptr, 0);
  SetWindowsHookExA(WH_MOUSE_LL, TailMouseHook, nullptr, 0);
  ASSERT_TRUE(StartPluginOnDesktop());
  Settings.Key.Down = row.keys.down;
  Settings.Key.Up = row.keys.up;
  Settings.Key.Escape = row.keys.escape;
  Settings.Key.Close = row.keys.close;
  Settings.Key.Minimize = row.keys.minimize;
  Settings.Key.Maximize = row.keys.maximize;
  Settings.Key.Restore = row.keys.restore;
  Settings.Key.Foreground = row.keys.foreground;
  Settings.Key.Gather = row.keys.gather;
  Settings.Key.Search = row.keys.search;
  Settings.Mouse.Enable = row.keys.mouseEnable;

  size_t posted = 0;
  for (size_t i = 0; i < row.steps.size(); ++i) {
    const Step& step = row.steps[i];
    const Event& e = step.event;
    SCOPED_TRACE("step " + std::to_string(i) + ": " + Describe(e));
    sim::ClearLog();
    tailKeyEvents = tailMouseEvents = 0;
    LRESULT result = e.mouse ? sim::MouseEvent(e.message, e.data, e.code)
                             : sim::KeyEvent(e.message, e.data, e.flags, e.code);
    EXPECT_EQ(step.result, result);

    std::vector<sim::Message> all = sim::PostedTo(SwitcherWindow);
    std::vector<UINT> posts;
    for (size_t p = posted; p < all.size(); ++p) {
      posts.push_back(all[p].message);
      EXPECT_EQ(0u, all[p].wParam);
      EXPECT_EQ(0, all[p].lParam);
    }
    posted = all.size();
    EXPECT_EQ(step.posts, posts);

    // Passing on is one CallNextHookEx with the hook's own handle and the
    // event's arguments; nothing else is called but the posts and, once an
    // Alt hold, the mask key's injection. The mask key's two events come
    // through the chain after this one and are passed on; they reach the
    // chain as plain keys here, since the tail hook lets no key through to
    // the key state.
    std::vector<std::string> expected;
    for (UINT message : step.posts)
      expected.push_back("PostMessageA(Nuv, " + std::to_string(message) + ", 0, 0)");
    if (step.masks) {
      expected.push_back("SendInput(2, {232 down, 232 up}, sizeof(INPUT))");
      expected.push_back("CallNextHookEx(hook3, 0, 256, &KBDLLHOOKSTRUCT)");
      expected.push_back("CallNextHookEx(hook3, 0, 257, &KBDLLHOOKSTRUCT)");
    }
    if (step.result == PASSES)
      expected.push_back(std::string("CallNextHookEx(") + (e.mouse ? "hook4" : "hook3") + ", " +
                         std::to_string(e.code) + ", " + std::to_string(e.message) + ", &" +
                         (e.mouse ? "MSLLHOOKSTRUCT" : "KBDLLHOOKSTRUCT") + ")");
    EXPECT_EQ(expected, sim::Log());
    EXPECT_EQ((step.result == PASSES && !e.mouse ? 1 : 0) + (step.masks ? 2 : 0), tailKeyEvents);
    EXPECT_EQ(step.result == PASSES && e.mouse ? 1 : 0, tailMouseEvents);
  }
  EXPECT_EQ(0, sim::UnboundedWaits());
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookTable, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // requires each name to be unique, so a new row needs a name of that
                           // form.
                           return std::string(info.param.name);
                         });

// The handles of the two tail hooks and the plug-in's three, in the order
// installed, as the table above names them.
TEST(HookHandles, KeyboardIsHook3AndMouseIsHook4) {
  sim::Reset();
  SetWindowsHookExA(WH_KEYBOARD_LL, TailKeyboardHook, nullptr, 0);
  SetWindowsHookExA(WH_MOUSE_LL, TailMouseHook, nullptr, 0);
  ASSERT_TRUE(StartPluginOnDesktop());
  // Drops the calls made during start-up, so that the two below are all the log holds.
  sim::ClearLog();
  CallNextHookEx(keyboardHook, 0, 0, 0);
  CallNextHookEx(mouseHook, 0, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"CallNextHookEx(hook3, 0, 0, 0)",
                                      "CallNextHookEx(hook4, 0, 0, 0)"}),
            sim::Log());
}

// Start-up ends any switch the flags still hold; shiftDown is left as it is.
TEST(HookState, StartClearsSwitchingOnly) {
  sim::Reset();
  ASSERT_TRUE(StartPluginOnDesktop());
  // Shift goes down before Tab and Alt is never released, so the hooks have no event that would
  // end the switch: both flags are still set when the plug-in stops.
  sim::KeyEvent(WM_SYSKEYDOWN, VK_LMENU, LLKHF_ALTDOWN);
  sim::KeyEvent(WM_SYSKEYDOWN, VK_LSHIFT, LLKHF_ALTDOWN);
  sim::KeyEvent(WM_SYSKEYDOWN, VK_TAB, LLKHF_ALTDOWN);
  EXPECT_EQ(1, switchingActive);
  EXPECT_EQ(1, shiftDown);
  StopPlugin();
  StartPlugin();
  // Looked at only after the stop and the new start, so this holds whichever of the two clears the
  // flag.
  EXPECT_EQ(0, switchingActive);
  // The hook clears shiftDown only when it sees a Shift key-up, so a Shift still held across a
  // restart keeps its effect on the next Alt+Tab.
  EXPECT_EQ(1, shiftDown);
}

}  // namespace
