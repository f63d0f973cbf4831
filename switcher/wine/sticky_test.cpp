// The list that stays open on the real window system, black-box through
// nuv.dll: Ctrl+Alt+Tab typed with SendInput through the installed hooks
// (behind the test's front hook, which sets LLKHF_ALTDOWN as Windows does),
// every key let go, then keys typed to the list, which holds the foreground.
#include "hooks/wine/desktop.h"
#include "hooks/wine/test_hooks.h"

static void Tap(WORD vk) {
  InjectKey(vk, 0);
  InjectKey(vk, 1);
}

static void TypeText(const char* text) {
  for (const char* c = text; *c; c++) {
    Tap((WORD)(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c));
    Sleep(30);
  }
}

// Ctrl, Alt, Tab down, then every key up again.
static void CtrlAltTab(void) {
  InjectKey(VK_LCONTROL, 0);
  InjectKey(VK_LMENU, 0);
  Sleep(50);
  InjectKey(VK_TAB, 0);
  Sleep(50);
  InjectKey(VK_TAB, 1);
  InjectKey(VK_LMENU, 1);
  InjectKey(VK_LCONTROL, 1);
}

// Opens the list that stays open from the window in front and checks that
// it is still open, in front, once every key is up.
static int OpenSticky(PluginHost* host) {
  CtrlAltTab();
  if (!WaitVisible(host->switcher, 1, 5000)) {
    ok(0, "Ctrl+Alt+Tab did not open the list\n");
    return 0;
  }
  ok(WaitForeground(host->switcher, 3000), "the list did not take the foreground: %p\n",
     GetForegroundWindow());
  Sleep(400);
  ok(IsWindowVisible(host->switcher), "the list closed once the keys were up\n");
  ok(GetForegroundWindow() == host->switcher, "the list lost the foreground to %p\n",
     GetForegroundWindow());
  return IsWindowVisible(host->switcher);
}

static void StickyList(PluginHost* host) {
  MenuHelper a, b, c;
  int started = StartMenuHelper("NuvStickyCharlie", 360, "normal", &c);
  started = StartMenuHelper("NuvStickyBravo", 200, "normal", &b) && started;
  started = StartMenuHelper("NuvStickyAlpha", 40, "normal", &a) && started;
  ok(started, "the helper windows did not appear\n");
  // A window that appears under the pointer makes Wine forget injected keys.
  SetCursorPos(0, 0);
  if (started && MakeForeground(a.window)) {
    // Wine 8 was seen to lose the first event after a hook thread's start.
    Tap(PASSED_KEY);
    Sleep(50);

    // Arrows, then typed letters narrow the rows to Charlie; Enter switches.
    if (OpenSticky(host)) {
      Tap(VK_DOWN);
      Tap(VK_DOWN);
      Tap(VK_UP);
      Sleep(100);
      ok(IsWindowVisible(host->switcher), "the arrows closed the list\n");
      TypeText("stickych");
      Sleep(200);
      ok(IsWindowVisible(host->switcher), "typing closed the list\n");
      Tap(VK_RETURN);
      ok(WaitVisible(host->switcher, 0, 5000), "Enter did not close the list\n");
      ok(WaitForeground(c.window, 5000), "Enter: foreground %p, expected Charlie %p\n",
         GetForegroundWindow(), c.window);
    }

    // Escape gives the foreground back to the window that had it.
    if (MakeForeground(b.window) && OpenSticky(host)) {
      Tap(VK_DOWN);
      Tap(VK_ESCAPE);
      ok(WaitVisible(host->switcher, 0, 5000), "Escape did not close the list\n");
      ok(WaitForeground(b.window, 3000), "Escape: foreground %p, expected Bravo %p\n",
         GetForegroundWindow(), b.window);
    }

    // A text that no row holds: Enter does nothing; Escape clears the text,
    // and a second Escape closes.
    if (MakeForeground(a.window) && OpenSticky(host)) {
      TypeText("qqqqzz");
      Tap(VK_RETURN);
      Sleep(300);
      ok(IsWindowVisible(host->switcher) && GetForegroundWindow() == host->switcher,
         "Enter with no row left closed the list or moved the foreground to %p\n",
         GetForegroundWindow());
      Tap(VK_ESCAPE);
      Sleep(300);
      ok(IsWindowVisible(host->switcher), "Escape with text closed the list\n");
      Tap(VK_ESCAPE);
      ok(WaitVisible(host->switcher, 0, 5000), "the second Escape did not close the list\n");
      ok(WaitForeground(a.window, 3000), "foreground %p, expected Alpha %p\n",
         GetForegroundWindow(), a.window);
    }

    // Another window coming forward closes the list without switching.
    if (MakeForeground(a.window) && OpenSticky(host)) {
      SetForegroundWindow(c.window);
      ok(WaitVisible(host->switcher, 0, 3000), "another window in front: the list stayed\n");
      ok(GetForegroundWindow() == c.window, "foreground %p, expected Charlie %p\n",
         GetForegroundWindow(), c.window);
    }

    // A held Alt+Tab still switches as ever afterwards.
    if (MakeForeground(a.window)) {
      InjectKey(VK_LMENU, 0);
      Tap(VK_TAB);
      ok(WaitVisible(host->switcher, 1, 5000), "Alt+Tab did not open the list\n");
      InjectKey(VK_LMENU, 1);
      ok(WaitVisible(host->switcher, 0, 5000), "Alt's release did not close the list\n");
      ok(WaitForeground(b.window, 3000), "Alt+Tab: foreground %p, expected Bravo %p\n",
         GetForegroundWindow(), b.window);
    }
  }
  StopMenuHelper(&a);
  StopMenuHelper(&b);
  StopMenuHelper(&c);
}

START_TEST(sticky) {
  PluginHost host;
  if (StartPluginHost("nuv.dll", &host) && StartFrontHook()) StickyList(&host);
  StopFrontHook();
  StopPluginHost(&host);
}
