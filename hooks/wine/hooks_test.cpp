// The keyboard hook and the mask key on the real window system, black-box
// through nuv.dll, with helper processes that own a window with a menu bar.
// Wine 8 never sets LLKHF_ALTDOWN, so the switch's keys go through the
// test's front hook (test_hooks.h), which sets it as Windows does; Alt,
// Tab and Escape are injected with SendInput.
#include "hooks/wine/desktop.h"
#include "hooks/wine/test_hooks.h"

struct Counts {
  int loops, keyMenus, masks;
};

static Counts Difference(LRESULT before, LRESULT after) {
  Counts c;
  c.loops = MENU_HELPER_LOOPS(after) - MENU_HELPER_LOOPS(before);
  c.keyMenus = MENU_HELPER_KEYMENUS(after) - MENU_HELPER_KEYMENUS(before);
  c.masks = MENU_HELPER_MASKS(after) - MENU_HELPER_MASKS(before);
  return c;
}

// Alt held, the list opened and closed again by Alt+Tab and Alt+Escape,
// Alt released: what the helper in front saw of it. dll 0: no plug-in, a
// lone Alt press and release.
static Counts AltHeldThroughASwitch(const char* dll, MenuHelper* front) {
  Counts none = {-1, -1, -1};
  PluginHost host;
  memset(&host, 0, sizeof host);
  if (dll && (!StartPluginHost(dll, &host) || !StartFrontHook())) {
    StopFrontHook();
    StopPluginHost(&host);
    return none;
  }
  ok(MakeForeground(front->window), "the helper did not take the foreground\n");
  PointerAside();
  // Wine 8 was seen to lose the first event after a hook thread's start.
  InjectKey(0x7C, 0);
  InjectKey(0x7C, 1);
  Sleep(50);
  LRESULT before = QueryMenuHelper(front);
  InjectKey(VK_LMENU, 0);
  Sleep(100);
  // Tab and Escape are let go after Alt: the hooks swallow their presses,
  // so without the mask key the program in front sees a lone Alt (Wine's
  // menu rule is also reset by a key-up in between).
  if (dll) {
    InjectKey(VK_TAB, 0);
    ok(WaitVisible(host.switcher, 1, 5000), "%s: the list did not open\n", dll);
    InjectKey(VK_ESCAPE, 0);
    ok(WaitVisible(host.switcher, 0, 5000), "%s: the list did not close\n", dll);
  }
  InjectKey(VK_LMENU, 1);
  if (dll) {
    InjectKey(VK_TAB, 1);
    InjectKey(VK_ESCAPE, 1);
  }
  Sleep(500);
  LRESULT after = QueryMenuHelper(front);
  if (dll) {
    StopFrontHook();
    StopPluginHost(&host);
  }
  ok(before >= 0 && after >= 0, "the helper did not answer\n");
  if (before < 0 || after < 0) return none;
  return Difference(before, after);
}

static void MaskKeyKeepsTheMenuClosed(void) {
  MenuHelper front, other;
  int started = StartMenuHelper("NuvMenuFront", 40, "normal", &front);
  started = StartMenuHelper("NuvMenuOther", 400, "normal", &other) && started;
  ok(started, "the helper windows did not appear\n");
  if (started) {
    // The window system's own rule, which the mask key is there for.
    Counts lone = AltHeldThroughASwitch(NULL, &front);
    ok(lone.keyMenus == 1 && lone.loops == 1,
       "a lone Alt: %d SC_KEYMENU, %d menu loops, expected 1 and 1\n", lone.keyMenus, lone.loops);

    Counts off = AltHeldThroughASwitch("nuv_nomask.dll", &front);
    ok(off.keyMenus == 1 && off.loops == 1 && off.masks == 0,
       "without the mask key: %d SC_KEYMENU, %d menu loops, %d mask keys, expected 1, 1, 0\n",
       off.keyMenus, off.loops, off.masks);

    Counts on = AltHeldThroughASwitch("nuv.dll", &front);
    ok(on.keyMenus == 0 && on.loops == 0 && on.masks == 1,
       "with the mask key: %d SC_KEYMENU, %d menu loops, %d mask keys, expected 0, 0, 1\n",
       on.keyMenus, on.loops, on.masks);
  }
  StopMenuHelper(&front);
  StopMenuHelper(&other);
}

// The list shown with Alt held; Alt released with SendInput reaches the
// installed keyboard hook, which posts SWM_COMMIT: the list closes and the
// selected window, the one after the window in front, comes forward.
static void AltReleaseSwitches(void) {
  MenuHelper one, two;
  // A new window comes in at the top: helper one ends above helper two.
  int started = StartMenuHelper("NuvReleaseTwo", 400, "normal", &two);
  started = StartMenuHelper("NuvReleaseOne", 40, "normal", &one) && started;
  ok(started, "the helper windows did not appear\n");
  PluginHost host;
  memset(&host, 0, sizeof host);
  if (started && StartPluginHost("nuv.dll", &host)) {
    ok(MakeForeground(one.window), "helper one did not take the foreground\n");
    // Helper two is the next window below helper one.
    HWND below = GetWindow(one.window, GW_HWNDNEXT);
    while (below && !IsWindowVisible(below)) below = GetWindow(below, GW_HWNDNEXT);
    ok(below == two.window, "the window below helper one is %p, not helper two %p\n", below,
       two.window);
    PointerAside();
    InjectKey(VK_LMENU, 0);
    PostToSwitcher(&host, SWM_NEXT);
    ok(WaitVisible(host.switcher, 1, 5000), "the list did not open\n");
    ok(GetForegroundWindow() == one.window, "the list took the foreground\n");
    InjectKey(VK_LMENU, 1);
    ok(WaitVisible(host.switcher, 0, 5000), "the Alt release did not close the list\n");
    ok(WaitForeground(two.window, 5000), "foreground %p after the Alt release, not helper two %p\n",
       GetForegroundWindow(), two.window);
  }
  StopPluginHost(&host);
  StopMenuHelper(&one);
  StopMenuHelper(&two);
}

START_TEST(hooks) {
  MaskKeyKeepsTheMenuClosed();
  AltReleaseSwitches();
}
