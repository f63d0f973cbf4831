// The marked window actions on the real window system, black-box through
// nuv.dll: helper processes own one window each, the list is opened and the
// marks toggled by posting the messages the keyboard hook posts, and Alt's
// release is stood in for by SWM_COMMIT.
#include "hooks/wine/desktop.h"

#define MAX_ROWS 8

// Helpers started bottom first, so that the z-order from the top is the
// order given (a new window comes in at the top).
struct Round {
  const char* titles[MAX_ROWS];
  const char* states[MAX_ROWS];
  int count;
  MenuHelper helpers[MAX_ROWS];
};

static Round MakeRound(const char* const* titles, const char* const* states, int count) {
  Round round;
  memset(&round, 0, sizeof round);
  for (int i = 0; i < count && i < MAX_ROWS; i++) {
    round.titles[i] = titles[i];
    round.states[i] = states[i];
  }
  round.count = count;
  return round;
}

static int StartRound(Round* round) {
  int started = 1;
  for (int i = round->count - 1; i >= 0; i--)
    started = StartMenuHelper(round->titles[i], 40 + 60 * i, round->states[i], &round->helpers[i]) &&
              started;
  ok(started, "the helper windows did not appear\n");
  if (!started) return 0;
  for (int i = 0; i < round->count; i++) {
    HWND w = round->helpers[i].window;
    if (!strcmp(round->states[i], "maximized")) ok(IsZoomed(w), "%s is not maximized\n", round->titles[i]);
    if (!strcmp(round->states[i], "minimized")) ok(IsIconic(w), "%s is not iconic\n", round->titles[i]);
  }
  ok(MakeForeground(round->helpers[0].window), "%s did not take the foreground\n",
     round->titles[0]);
  // The list's rows follow the z-order: the helpers must lie in the order given.
  HWND window = round->helpers[0].window;
  for (int i = 1; i < round->count; i++) {
    do window = GetWindow(window, GW_HWNDNEXT);
    while (window && !IsWindowVisible(window));
    if (window != round->helpers[i].window) {
      ok(0, "below %s lies %p, not %s %p\n", round->titles[i - 1], window, round->titles[i],
         round->helpers[i].window);
      return 0;
    }
  }
  return 1;
}

static void StopRound(Round* round) {
  for (int i = 0; i < round->count; i++) StopMenuHelper(&round->helpers[i]);
}

static void Open(PluginHost* host) {
  PostToSwitcher(host, SWM_NEXT);
  ok(WaitVisible(host->switcher, 1, 5000), "the list did not open\n");
}

static void Commit(PluginHost* host) {
  PostToSwitcher(host, SWM_COMMIT);
  ok(WaitVisible(host->switcher, 0, 5000), "the list did not close\n");
}

// Waits until the condition holds for the window, at most timeoutMs.
static int WaitFor(BOOL(WINAPI* test)(HWND), HWND window, BOOL wanted, DWORD timeoutMs) {
  for (DWORD start = GetTickCount();; Sleep(20)) {
    if ((test(window) ? TRUE : FALSE) == wanted) return 1;
    if (GetTickCount() - start >= timeoutMs) return 0;
  }
}

// Rows A, B ... G: the selection opens on B; each mark moves it one row on.
// B close, C minimize, D maximize (normal: maximized), E maximize (maximized:
// restored), F restore (minimized: restored), G foreground. On commit: B's
// program closes, C is iconic, D zoomed, E no longer zoomed, F restored, G
// comes forward, and F, the last maximize or restore mark, is activated last.
static void EachMarkKindOnCommit(PluginHost* host) {
  const char* titles[] = {"NuvMarkA", "NuvMarkB", "NuvMarkC", "NuvMarkD",
                          "NuvMarkE", "NuvMarkF", "NuvMarkG"};
  const char* states[] = {"normal", "normal",    "normal",   "normal",
                          "maximized", "minimized", "normal"};
  Round round = MakeRound(titles, states, 7);
  if (StartRound(&round)) {
    MenuHelper* h = round.helpers;
    Open(host);
    const UINT marks[] = {SWM_MARK_CLOSE,    SWM_MARK_MINIMIZE, SWM_MARK_MAXIMIZE,
                          SWM_MARK_MAXIMIZE, SWM_MARK_RESTORE,  SWM_MARK_FOREGROUND};
    for (UINT mark : marks) PostToSwitcher(host, mark);
    Commit(host);
    ok(HelperEnded(&h[1], 5000), "B, marked close, is still running\n");
    ok(WaitFor(IsIconic, h[2].window, TRUE, 5000), "C, marked minimize, is not iconic\n");
    ok(FirstCommand(&h[2]) == SC_MINIMIZE, "C received %#x\n", FirstCommand(&h[2]));
    ok(WaitFor(IsZoomed, h[3].window, TRUE, 5000), "D, marked maximize, is not maximized\n");
    ok(FirstCommand(&h[3]) == SC_MAXIMIZE, "D received %#x\n", FirstCommand(&h[3]));
    // Wine 8 (no window manager) maximizes a maximized window that is not
    // active again right after SC_RESTORE restored it, by sending it
    // SC_MAXIMIZE (seen without the plug-in as well), so E's command is
    // checked, not its state.
    ok(FirstCommand(&h[4]) == SC_RESTORE, "E, maximized and marked maximize, received %#x\n",
       FirstCommand(&h[4]));
    trace("E maximized after its SC_RESTORE: %d\n", IsZoomed(h[4].window));
    ok(WaitFor(IsIconic, h[5].window, FALSE, 5000), "F, marked restore, is still iconic\n");
    ok(FirstCommand(&h[5]) == SC_RESTORE, "F received %#x\n", FirstCommand(&h[5]));
    ok(WaitForeground(h[5].window, 5000), "foreground %p, not F %p, the window activated last\n",
       GetForegroundWindow(), h[5].window);
    // Window activation under Wine does not restack the windows, so the
    // order of activations is read from the helpers themselves.
    DWORD g = LastActivation(&h[6]), f = LastActivation(&h[5]);
    ok(g != 0, "G, marked foreground, was never activated\n");
    ok(f != 0 && (LONG)(f - g) >= 0, "F was last activated at %lu, G at %lu: F not last\n",
       (unsigned long)f, (unsigned long)g);
    ok(FirstCommand(&h[6]) == 0 && FirstCommand(&h[0]) == 0, "G or A received a window command\n");
  }
  StopRound(&round);
}

// Only close and minimize marks: those windows are closed and minimized and
// nothing is activated, not even the selected row.
static void CloseAndMinimizeSwitchNothing(PluginHost* host) {
  const char* titles[] = {"NuvOnlyA", "NuvOnlyB", "NuvOnlyC", "NuvOnlyD"};
  const char* states[] = {"normal", "normal", "normal", "normal"};
  Round round = MakeRound(titles, states, 4);
  if (StartRound(&round)) {
    MenuHelper* h = round.helpers;
    Open(host);
    PostToSwitcher(host, SWM_MARK_CLOSE);
    PostToSwitcher(host, SWM_MARK_MINIMIZE);
    Commit(host);
    ok(HelperEnded(&h[1], 5000), "B, marked close, is still running\n");
    ok(WaitFor(IsIconic, h[2].window, TRUE, 5000), "C, marked minimize, is not iconic\n");
    Sleep(700);
    ok(GetForegroundWindow() == h[0].window, "foreground %p, not A %p\n", GetForegroundWindow(),
       h[0].window);
    ok(!IsIconic(h[3].window), "D, the selected row, was changed\n");
  }
  StopRound(&round);
}

// SWM_CANCEL drops every mark: the Alt release after it does nothing, and
// the next switch carries out no old mark.
static void CancelDropsTheMarks(PluginHost* host) {
  const char* titles[] = {"NuvCancelA", "NuvCancelB", "NuvCancelC"};
  const char* states[] = {"normal", "normal", "normal"};
  Round round = MakeRound(titles, states, 3);
  if (StartRound(&round)) {
    MenuHelper* h = round.helpers;
    Open(host);
    PostToSwitcher(host, SWM_MARK_CLOSE);
    PostToSwitcher(host, SWM_MARK_MINIMIZE);
    PostToSwitcher(host, SWM_CANCEL);
    ok(WaitVisible(host->switcher, 0, 5000), "the list did not close\n");
    PostToSwitcher(host, SWM_COMMIT);
    Sleep(700);
    ok(!HelperEnded(&h[1], 0) && IsWindow(h[1].window), "B was closed after the cancel\n");
    ok(!IsIconic(h[2].window), "C was minimized after the cancel\n");
    ok(GetForegroundWindow() == h[0].window, "foreground %p, not A %p\n", GetForegroundWindow(),
       h[0].window);

    Open(host);
    Commit(host);
    ok(WaitForeground(h[1].window, 5000), "the next switch: foreground %p, not B %p\n",
       GetForegroundWindow(), h[1].window);
    Sleep(300);
    ok(!HelperEnded(&h[1], 0) && !IsIconic(h[2].window), "an old mark was carried out\n");
  }
  StopRound(&round);
}

START_TEST(marks) {
  PluginHost host;
  if (StartPluginHost("nuv.dll", &host)) {
    EachMarkKindOnCommit(&host);
    CloseAndMinimizeSwitchNothing(&host);
    CancelDropsTheMarks(&host);
  }
  StopPluginHost(&host);
}
