// The hooks on a thread of their own, black-box through nuv.dll, with the
// host's thread busy (it sleeps inside a message it handles): keys still
// pass at once, the mask key still comes before Alt's release, and a
// release made while the host is busy ends the switch once it is back.
//
// The switches below go through the front hook (test_hooks.h), which makes
// Wine report Alt as Windows does.
#include "hooks/wine/desktop.h"
#include "hooks/wine/test_hooks.h"

namespace {

// Keys injected while the host's thread sleeps 2 s reach a hook after the
// plug-in's within 50 ms, as they do while it is idle.
void KeysPassWhileTheHostIsBusy(void) {
  // Installed before the plug-in's hooks, so called after them.
  if (!StartTestHook(&tail, TailHook)) return;
  PluginHost host;
  memset(&host, 0, sizeof host);
  if (StartPluginHost("nuv.dll", &host)) {
    PointerAside();
    // Wine 8 was seen to lose the first event after a hook thread's start.
    InjectKey(PASSED_KEY, 0);
    InjectKey(PASSED_KEY, 1);
    Sleep(50);

    const int N = 15;
    double idle[N], busy[N];
    for (int i = 0; i < N; ++i) idle[i] = KeyLatency();
    MakeHostBusy(&host, 2000);
    DWORD busySince = GetTickCount();
    double worst = 0;
    int lost = 0;
    for (int i = 0; i < N; ++i) {
      busy[i] = KeyLatency();
      if (busy[i] < 0) lost++;
      if (busy[i] > worst) worst = busy[i];
    }
    DWORD spent = GetTickCount() - busySince;
    ok(spent < 1500, "the keys took %lu ms, the host's work 2000 ms: they did not pass during it\n",
       (unsigned long)spent);
    ok(lost == 0 && worst <= 50, "with the host busy: %d keys lost, the slowest took %.1f ms\n",
       lost, worst);
    double idleMedian = Median(idle, N), busyMedian = Median(busy, N);
    trace("key through the hooks: idle host %.3f ms, busy host %.3f ms (median of %d), "
          "busy / idle %.2f\n",
          idleMedian, busyMedian, N, idleMedian > 0 ? busyMedian / idleMedian : 0.0);
    Sleep(2100 - (spent < 2100 ? spent : 2100));
  }
  StopPluginHost(&host);
  StopTestHook(&tail);
}

// ---- The front: a hook called before the plug-in's -------------------------

struct Switch {
  MenuHelper one, two;
  PluginHost host;
  int ready;
};

// Helper one in front with helper two below it, the plug-in started and
// the front hook installed after it.
void StartSwitch(Switch* s, const char* oneTitle, const char* twoTitle) {
  memset(s, 0, sizeof *s);
  int started = StartMenuHelper(twoTitle, 400, "normal", &s->two);
  started = StartMenuHelper(oneTitle, 40, "normal", &s->one) && started;
  ok(started, "the helper windows did not appear\n");
  if (!started || !StartPluginHost("nuv.dll", &s->host)) return;
  if (!StartFrontHook()) return;
  ok(MakeForeground(s->one.window), "helper one did not take the foreground\n");
  PointerAside();
  InjectKey(PASSED_KEY, 0);
  InjectKey(PASSED_KEY, 1);
  Sleep(50);
  s->ready = GetForegroundWindow() == s->one.window;
}

void StopSwitch(Switch* s) {
  StopFrontHook();
  StopPluginHost(&s->host);
  StopMenuHelper(&s->one);
  StopMenuHelper(&s->two);
}

// A whole Alt+Tab hold while the host's thread is busy: its SWM_NEXT is
// handled only after Alt's release, yet the program in front got the mask
// key before the release and opened no menu; once the host is back, the
// switch ends in helper two.
void MaskKeyPrecedesTheReleaseWhileTheHostIsBusy(void) {
  Switch s;
  StartSwitch(&s, "NuvBusyMaskOne", "NuvBusyMaskTwo");
  if (s.ready) {
    LRESULT before = QueryMenuHelper(&s.one);
    MakeHostBusy(&s.host, 1500);
    DWORD busySince = GetTickCount();
    // Tab let go after Alt, so that a mask key coming after the release
    // would leave a lone Alt (hooks_test.cpp).
    InjectKey(VK_LMENU, 0);
    InjectKey(VK_TAB, 0);
    InjectKey(VK_LMENU, 1);
    InjectKey(VK_TAB, 1);
    ok(GetTickCount() - busySince < 1000 && !IsWindowVisible(s.host.switcher),
       "the hold did not pass while the host was busy\n");
    Sleep(400);
    LRESULT after = QueryMenuHelper(&s.one);
    ok(before >= 0 && after >= 0, "helper one did not answer\n");
    int masks = MENU_HELPER_MASKS(after) - MENU_HELPER_MASKS(before);
    int loops = MENU_HELPER_LOOPS(after) - MENU_HELPER_LOOPS(before);
    int keyMenus = MENU_HELPER_KEYMENUS(after) - MENU_HELPER_KEYMENUS(before);
    ok(masks == 1 && loops == 0 && keyMenus == 0,
       "with the host busy: %d mask keys, %d menu loops, %d SC_KEYMENU, expected 1, 0, 0\n",
       masks, loops, keyMenus);
    ok(WaitForeground(s.two.window, 5000),
       "foreground %p once the host was back, not helper two %p\n", GetForegroundWindow(),
       s.two.window);
    ok(WaitVisible(s.host.switcher, 0, 2000), "the list stayed on screen\n");
  }
  StopSwitch(&s);
}

// The list opened by Alt+Tab while the host is idle; Alt released while it
// is busy: the list stays until the host is back, then the switch ends in
// helper two.
void AltReleaseWhileTheHostIsBusyEndsTheSwitch(void) {
  Switch s;
  StartSwitch(&s, "NuvBusyReleaseOne", "NuvBusyReleaseTwo");
  if (s.ready) {
    InjectKey(VK_LMENU, 0);
    InjectKey(VK_TAB, 0);
    InjectKey(VK_TAB, 1);
    ok(WaitVisible(s.host.switcher, 1, 5000), "Alt+Tab did not open the list\n");
    MakeHostBusy(&s.host, 1000);
    InjectKey(VK_LMENU, 1);
    Sleep(300);
    ok(IsWindowVisible(s.host.switcher) && GetForegroundWindow() == s.one.window,
       "the switch ended while the host was busy\n");
    ok(WaitForeground(s.two.window, 5000),
       "foreground %p once the host was back, not helper two %p\n", GetForegroundWindow(),
       s.two.window);
    ok(WaitVisible(s.host.switcher, 0, 2000), "the list stayed on screen\n");
  }
  StopSwitch(&s);
}

}  // namespace

START_TEST(hookthread) {
  KeysPassWhileTheHostIsBusy();
  MaskKeyPrecedesTheReleaseWhileTheHostIsBusy();
  AltReleaseWhileTheHostIsBusyEndsTheSwitch();
}
