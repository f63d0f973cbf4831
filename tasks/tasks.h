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
BOOL GetProcessModulePath(HWND window, char* buffer, DWORD size);

// The path of a process's first module, as GetProcessModulePath reads it.
BOOL ModulePathOfProcess(DWORD processId, char* buffer, DWORD size);

int ToggleGrouping(int make, int* newIndex);

// The most recently used order (recent.cpp), with List.Order 1; each does
// nothing with 0. The hook thread watches the foreground (WatchForeground
// when it starts, UnwatchForeground before it ends). At each opening, after
// the build, OrderRecentFirst moves the rows of windows seen in front to the
// top, the newest first; the other rows follow in the order they had.
// NoteRecentWindow records a window the plug-in switches to.
// RecentInitialSelection: the row after the foreground window's, as
// InitialSelection. ForgetRecentWindows empties what is known, at start-up.
void WatchForeground(void);
void UnwatchForeground(void);
void OrderRecentFirst(void);
void NoteRecentWindow(HWND window);
int RecentInitialSelection(void);
void ForgetRecentWindows(void);

// Whether List.Exclude names the executable of this module path (exclude.cpp);
// never for an empty path, a process whose executable is not known.
int IsExcludedPath(const char* path);

// Icons kept across openings (icons.cpp). KnownTaskIcon gives what is known
// of the window's icon now (kept, else its class's, else 0) and asks the
// window again without waiting; an answer that changes the icon updates the
// rows that show it and tells the row handler of each. A build begins and
// ends a round; the icons of windows that are gone, or whose handle another
// program's window now has, are forgotten.
// thread and process are the window's when the caller has them, else 0.
HICON KnownTaskIcon(HWND window, DWORD thread, DWORD process);
void BeginIconRound(void);
void NoteRowIcon(int row, HWND window, HWND source);
void EndIconRound(void);
void ForgetTaskIcons(void);
// The row of that window drew failed, which can no longer be drawn: the
// kept icon is dropped, and the icon to draw instead is the class's of the
// row's icon source (0 when it has none other).
HICON DropTaskIcon(HWND window, HICON failed);
// An icon for a row's square of side pixels where icon is smaller
// (sized_icons.cpp): the image of that size, or the nearest larger than icon,
// from the first icon group of the executable at modulePath, made once per
// path and side and destroyed by ForgetSizedIcons; drawnSide gets the side
// to draw it at. Where the group has nothing better: icon, at its own size
// when that is known, else at side.
HICON SizedTaskIcon(HICON icon, const char* modulePath, int side, int* drawnSide);
void ForgetSizedIcons(void);
// The handler told of each row of TaskList whose icon an answer changed
// (0: none), so that a list on screen redraws it.
void SetRowIconHandler(void (*handler)(int row));
// Questions sent whose answers have not come yet.
int OutstandingIconQueries(void);

// Module paths kept per process (paths.cpp), MAX_PATH bytes into buffer,
// empty on failure. A build begins and ends a round, which drops processes
// that have ended; shut-down closes every handle.
BOOL KnownProcessPath(DWORD processId, char* buffer);
void BeginPathRound(void);
void EndPathRound(void);
void ForgetProcessPaths(void);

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
// The same for a window whose thread and process the caller has just asked
// (GetWindowThreadProcessId), so that they are not asked again.
int WindowTitleLengthOf(HWND window, DWORD thread, DWORD process);

// Narrowing the list to the rows that hold a text (filter.cpp): the title or
// the executable's file name contains it, without regard to case (both
// lowered as the system lowers text for the user's language).
// PrepareFilterTexts reads and lowers the texts of the rows of TaskList (and
// of SavedList, with withSaved) once, when the list that stays open opens;
// rows it did not see are read when they are searched. BeginFilter keeps
// the list as it stands;
// FilterTasks makes TaskList the kept rows that match, in their order, and
// returns their number; EndFilter puts the kept list back with the marks
// made on the filtered rows.
extern int filterActive;
void BeginFilter(void);
int FilterTasks(const WCHAR* text, int length);
int EndFilter(void);
// The row of the kept list that a filtered row is, -1 for none.
int FilterBaseRow(int row);
void PrepareFilterTexts(int withSaved);
// Whether text holds part (both UTF-16, with lengths), unit for unit.
int TextContains(const WCHAR* text, int length, const WCHAR* part, int partLength);
