// Programs that stop answering, end to end on the real window system: the
// plug-in's code (white box) runs on a host thread of this program; a thread
// of this program and a helper process each own a window and, on a signal,
// stop pumping messages while the window is listed. The test drives the
// switcher with the messages the hooks post and releases Alt with SendInput,
// and checks that every step stays within the bounds the list, the preview
// and the activation give their waits, that the host's thread keeps serving
// the keyboard hook meanwhile, that the program in front keeps handling its
// messages, and where the hung windows end up, also once they answer again.
#include "platform/wine/wtest.h"

#include "hooks/hooks.h"
#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// The bounds of the product's waits, and what the window system may add.
#define ICON_TIMEOUT_MS 100     // one WM_GETICON
#define PROBE_TIMEOUT_MS 100    // the preview's and the activation's probe
#define REQUEST_TIMEOUT_MS 200  // the activation request to the foreground window
#define SLACK_MS 400            // scheduling on a busy machine
#define ANSWER_MS 1000          // the switcher answers within a second
#define HUNG_MS 30000           // how long a hung thread sleeps
#define STUCK_MS 10000          // how long the local thread sleeps: past the last commit
#define FRONT_MS 300            // the program in front handles a posted message

#define HOST_SYNC (WM_APP + 9)
#define HOST_QUIT (WM_APP + 10)
#define WINDOW_PING (WM_APP + 11)

static const char WINDOW_CLASS[] = "NuvHungTestWindow";

// ---- the helper process: one window, hangs when told ----

static int RunHelper(const char* hangEventName) {
  HANDLE hang = OpenEventA(SYNCHRONIZE, FALSE, hangEventName);
  if (!hang) return 3;
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = WINDOW_CLASS;
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, WINDOW_CLASS, "Hung helper", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                600, 100, 300, 200, NULL, NULL, wc.hInstance, NULL);
  if (!window) return 4;
  printf("ready\n");
  fflush(stdout);
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 120000) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (MsgWaitForMultipleObjects(1, &hang, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) {
      Sleep(HUNG_MS);  // no message is taken from here on
      return 0;
    }
  }
  return 0;
}

// ---- threads of this program ----

static LARGE_INTEGER frequency;
static double Milliseconds(void) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

// A thread with windows of its own that pumps until quit is set. When hang is
// given and set, it sleeps hangMs without taking messages, sets recovered and
// pumps again. It counts the WINDOW_PING messages posted to its windows.
struct WindowThread {
  const char* titles[2];
  LPCSTR icon;
  HANDLE hang;
  DWORD hangMs;
  HANDLE recovered;
  HANDLE quit;
  HANDLE ready;
  HWND windows[2];
  HANDLE thread;
  volatile LONG pings;
};

static DWORD WINAPI WindowThreadMain(LPVOID param) {
  WindowThread* t = (WindowThread*)param;
  for (int i = 0; i < 2 && t->titles[i]; i++) {
    t->windows[i] = CreateWindowExA(0, WINDOW_CLASS, t->titles[i], WS_OVERLAPPEDWINDOW,
                                    100 + 60 * i, 100 + 40 * i, 320, 200, NULL, NULL,
                                    GetModuleHandleA(NULL), NULL);
    SendMessageA(t->windows[i], WM_SETICON, ICON_BIG, (LPARAM)LoadIconA(NULL, t->icon));
    // A thread that is to hang never holds the activation: under Wine the
    // thread taking it over would wait on it.
    ShowWindow(t->windows[i], t->hang ? SW_SHOWNOACTIVATE : SW_SHOW);
  }
  SetEvent(t->ready);
  HANDLE events[2] = {t->quit, t->hang};
  int count = t->hang ? 2 : 1;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
      if (msg.message == WINDOW_PING) {
        InterlockedIncrement(&t->pings);
        continue;
      }
      DispatchMessageA(&msg);
    }
    DWORD got = MsgWaitForMultipleObjects(count, events, FALSE, 100, QS_ALLINPUT);
    if (got == WAIT_OBJECT_0) return 0;
    if (count == 2 && got == WAIT_OBJECT_0 + 1) {
      Sleep(t->hangMs);
      count = 1;
      if (t->recovered) SetEvent(t->recovered);
    }
  }
}

static int StartWindowThread(WindowThread* t) {
  t->ready = CreateEventA(NULL, TRUE, FALSE, NULL);
  t->thread = CreateThread(NULL, 0, WindowThreadMain, t, 0, NULL);
  return t->thread && WaitForSingleObject(t->ready, 10000) == WAIT_OBJECT_0 && t->windows[0];
}

// The host's thread: an observing keyboard hook installed before the
// plug-in's (so it is called after the plug-in's hook has passed the event
// on), the plug-in's start, and the message loop.
static HANDLE hostReady;
static HANDLE hostSynced;
static DWORD hostThreadId;
static int started;
static HHOOK observer;
static volatile LONG altUpsSeen;
static volatile double lastAltUpAt;

static LRESULT CALLBACK ObserveKeys(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const KBDLLHOOKSTRUCT* key = (const KBDLLHOOKSTRUCT*)lParam;
    if (key->vkCode == VK_LMENU && (wParam == WM_KEYUP || wParam == WM_SYSKEYUP)) {
      lastAltUpAt = Milliseconds();
      InterlockedIncrement(&altUpsSeen);
    }
  }
  return CallNextHookEx(observer, code, wParam, lParam);
}

static DWORD WINAPI HostThread(LPVOID) {
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
  observer = SetWindowsHookExA(WH_KEYBOARD_LL, ObserveKeys, GetModuleHandleA(NULL), 0);
  moduleInstance = GetModuleHandleA(NULL);
  // The activation hook stays installed, as in the host: a request to a
  // window of this program is carried out by its thread. (The helper runs
  // this same program, so the hook's code is there too.)
  started = StartPlugin();
  SetEvent(hostReady);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    if (!msg.hwnd && msg.message == HOST_SYNC) {
      SetEvent(hostSynced);
      continue;
    }
    if (!msg.hwnd && msg.message == HOST_QUIT) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  StopPlugin();
  if (observer) UnhookWindowsHookEx(observer);
  return 0;
}

// Waits, at most timeoutMs, until the host has handled everything posted to
// it so far; the time it took, or -1.
static double Sync(DWORD timeoutMs) {
  double start = Milliseconds();
  ResetEvent(hostSynced);
  PostThreadMessageA(hostThreadId, HOST_SYNC, 0, 0);
  if (WaitForSingleObject(hostSynced, timeoutMs) != WAIT_OBJECT_0) return -1;
  return Milliseconds() - start;
}

// Posts a switcher message as a hook does; the time until it was handled.
static double Post(UINT message, DWORD timeoutMs) {
  double start = Milliseconds();
  PostMessageA(SwitcherWindow, message, 0, 0);
  double synced = Sync(timeoutMs);
  return synced < 0 ? -1 : Milliseconds() - start;
}

// How long the switcher took to answer a message sent from this thread.
static double Answer(void) {
  double start = Milliseconds();
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(SwitcherWindow, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) return -1;
  return Milliseconds() - start;
}

// Releases the left Alt as the keyboard does and waits for it to reach the
// hooks of the host's thread; the time it took, or -1.
static double ReleaseAlt(DWORD timeoutMs) {
  LONG before = altUpsSeen;
  INPUT input;
  memset(&input, 0, sizeof input);
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_LMENU;
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  double start = Milliseconds();
  if (SendInput(1, &input, sizeof input) != 1) return -1;
  while (altUpsSeen == before) {
    if (Milliseconds() - start > timeoutMs) return -1;
    Sleep(1);
  }
  return lastAltUpAt - start;
}

static int RowOf(HWND window) {
  for (int i = 0; i < CountTasks(); i++)
    if (TaskList[i].window == window) return i;
  return -1;
}

static int ListShown(void) { return IsWindowVisible(SwitcherWindow) && painted; }

// The slowest a thread took, over the given time, to handle a message posted
// to its window (one at a time); 1e9 when one was not handled within a second.
static double SlowestPing(WindowThread* t, DWORD overMs) {
  double slowest = 0;
  for (double begin = Milliseconds(); Milliseconds() - begin < overMs; Sleep(20)) {
    LONG before = t->pings;
    double start = Milliseconds();
    PostMessageA(t->windows[0], WINDOW_PING, 0, 0);
    while (t->pings == before && Milliseconds() - start < ANSWER_MS) Sleep(1);
    double took = t->pings == before ? 1e9 : Milliseconds() - start;
    if (took > slowest) slowest = took;
  }
  return slowest;
}

START_TEST(hung_programs) {
  if (wtest_argc() >= 3 && !strcmp(wtest_argv()[1], "helper")) {
    ExitProcess(RunHelper(wtest_argv()[2]));
  }
  QueryPerformanceFrequency(&frequency);
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = WINDOW_CLASS;
  ok(RegisterClassA(&wc) != 0, "the window class\n");

  HANDLE quit = CreateEventA(NULL, TRUE, FALSE, NULL);
  WindowThread answering, stuck;
  memset(&answering, 0, sizeof answering);
  memset(&stuck, 0, sizeof stuck);
  answering.titles[0] = "Answering one";
  answering.titles[1] = "Answering two";
  answering.icon = IDI_ASTERISK;
  answering.quit = quit;
  HANDLE localHang = CreateEventA(NULL, TRUE, FALSE, NULL);
  stuck.titles[0] = "Stuck here";
  stuck.icon = IDI_HAND;
  stuck.hang = localHang;
  stuck.hangMs = STUCK_MS;
  stuck.recovered = CreateEventA(NULL, TRUE, FALSE, NULL);
  stuck.quit = quit;
  char hangName[64];
  wsprintfA(hangName, "NuvHungHelper%lu", (unsigned long)GetCurrentProcessId());
  HANDLE helperHang = CreateEventA(NULL, TRUE, FALSE, hangName);
  char line[MAX_PATH + 64];
  wsprintfA(line, "\"%s\" helper %s", wtest_self_path(), hangName);
  WtestChild helper;
  int helperUp = wtest_start(line, 0, 1, &helper) && wtest_wait_output(&helper, "ready", 20000);
  ok(helperUp, "the helper did not show its window\n");
  ok(StartWindowThread(&answering) && StartWindowThread(&stuck), "the local windows\n");
  HWND helperWindow = FindWindowA(WINDOW_CLASS, "Hung helper");
  HWND stuckWindow = stuck.windows[0];
  ok(helperWindow != NULL, "no helper window\n");
  if (!helperUp || !helperWindow || !stuckWindow || !answering.windows[1]) return;
  SetForegroundWindow(answering.windows[0]);
  Sleep(300);

  hostReady = CreateEventA(NULL, TRUE, FALSE, NULL);
  hostSynced = CreateEventA(NULL, FALSE, FALSE, NULL);
  HANDLE host = CreateThread(NULL, 0, HostThread, NULL, 0, &hostThreadId);
  ok(host && WaitForSingleObject(hostReady, 10000) == WAIT_OBJECT_0 && started,
     "the plug-in did not start\n");
  if (!started) return;
  ok(observer != NULL, "no observing hook\n");

  // 1. One thread of this program stops answering while its window is
  //    listed. The opening does not wait for it: its row shows the icon it
  //    gave when the plug-in started, the answering windows their own.
  SetEvent(localHang);
  Sleep(300);
  double took = Post(SWM_NEXT, 10000);
  ok(took >= 0 && took <= SLACK_MS, "opening took %.0f ms\n", took);
  ok(ListShown(), "the list is not shown\n");
  int stuckRow = RowOf(stuckWindow);
  int answeringRow = RowOf(answering.windows[1]);
  ok(stuckRow >= 0 && answeringRow >= 0 && RowOf(helperWindow) >= 0,
     "rows: stuck %d, answering %d, helper %d\n", stuckRow, answeringRow, RowOf(helperWindow));
  if (stuckRow >= 0)
    ok(TaskList[stuckRow].icon == LoadIconA(NULL, IDI_HAND), "the stuck row's icon %p\n",
       (void*)TaskList[stuckRow].icon);
  if (answeringRow >= 0)
    ok(TaskList[answeringRow].icon == LoadIconA(NULL, IDI_ASTERISK),
       "the answering row's icon %p\n", (void*)TaskList[answeringRow].icon);
  trace("opening with one hung thread: %.0f ms\n", took);

  // 2. Its row selected past the preview delay: the switcher keeps
  //    answering, and no thumbnail of another window stands beside the row.
  for (int steps = 0; stuckRow >= 0 && selection != stuckRow && steps < CountTasks(); steps++)
    Post(SWM_NEXT, 5000);
  ok(selection == stuckRow, "selection %d, stuck row %d\n", selection, stuckRow);
  double slowest = 0;
  for (double start = Milliseconds(); Milliseconds() - start < 1200; Sleep(50)) {
    double answer = Answer();
    if (answer < 0 || answer > slowest) slowest = answer < 0 ? 1e9 : answer;
  }
  ok(slowest <= ANSWER_MS, "the switcher took %.0f ms to answer\n", slowest);
  ok(previewReady, "the preview delay did not run out\n");
  ok(!IsWindowVisible(PreviewWindow), "a thumbnail is shown beside the hung window's row\n");
  trace("slowest answer past the preview delay: %.0f ms\n", slowest);

  // 3. Alt released on it: the key reaches the hooks at once, the commit
  //    does not hold the host's thread, and the program in front (the
  //    answering thread) keeps handling its messages: nothing makes it wait
  //    on the hung thread.
  ok(GetForegroundWindow() == answering.windows[0], "in front before the commit: %p\n",
     (void*)GetForegroundWindow());
  double start = Milliseconds();
  double key = ReleaseAlt(ICON_TIMEOUT_MS + SLACK_MS);
  ok(key >= 0, "the Alt release did not reach the keyboard hook\n");
  double synced = Sync(ANSWER_MS);
  double commit = synced < 0 ? -1 : Milliseconds() - start;
  ok(commit >= 0 && commit <= PROBE_TIMEOUT_MS + REQUEST_TIMEOUT_MS + SLACK_MS,
     "the commit to a hung window took %.0f ms\n", commit);
  ok(!IsWindowVisible(SwitcherWindow), "the list is still shown\n");
  double answer = Answer();
  ok(answer >= 0 && answer <= ANSWER_MS, "after the commit the switcher took %.0f ms\n", answer);
  double front = SlowestPing(&answering, 1000);
  ok(front <= FRONT_MS, "the program in front took %.0f ms to handle a posted message\n", front);
  trace("Alt release reached the hook in %.1f ms, commit %.0f ms, front %.0f ms\n", key, commit,
        front);

  // 4. Alt released while the list is being built: the key still reaches
  //    the hooks within the opening's bound (the switch then commits).
  start = Milliseconds();
  PostMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
  Sleep(30);  // the build is under way: it waits for the hung thread's icon
  key = ReleaseAlt(2 * ICON_TIMEOUT_MS + SLACK_MS);
  ok(key >= 0, "the Alt release during an opening did not reach the keyboard hook\n");
  synced = Sync(5000);
  ok(synced >= 0 && Milliseconds() - start <= 2 * ICON_TIMEOUT_MS + 2 * SLACK_MS,
     "opening and commit took %.0f ms\n", Milliseconds() - start);
  ok(!IsWindowVisible(SwitcherWindow), "the release did not end the switch\n");
  trace("Alt release during an opening reached the hook in %.1f ms\n", key);

  // 5. The window in front stops answering: the request to it times out
  //    within its bound and the fallback brings the chosen window forward.
  SetForegroundWindow(helperWindow);
  for (DWORD begin = GetTickCount(); GetForegroundWindow() != helperWindow; Sleep(20))
    if (GetTickCount() - begin > 3000) break;
  ok(GetForegroundWindow() == helperWindow, "the helper's window is not in front\n");
  SetEvent(helperHang);
  Sleep(300);
  took = Post(SWM_NEXT, 10000);
  ok(took >= 0 && took <= 2 * ICON_TIMEOUT_MS + SLACK_MS, "opening took %.0f ms\n", took);
  ok(ListShown(), "the list is not shown\n");
  // Commit to an answering window.
  int target = RowOf(answering.windows[0]);
  for (int steps = 0; target >= 0 && selection != target && steps < CountTasks(); steps++)
    Post(SWM_NEXT, 5000);
  ok(target >= 0 && selection == target, "selection %d, target %d\n", selection, target);
  start = Milliseconds();
  key = ReleaseAlt(ICON_TIMEOUT_MS + SLACK_MS);
  ok(key >= 0, "the Alt release did not reach the keyboard hook\n");
  synced = Sync(ANSWER_MS);
  commit = synced < 0 ? -1 : Milliseconds() - start;
  ok(commit >= 0 && commit <= REQUEST_TIMEOUT_MS + SLACK_MS,
     "the commit past a hung foreground window took %.0f ms\n", commit);
  HWND inFront = NULL;
  for (DWORD begin = GetTickCount(); GetTickCount() - begin < ANSWER_MS; Sleep(20)) {
    inFront = GetForegroundWindow();
    if (inFront == answering.windows[0]) break;
  }
  ok(inFront == answering.windows[0], "in front: %p, not the chosen window\n", (void*)inFront);
  trace("commit past a hung foreground window: %.0f ms\n", commit);

  // 6. The window committed to in step 3 answers again, long after the user
  //    moved on: it does not take the foreground then.
  ok(WaitForSingleObject(stuck.recovered, STUCK_MS + 10000) == WAIT_OBJECT_0,
     "the stuck thread did not recover\n");
  DWORD_PTR answered = 0;
  ok(SendMessageTimeoutA(stuckWindow, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answered) != 0,
     "the stuck window does not answer again\n");
  Sleep(500);
  ok(GetForegroundWindow() != stuckWindow, "the stuck window took the foreground late\n");
  ok(GetForegroundWindow() == answering.windows[0], "in front after the recovery: %p\n",
     (void*)GetForegroundWindow());

  PostThreadMessageA(hostThreadId, HOST_QUIT, 0, 0);
  ok(WaitForSingleObject(host, 10000) == WAIT_OBJECT_0, "the host thread did not end\n");
  SetEvent(quit);
  WaitForSingleObject(answering.thread, 5000);
  WaitForSingleObject(stuck.thread, 5000);
  wtest_finish(&helper, 100);  // hung: ended here
}
