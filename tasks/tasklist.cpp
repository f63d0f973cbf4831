// Building the task list: the two enumeration passes, the icon and the module
// path of each listed window.
#include "host/host.h"
#include "settings/settings.h"
#include "tasks/tasks.h"

// Threads that did not answer WM_GETICON (or, where titles are asked for,
// WM_GETTEXT) during the current build. The message is answered by the
// window's own thread, so one that did not answer is not asked again, for any
// of its windows, until the next build: one hung application costs at most
// one timeout per opening of the list. A thread is remembered once; the
// table holds MAX_TASKS of them, far more than a desktop runs threads.
static DWORD silentThreads[MAX_TASKS];
static int silentCount;

HMONITOR taskMonitor;

int IsSilentThread(DWORD thread) {
  for (int i = 0; i < silentCount && i < MAX_TASKS; i++) {
    if (silentThreads[i] == thread) return 1;
  }
  return 0;
}

void RememberSilentThread(DWORD thread) {
  if (!thread || IsSilentThread(thread)) return;
  if (silentCount >= 0 && silentCount < MAX_TASKS) silentThreads[silentCount++] = thread;
}

static void ForgetSilentThreads(void) {
  for (int i = 0; i < silentCount && i < MAX_TASKS; i++) silentThreads[i] = 0;
  silentCount = 0;
}

int AskWithinBound(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* answer) {
  *answer = 0;
  if (silentCount > 0 && IsSilentThread(GetWindowThreadProcessId(window, 0))) return 0;
  SetLastError(0);
  if (SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                          THREAD_QUERY_TIMEOUT_MS, answer)) {
    return 1;
  }
  *answer = 0;
  if (GetLastError() == ERROR_TIMEOUT) RememberSilentThread(GetWindowThreadProcessId(window, 0));
  return 0;
}

// The process of each entry listed by the current build, index for index
// with TaskList. Every window of a process has that process's module path, so
// the path is looked up once per process and copied for its further windows:
// opening a process and asking its modules costs far more than the rest of a
// window's tests together.
static DWORD entryProcess[MAX_TASKS];

// The entry below count that belongs to the process, or -1.
static int EntryOfProcess(DWORD processId, int count) {
  for (int i = 0; i < count && i < MAX_TASKS; i++) {
    if (entryProcess[i] == processId) return i;
  }
  return -1;
}

// Longest owner chain followed; real chains are a few windows long, the limit
// only keeps a corrupt chain from looping.
#define MAX_OWNER_DEPTH 65536

// DWMWA_CLOAKED: on Windows 8 and later the window manager cloaks windows
// that keep WS_VISIBLE but that the user cannot see (suspended store apps,
// windows on other virtual desktops, hidden shell frames); listing them would
// offer rows that cannot be switched to. Without dwmapi, or when the query
// fails, a window is not cloaked.
#define DWM_CLOAKED_ATTRIBUTE 14

static int IsCloaked(HWND window) {
  if (!dwmGetWindowAttribute) return 0;
  DWORD cloaked = 0;
  if (dwmGetWindowAttribute(window, DWM_CLOAKED_ATTRIBUTE, &cloaked, sizeof cloaked) != S_OK)
    return 0;
  return cloaked != 0;
}

static int HasToolStyle(HWND window) {
  return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
}

// What is known of each window of the first pass, in the order it met
// them. The first pass reads only the style, which says whether the window
// is visible: most top-level windows of a desktop are invisible, and no
// invisible window needs more, unless it is the owner root of a window that
// is listed. The rest is read when first needed and kept for the rest of
// the build. A window that appeared between the passes has no facts.
struct WindowFacts {
  HWND window;
  DWORD style;
  HWND owner;
  HWND parent;
  int ownerKnown;
  int parentKnown;
  int toolStyle;  // -1 while not read
  int dialog;     // -1 while not read
  int root;       // -1 while not decided, else whether it is a root
};

static WindowFacts facts[MAX_TASKS];
static int factCount;
static int factCursor;

// Set when the first pass met more windows than it keeps facts of: it then
// records every root as it meets it, in the order of the rules, and the
// second pass only looks roots up.
static int rootsAsMet;
// Set once the owner roots of the owned dialogs are recorded.
static int dialogRootsRecorded;

static void InitFacts(WindowFacts* known, HWND window, DWORD style) {
  known->window = window;
  known->style = style;
  known->owner = 0;
  known->parent = 0;
  known->ownerKnown = 0;
  known->parentKnown = 0;
  known->toolStyle = -1;
  known->dialog = -1;
  known->root = -1;
}

// The facts of the window the second pass meets now, or 0.
static WindowFacts* FactsOf(HWND window) {
  if (factCursor >= 0 && factCursor < factCount && facts[factCursor].window == window)
    return &facts[factCursor++];
  // Windows of the first pass that are gone are passed over.
  for (int i = factCursor + 1; i < factCount && i < factCursor + 8; i++) {
    if (facts[i].window == window) {
      factCursor = i + 1;
      return &facts[i];
    }
  }
  return 0;
}

// The facts of any window of the first pass, or 0.
static WindowFacts* FactsAnywhere(HWND window) {
  for (int i = 0; i < factCount && i < MAX_TASKS; i++) {
    if (facts[i].window == window) return &facts[i];
  }
  return 0;
}

static HWND OwnerOf(WindowFacts* known) {
  if (!known->ownerKnown) {
    known->owner = GetWindow(known->window, GW_OWNER);
    known->ownerKnown = 1;
  }
  return known->owner;
}

// GetParent as documented: a child window's parent, a popup's owner, else
// none. The style tells which; only a child's parent is asked.
static HWND ParentOf(WindowFacts* known) {
  if (!known->parentKnown) {
    if (known->style & WS_CHILD) known->parent = GetParent(known->window);
    else if (known->style & WS_POPUP) known->parent = OwnerOf(known);
    else known->parent = 0;
    known->parentKnown = 1;
  }
  return known->parent;
}

static int ToolOf(WindowFacts* known) {
  if (known->toolStyle < 0) known->toolStyle = HasToolStyle(known->window);
  return known->toolStyle;
}

// The tool style of any window, from its facts when it has them.
static int ToolOfWindow(HWND window) {
  WindowFacts* known = FactsAnywhere(window);
  return known ? ToolOf(known) : HasToolStyle(window);
}

static int IsDialogClass(HWND window);

static int DialogOf(WindowFacts* known) {
  if (known->dialog < 0) known->dialog = IsDialogClass(known->window);
  return known->dialog;
}

// The window at the end of the owner chain that starts at owner. *ended is
// set when that window has no owner (a looping chain ends at the bound).
static HWND OwnerRoot(HWND owner, int* ended) {
  HWND root = owner;
  *ended = 0;
  for (int depth = 0; depth < MAX_OWNER_DEPTH; depth++) {
    HWND next = GetWindow(root, GW_OWNER);
    if (!next) {
      *ended = 1;
      break;
    }
    root = next;
  }
  return root;
}

static void AppendRoot(HWND window) {
  for (int i = 0; i < MAX_TASKS; i++) {
    if (!RootTable[i]) {
      RootTable[i] = window;
      return;
    }
  }
}

static int IsRoot(HWND window) {
  int found = 0;
  for (int i = 0; i < MAX_TASKS; i++) {
    if (RootTable[i] == window) found = 1;
  }
  return found;
}

// A window with neither parent nor owner that is no tool window.
static int IsPlainRoot(WindowFacts* known) {
  return !OwnerOf(known) && !ParentOf(known) && !ToolOf(known);
}

// An owned dialog whose owner root is a tool window makes that root a root,
// once for each such dialog.
static void RecordDialogRoot(WindowFacts* known) {
  HWND owner = OwnerOf(known);
  if (!owner || !DialogOf(known)) return;
  int ended;
  HWND root = OwnerRoot(owner, &ended);
  if (ToolOfWindow(root)) AppendRoot(root);
}

// The roots that one window of the first pass stands for, recorded as the
// window is met.
static void RecordRootsOf(WindowFacts* known) {
  if (!OwnerOf(known) && !ParentOf(known)) {
    if (!ToolOf(known)) AppendRoot(known->window);
    return;
  }
  // A dialog with a parent and no owner records nothing: it finds a root only
  // if it is one of the unowned windows itself.
  RecordDialogRoot(known);
}

// Whether key stands at the head of a listed window's owner chain: a window
// of the first pass with neither parent nor owner that is no tool window, or
// a tool window that owns, at the end of a chain, a dialog of the first pass.
// Decided for the keys that the second pass looks up only, and recorded in
// RootTable once decided. known is key's facts when the caller has them.
static int IsRootKey(HWND key, WindowFacts* known) {
  if (rootsAsMet) return IsRoot(key);
  if (!known) known = FactsAnywhere(key);
  if (known) {
    if (known->root >= 0) return known->root;
    if (IsPlainRoot(known)) {
      known->root = 1;
      AppendRoot(key);
      return 1;
    }
  }
  int root = 0;
  if (ToolOfWindow(key)) {
    if (!dialogRootsRecorded) {
      dialogRootsRecorded = 1;
      for (int i = 0; i < factCount && i < MAX_TASKS; i++) RecordDialogRoot(&facts[i]);
    }
    root = IsRoot(key);
  }
  if (known) known->root = root;
  return root;
}

static int IsDialogClass(HWND window) {
  static const char dialogClass[] = "#32770";
  char name[257];
  name[0] = 0;
  int length = GetClassNameA(window, name, sizeof name);
  if (length != (int)(sizeof dialogClass - 1)) return 0;
  for (int i = 0; i < length; i++) {
    if (name[i] != dialogClass[i]) return 0;
  }
  return 1;
}

int CountTasks(void) {
  int count = 0;
  while (count < MAX_TASKS && TaskList[count].window) count++;
  return count;
}

void ClearTaskList(void) {
  for (int i = 0; i < MAX_TASKS && (TaskList[i].window || RootTable[i]); i++) {
    TaskList[i].window = 0;
    TaskList[i].activationWindow = 0;
    TaskList[i].icon = 0;
    TaskList[i].modulePath[0] = 0;
    RootTable[i] = 0;
  }
  ForgetSilentThreads();
}

int BuildTaskList(void) {
  ClearTaskList();
  factCount = 0;
  factCursor = 0;
  rootsAsMet = 0;
  dialogRootsRecorded = 0;
  BeginIconRound();
  BeginPathRound();
  EnumWindows(CollectRoots, 0);
  EnumWindows(CollectTasks, 0);
  EndIconRound();
  EndPathRound();
  return CountTasks();
}

BOOL CALLBACK CollectRoots(HWND window, LPARAM param) {
  DWORD style = (DWORD)GetWindowLongA(window, GWL_STYLE);
  if (factCount >= 0 && factCount < MAX_TASKS) {
    InitFacts(&facts[factCount++], window, style);
    return TRUE;
  }
  // More windows than facts are kept of: from here on the roots are recorded
  // as the windows are met, those met so far first, so that the table holds
  // the first MAX_TASKS roots in order.
  if (!rootsAsMet) {
    rootsAsMet = 1;
    for (int i = 0; i < factCount && i < MAX_TASKS; i++) RecordRootsOf(&facts[i]);
  }
  WindowFacts met;
  InitFacts(&met, window, style);
  RecordRootsOf(&met);
  return TRUE;
}

// The qualifying tests, cheapest first: most top-level windows of a desktop
// are invisible, and cost the one query that says so, or none when the first
// pass read the style. Each test only reads, so their order changes no
// answer; the styles come from the first pass where it read them, and the
// window manager, the dearest to ask, is asked last.
// *thread and *processId receive the window's thread and process once the
// title test has asked them.
static int Qualifies(HWND window, WindowFacts* known, DWORD* thread, DWORD* processId) {
  // A window that is no child is visible and enabled as its own style says;
  // a child is visible only with its parents.
  if (known && !(known->style & WS_CHILD)) {
    if (!(known->style & WS_VISIBLE) || (known->style & WS_DISABLED)) return 0;
  } else {
    if (!IsWindowVisible(window)) return 0;
    if (!IsWindowEnabled(window)) return 0;
  }
  int tool = known ? ToolOf(known) : HasToolStyle(window);
  if (tool) return 0;
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(window, &rect);
  // In 64 bits: no rectangle the window system reports can overflow the test.
  if ((long long)rect.bottom - rect.top <= 0 || (long long)rect.right - rect.left <= 0) return 0;
  // Windows counts a minimized window on the monitor of its restored
  // position; a window on no monitor counts on the nearest.
  if (taskMonitor && MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) != taskMonitor) return 0;
  *thread = GetWindowThreadProcessId(window, processId);
  if (WindowTitleLengthOf(window, *thread, *processId) <= 0) return 0;
  if (IsCloaked(window)) return 0;
  return 1;
}

// The base name of a path equals name, letters A to Z without regard to case.
static int HasBaseName(const char* path, const char* name) {
  int start = 0;
  for (int i = 0; i < MAX_PATH && path[i]; i++) {
    if (path[i] == '\\' || path[i] == '/') start = i + 1;
  }
  for (int i = 0;; i++) {
    char a = path[start + i];
    char b = name[i];
    if (a >= 'a' && a <= 'z') a = (char)(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = (char)(b - 'a' + 'A');
    if (a != b) return 0;
    if (!a) return 1;
    if (start + i >= MAX_PATH - 1) return 0;
  }
}

static int HasClassName(HWND window, const char* wanted) {
  char name[257];
  name[0] = 0;
  int length = GetClassNameA(window, name, sizeof name);
  if (length <= 0 || length >= (int)sizeof name) return 0;
  for (int i = 0; i <= length; i++) {
    if (name[i] != wanted[i]) return 0;
    if (!wanted[i]) return i == length;
  }
  return 0;
}

struct FrameSearch {
  DWORD frameProcess;
  DWORD appProcess;
};

static BOOL CALLBACK FindAppChild(HWND child, LPARAM param) {
  FrameSearch* search = (FrameSearch*)param;
  DWORD process = 0;
  GetWindowThreadProcessId(child, &process);
  if (process && process != search->frameProcess) {
    search->appProcess = process;
    return FALSE;
  }
  return TRUE;
}

// Every store app's window is a frame of ApplicationFrameHost.exe hosting a
// child of the app's own process; the app is that child's process. A frame
// without such a child (an app suspended or closing) stays the frame host's.
static const char FRAME_HOST[] = "ApplicationFrameHost.exe";
static const char FRAME_CLASS[] = "ApplicationFrameWindow";

static DWORD FramedAppProcess(HWND window, DWORD frameProcess) {
  if (!HasClassName(window, FRAME_CLASS)) return 0;
  FrameSearch search = {frameProcess, 0};
  EnumChildWindows(window, FindAppChild, (LPARAM)&search);
  return search.appProcess;
}

static void CopyPath(char* to, const char* from) {
  int i = 0;
  for (; i < MAX_PATH - 1 && from[i]; i++) to[i] = from[i];
  to[i] = 0;
}

// The path of a process into path (empty when it cannot be read): from an
// entry of this build that carries it, else as kept or looked up.
static void PathOfProcess(DWORD processId, int n, char* path) {
  int same = EntryOfProcess(processId, n);
  if (same >= 0) {
    CopyPath(path, TaskList[same].modulePath);
  } else if (!KnownProcessPath(processId, path)) {
    path[0] = 0;
  }
}

// The module path of the listed window's application into path (empty when
// it cannot be read); returns the process whose path it is, the app's for a
// store-app frame, 0 when the window's process is not known.
static DWORD ApplicationPath(HWND window, DWORD processId, int n, char* path) {
  path[0] = 0;
  // A window whose process is not known (0) looks its path up itself, which
  // fails as it would for any such window.
  if (!processId) {
    if (!GetProcessModulePath(window, path, MAX_PATH)) path[0] = 0;
    path[MAX_PATH - 1] = 0;
    return 0;
  }
  PathOfProcess(processId, n, path);
  if (!HasBaseName(path, FRAME_HOST)) return processId;
  DWORD app = FramedAppProcess(window, processId);
  if (!app) return processId;
  PathOfProcess(app, n, path);
  return app;
}

BOOL CALLBACK CollectTasks(HWND window, LPARAM param) {
  WindowFacts* known = FactsOf(window);
  DWORD processId = 0;
  DWORD thread = 0;
  if (!Qualifies(window, known, &thread, &processId)) return TRUE;

  HWND related;
  HWND key;
  WindowFacts* keyFacts = 0;
  HWND owner = known ? OwnerOf(known) : GetWindow(window, GW_OWNER);
  if (owner) {
    int ended;
    related = OwnerRoot(owner, &ended);
    key = related;
    keyFacts = rootsAsMet ? 0 : FactsAnywhere(key);
    // The walk has just asked the root for its owner.
    if (keyFacts && ended && !keyFacts->ownerKnown) {
      keyFacts->owner = 0;
      keyFacts->ownerKnown = 1;
    }
  } else {
    related = known ? ParentOf(known) : GetParent(window);
    key = window;
    keyFacts = known;
  }

  for (int i = 0; i < MAX_TASKS && TaskList[i].window; i++) {
    if (TaskList[i].window == window) return TRUE;
    if (related && TaskList[i].window == related) return TRUE;
  }
  if (!IsRootKey(key, keyFacts)) return TRUE;

  int n = CountTasks();
  if (n < 0 || n >= MAX_TASKS) return TRUE;
  TaskEntry* entry = &TaskList[n];
  HWND source = related ? related : window;
  HICON icon = source == window ? KnownTaskIcon(source, thread, processId)
                                : KnownTaskIcon(source, 0, 0);
  if (!icon) icon = LoadIconA(0, IDI_WINLOGO);
  entry->icon = icon;
  NoteRowIcon(n, window, source);
  char path[MAX_PATH];
  entryProcess[n] = ApplicationPath(window, processId, n, path);
  if (IsExcludedPath(path)) {
    entry->icon = 0;
    return TRUE;
  }
  CopyPath(entry->modulePath, path);
  entry->window = window;
  entry->activationWindow = window;
  return TRUE;
}

// The executable's path from the process alone, on a handle that asks for
// the least access: it answers for 64-bit programs, whose module list a
// 32-bit caller cannot read, and for programs running as administrator,
// which refuse PROCESS_VM_READ. Not cut: a path that does not fit fails.
static BOOL ImagePathOf(DWORD processId, char* buffer, DWORD size) {
  if (!kernelQueryFullProcessImageNameA) return FALSE;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return FALSE;
  DWORD length = size;
  BOOL ok = kernelQueryFullProcessImageNameA(process, 0, buffer, &length);
  CloseHandle(process);
  return ok;
}

BOOL GetProcessModulePath(HWND window, char* buffer, DWORD size) {
  if (!(psapiModule && psapiEnumProcessModules && psapiGetModuleFileNameExA) &&
      !kernelQueryFullProcessImageNameA)
    return FALSE;
  DWORD processId = 0;
  if (!GetWindowThreadProcessId(window, &processId)) return FALSE;
  return ModulePathOfProcess(processId, buffer, size);
}

// The first module's path through PSAPI; when any of those steps fails, the
// executable's path as the process reports it.
BOOL ModulePathOfProcess(DWORD processId, char* buffer, DWORD size) {
  BOOL psapi = psapiModule && psapiEnumProcessModules && psapiGetModuleFileNameExA;
  if (!psapi && !kernelQueryFullProcessImageNameA) return FALSE;
  BOOL ok = FALSE;
  if (psapi) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (process) {
      HMODULE module = 0;
      DWORD needed = 0;
      if (psapiEnumProcessModules(process, &module, sizeof module, &needed)) {
        ok = psapiGetModuleFileNameExA(process, module, buffer, size) != 0;
      }
      CloseHandle(process);
    }
  }
  if (!ok) ok = ImagePathOf(processId, buffer, size);
  return ok;
}
