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

// The window at the end of the owner chain that starts at owner.
static HWND OwnerRoot(HWND owner) {
  HWND root = owner;
  for (int depth = 0; depth < MAX_OWNER_DEPTH; depth++) {
    HWND next = GetWindow(root, GW_OWNER);
    if (!next) break;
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

// The answer of H to WM_GETICON of the given kind, 0 when it has none or does
// not answer in time.
static HICON QueryIcon(HWND window, WPARAM kind) {
  DWORD_PTR answer = 0;
  AskWithinBound(window, WM_GETICON, kind, 0, &answer);
  return (HICON)answer;
}

static HICON ClassIcon(HWND window, int index) {
  return (HICON)(ULONG_PTR)GetClassLongA(window, index);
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
  EnumWindows(CollectRoots, 0);
  EnumWindows(CollectTasks, 0);
  return CountTasks();
}

BOOL CALLBACK CollectRoots(HWND window, LPARAM param) {
  HWND parent = GetParent(window);
  HWND owner = GetWindow(window, GW_OWNER);
  if (!parent && !owner) {
    if (!HasToolStyle(window)) AppendRoot(window);
    return TRUE;
  }
  if (!IsDialogClass(window)) return TRUE;
  // A dialog with a parent and no owner records nothing: it finds a root only
  // if it is one of the unowned windows itself.
  if (owner) {
    HWND root = OwnerRoot(owner);
    if (HasToolStyle(root)) AppendRoot(root);
  }
  return TRUE;
}

BOOL CALLBACK CollectTasks(HWND window, LPARAM param) {
  if (WindowTitleLength(window) <= 0) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  if (IsCloaked(window)) return TRUE;
  if (!IsWindowEnabled(window)) return TRUE;
  if (HasToolStyle(window)) return TRUE;
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(window, &rect);
  // In 64 bits: no rectangle the window system reports can overflow the test.
  if ((long long)rect.bottom - rect.top <= 0 || (long long)rect.right - rect.left <= 0) return TRUE;
  // Windows counts a minimized window on the monitor of its restored
  // position; a window on no monitor counts on the nearest.
  if (taskMonitor && MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) != taskMonitor) return TRUE;

  HWND related;
  HWND key;
  HWND owner = GetWindow(window, GW_OWNER);
  if (owner) {
    related = OwnerRoot(owner);
    key = related;
  } else {
    related = GetParent(window);
    key = window;
  }

  for (int i = 0; i < MAX_TASKS && TaskList[i].window; i++) {
    if (TaskList[i].window == window) return TRUE;
    if (related && TaskList[i].window == related) return TRUE;
  }
  if (!IsRoot(key)) return TRUE;

  int n = CountTasks();
  if (n < 0 || n >= MAX_TASKS) return TRUE;
  TaskEntry* entry = &TaskList[n];
  HICON icon = GetTaskIcon(related ? related : window);
  if (!icon) icon = LoadIconA(0, IDI_WINLOGO);
  entry->icon = icon;
  // A window whose process is not known (0) looks its path up itself, which
  // fails as it would for any such window.
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  int same = processId ? EntryOfProcess(processId, n) : -1;
  char path[MAX_PATH];
  path[0] = 0;
  if (same >= 0) {
    const char* known = TaskList[same].modulePath;
    int i = 0;
    for (; i < MAX_PATH - 1 && known[i]; i++) path[i] = known[i];
    path[i] = 0;
  } else if (GetProcessModulePath(window, path, MAX_PATH)) {
    path[MAX_PATH - 1] = 0;
  } else {
    path[0] = 0;
  }
  int i = 0;
  for (; path[i]; i++) entry->modulePath[i] = path[i];
  entry->modulePath[i] = 0;
  entryProcess[n] = processId;
  entry->window = window;
  entry->activationWindow = window;
  return TRUE;
}

HICON GetTaskIcon(HWND window) {
  HICON icon;
  if (Settings.Icon.Size == 1) {
    if ((icon = QueryIcon(window, ICON_SMALL))) return icon;
    if ((icon = ClassIcon(window, GCL_HICONSM))) return icon;
    if ((icon = QueryIcon(window, ICON_BIG))) return icon;
    return ClassIcon(window, GCL_HICON);
  }
  if ((icon = QueryIcon(window, ICON_BIG))) return icon;
  return ClassIcon(window, GCL_HICON);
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

// The first module's path through PSAPI; when any of those steps fails, the
// executable's path as the process reports it.
BOOL GetProcessModulePath(HWND window, char* buffer, DWORD size) {
  BOOL psapi = psapiModule && psapiEnumProcessModules && psapiGetModuleFileNameExA;
  if (!psapi && !kernelQueryFullProcessImageNameA) return FALSE;
  DWORD processId = 0;
  if (!GetWindowThreadProcessId(window, &processId)) return FALSE;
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
