// Reading window titles for the task list and the painted rows, in UTF-16 as
// the window system keeps them, so that a title shows as written whatever
// the ANSI code page.
//
// GetWindowTextW and GetWindowTextLengthW read another process's title from
// the window structure, but for a window of the calling process they send
// WM_GETTEXT or WM_GETTEXTLENGTH to its thread and wait without a bound. The
// host's process runs other plug-ins' windows on their own threads, and one
// of them that hangs would hold the host's thread, the switcher and the
// keyboard. Such windows are read with InternalGetWindowText, which copies
// the text from the window structure, or, where it is missing, asked with a
// bounded wait.
#include "host/host.h"
#include "tasks/tasks.h"

// Longest title read from the window structure, in UTF-16 units with the NUL;
// a longer title is read as its first TITLE_UNITS - 1 units.
#define TITLE_UNITS 1024

// What WindowTitleLength copies a title into.
static WCHAR copiedTitle[TITLE_UNITS];
// What a window of another thread writes its answer to WM_GETTEXT into. The
// pointer is not copied across threads of one process, and a thread that
// answers after the wait ended still writes there: module memory, never the
// caller's stack.
static char askedTitle[TITLE_UNITS * 4];
static WCHAR askedWide[TITLE_UNITS * 4];

// The thread of a window of this process other than the calling thread; 0
// for the calling thread's windows and other processes' windows.
static DWORD OtherThreadOf(DWORD thread, DWORD process) {
  if (!thread || process != GetCurrentProcessId() || thread == GetCurrentThreadId()) return 0;
  return thread;
}

static DWORD OtherThreadOfThisProcess(HWND window) {
  DWORD process = 0;
  DWORD thread = GetWindowThreadProcessId(window, &process);
  return OtherThreadOf(thread, process);
}

// The title asked of the window's thread, within the bound, converted from
// the ANSI code page into askedWide, not terminated; returns its length.
static int AskedTitle(HWND window) {
  DWORD_PTR answer = 0;
  askedTitle[0] = 0;
  AskWithinBound(window, WM_GETTEXT, sizeof askedTitle, (LPARAM)askedTitle, &answer);
  int bytes = answer >= sizeof askedTitle ? (int)sizeof askedTitle - 1 : (int)answer;
  if (bytes <= 0) return 0;
  int units = MultiByteToWideChar(CP_ACP, 0, askedTitle, bytes, askedWide,
                                  (int)(sizeof askedWide / sizeof askedWide[0]));
  return units > 0 ? units : 0;
}

static int AskedTitleLength(HWND window) {
  DWORD_PTR answer = 0;
  AskWithinBound(window, WM_GETTEXTLENGTH, 0, 0, &answer);
  return answer > 0x7FFFFFFF ? 0x7FFFFFFF : (int)answer;
}

static int IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

int ReadWindowTitle(HWND window, WCHAR* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  DWORD thread = OtherThreadOfThisProcess(window);
  int length;
  if (!thread) {
    length = GetWindowTextW(window, buffer, size);
  } else if (internalGetWindowText) {
    length = internalGetWindowText(window, buffer, size);
  } else {
    length = AskedTitle(window);
    if (length >= size) length = size - 1;
    for (int i = 0; i < length; i++) buffer[i] = askedWide[i];
  }
  if (length < 0) length = 0;
  if (length >= size) length = size - 1;
  // The window system cuts a long title after size - 1 units, also between
  // the two halves of a surrogate pair; the half that was left is dropped.
  if (length > 0 && length == size - 1 && IsHighSurrogate(buffer[length - 1])) length--;
  buffer[length] = 0;
  return length;
}

int WindowTitleLength(HWND window) {
  DWORD process = 0;
  DWORD thread = GetWindowThreadProcessId(window, &process);
  return WindowTitleLengthOf(window, thread, process);
}

int WindowTitleLengthOf(HWND window, DWORD windowThread, DWORD process) {
  DWORD thread = OtherThreadOf(windowThread, process);
  if (!thread) return GetWindowTextLengthW(window);
  if (internalGetWindowText) {
    int units = internalGetWindowText(window, copiedTitle, TITLE_UNITS);
    return units > 0 ? units : 0;
  }
  return AskedTitleLength(window);
}
