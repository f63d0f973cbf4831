// The task list: the switchable windows, built from two enumeration passes,
// and its narrowing to one application.
#pragma once

#include "platform/platform.h"

#define MAX_TASKS 5000

struct TaskEntry {
  HWND window;           // the listed top-level window; 0 marks a free entry
  HWND activationWindow; // brought to the foreground when chosen; = window
  HICON icon;            // shared with the window system, never destroyed
  int mark;              // MARK_* value
  char modulePath[MAX_PATH];
};

extern TaskEntry TaskList[MAX_TASKS];
extern HWND RootTable[MAX_TASKS];
extern TaskEntry GroupList[MAX_TASKS];
extern TaskEntry SavedList[MAX_TASKS];

// When non-zero, only windows on this monitor are listed (a minimized one by
// its restored position); set by the switcher before each build.
extern HMONITOR taskMonitor;

int BuildTaskList(void);
int CountTasks(void);
void ClearTaskList(void);
BOOL CALLBACK CollectRoots(HWND window, LPARAM param);
BOOL CALLBACK CollectTasks(HWND window, LPARAM param);
HICON GetTaskIcon(HWND window);
BOOL GetProcessModulePath(HWND window, char* buffer, DWORD size);

int ToggleGrouping(int make, int* newIndex);

// Threads that did not answer a bounded query during the current build;
// BuildTaskList forgets them.
int IsSilentThread(DWORD thread);
void RememberSilentThread(DWORD thread);

// Longest wait for another thread to answer one query (an icon, a title, the
// preview's probe). SMTO_ABORTIFHUNG, not SMTO_BLOCK, so the low-level hooks
// keep being served while the host's thread waits.
#define THREAD_QUERY_TIMEOUT_MS 100

// Sends the message within that bound and gives the answer (0 on failure).
// A thread that is silent in this build is not asked; one whose wait runs out
// becomes silent. A send refused at once cost nothing and says nothing about
// the thread: some window systems do not pass WM_GETICON between processes.
int AskWithinBound(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* answer);

// Titles (title.cpp), in UTF-16, read without waiting on a thread that does
// not answer. ReadWindowTitle fills buffer (size units, NUL-terminated, empty
// on failure; a title cut to the buffer never ends in half a surrogate pair)
// and returns the number of units; WindowTitleLength gives the length.
// InternalGetWindowText comes from the table of optional functions.
int ReadWindowTitle(HWND window, WCHAR* buffer, int size);
int WindowTitleLength(HWND window);
