// Reading window titles for the task list and the painted rows.
//
// GetWindowTextA and GetWindowTextLengthA read another process's title from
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

static WCHAR wideTitle[TITLE_UNITS];
// Up to four bytes for a unit (a code page of several bytes a character).
static char ansiTitle[TITLE_UNITS * 4];
// What a window of another thread writes its answer to WM_GETTEXT into. The
// pointer is not copied across threads of one process, and a thread that
// answers after the wait ended still writes there: module memory, never the
// caller's stack.
static char askedTitle[TITLE_UNITS * 4];

// The thread of a window of this process other than the calling thread; 0
// for the calling thread's windows and other processes' windows.
static DWORD OtherThreadOfThisProcess(HWND window) {
  DWORD process = 0;
  DWORD thread = GetWindowThreadProcessId(window, &process);
  if (!thread || process != GetCurrentProcessId() || thread == GetCurrentThreadId()) return 0;
  return thread;
}

// The title from the window structure in ansiTitle, not terminated; returns
// its length in bytes.
static int CopiedTitle(HWND window) {
  int units = internalGetWindowText(window, wideTitle, TITLE_UNITS);
  if (units <= 0) return 0;
  if (units >= TITLE_UNITS) units = TITLE_UNITS - 1;
  int bytes = WideCharToMultiByte(CP_ACP, 0, wideTitle, units, ansiTitle, (int)sizeof ansiTitle,
                                  0, 0);
  return bytes > 0 ? bytes : 0;
}

// The title asked of the window's thread, within the bound, in askedTitle,
// not terminated; returns its length.
static int AskedTitle(HWND window) {
  DWORD_PTR answer = 0;
  askedTitle[0] = 0;
  AskWithinBound(window, WM_GETTEXT, sizeof askedTitle, (LPARAM)askedTitle, &answer);
  if (answer >= sizeof askedTitle) return (int)sizeof askedTitle - 1;
  return (int)answer;
}

static int AskedTitleLength(HWND window) {
  DWORD_PTR answer = 0;
  AskWithinBound(window, WM_GETTEXTLENGTH, 0, 0, &answer);
  return answer > 0x7FFFFFFF ? 0x7FFFFFFF : (int)answer;
}

int ReadWindowTitle(HWND window, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  DWORD thread = OtherThreadOfThisProcess(window);
  int length;
  if (!thread) {
    length = GetWindowTextA(window, buffer, size);
    if (length < 0) length = 0;
    if (length >= size) length = size - 1;
    buffer[length] = 0;
    return length;
  }
  const char* text;
  if (internalGetWindowText) {
    length = CopiedTitle(window);
    text = ansiTitle;
  } else {
    length = AskedTitle(window);
    text = askedTitle;
  }
  if (length >= size) length = size - 1;
  for (int i = 0; i < length; i++) buffer[i] = text[i];
  buffer[length] = 0;
  return length;
}

int WindowTitleLength(HWND window) {
  DWORD thread = OtherThreadOfThisProcess(window);
  if (!thread) return GetWindowTextLengthA(window);
  if (internalGetWindowText) return CopiedTitle(window);
  return AskedTitleLength(window);
}
