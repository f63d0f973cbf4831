// The task list built from real windows: two helper processes started from
// two differently named copies of one helper program, and one thread of this
// program whose icons can be read without crossing a process. Checks which
// windows are listed, their order, module paths and icons, and grouping by one
// of the two executables.
#include "platform/wine/wtest.h"

#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// The kinds of window every helper makes, by the name that ends its title.
enum Kind { OWNER, DIALOG, PLAIN, TOOL, TOOL_DIALOG, HIDDEN, ZERO, KINDS };
static const char* const kKindNames[KINDS] = {"Owner", "Dialog", "Plain", "Tool",
                                              "ToolDialog", "Hidden", "Zero"};
static const int kListed[KINDS] = {0, 1, 1, 0, 1, 0, 0};

struct Helper {
  char exe[MAX_PATH];  // full path of this helper's executable
  char prefix[64];     // what its window titles start with
  WtestChild child;
  HWND windows[KINDS];
};

static Helper helpers[2];

// Windows of this program's own thread: a disabled owner with its own icon
// under a dialog with another, and a plain window that has only a class icon.
struct Local {
  HANDLE thread;
  DWORD threadId;
  HANDLE ready;
  HWND owner, dialog, plain;
};
static Local local;

static int SameIgnoringCase(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

static BOOL CALLBACK FindHelperWindows(HWND window, LPARAM) {
  char title[256];
  if (GetWindowTextA(window, title, sizeof title) <= 0) return TRUE;
  for (int h = 0; h < 2; h++) {
    size_t n = strlen(helpers[h].prefix);
    if (strncmp(title, helpers[h].prefix, n) != 0 || title[n] != ' ') continue;
    for (int k = 0; k < KINDS; k++)
      if (strcmp(title + n + 1, kKindNames[k]) == 0) helpers[h].windows[k] = window;
  }
  return TRUE;
}

static int AllHelperWindowsThere() {
  for (int h = 0; h < 2; h++)
    for (int k = 0; k < KINDS; k++) helpers[h].windows[k] = 0;
  EnumWindows(FindHelperWindows, 0);
  for (int h = 0; h < 2; h++)
    for (int k = 0; k < KINDS; k++)
      if (!helpers[h].windows[k]) return 0;
  return 1;
}

// Which helper window a handle is: helper * KINDS + kind, or -1.
static int WhichWindow(HWND window) {
  for (int h = 0; h < 2; h++)
    for (int k = 0; k < KINDS; k++)
      if (helpers[h].windows[k] == window) return h * KINDS + k;
  return -1;
}

static HWND zOrder[8192];
static int zCount;
static BOOL CALLBACK RecordZOrder(HWND window, LPARAM) {
  if (zCount < 8192) zOrder[zCount++] = window;
  return TRUE;
}
static int ZIndex(HWND window) {
  for (int i = 0; i < zCount; i++)
    if (zOrder[i] == window) return i;
  return -1;
}

static int IndexInList(HWND window) {
  int count = CountTasks();
  for (int i = 0; i < count; i++)
    if (TaskList[i].window == window) return i;
  return -1;
}

static LRESULT CALLBACK LocalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

static DWORD WINAPI LocalThread(void*) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = LocalProc;
  wc.hInstance = GetModuleHandleA(0);
  wc.hIcon = LoadIconA(0, IDI_QUESTION);
  wc.lpszClassName = "NuvTaskLocal";
  RegisterClassA(&wc);
  char title[128];
  wsprintfA(title, "NuvTasks%luL Owner", GetCurrentProcessId());
  local.owner = CreateWindowExA(0, "NuvTaskLocal", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60,
                                300, 200, 0, 0, GetModuleHandleA(0), 0);
  wsprintfA(title, "NuvTasks%luL Dialog", GetCurrentProcessId());
  local.dialog = CreateWindowExA(0, "#32770", title, WS_POPUP | WS_CAPTION | WS_VISIBLE, 90, 90,
                                 200, 120, local.owner, 0, GetModuleHandleA(0), 0);
  EnableWindow(local.owner, FALSE);
  SendMessageA(local.owner, WM_SETICON, ICON_BIG, (LPARAM)LoadIconA(0, IDI_ASTERISK));
  SendMessageA(local.dialog, WM_SETICON, ICON_BIG, (LPARAM)LoadIconA(0, IDI_HAND));
  wsprintfA(title, "NuvTasks%luL Plain", GetCurrentProcessId());
  local.plain = CreateWindowExA(0, "NuvTaskLocal", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 130,
                                130, 300, 200, 0, 0, GetModuleHandleA(0), 0);
  SetTimer(0, 0, 60000, 0);  // the thread ends by itself at the latest then
  SetEvent(local.ready);
  MSG msg;
  while (GetMessageA(&msg, 0, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageA(&msg);
  }
  DestroyWindow(local.plain);
  DestroyWindow(local.dialog);
  DestroyWindow(local.owner);
  return 0;
}

// A window of another thread of this program whose thread stops answering
// once the window exists, as a hung plug-in of the host would: it waits on an
// event without retrieving messages, at most 20 s.
struct Stuck {
  HANDLE thread;
  HANDLE ready;
  HANDLE release;
  HWND window;
};
static Stuck stuck;

static DWORD WINAPI StuckThread(void*) {
  char title[128];
  wsprintfA(title, "NuvTasks%luL Stuck", GetCurrentProcessId());
  stuck.window = CreateWindowExA(0, "NuvTaskLocal", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 170,
                                 170, 300, 200, 0, 0, GetModuleHandleA(0), 0);
  SetEvent(stuck.ready);
  WaitForSingleObject(stuck.release, 20000);
  if (stuck.window) DestroyWindow(stuck.window);
  return 0;
}

// Building the list while that thread does not answer: the title is copied
// from the window structure and the icon query is bounded, so the build ends
// long before the thread would answer.
static void CheckStuckThread(void) {
  stuck.ready = CreateEventA(0, TRUE, FALSE, 0);
  stuck.release = CreateEventA(0, TRUE, FALSE, 0);
  DWORD id = 0;
  stuck.thread = CreateThread(0, 0, StuckThread, 0, 0, &id);
  if (ok(stuck.thread && WaitForSingleObject(stuck.ready, 10000) == WAIT_OBJECT_0 && stuck.window,
         "the stuck thread's window was not made\n")) {
    DWORD start = GetTickCount();
    int count = BuildTaskList();
    DWORD took = GetTickCount() - start;
    ok(took < 3000, "building with a stuck thread of this program took %lu ms\n", took);
    ok(count > 0 && IndexInList(stuck.window) >= 0, "the stuck thread's window not listed\n");
    WCHAR title[128];
    ok(ReadWindowTitle(stuck.window, title, 128) > 0, "no title read of the stuck window\n");
  }
  SetEvent(stuck.release);
  if (stuck.thread) {
    ok(WaitForSingleObject(stuck.thread, 25000) == WAIT_OBJECT_0, "stuck thread did not end\n");
    CloseHandle(stuck.thread);
  }
  CloseHandle(stuck.ready);
  CloseHandle(stuck.release);
}

static int StartHelper(Helper* helper, const char* source, const char* name, int tag) {
  char dir[MAX_PATH];
  lstrcpynA(dir, wtest_self_path(), MAX_PATH);
  char* slash = strrchr(dir, '\\');
  if (slash) *slash = 0;
  _snprintf(helper->exe, MAX_PATH, "%s\\%s", dir, name);
  helper->exe[MAX_PATH - 1] = 0;
  if (!ok(CopyFileA(source, helper->exe, FALSE) != 0, "copy %s to %s: error %lu\n", source,
          helper->exe, GetLastError()))
    return 0;
  _snprintf(helper->prefix, sizeof helper->prefix, "NuvTasks%lu%c", GetCurrentProcessId(),
            'A' + tag);
  char command[2 * MAX_PATH];
  // The helper goes away by itself after a minute even if this test dies.
  _snprintf(command, sizeof command, "\"%s\" %s 60000", helper->exe, helper->prefix);
  command[sizeof command - 1] = 0;
  if (!ok(wtest_start(command, 0, 1, &helper->child), "start %s: error %lu\n", helper->exe,
          GetLastError()))
    return 0;
  return ok(wtest_wait_output(&helper->child, "ready", 20000), "%s not ready:\n%s\n",
            helper->exe, helper->child.output);
}

static void StopHelper(Helper* helper) {
  if (!helper->child.started) return;
  if (helper->windows[PLAIN]) PostMessageA(helper->windows[PLAIN], WM_CLOSE, 0, 0);
  ok(wtest_finish(&helper->child, 10000), "%s did not end:\n%s\n", helper->exe,
     helper->child.output);
  DeleteFileA(helper->exe);
}

// The icon a row of this window should show, asked the way the plug-in asks:
// its own icon (SendMessageCallbackA, which Wine answers across processes
// too, unlike SendMessageTimeoutA), else its class icon, else the default.
static HICON expectedAnswer;
static int expectedAnswered;

static void CALLBACK ExpectedAnswer(HWND window, UINT message, ULONG_PTR data, LRESULT result) {
  expectedAnswer = (HICON)result;
  expectedAnswered = 1;
}

static HICON ExpectedIcon(HWND window) {
  expectedAnswer = 0;
  expectedAnswered = 0;
  if (SendMessageCallbackA(window, WM_GETICON, ICON_BIG, 0, ExpectedAnswer, 0)) {
    DWORD start = GetTickCount();
    while (!expectedAnswered && GetTickCount() - start < 2000) {
      MSG msg;
      while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(10);
    }
  }
  if (expectedAnswer) return expectedAnswer;
  HICON cls = (HICON)(ULONG_PTR)GetClassLongA(window, GCL_HICON);
  return cls ? cls : LoadIconA(0, IDI_WINLOGO);
}

static void CheckListed(int count) {
  for (int h = 0; h < 2; h++) {
    for (int k = 0; k < KINDS; k++) {
      int index = IndexInList(helpers[h].windows[k]);
      ok((index >= 0) == (kListed[k] != 0), "%s %s listed at %d\n", helpers[h].prefix,
         kKindNames[k], index);
    }
  }
  ok(IndexInList(local.owner) < 0, "disabled owner listed at %d\n", IndexInList(local.owner));
  ok(IndexInList(local.dialog) >= 0, "dialog over the disabled owner not listed\n");
  ok(IndexInList(local.plain) >= 0, "local plain window not listed\n");

  // Order follows the z-order; each entry names its own process's executable.
  zCount = 0;
  EnumWindows(RecordZOrder, 0);
  int lastZ = -1;
  int ours = 0;
  for (int i = 0; i < count; i++) {
    int which = WhichWindow(TaskList[i].window);
    if (which < 0) continue;
    ours++;
    const Helper* helper = &helpers[which / KINDS];
    int z = ZIndex(TaskList[i].window);
    ok(z > lastZ, "entry %d (%s %s) at z %d, after z %d\n", i, helper->prefix,
       kKindNames[which % KINDS], z, lastZ);
    lastZ = z;
    ok(TaskList[i].activationWindow == TaskList[i].window, "entry %d activation window %p\n", i,
       (void*)TaskList[i].activationWindow);
    ok(SameIgnoringCase(TaskList[i].modulePath, helper->exe), "entry %d path \"%s\", want \"%s\"\n",
       i, TaskList[i].modulePath, helper->exe);
  }
  ok(ours == 6, "%d of the helpers' windows listed, want 6\n", ours);
  int dialog = IndexInList(local.dialog);
  if (dialog >= 0)
    ok(SameIgnoringCase(TaskList[dialog].modulePath, wtest_self_path()),
       "local dialog path \"%s\"\n", TaskList[dialog].modulePath);

  // The second helper's plain window was raised last: it leads the helpers'.
  int first = -1;
  for (int i = 0; i < count && first < 0; i++)
    if (WhichWindow(TaskList[i].window) >= 0) first = i;
  ok(first >= 0 && TaskList[first].window == helpers[1].windows[PLAIN],
     "first of the helpers' entries is %d\n", first);
}

// The icon answers come when this thread retrieves its messages.
static void AwaitIconAnswers(void) {
  DWORD start = GetTickCount();
  while (OutstandingIconQueries() > 0 && GetTickCount() - start < 3000) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
  trace("icon answers outstanding after the wait: %d\n", OutstandingIconQueries());
}

static void CheckIcons() {
  // Rows of owned windows show the owner root's icon, never their own.
  HICON asterisk = LoadIconA(0, IDI_ASTERISK);
  int dialog = IndexInList(local.dialog);
  if (dialog >= 0)
    ok(TaskList[dialog].icon == asterisk, "local dialog icon %p, owner's %p\n",
       (void*)TaskList[dialog].icon, (void*)asterisk);
  int plain = IndexInList(local.plain);
  if (plain >= 0)
    ok(TaskList[plain].icon == LoadIconA(0, IDI_QUESTION), "local plain icon %p, class's %p\n",
       (void*)TaskList[plain].icon, (void*)LoadIconA(0, IDI_QUESTION));

  // Across processes the answer depends on what the window system hands out:
  // the row must match what the owner itself gives from here.
  for (int h = 0; h < 2; h++) {
    int index = IndexInList(helpers[h].windows[DIALOG]);
    if (index >= 0) {
      HICON want = ExpectedIcon(helpers[h].windows[OWNER]);
      ok(TaskList[index].icon == want, "%s dialog icon %p, owner's %p\n", helpers[h].prefix,
         (void*)TaskList[index].icon, (void*)want);
    }
    index = IndexInList(helpers[h].windows[TOOL_DIALOG]);
    if (index >= 0)
      ok(TaskList[index].icon == LoadIconA(0, IDI_WINLOGO), "%s tool dialog icon %p\n",
         helpers[h].prefix, (void*)TaskList[index].icon);
  }
}

static TaskEntry full[MAX_TASKS];

static void CheckGrouping(int count) {
  for (int i = 0; i < MAX_TASKS; i++) full[i] = TaskList[i];
  int plain = IndexInList(helpers[0].windows[PLAIN]);
  if (!ok(plain >= 0, "plain window of the first helper not listed\n")) return;
  static int expected[MAX_TASKS];
  int expectedCount = 0;
  for (int i = 0; i < count; i++) {
    int mine = WhichWindow(full[i].window) / KINDS == 0 && WhichWindow(full[i].window) >= 0;
    int samePath = SameIgnoringCase(full[i].modulePath, helpers[0].exe);
    ok(mine == samePath, "entry %d: helper window %d, path \"%s\"\n", i, mine, full[i].modulePath);
    if (samePath) expected[expectedCount++] = i;
  }
  ok(expectedCount == 3, "%d entries with the first helper's path, want 3\n", expectedCount);

  selection = plain;
  int newIndex = -1;
  int grouped = ToggleGrouping(1, &newIndex);
  ok(grouped == expectedCount, "group of %d, want %d\n", grouped, expectedCount);
  for (int i = 0; i < grouped && i < expectedCount; i++)
    ok(TaskList[i].window == full[expected[i]].window, "group entry %d is %p, want %p\n", i,
       (void*)TaskList[i].window, (void*)full[expected[i]].window);
  ok(grouped < MAX_TASKS && TaskList[grouped].window == 0, "group not ended after %d\n", grouped);
  ok(newIndex >= 0 && newIndex < grouped && TaskList[newIndex].window == full[plain].window,
     "selection in the group at %d\n", newIndex);

  selection = newIndex;
  newIndex = -1;
  int restored = ToggleGrouping(0, &newIndex);
  ok(restored == count, "restored %d of %d\n", restored, count);
  ok(newIndex == plain, "restored selection %d, want %d\n", newIndex, plain);
  int same = 1;
  for (int i = 0; i < count; i++) same &= TaskList[i].window == full[i].window;
  ok(same, "restored list differs from the full one\n");
}

START_TEST(tasklist) {
  char source[MAX_PATH];
  if (!ok(wtest_find_file("tasklist_helper.exe", source, MAX_PATH), "no %s\n", source)) return;

  local.ready = CreateEventA(0, TRUE, FALSE, 0);
  local.thread = CreateThread(0, 0, LocalThread, 0, 0, &local.threadId);
  ok(WaitForSingleObject(local.ready, 10000) == WAIT_OBJECT_0, "local windows not made\n");

  int started = StartHelper(&helpers[0], source, "NuvTaskAlpha.exe", 0) &&
                StartHelper(&helpers[1], source, "nuvtaskbeta.EXE", 1);
  int ready = 0;
  if (started) {
    for (DWORD begin = GetTickCount(); GetTickCount() - begin < 15000; Sleep(50)) {
      if (AllHelperWindowsThere()) {
        ready = 1;
        break;
      }
    }
    ok(ready, "the helpers' windows did not all appear within 15 s\n");
  }

  if (ready && local.plain) {
    // A known order between the two helpers: the second one's plain window on top.
    SetWindowPos(helpers[1].windows[PLAIN], HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Settings.Icon.Size = 2;
    LoadOptionalLibrary(LIBRARY_PSAPI);
    ok(psapiModule && psapiEnumProcessModules && psapiGetModuleFileNameExA, "PSAPI not loaded\n");
    LoadOptionalLibrary(LIBRARY_USER32);
    // dwmapi exists under Wine 8, but it does not answer the cloaked
    // attribute: every window stays listed by the rules, as the checks below
    // show with the cloaked test in place.
    LoadOptionalLibrary(LIBRARY_DWMAPI);
    ok(dwmapiModule && dwmGetWindowAttribute, "dwmapi not loaded\n");
    if (dwmGetWindowAttribute) {
      DWORD cloaked = 0;
      HRESULT result = dwmGetWindowAttribute(local.plain, 14, &cloaked, sizeof cloaked);
      ok(result != S_OK || cloaked == 0, "local window cloaked: 0x%08lx, %lu\n",
         (unsigned long)result, (unsigned long)cloaked);
      trace("DWMWA_CLOAKED under this window system: 0x%08lx, %lu\n", (unsigned long)result,
            (unsigned long)cloaked);
    }
    // The local windows belong to another thread of this process: their
    // titles are copied from the window structure, as start-up arranges.
    char title[128], expected[128];
    WCHAR wide[128];
    wsprintfA(expected, "NuvTasks%luL Plain", GetCurrentProcessId());
    int units = ReadWindowTitle(local.plain, wide, 128);
    title[0] = 0;
    if (units > 0) WideCharToMultiByte(CP_ACP, 0, wide, -1, title, sizeof title, NULL, NULL);
    ok(units == lstrlenA(expected) && strcmp(title, expected) == 0, "local title \"%s\"\n", title);
    ok(WindowTitleLength(local.plain) == lstrlenA(expected), "local title length %d\n",
       WindowTitleLength(local.plain));
    DWORD start = GetTickCount();
    int count = BuildTaskList();
    DWORD took = GetTickCount() - start;
    ok(count == CountTasks() && count > 0, "BuildTaskList gave %d, CountTasks %d\n", count,
       CountTasks());
    ok(took < 5000, "building took %lu ms\n", took);
    CheckListed(count);
    AwaitIconAnswers();
    CheckIcons();
    CheckGrouping(count);
    CheckStuckThread();
    UnloadOptionalLibrary(LIBRARY_DWMAPI);
    UnloadOptionalLibrary(LIBRARY_USER32);
    UnloadOptionalLibrary(LIBRARY_PSAPI);
  }

  for (int h = 0; h < 2; h++) StopHelper(&helpers[h]);
  if (local.thread) {
    PostThreadMessageA(local.threadId, WM_TIMER, 0, 0);
    ok(WaitForSingleObject(local.thread, 10000) == WAIT_OBJECT_0, "local thread did not end\n");
    CloseHandle(local.thread);
  }
  CloseHandle(local.ready);
}
