// A quick Alt+Tab under the show delay, and Alt with the key above Tab, on
// the real window system through the installed hooks of nuv.dll: keys are
// injected with SendInput, and the test's front hook (test_hooks.h) sets
// LLKHF_ALTDOWN as Windows does, which Wine 8 leaves out.
#include "hooks/wine/desktop.h"
#include "hooks/wine/test_hooks.h"
#include "switcher/wine/switcher_helper.h"

// The key above Tab: its scan code, and its virtual key on a US layout.
#define GRAVE_SCAN 0x29
#define GRAVE_VK 0xC0

static char dllPath[MAX_PATH];
static char iniPath[MAX_PATH];

static void WriteSettings(void) {
  WritePrivateProfileStringA("Window", "ShowDelay", "150", iniPath);
  WritePrivateProfileStringA("Switch", "SameApp", "1", iniPath);
  WritePrivateProfileStringA(NULL, NULL, NULL, iniPath);  // flush
}

// The key above Tab, pressed or released, with its scan code as a keyboard
// gives it.
static void InjectGrave(int up) {
  INPUT input;
  memset(&input, 0, sizeof input);
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = GRAVE_VK;
  input.ki.wScan = GRAVE_SCAN;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  ok(SendInput(1, &input, sizeof(INPUT)) == 1, "SendInput of the key above Tab failed\n");
}

// Another thread polls the list every 2 ms while a switch runs: whether it
// was ever visible, however briefly.
struct VisibilityWatch {
  HWND list;
  volatile LONG stop;
  volatile LONG seen;
  volatile LONG polls;
  HANDLE thread;
};

static DWORD WINAPI WatchVisibility(LPVOID parameter) {
  VisibilityWatch* w = (VisibilityWatch*)parameter;
  while (!w->stop) {
    if (IsWindowVisible(w->list)) InterlockedExchange(&w->seen, 1);
    InterlockedIncrement(&w->polls);
    Sleep(2);
  }
  return 0;
}

static void StartWatch(VisibilityWatch* w, HWND list) {
  memset(w, 0, sizeof *w);
  w->list = list;
  w->thread = CreateThread(NULL, 0, WatchVisibility, w, 0, NULL);
  ok(w->thread != NULL, "the watching thread did not start\n");
}

static void StopWatch(VisibilityWatch* w) {
  InterlockedExchange(&w->stop, 1);
  if (w->thread) {
    WaitForSingleObject(w->thread, 5000);
    CloseHandle(w->thread);
  }
}

// A 40 ms Alt+Tab with ShowDelay 150: the window below comes forward, and
// the list is never on screen; held past the delay, the list shows.
static void QuickTapShowsNothing(PluginHost* host, MenuHelper* one, MenuHelper* two) {
  if (!ok(MakeForeground(one->window), "helper one did not take the foreground\n")) return;
  VisibilityWatch watch;
  StartWatch(&watch, host->switcher);
  InjectKey(VK_LMENU, 0);
  InjectKey(VK_TAB, 0);
  Sleep(20);
  InjectKey(VK_TAB, 1);
  Sleep(20);
  InjectKey(VK_LMENU, 1);
  ok(WaitForeground(two->window, 5000), "the tap: foreground %p, not helper two %p\n",
     GetForegroundWindow(), two->window);
  Sleep(400);  // past the delay: nothing may show late either
  StopWatch(&watch);
  ok(watch.polls > 50, "the list was polled only %ld times\n", watch.polls);
  ok(!watch.seen, "the list was on screen during a 40 ms tap\n");

  // Held: the list shows after the delay, and the release switches to the
  // window below the one in front.
  // Under Wine on Xvfb the tap's switch left helper two below helper one in
  // the z-order: helper one is put in front again, above helper two.
  if (!ok(MakeForeground(one->window), "helper one did not take the foreground\n")) return;
  InjectKey(VK_LMENU, 0);
  InjectKey(VK_TAB, 0);
  InjectKey(VK_TAB, 1);
  ok(WaitVisible(host->switcher, 1, 5000), "the list did not show while Alt was held\n");
  InjectKey(VK_LMENU, 1);
  ok(WaitVisible(host->switcher, 0, 5000), "the list did not close\n");
  ok(WaitForeground(two->window, 5000), "the hold: foreground %p, not helper two %p\n",
     GetForegroundWindow(), two->window);
}

// Alt and the key above Tab: between the two windows of one program, never
// to the third window, of another program.
static void SameAppCyclesOneProgram(MenuHelper* one, MenuHelper* two, HelperProcess* other) {
  if (!ok(MakeForeground(one->window), "helper one did not take the foreground\n")) return;
  InjectKey(VK_LMENU, 0);
  InjectGrave(0);
  InjectGrave(1);
  InjectKey(VK_LMENU, 1);
  ok(WaitForeground(two->window, 5000), "first: foreground %p, not helper two %p\n",
     GetForegroundWindow(), two->window);
  wtest_pause(200);
  InjectKey(VK_LMENU, 0);
  InjectGrave(0);
  InjectGrave(1);
  InjectKey(VK_LMENU, 1);
  ok(WaitForeground(one->window, 5000), "second: foreground %p, not helper one %p\n",
     GetForegroundWindow(), one->window);
  wtest_pause(200);
  // Twice in one hold: round the two windows, back to the first.
  InjectKey(VK_LMENU, 0);
  InjectGrave(0);
  InjectGrave(1);
  InjectGrave(0);
  InjectGrave(1);
  InjectKey(VK_LMENU, 1);
  wtest_pause(500);
  ok(GetForegroundWindow() == one->window,
     "twice: foreground %p, not helper one %p (the other program's window is %p)\n",
     GetForegroundWindow(), one->window, other->window);
}

START_TEST(quick_switch) {
  if (!PreparePrivateDll("quick_switch_test_dll", dllPath, iniPath)) {
    ok(0, "nuv.dll not found beside the test\n");
    return;
  }
  WriteSettings();
  char switcherHelper[MAX_PATH];
  if (!ok(wtest_find_file("switcher_helper.exe", switcherHelper, MAX_PATH),
          "switcher_helper.exe not found\n"))
    return;
  // A window that appears under the pointer makes Wine forget injected keys.
  SetCursorPos(0, 0);
  // Started bottom first: a new window comes in at the top.
  HelperProcess other;
  char line[MAX_PATH + 160];
  _snprintf(line, sizeof line, "\"%s\" window NuvQuickOther 500 420 300 200 60000",
            switcherHelper);
  line[sizeof line - 1] = 0;
  MenuHelper one, two;
  int started = StartHelperProcess(line, SWITCHER_HELPER_CLASS, "NuvQuickOther", &other);
  started = StartMenuHelper("NuvQuickTwo", 400, "normal", &two) && started;
  started = StartMenuHelper("NuvQuickOne", 40, "normal", &one) && started;
  ok(started, "the helper windows did not appear\n");
  PluginHost host;
  memset(&host, 0, sizeof host);
  if (started && StartPluginHost("quick_switch_test_dll\\nuv.dll", &host) && StartFrontHook()) {
    // Wine 8 was seen to lose the first event after a hook thread's start.
    InjectKey(PASSED_KEY, 0);
    InjectKey(PASSED_KEY, 1);
    Sleep(50);
    QuickTapShowsNothing(&host, &one, &two);
    SameAppCyclesOneProgram(&one, &two, &other);
  }
  StopFrontHook();
  StopPluginHost(&host);
  StopMenuHelper(&one);
  StopMenuHelper(&two);
  StopHelperProcess(&other, 5000);
}
