// Keyboard and mouse hook procedures: HookState, which events become
// switcher messages, which are swallowed and which pass on. They run on the
// hook thread (thread.cpp).
#include "hooks/hooks.h"

#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"

int switchingActive;
int shiftDown;
int switchNumber;
int abandonedSwitch;

namespace {

// Neither later hooks nor any window sees the event.
const LRESULT SWALLOWED = 1;

// One wheel notch.
const int WHEEL_STEP = 120;

// The wheel deltas of this switch not yet turned into a step, all of one
// direction (hook thread only).
int wheelTotal;

void StartSwitch(void) {
  switchNumber = switchNumber == 2147483647 ? 1 : switchNumber + 1;
  wheelTotal = 0;
  switchingActive = 1;
}

void EndSwitch(void) {
  switchingActive = 0;
  wheelTotal = 0;
  EndLoneAltMask();
}

// A switch whose Alt release went where no hook saw it (the secure desktop,
// a program running as administrator in front) is over. A Shift held with
// it was released there too: a shiftDown left set would open every later
// switch at the last row.
void EndLostSwitch(void) {
  EndSwitch();
  shiftDown = 0;
}

// The switcher found Alt up while this switch was on, so its release never
// came here (or a key the system skipped the hook for): the switch is over.
// Only asked while switchingActive is set.
int SwitchAbandoned(void) {
  if (!abandonedSwitch || abandonedSwitch != switchNumber) return 0;
  EndLostSwitch();
  return 1;
}

void Post(UINT message) { PostMessageA(SwitcherWindow, message, 0, 0); }

int IsAltKey(DWORD vk) { return vk == VK_LMENU || vk == VK_RMENU; }

// An Alt press while a switch is on: its Alt went up unseen and is down
// again. It cannot be a repeat of the press that began the hold, since a key
// repeats only while it is the last one pressed, and a switch has had a Tab
// since. The switch is over, its list closes as Escape closes it, and the
// press begins a hold of its own.
int AltPressedAgain(DWORD vk) {
  if (!switchingActive || !IsAltKey(vk)) return 0;
  EndLostSwitch();
  Post(SWM_CANCEL);
  return 1;
}

// A key that steps a switch (Tab, the key above Tab, Ctrl+Alt+Tab): the
// first step begins the switch, named before the post so that the switcher
// that handles it sees the switch on; the step is posted, the lone Alt
// masked, and the key swallowed.
LRESULT SwitchStep(UINT message) {
  if (!switchingActive || SwitchAbandoned()) StartSwitch();
  Post(message);
  MaskLoneAlt();
  return SWALLOWED;
}

// What an Alt+key press means while switching: the built-in key of each
// action first, then its configured key, in this fixed order; 0 for none.
// A key byte is widened as signed, so 0x80 and above never match.
UINT SwitchKeyMessage(LONG vk) {
  if (vk == VK_DOWN) return SWM_NEXT;
  if (vk == Settings.Key.Down) return SWM_NEXT;
  if (vk == VK_UP) return SWM_PREV;
  if (vk == Settings.Key.Up) return SWM_PREV;
  if (vk == VK_ESCAPE) return SWM_CANCEL;
  if (vk == Settings.Key.Escape) return SWM_CANCEL;
  if (vk == Settings.Key.Close) return SWM_MARK_CLOSE;
  if (vk == Settings.Key.Minimize) return SWM_MARK_MINIMIZE;
  if (vk == Settings.Key.Maximize) return SWM_MARK_MAXIMIZE;
  if (vk == Settings.Key.Restore) return SWM_MARK_RESTORE;
  if (vk == Settings.Key.Foreground) return SWM_MARK_FOREGROUND;
  if (vk == Settings.Key.Gather) return SWM_GATHER;
  if (vk == Settings.Key.Search) return SWM_SEARCH;
  return 0;
}

}  // namespace

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code != HC_ACTION) return CallNextHookEx(keyboardHook, code, wParam, lParam);
  const KBDLLHOOKSTRUCT* event = (const KBDLLHOOKSTRUCT*)lParam;
  // A plain key press changes nothing and always goes on: the most frequent
  // event of all leaves after one comparison more. Only Tab with Alt is
  // taken: with Ctrl held the system reports Alt+Tab as a plain press, and
  // Ctrl+Alt+Tab opens the list that stays open.
  if (wParam == WM_KEYDOWN) {
    if (event->vkCode != VK_TAB || !(event->flags & LLKHF_ALTDOWN))
      return CallNextHookEx(keyboardHook, code, wParam, lParam);
    return SwitchStep(SWM_STICKY);
  }

  DWORD vk = event->vkCode;
  DWORD altDown = event->flags & LLKHF_ALTDOWN;

  if (wParam == WM_SYSKEYDOWN) {
    if (AltPressedAgain(vk)) return CallNextHookEx(keyboardHook, code, wParam, lParam);
    if (vk == VK_TAB && altDown) return SwitchStep(shiftDown ? SWM_BACK : SWM_NEXT);
    // As Tab, for one application's windows (its own message).
    if (altDown && Settings.Switch.SameApp && event->scanCode == SAME_APP_SCAN_CODE)
      return SwitchStep(shiftDown ? SWM_SAME_APP_BACK : SWM_SAME_APP);
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) shiftDown = 1;
  } else if (wParam == WM_KEYUP || wParam == WM_SYSKEYUP) {
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) {
      shiftDown = 0;
    } else if (vk == VK_LMENU || vk == VK_RMENU) {
      // Every Alt release ends the switch; the key itself goes on.
      EndSwitch();
      Post(SWM_COMMIT);
      return CallNextHookEx(keyboardHook, code, wParam, lParam);
    }
  }

  if (switchingActive && wParam == WM_SYSKEYDOWN && altDown && !SwitchAbandoned()) {
    // The switcher's own mask key goes on to the program in front, so that
    // it does not see a lone Alt (mask.cpp).
    if ((event->flags & LLKHF_INJECTED) && vk == MASK_KEY)
      return CallNextHookEx(keyboardHook, code, wParam, lParam);
    UINT message = SwitchKeyMessage((LONG)vk);
    if (message) Post(message);
    MaskLoneAlt();
    return SWALLOWED;
  }
  return CallNextHookEx(keyboardHook, code, wParam, lParam);
}

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code != HC_ACTION || wParam != WM_MOUSEWHEEL)
    return CallNextHookEx(mouseHook, code, wParam, lParam);
  // The list that stays open takes the wheel too, with no switch under way.
  int switching = switchingActive && !SwitchAbandoned();
  if (!switching && !stickyList) return CallNextHookEx(mouseHook, code, wParam, lParam);
  // Toward the user (negative) is down the list, away up. High-resolution
  // wheels and touchpads turn one notch in many small deltas: they add up,
  // one step per notch, and a turn the other way starts again from there.
  int delta = (SHORT)HIWORD(((const MSLLHOOKSTRUCT*)lParam)->mouseData);
  if ((delta < 0 && wheelTotal > 0) || (delta > 0 && wheelTotal < 0)) wheelTotal = 0;
  wheelTotal += delta;
  while (wheelTotal <= -WHEEL_STEP) {
    Post(SWM_NEXT);
    wheelTotal += WHEEL_STEP;
  }
  while (wheelTotal >= WHEEL_STEP) {
    Post(SWM_BACK);
    wheelTotal -= WHEEL_STEP;
  }
  return SWALLOWED;
}
