// What a screen reader in another process sees of the switcher, black-box
// through nuv.dll on a host thread of this program: this program started
// again with "listen" puts an out-of-context event hook on this process and,
// at each focus event, asks AccessibleObjectFromEvent for the row. The test
// posts the switcher messages as the hooks would and checks, in the
// listener's report: SWITCHSTART, a FOCUS with the next child id at each
// Tab (selection before focus), the focused row's name, role, state and
// place inside the switcher window, SWITCHEND; the row named last is the
// window brought forward. The object the listener keeps answers for no row
// once the list has hidden, nor after the plug-in is unloaded and freed,
// and the host lives on. The list that stays open is typed to as a user
// does, through the installed hooks with SendInput: opened by Ctrl+Alt+Tab,
// moved by an arrow, narrowed by typed letters to no row and back, closed by
// Enter; its focus events come once it is the foreground window, name the
// rows by their place among the rows shown, and the list itself when no row
// is left.
#define CINTERFACE  // before any header that declares a COM interface
#include "platform/wine/plugin_host.h"

#include <ole2.h>
#include <oleacc.h>

#include "hooks/wine/test_hooks.h"
#include "switcher/switcher.h"
#include "switcher/wine/switcher_helper.h"

static char dllPath[MAX_PATH];
static char iniPath[MAX_PATH];
static char helperPath[MAX_PATH];
static PluginHost pluginHost;

// ---- The listener (another process) ----------------------------------------

static IAccessible* keptObject;
static VARIANT keptChild;
static int asked;

static void Utf8Of(BSTR text, char* out, int size) {
  out[0] = 0;
  if (text) WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, NULL, NULL);
}

static void DescribeFocus(HWND window, LONG object, LONG child) {
  IAccessible* acc = NULL;
  VARIANT id;
  VariantInit(&id);
  HRESULT hr = AccessibleObjectFromEvent(window, (DWORD)object, (DWORD)child, &acc, &id);
  if (FAILED(hr) || !acc) {
    printf("FOCUS %ld failed 0x%08lx\n", (long)child, (unsigned long)hr);
    return;
  }
  BSTR name = NULL;
  char text[512];
  HRESULT named = acc->lpVtbl->get_accName(acc, id, &name);
  Utf8Of(name, text, sizeof text);
  SysFreeString(name);
  VARIANT role, state;
  VariantInit(&role);
  VariantInit(&state);
  acc->lpVtbl->get_accRole(acc, id, &role);
  acc->lpVtbl->get_accState(acc, id, &state);
  LONG x = 0, y = 0, w = 0, h = 0;
  acc->lpVtbl->accLocation(acc, &x, &y, &w, &h, id);
  LONG count = 0;
  acc->lpVtbl->get_accChildCount(acc, &count);
  RECT list;
  GetWindowRect(window, &list);
  int inside = w > 0 && h > 0 && x >= list.left && y >= list.top && x + w <= list.right &&
               y + h <= list.bottom;
  // Whether the list was the foreground window when the event was handled
  // (it comes later than it was raised, never earlier).
  int front = GetForegroundWindow() == window;
  printf("FOCUS %ld id=%ld count=%ld role=%ld state=0x%lx inside=%d front=%d hr=0x%08lx "
         "name=%s\n",
         (long)child,
         id.vt == VT_I4 ? (long)id.lVal : -1L, (long)count,
         role.vt == VT_I4 ? (long)role.lVal : -1L, state.vt == VT_I4 ? (long)state.lVal : -1L,
         inside, front, (unsigned long)named, text);
  if (keptObject) keptObject->lpVtbl->Release(keptObject);
  keptObject = acc;
  keptChild = id;
}

// The switcher window, as its first event named it: an event that arrives
// after the window is gone (the end raised at an unload) still counts.
static HWND switcherSeen;

static void CALLBACK OnWinEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                LONG child, DWORD thread, DWORD time) {
  if (!window) return;
  if (window != switcherSeen) {
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, "Nuv") != 0) return;
    switcherSeen = window;
  }
  switch (event) {
    case EVENT_SYSTEM_SWITCHSTART: printf("START\n"); break;
    case EVENT_SYSTEM_SWITCHEND: printf("END\n"); break;
    case EVENT_OBJECT_SELECTION: printf("SELECT %ld\n", (long)child); break;
    case EVENT_OBJECT_FOCUS: DescribeFocus(window, object, child); break;
    default: return;
  }
  fflush(stdout);
}

// Asks the kept object for its row again: what a reader does with an
// object it holds on to.
static void AskKept(void) {
  asked++;
  if (!keptObject) {
    printf("ASKED%d none\n", asked);
  } else {
    BSTR name = NULL;
    HRESULT hr = keptObject->lpVtbl->get_accName(keptObject, keptChild, &name);
    char text[512];
    Utf8Of(name, text, sizeof text);
    if (name) SysFreeString(name);
    printf("ASKED%d hr=0x%08lx name=%s\n", asked, (unsigned long)hr, text);
  }
  fflush(stdout);
}

static int RunListener(DWORD hostProcess, const char* askName, const char* quitName) {
  HANDLE events[2] = {OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, askName),
                      OpenEventA(SYNCHRONIZE, FALSE, quitName)};
  if (!events[0] || !events[1]) return 3;
  CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_SWITCHSTART, EVENT_OBJECT_SELECTION, NULL,
                                       OnWinEvent, hostProcess, 0, WINEVENT_OUTOFCONTEXT);
  if (!hook) return 4;
  printf("ready\n");
  fflush(stdout);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 90000;) {
    DWORD got = MsgWaitForMultipleObjects(2, events, FALSE, 200, QS_ALLINPUT);
    if (got == WAIT_OBJECT_0) AskKept();
    if (got == WAIT_OBJECT_0 + 1) break;
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  UnhookWinEvent(hook);
  // A proxy of a server gone answers its release itself.
  if (keptObject) keptObject->lpVtbl->Release(keptObject);
  CoUninitialize();
  return 0;
}

// ---- This process: the host and the test -------------------------------------

static void PumpPause(DWORD ms) { PumpWait(NULL, ms); }

static HWND SwitcherWindowOfHost(void) { return FindWindowA("Nuv", "Nuv"); }

static int Post(UINT message) {
  PostMessageA(SwitcherWindowOfHost(), message, 0, 0);
  return AskPluginHost(&pluginHost, HOST_SYNC);
}

// The listener's complete report lines that start with prefix (a line still
// being written is not counted).
static int CountLines(WtestChild* child, const char* prefix) {
  wtest_read(child);
  int n = 0;
  size_t length = strlen(prefix);
  for (const char* line = child->output; *line;) {
    const char* end = strchr(line, '\n');
    if (!end) break;
    if (!strncmp(line, prefix, length)) n++;
    line = end + 1;
  }
  return n;
}

// The last report line that starts with prefix, into out.
static int LastLine(WtestChild* child, const char* prefix, char* out, int size) {
  out[0] = 0;
  size_t length = strlen(prefix);
  int found = 0;
  for (const char* line = child->output; *line;) {
    const char* end = strchr(line, '\n');
    if (!end) break;
    size_t n = (size_t)(end - line);
    if (!strncmp(line, prefix, length)) {
      lstrcpynA(out, line, (int)(n + 1 < (size_t)size ? n + 1 : (size_t)size));
      found = 1;
    }
    line = end + 1;
  }
  return found;
}

static int WaitLines(WtestChild* child, const char* prefix, int count, DWORD timeoutMs) {
  for (DWORD start = GetTickCount();; PumpWait(NULL, 20)) {
    if (CountLines(child, prefix) >= count) return 1;
    if (GetTickCount() - start >= timeoutMs) return 0;
  }
}

struct Focus {
  long child, id, count, role, state;
  int inside, front;
  char name[256];
};

static int ReadFocus(WtestChild* child, Focus* focus) {
  char line[600];
  memset(focus, 0, sizeof *focus);
  if (!LastLine(child, "FOCUS ", line, sizeof line)) return 0;
  const char* name = strstr(line, " name=");
  if (name) lstrcpynA(focus->name, name + 6, sizeof focus->name);
  return sscanf(line, "FOCUS %ld id=%ld count=%ld role=%ld state=0x%lx inside=%d front=%d",
                &focus->child, &focus->id, &focus->count, &focus->role,
                (unsigned long*)&focus->state, &focus->inside, &focus->front) == 7;
}

// Waits until the last focus reported names child (with a name that starts
// with prefix), into *focus; 0 when it does not within the timeout.
static int WaitFocus(WtestChild* child, long id, const char* prefix, Focus* focus) {
  for (DWORD start = GetTickCount();; PumpWait(NULL, 20)) {
    wtest_read(child);
    if (ReadFocus(child, focus) && focus->child == id &&
        !strncmp(focus->name, prefix, strlen(prefix)))
      return 1;
    if (GetTickCount() - start >= 10000) return 0;
  }
}

static void TapKey(WORD vk) {
  TestInjectKey(vk, 0);
  TestInjectKey(vk, 1);
  Sleep(30);
}

static void TypeLetters(const char* text) {
  for (const char* c = text; *c; c++) TapKey((WORD)(*c - 'a' + 'A'));
}

// The list that stays open, from helper one in front, as the listener sees
// it: each focus after the list has the foreground, child ids among the rows
// shown, the list itself with no row left.
static void StickyListIsAnnounced(WtestChild* listener, HWND list, HelperProcess* one) {
  if (!StartFrontHook()) return;
  // Wine 8 was seen to lose the first event after a hook thread's start.
  TapKey(PASSED_KEY);
  PointerAside();
  if (!MakeForeground(one->window)) {
    ok(0, "helper one did not take the foreground\n");
    StopFrontHook();
    return;
  }
  int starts = CountLines(listener, "START");
  int ends = CountLines(listener, "END");
  size_t from = strlen(listener->output);
  TestInjectKey(VK_LCONTROL, 0);
  TestInjectKey(VK_LMENU, 0);
  Sleep(50);
  TapKey(VK_TAB);
  TestInjectKey(VK_LMENU, 1);
  TestInjectKey(VK_LCONTROL, 1);
  Focus focus;
  ok(WaitFocus(listener, 2, "", &focus), "Ctrl+Alt+Tab: no focus on the second row:\n%s\n",
     listener->output + from);
  ok(CountLines(listener, "START") == starts + 1, "Ctrl+Alt+Tab: no SWITCHSTART:\n%s\n",
     listener->output + from);
  ok(GetForegroundWindow() == list, "the list did not take the foreground: %p\n",
     GetForegroundWindow());
  ok(focus.front, "the opening's focus came before the list had the foreground\n");
  ok(focus.count >= 3 && focus.role == ROLE_SYSTEM_LISTITEM && focus.inside &&
         (focus.state & STATE_SYSTEM_FOCUSED),
     "opening: count %ld role %ld state 0x%lx inside %d\n", focus.count, focus.role,
     focus.state, focus.inside);
  long count = focus.count;

  TapKey(VK_DOWN);
  ok(WaitFocus(listener, 2 % count + 1, "", &focus), "Down: no focus on the next row:\n%s\n",
     listener->output + from);
  ok(focus.front, "Down: the focus came while another window was in front\n");

  // NuvAccessTwo and NuvAccessThree are left, in their order: the second
  // row shown is child 2, whatever its place in the whole list.
  TypeLetters("nuvaccesst");
  ok(WaitFocus(listener, 1, "NuvAccessT", &focus) && focus.count == 2,
     "typed \"nuvaccesst\": focus %ld of %ld on \"%s\"\n", focus.child, focus.count,
     focus.name);
  char first[256];
  lstrcpynA(first, focus.name, sizeof first);
  TapKey(VK_DOWN);
  ok(WaitFocus(listener, 2, "NuvAccessT", &focus) && focus.count == 2 &&
         strcmp(focus.name, first) != 0 && focus.inside,
     "Down among two: focus %ld of %ld on \"%s\" (first \"%s\")\n", focus.child, focus.count,
     focus.name, first);
  TypeLetters("h");
  ok(WaitFocus(listener, 1, "NuvAccessThree", &focus) && focus.count == 1,
     "typed \"h\": focus %ld of %ld on \"%s\"\n", focus.child, focus.count, focus.name);

  // No row left: the focus is the list itself, which has no children.
  TypeLetters("q");
  ok(WaitFocus(listener, CHILDID_SELF, "Switch windows", &focus) && focus.count == 0 &&
         focus.role == ROLE_SYSTEM_LIST && (focus.state & STATE_SYSTEM_FOCUSED),
     "no row left: focus %ld of %ld, role %ld, state 0x%lx, \"%s\"\n", focus.child,
     focus.count, focus.role, focus.state, focus.name);
  TapKey(VK_BACK);
  ok(WaitFocus(listener, 1, "NuvAccessThree", &focus) && focus.count == 1,
     "Backspace: focus %ld of %ld on \"%s\"\n", focus.child, focus.count, focus.name);

  TapKey(VK_RETURN);
  ok(WaitLines(listener, "END", ends + 1, 10000), "Enter: no SWITCHEND:\n%s\n",
     listener->output + from);
  ok(WaitForeground(FindWindowA(SWITCHER_HELPER_CLASS, "NuvAccessThree"), 3000),
     "Enter: NuvAccessThree did not come forward: %p\n", GetForegroundWindow());
  // One opening, and the end as the last event of it.
  wtest_read(listener);
  const char* end = strstr(listener->output + from, "END\n");
  ok(CountLines(listener, "START") == starts + 1 && end && !strstr(end, "FOCUS ") &&
         !strstr(end, "SELECT "),
     "events after the end, or a second start:\n%s\n", listener->output + from);
  StopFrontHook();
}

static int StartHelper(const char* title, int x, int y, HelperProcess* helper) {
  char line[MAX_PATH + 160];
  _snprintf(line, sizeof line, "\"%s\" window %s %d %d 300 200 90000", helperPath, title, x, y);
  line[sizeof line - 1] = 0;
  return StartHelperProcess(line, SWITCHER_HELPER_CLASS, title, helper);
}

START_TEST(access) {
  if (wtest_argc() >= 5 && !strcmp(wtest_argv()[1], "listen")) {
    int code = RunListener((DWORD)strtoul(wtest_argv()[2], NULL, 10), wtest_argv()[3],
                           wtest_argv()[4]);
    if (code) ok(0, "the listener could not start: %d\n", code);
    return;
  }
  wtest_set_pause(PumpPause);
  if (!PreparePrivateDll("access", dllPath, iniPath) ||
      !wtest_find_file("switcher_helper.exe", helperPath, MAX_PATH)) {
    ok(0, "nuv.dll or switcher_helper.exe not found beside the test\n");
    return;
  }
  HMODULE nuv;
  if (!LoadPlugin(dllPath, &nuv, &pluginHost.init, &pluginHost.unload)) return;
  HelperProcess one, two, three;
  int started = StartHelper("NuvAccessOne", 40, 60, &one);
  started = StartHelper("NuvAccessTwo", 380, 60, &two) && started;
  started = StartHelper("NuvAccessThree", 40, 300, &three) && started;
  ok(started, "the windows to switch between did not appear\n");

  pluginHost.dllPath = dllPath;
  pluginHost.done = CreateEventA(NULL, TRUE, FALSE, NULL);
  HANDLE host = CreateThread(NULL, 0, PluginHostThread, &pluginHost, 0, &pluginHost.threadId);
  ok(PumpWait(pluginHost.done, 10000) && pluginHost.initResult == 1, "TTBEvent_Init failed\n");
  HWND list = SwitcherWindowOfHost();

  char askName[64], quitName[64];
  wsprintfA(askName, "NuvAccessAsk%lu", (unsigned long)GetCurrentProcessId());
  wsprintfA(quitName, "NuvAccessQuit%lu", (unsigned long)GetCurrentProcessId());
  HANDLE ask = CreateEventA(NULL, FALSE, FALSE, askName);
  HANDLE quit = CreateEventA(NULL, TRUE, FALSE, quitName);
  char line[MAX_PATH + 200];
  _snprintf(line, sizeof line, "\"%s\" listen %lu %s %s", wtest_self_path(),
            (unsigned long)GetCurrentProcessId(), askName, quitName);
  line[sizeof line - 1] = 0;
  WtestChild listener;
  int listening = wtest_start(line, 0, 1, &listener) &&
                  wtest_wait_output(&listener, "ready", 20000);
  ok(listening, "the listener did not start: %s\n", listener.output);

  if (started && list && listening) {
    ok(MakeForeground(one.window), "helper one did not take the foreground\n");
    Post(SWM_NEXT);
    ok(WaitLines(&listener, "FOCUS ", 1, 10000), "no focus event after opening:\n%s\n",
       listener.output);
    Focus focus;
    ok(ReadFocus(&listener, &focus), "the focus report is unreadable:\n%s\n", listener.output);
    ok(CountLines(&listener, "START") == 1, "no SWITCHSTART before the focus:\n%s\n",
       listener.output);
    long count = focus.count;
    ok(count >= 3, "the list has %ld rows\n", count);
    long expected = focus.child;
    for (int tab = 0; tab < 3; tab++) {
      ok(focus.id == focus.child && focus.child >= 1 && focus.child <= count,
         "tab %d: child %ld, id %ld of %ld\n", tab, focus.child, focus.id, count);
      ok(focus.child == expected, "tab %d: focus on child %ld, expected %ld\n", tab, focus.child,
         expected);
      ok(focus.role == ROLE_SYSTEM_LISTITEM, "tab %d: role %ld\n", tab, focus.role);
      ok((focus.state & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED)) ==
             (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED),
         "tab %d: state 0x%lx\n", tab, focus.state);
      ok(focus.inside, "tab %d: the row lies outside the switcher window\n", tab);
      ok(focus.name[0] != 0, "tab %d: the row has no name\n", tab);
      char select[32];
      wsprintfA(select, "SELECT %ld\n", expected);
      ok(strstr(listener.output, select) != NULL, "tab %d: no selection event for %ld\n", tab,
         expected);
      Post(SWM_NEXT);
      expected = expected % count + 1;
      ok(WaitLines(&listener, "FOCUS ", tab + 2, 10000), "tab %d: no focus event\n", tab);
      ReadFocus(&listener, &focus);
    }
    Post(SWM_COMMIT);
    ok(WaitLines(&listener, "END", 1, 10000), "no SWITCHEND after the commit:\n%s\n",
       listener.output);
    HWND front = NULL;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 3000; PumpWait(NULL, 20)) {
      front = GetForegroundWindow();
      char title[256] = "";
      if (front) GetWindowTextA(front, title, sizeof title);
      if (!strcmp(title, focus.name)) break;
    }
    char title[256] = "";
    if (front) GetWindowTextA(front, title, sizeof title);
    ok(!strcmp(title, focus.name), "the row named \"%s\" was focused, \"%s\" came forward\n",
       focus.name, title);

    // The hidden list's object, still held by the listener.
    SetEvent(ask);
    ok(WaitLines(&listener, "ASKED1", 1, 10000), "the listener did not ask again\n");
    char answer[600];
    LastLine(&listener, "ASKED1", answer, sizeof answer);
    unsigned long hr = 0;
    sscanf(answer, "ASKED1 hr=0x%lx", &hr);
    const char* named = strstr(answer, " name=");
    ok((long)hr < 0 && named && named[6] == 0, "after hiding: %s\n", answer);
    ok(AskPluginHost(&pluginHost, HOST_SYNC), "the host stopped answering after hiding\n");

    StickyListIsAnnounced(&listener, list, &one);

    // Opened again and asked, then unloaded and freed: the object the
    // listener keeps reaches nothing, and the host lives on.
    int focused = CountLines(&listener, "FOCUS ");
    Post(SWM_NEXT);
    ok(WaitLines(&listener, "FOCUS ", focused + 1, 10000), "no focus after reopening\n");
    ok(AskPluginHost(&pluginHost, HOST_UNLOAD), "TTBEvent_Unload did not return\n");
    ok(WaitLines(&listener, "END", 2, 10000), "no SWITCHEND at the unload:\n%s\n",
       listener.output);
    IMAGE_NT_HEADERS* headers =
        (IMAGE_NT_HEADERS*)((char*)nuv + ((IMAGE_DOS_HEADER*)nuv)->e_lfanew);
    trace("nuv.dll at %p, %lu bytes, freed now\n", (void*)nuv,
          (unsigned long)headers->OptionalHeader.SizeOfImage);
    const char* systemDlls[] = {"ole32.dll", "combase.dll", "rpcrt4.dll", "oleacc.dll",
                                "oleaut32.dll", "user32.dll", "ntdll.dll"};
    for (const char* name : systemDlls) trace("%s at %p\n", name, (void*)GetModuleHandleA(name));
    FreeLibrary(nuv);
    nuv = NULL;
    SetEvent(ask);
    ok(WaitLines(&listener, "ASKED2", 1, 10000), "the listener did not ask after unloading\n");
    LastLine(&listener, "ASKED2", answer, sizeof answer);
    hr = 0;
    sscanf(answer, "ASKED2 hr=0x%lx", &hr);
    ok((long)hr < 0, "after unloading: %s\n", answer);
    ok(AskPluginHost(&pluginHost, HOST_SYNC), "the host stopped answering after unloading\n");
  }

  trace("the listener reported:\n%s\n", listener.output);
  SetEvent(quit);
  if (listening) {
    wtest_finish(&listener, 20000);
    ok(listener.finished && listener.exitCode == 0, "the listener ended with %lu:\n%s\n",
       (unsigned long)listener.exitCode, listener.output);
  }
  if (nuv) AskPluginHost(&pluginHost, HOST_UNLOAD);
  PostThreadMessageA(pluginHost.threadId, WM_QUIT, 0, 0);
  WaitForSingleObject(host, 10000);
  CloseHandle(host);
  StopHelperProcess(&one, 8000);
  StopHelperProcess(&two, 8000);
  StopHelperProcess(&three, 8000);
  if (nuv) FreeLibrary(nuv);
}
