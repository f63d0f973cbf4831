// The most recently used order of List.Order 1: the windows listed in the
// order they were last in front, the newest first; those not seen in front
// since the plug-in started follow in Z order. Which windows are listed is
// the task list's business alone: only their order changes here.
//
// Three sources tell which window was in front: the system's foreground
// events, taken on the hook thread; the window in front at each opening;
// and every window the plug-in itself switches to. Events can be missed
// (some systems raise none, and a window may have come to the front before
// the plug-in started), so the other two keep the order right where it
// matters most.
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// ---- The hook thread's side ---------------------------------------------------

// Foreground events as the hook thread records them: the window, into a
// ring, then the count of events recorded, which publishes it. Written by
// the hook thread only; the host's thread reads them at each opening. Every
// cell is a whole aligned 32-bit value (a window handle is one), read and
// written in one access.
#define FOREGROUND_EVENTS 64
static HWND volatile eventWindows[FOREGROUND_EVENTS];
static volatile DWORD eventCount;

static HWINEVENTHOOK foregroundHook;

// Called on the hook thread, out of context, as its message loop retrieves
// the event: it records the window and asks nothing.
static void CALLBACK ForegroundEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                     LONG child, DWORD thread, DWORD time) {
  if (event != EVENT_SYSTEM_FOREGROUND || !window) return;
  DWORD count = eventCount;
  eventWindows[count % FOREGROUND_EVENTS] = window;
  eventCount = count + 1;
}

void WatchForeground(void) {
  foregroundHook = 0;
  if (Settings.List.Order != 1) return;
  foregroundHook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, 0,
                                   ForegroundEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
}

void UnwatchForeground(void) {
  if (foregroundHook) UnhookWinEvent(foregroundHook);
  foregroundHook = 0;
}

// ---- The host thread's side ------------------------------------------------------

// The windows seen in front, each with the thread it had then, so that a
// handle the system has given to a new window since is not taken for the
// old one, and its stamp: the larger, the more recent. Host thread only.
#define MAX_RECENT 256

struct RecentWindow {
  HWND window;  // 0 marks a free entry
  DWORD thread;
  DWORD stamp;
};

static RecentWindow recent[MAX_RECENT];
static DWORD recentClock;  // the last stamp given
static DWORD eventsTaken;  // foreground events taken from the ring so far

static void Remember(HWND window) {
  if (!window) return;
  DWORD thread = GetWindowThreadProcessId(window, 0);
  if (!thread) return;
  // Its own entry, else a free one, else the one least recently in front.
  int slot = -1;
  int free = -1;
  int oldest = -1;
  for (int i = 0; i < MAX_RECENT && slot < 0; i++) {
    if (recent[i].window == window) {
      slot = i;
    } else if (!recent[i].window) {
      if (free < 0) free = i;
    } else if (oldest < 0 || recent[i].stamp < recent[oldest].stamp) {
      oldest = i;
    }
  }
  if (slot < 0) slot = free >= 0 ? free : oldest;
  recent[slot].window = window;
  recent[slot].thread = thread;
  recent[slot].stamp = ++recentClock;
}

void NoteRecentWindow(HWND window) {
  if (Settings.List.Order == 1) Remember(window);
}

// The events recorded since the last opening, oldest first. Each window's
// thread is read now: a window closed since its event whose handle a new
// window has already taken is taken for the new one. Windows rarely gives a
// handle again so soon (each handle carries a counter of its reuses). When more came
// than the ring holds, the oldest are lost; an event overwritten while it
// was read is passed over.
static void TakeForegroundEvents(void) {
  DWORD count = eventCount;
  if (count - eventsTaken > FOREGROUND_EVENTS) eventsTaken = count - FOREGROUND_EVENTS;
  for (; eventsTaken != count; eventsTaken++) {
    HWND window = eventWindows[eventsTaken % FOREGROUND_EVENTS];
    if (eventCount - eventsTaken > FOREGROUND_EVENTS) continue;
    Remember(window);
  }
}

void ForgetRecentWindows(void) {
  const RecentWindow none = {};
  for (int i = 0; i < MAX_RECENT; i++) recent[i] = none;
  recentClock = 0;
  eventsTaken = eventCount;
}

// Longest owner chain followed from a window seen in front to its row.
#define MAX_RECENT_OWNER_DEPTH 64

static int RowOfWindow(HWND window, int count) {
  for (int i = 0; i < count && i < MAX_TASKS; i++) {
    if (TaskList[i].window == window) return i;
  }
  return -1;
}

// The row that stands for a window seen in front: its own, else the row of
// its nearest owner that is listed (an owned dialog in front stands for its
// application's row); -1 when none.
static int RowInFront(HWND window, int count) {
  HWND link = window;
  for (int depth = 0; link && depth < MAX_RECENT_OWNER_DEPTH; depth++) {
    int row = RowOfWindow(link, count);
    if (row >= 0) return row;
    link = GetWindow(link, GW_OWNER);
  }
  return -1;
}

static DWORD rowStamp[MAX_TASKS];
static int stampedRows[MAX_RECENT];
static TaskEntry stampedEntries[MAX_RECENT];

void OrderRecentFirst(void) {
  if (Settings.List.Order != 1) return;
  TakeForegroundEvents();
  Remember(GetForegroundWindow());
  int count = CountTasks();
  for (int i = 0; i < count && i < MAX_TASKS; i++) rowStamp[i] = 0;
  for (int k = 0; k < MAX_RECENT; k++) {
    RecentWindow* seen = &recent[k];
    if (!seen->window) continue;
    // Closed, or its handle now names another thread's window.
    if (GetWindowThreadProcessId(seen->window, 0) != seen->thread) {
      seen->window = 0;
      continue;
    }
    int row = RowInFront(seen->window, count);
    if (row >= 0 && seen->stamp > rowStamp[row]) rowStamp[row] = seen->stamp;
  }
  // The stamped rows, newest first.
  int stamped = 0;
  for (int i = 0; i < count && i < MAX_TASKS && stamped < MAX_RECENT; i++) {
    if (!rowStamp[i]) continue;
    int at = stamped++;
    while (at > 0 && rowStamp[stampedRows[at - 1]] < rowStamp[i]) {
      stampedRows[at] = stampedRows[at - 1];
      at--;
    }
    stampedRows[at] = i;
  }
  if (!stamped) return;
  for (int k = 0; k < stamped; k++) stampedEntries[k] = TaskList[stampedRows[k]];
  // The other rows keep their order, moved down behind the stamped ones.
  int to = count - 1;
  for (int i = count - 1; i >= 0; i--) {
    if (!rowStamp[i]) TaskList[to--] = TaskList[i];
  }
  for (int k = 0; k < stamped; k++) TaskList[k] = stampedEntries[k];
}

int RecentInitialSelection(void) {
  int count = CountTasks();
  int row = RowInFront(GetForegroundWindow(), count);
  if (row < 0) return 0;
  return row + 1 < count ? row + 1 : row - 1;
}
