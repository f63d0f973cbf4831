// Conformance cases of threads, processes and the window system's extras:
// titles read across threads and processes, owners changed after creation
// and across processes, the foreground after a detach, the small icon kinds,
// module queries on an open handle and the window manager's cloaking. The
// other process is a helper program (conformance_helper.exe, beside the Wine
// test programs) on the real window system, a described process of the
// simulated desktop natively.
#include "platform/conformance/check.h"
#include "platform/conformance/helper_program.h"

namespace {

const char kProcessCaseClass[] = "NuvConformanceProcesses";
const char kMarkerClass[] = "NuvConformanceMarker";

HWND ProcessCaseWindow(DWORD exStyle, DWORD style, HWND parent, const char* title) {
  return CreateWindowExA(exStyle, kProcessCaseClass, title, style, 10, 10, 120, 80, parent, NULL,
                         ConformanceInstance(), NULL);
}

LRESULT CALLBACK MarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

bool RegisterProcessCaseClasses() {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kProcessCaseClass;
  if (!RegisterClassA(&wc)) return false;
  wc.lpfnWndProc = MarkerProc;
  wc.lpszClassName = kMarkerClass;
  return RegisterClassA(&wc) != 0;
}

void UnregisterProcessCaseClasses() {
  UnregisterClassA(kProcessCaseClass, ConformanceInstance());
  UnregisterClassA(kMarkerClass, ConformanceInstance());
}

// ---- Owners -------------------------------------------------------------------

// SetWindowLongPtrA with GWLP_HWNDPARENT gives a top-level window another
// owner after its creation and returns the previous one. An owner that leads
// back to the window: Windows accepts it, its window manager does not look
// for loops, so a walk up an owner chain must bound itself. Wine differs: it
// leaves the owner as it was, without an error. The simulated desktop makes
// the loop, as Windows does.
void OwnerChangedAfterCreation() {
  HWND first = ProcessCaseWindow(0, WS_OVERLAPPEDWINDOW, NULL, "first");
  HWND second = ProcessCaseWindow(0, WS_OVERLAPPEDWINDOW, first, "second");
  HWND third = ProcessCaseWindow(0, WS_OVERLAPPEDWINDOW, NULL, "third");
  CHECK(first && second && third, "creation failed");

  CHECK(GetWindow(second, GW_OWNER) == first, "second's owner %p", (void*)GetWindow(second, GW_OWNER));
  CHECK((HWND)SetWindowLongPtrA(second, GWLP_HWNDPARENT, (LONG_PTR)third) == first,
        "previous owner not returned");
  CHECK(GetWindow(second, GW_OWNER) == third, "second's new owner %p",
        (void*)GetWindow(second, GW_OWNER));

  // third -> second -> third: a loop of two.
  HWND loopOwner = ConformanceOnWine() ? NULL : second;
  SetWindowLongPtrA(third, GWLP_HWNDPARENT, (LONG_PTR)second);
  CHECK(GetWindow(third, GW_OWNER) == loopOwner, "third's owner %p, expected %p",
        (void*)GetWindow(third, GW_OWNER), (void*)loopOwner);

  // Undone before the windows go, so that destruction sees plain chains.
  CHECK((HWND)SetWindowLongPtrA(third, GWLP_HWNDPARENT, 0) == loopOwner,
        "previous owner not returned");
  CHECK(GetWindow(third, GW_OWNER) == NULL, "third still owned by %p", (void*)GetWindow(third, GW_OWNER));
  DestroyWindow(third);
  DestroyWindow(first);
  CHECK(!IsWindow(second), "the owned window outlived its owner");
  if (IsWindow(second)) DestroyWindow(second);
}


// ---- Window icons -------------------------------------------------------------

// WM_GETICON as DefWindowProcA answers it for a window that has only a big
// icon of its own: ICON_BIG gives it, ICON_SMALL gives 0, and ICON_SMALL2
// gives a small icon the window system made from the big one, the same handle
// each time, even when the window's class has a small icon (which GCL_HICONSM
// still gives).
void SmallIconKinds() {
  WNDCLASSEXA wc;
  memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = "NuvConformanceSmallIcon";
  HICON classSmall = LoadIconA(NULL, IDI_APPLICATION);
  wc.hIconSm = classSmall;
  CHECK(RegisterClassExA(&wc) != 0, "RegisterClassExA failed");
  for (int withClassIcon = 0; withClassIcon < 2; ++withClassIcon) {
    HWND window = withClassIcon
                      ? CreateWindowExA(0, "NuvConformanceSmallIcon", "icons", WS_OVERLAPPEDWINDOW,
                                        10, 10, 120, 80, NULL, NULL, ConformanceInstance(), NULL)
                      : ProcessCaseWindow(0, WS_OVERLAPPEDWINDOW, NULL, "icons");
    CHECK(window != NULL, "creation failed");
    if (!window) continue;
    HICON big = LoadIconA(NULL, IDI_WINLOGO);
    SendMessageA(window, WM_SETICON, ICON_BIG, (LPARAM)big);
    CHECK((HICON)SendMessageA(window, WM_GETICON, ICON_BIG, 0) == big, "big icon not kept");
    CHECK(SendMessageA(window, WM_GETICON, ICON_SMALL, 0) == 0, "ICON_SMALL gave %p",
          (void*)SendMessageA(window, WM_GETICON, ICON_SMALL, 0));
    HICON madeUp = (HICON)SendMessageA(window, WM_GETICON, ICON_SMALL2, 0);
    CHECK(madeUp != NULL && madeUp != big && madeUp != classSmall,
          "class icon %d: ICON_SMALL2 gave %p, big %p, class small %p", withClassIcon,
          (void*)madeUp, (void*)big, (void*)classSmall);
    CHECK((HICON)SendMessageA(window, WM_GETICON, ICON_SMALL2, 0) == madeUp,
          "a second made-up icon");
    HICON expectedClass = withClassIcon ? classSmall : NULL;
    CHECK((HICON)(ULONG_PTR)GetClassLongA(window, GCL_HICONSM) == expectedClass,
          "class small icon %p", (void*)(ULONG_PTR)GetClassLongA(window, GCL_HICONSM));
    DestroyWindow(window);
  }
  UnregisterClassA("NuvConformanceSmallIcon", ConformanceInstance());
}

// ---- Module queries -------------------------------------------------------------

bool SameTextIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 32) : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

typedef BOOL(WINAPI* EnumModulesCall)(HANDLE process, HMODULE* modules, DWORD size,
                                      LPDWORD needed);
typedef DWORD(WINAPI* ModuleNameCall)(HANDLE process, HMODULE module, LPSTR name, DWORD size);

// Documented: EnumProcessModules and GetModuleFileNameExA read the process's
// memory; with a handle that lacks PROCESS_VM_READ both fail on a handle that
// is open all the same, and the handle must still be closed. With
// PROCESS_QUERY_INFORMATION and PROCESS_VM_READ the first module is the
// executable.
void ModuleQueriesOnAnOpenHandle() {
  HMODULE psapi = LoadLibraryA("PSAPI.DLL");
  CHECK(psapi != NULL, "no PSAPI");
  if (!psapi) return;
  EnumModulesCall enumModules =
      (EnumModulesCall)(void (*)(void))GetProcAddress(psapi, "EnumProcessModules");
  ModuleNameCall moduleName =
      (ModuleNameCall)(void (*)(void))GetProcAddress(psapi, "GetModuleFileNameExA");
  CHECK(enumModules && moduleName, "PSAPI functions missing");
  char self[MAX_PATH];
  DWORD selfLength = GetModuleFileNameA(NULL, self, MAX_PATH);
  CHECK(selfLength > 0 && selfLength < MAX_PATH, "own path length %u", (unsigned)selfLength);
  if (enumModules && moduleName) {
    HANDLE full = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                              GetCurrentProcessId());
    CHECK(full != NULL, "OpenProcess with both rights failed");
    HMODULE first = NULL;
    DWORD needed = 0;
    char path[MAX_PATH];
    path[0] = 0;
    if (full) {
      CHECK(enumModules(full, &first, sizeof first, &needed), "EnumProcessModules failed");
      CHECK(moduleName(full, first, path, MAX_PATH) == selfLength, "path \"%s\"", path);
      CHECK(SameTextIgnoringCase(path, self), "first module \"%s\", executable \"%s\"", path, self);
      CHECK(CloseHandle(full), "CloseHandle failed");
    }
    HANDLE limited = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    CHECK(limited != NULL, "OpenProcess without PROCESS_VM_READ failed");
    if (limited) {
      HMODULE module = NULL;
      CHECK(!enumModules(limited, &module, sizeof module, &needed),
            "EnumProcessModules without PROCESS_VM_READ succeeded");
      path[0] = 0;
      CHECK_INT(0, moduleName(limited, first, path, MAX_PATH));
      CHECK(CloseHandle(limited), "the handle did not close after the failures");
    }
  }
  FreeLibrary(psapi);
}


// ---- The window manager's cloaking ---------------------------------------------

typedef HRESULT(WINAPI* WindowAttributeCall)(HWND window, DWORD attribute, PVOID value,
                                             DWORD size);

// DwmGetWindowAttribute with DWMWA_CLOAKED (14) and a 4-byte value: an
// ordinary visible window is not cloaked, that is the call fails or gives 0,
// and a value of another size is refused. Windows answers S_OK and 0; Wine 8
// has the function but does not implement the attribute and fails the call,
// so there no window ever counts as cloaked.
void CloakedAttributeOfAVisibleWindow() {
  HMODULE dwmapi = LoadLibraryA("dwmapi.dll");
  CHECK(dwmapi != NULL, "no dwmapi.dll");
  if (!dwmapi) return;
  WindowAttributeCall attribute =
      (WindowAttributeCall)(void (*)(void))GetProcAddress(dwmapi, "DwmGetWindowAttribute");
  CHECK(attribute != NULL, "no DwmGetWindowAttribute");
  HWND window = ProcessCaseWindow(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, NULL, "cloaking");
  CHECK(window != NULL, "creation failed");
  if (attribute && window) {
    DWORD cloaked = 0;
    HRESULT result = attribute(window, 14, &cloaked, sizeof cloaked);
    CHECK(result != S_OK || cloaked == 0, "result 0x%08lx, cloaked %lu", (unsigned long)result,
          (unsigned long)cloaked);
    if (ConformanceOnWine()) {
      CHECK(result != S_OK, "Wine answered the cloaked attribute: %lu", (unsigned long)cloaked);
    } else {
      CHECK_INT(S_OK, result);
    }
    WORD small = 0;
    CHECK(attribute(window, 14, &small, sizeof small) != S_OK, "a 2-byte value was accepted");
  }
  if (window) DestroyWindow(window);
  FreeLibrary(dwmapi);
}


// ---- Titles -------------------------------------------------------------------

// Answers WM_GETTEXT with "marker" and WM_GETTEXTLENGTH with 6, whatever the
// title in the window structure: a read that asks the window sees the marker.
LRESULT CALLBACK MarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const char marker[] = "marker";
  if (message == WM_GETTEXTLENGTH) return 6;
  if (message == WM_GETTEXT) {
    char* buffer = (char*)lParam;
    int n = 0;
    for (; n < 6 && n + 1 < (int)wParam; ++n) buffer[n] = marker[n];
    if (wParam > 0) buffer[n] = 0;
    return n;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A window of a second thread of this process, and that thread.
typedef ConformanceThreadWindow ThreadWindow;

bool StartThreadWindow(ThreadWindow* t) {
#ifdef _WIN32
  return ConformanceStartThreadWindow(t, 0, kMarkerClass, "Thread title", WS_POPUP, 10, 10);
#else
  memset(t, 0, sizeof *t);
  t->window = sim::Window(kMarkerClass).Title("Thread title").Style(WS_POPUP)
                  .Thread(sim::AddThread(sim::HostProcess())).Proc(MarkerProc).Add();
#endif
  return t->window != NULL;
}

void StopThreadWindow(ThreadWindow* t) {
#ifdef _WIN32
  ConformanceStopThreadWindow(t);
#else
  if (t->window) sim::Destroy(t->window);
#endif
}

// A window of a helper process whose procedure is MarkerProc's twin, titled
// "Helper title" and owned by the given window of this process (or none).
struct OtherProcessWindow {
  HWND window;
  DWORD processId;
#ifdef _WIN32
  HANDLE process;
#endif
};

bool StartOtherProcessWindow(HWND owner, OtherProcessWindow* other) {
  memset(other, 0, sizeof *other);
#ifdef _WIN32
  char arguments[64];
  _snprintf(arguments, sizeof arguments, "%lx 30000", (unsigned long)(ULONG_PTR)owner);
  arguments[sizeof arguments - 1] = 0;
  if (!ConformanceStartHelper(arguments, "NuvConformanceHelper", NULL, &other->process,
                              &other->processId, &other->window))
    return false;
#else
  other->processId = sim::AddProcess("C:\\Programs\\conformance_helper.exe");
  other->window = sim::Window("NuvConformanceHelper").Title("Helper title").Style(WS_POPUP)
                      .Process(other->processId).Owner(owner).Proc(MarkerProc).Add();
#endif
  return other->window != NULL;
}

void StopOtherProcessWindow(OtherProcessWindow* other) {
#ifdef _WIN32
  ConformanceStopProgram(other->window, other->process, 10000);
#else
  if (other->window) sim::Destroy(other->window);
#endif
}

typedef int(WINAPI* InternalGetWindowTextCall)(HWND window, LPWSTR text, int maxCount);

// Documented: GetWindowTextA and GetWindowTextLengthA send WM_GETTEXT and
// WM_GETTEXTLENGTH to a window of the caller's own process, also one of
// another thread (and wait for it), and read another process's title from
// the window structure without asking it. InternalGetWindowText (USER32, not
// in the import libraries of every toolchain) reads the structure for any
// window and asks none; WideCharToMultiByte converts it to the ANSI code page
// and reports a buffer that is too small.
void TitlesOfOtherThreadsAndProcesses() {
  ThreadWindow own;
  OtherProcessWindow other;
  bool haveOwn = StartThreadWindow(&own);
  bool haveOther = StartOtherProcessWindow(NULL, &other);
  CHECK(haveOwn && haveOther, "thread window %p, helper window %p", (void*)own.window,
        (void*)other.window);

  InternalGetWindowTextCall copyTitle = NULL;
  HMODULE user32 = GetModuleHandleA("USER32.DLL");
  if (user32)
    copyTitle = (InternalGetWindowTextCall)(void (*)(void))GetProcAddress(user32,
                                                                          "InternalGetWindowText");
  CHECK(copyTitle != NULL, "no InternalGetWindowText in USER32 %p", (void*)user32);

  char text[64];
  if (haveOwn) {
    CHECK_INT(6, GetWindowTextA(own.window, text, sizeof text));
    CHECK_STR("marker", text);
    CHECK_INT(6, GetWindowTextLengthA(own.window));
    DWORD_PTR answer = 0;
    memset(text, 0, sizeof text);
    CHECK(SendMessageTimeoutA(own.window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG,
                              1000, &answer),
          "WM_GETTEXT with a bound failed");
    CHECK_INT(6, answer);
    CHECK_STR("marker", text);
  }
  if (haveOther) {
    CHECK_INT(12, GetWindowTextA(other.window, text, sizeof text));
    CHECK_STR("Helper title", text);
    CHECK_INT(12, GetWindowTextLengthA(other.window));
  }
  const WCHAR threadTitle[] = {'T', 'h', 'r', 'e', 'a', 'd', ' ', 't', 'i', 't', 'l', 'e', 0};
  WCHAR wide[64];
  if (copyTitle && haveOwn) {
    CHECK_INT(12, copyTitle(own.window, wide, 64));
    CHECK(memcmp(wide, threadTitle, sizeof threadTitle) == 0, "copied title differs");
    CHECK_INT(5, copyTitle(own.window, wide, 6));
    CHECK(wide[5] == 0 && wide[4] == 'a', "cut title ends with %d %d", wide[4], wide[5]);
  }
  if (copyTitle && haveOther) CHECK_INT(12, copyTitle(other.window, wide, 64));

  memset(text, 'X', sizeof text);
  CHECK_INT(12, WideCharToMultiByte(CP_ACP, 0, threadTitle, 12, text, sizeof text, NULL, NULL));
  CHECK(memcmp(text, "Thread title", 12) == 0 && text[12] == 'X', "converted \"%.13s\"", text);
  CHECK_INT(13, WideCharToMultiByte(CP_ACP, 0, threadTitle, -1, NULL, 0, NULL, NULL));
  CHECK_INT(13, WideCharToMultiByte(CP_ACP, 0, threadTitle, -1, text, sizeof text, NULL, NULL));
  CHECK_STR("Thread title", text);
  SetLastError(0);
  CHECK_INT(0, WideCharToMultiByte(CP_ACP, 0, threadTitle, 12, text, 5, NULL, NULL));
  CHECK_INT(ERROR_INSUFFICIENT_BUFFER, GetLastError());

  StopOtherProcessWindow(&other);
  StopThreadWindow(&own);
}
// A window of another process may have a window of this process as its
// owner: GW_OWNER gives the owner across the processes, and the owned
// window's process stays its own.
void WindowOwnedAcrossProcesses() {
  HWND owner = ProcessCaseWindow(0, WS_OVERLAPPEDWINDOW, NULL, "cross-process owner");
  CHECK(owner != NULL, "creation failed");
  OtherProcessWindow owned;
  bool started = owner && StartOtherProcessWindow(owner, &owned);
  CHECK(started, "the helper's window did not appear");
  if (started) {
    CHECK(GetWindow(owned.window, GW_OWNER) == owner, "owner %p, expected %p",
          (void*)GetWindow(owned.window, GW_OWNER), (void*)owner);
    CHECK(GetParent(owned.window) == owner, "parent of the owned popup %p",
          (void*)GetParent(owned.window));
    DWORD process = 0;
    CHECK(GetWindowThreadProcessId(owned.window, &process) != 0, "no thread");
    CHECK_INT(owned.processId, process);
    DWORD ownerProcess = 0;
    GetWindowThreadProcessId(owner, &ownerProcess);
    CHECK_INT(GetCurrentProcessId(), ownerProcess);
  }
  StopOtherProcessWindow(&owned);
  if (owner) DestroyWindow(owner);
}

// ---- Foreground after a detach --------------------------------------------------

// A window of this thread takes the foreground from a window of a second
// thread while the two share their input, and the threads are detached
// again. On Windows the foreground stays where it was set. Wine differs: the
// detach leaves no foreground window at all (the simulated desktop does the
// same when asked to). Setting the window once more then brings it back.
void ForegroundAfterDetach(bool asWine) {
#ifndef _WIN32
  sim::LoseForegroundOnDetach(asWine);
#endif
  ThreadWindow other;
  bool started = StartThreadWindow(&other);
  HWND own = ProcessCaseWindow(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, NULL, "own");
  CHECK(started && own, "thread window %p, own window %p", (void*)other.window, (void*)own);
  if (started && own) {
    ShowWindow(other.window, SW_SHOW);
    SetForegroundWindow(other.window);
    CHECK(GetForegroundWindow() == other.window, "foreground %p, not the other thread's %p",
          (void*)GetForegroundWindow(), (void*)other.window);
    DWORD me = GetCurrentThreadId();
    DWORD otherThread = GetWindowThreadProcessId(other.window, NULL);
    CHECK(AttachThreadInput(me, otherThread, TRUE), "attach failed");
    CHECK(SetForegroundWindow(own), "SetForegroundWindow while attached failed");
    CHECK(GetForegroundWindow() == own, "foreground while attached %p", (void*)GetForegroundWindow());
    CHECK(AttachThreadInput(me, otherThread, FALSE), "detach failed");
    HWND expected = asWine ? NULL : own;
    CHECK(GetForegroundWindow() == expected, "foreground after the detach %p, expected %p",
          (void*)GetForegroundWindow(), (void*)expected);
    SetForegroundWindow(own);
    CHECK(GetForegroundWindow() == own, "foreground after setting it again %p",
          (void*)GetForegroundWindow());
  }
  if (own) DestroyWindow(own);
  StopThreadWindow(&other);
#ifndef _WIN32
  sim::LoseForegroundOnDetach(false);
#endif
}

}  // namespace

void RunProcessConformanceCases(void) {
  if (!RegisterProcessCaseClasses()) {
    CHECK(false, "cannot register the classes of the process cases");
    return;
  }
  OwnerChangedAfterCreation();
  SmallIconKinds();
  ModuleQueriesOnAnOpenHandle();
  CloakedAttributeOfAVisibleWindow();
  TitlesOfOtherThreadsAndProcesses();
  WindowOwnedAcrossProcesses();
  ForegroundAfterDetach(ConformanceOnWine());
#ifndef _WIN32
  ForegroundAfterDetach(true);  // the simulated desktop as Wine has it
#endif
  UnregisterProcessCaseClasses();
}
