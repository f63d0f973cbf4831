// Icons of the listed windows, kept from one opening to the next.
//
// An opening never waits for an icon: each row is drawn with what is known
// (the icon the window gave before, else its class's icon, else the
// system's), and the window is asked again with SendMessageCallbackA. The
// answers come on this thread when it next retrieves messages; one that
// changes a row's icon while the list is shown redraws that row alone. A
// window that does not answer simply keeps what is known.
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// The two questions of a window, as bits of asked and answered.
#define ASKED_SMALL 1
#define ASKED_BIG 2

struct KeptIcon {
  HWND window;      // 0 marks a free slot
  DWORD thread;     // with process, tells a handle given to a new window
  DWORD process;
  HICON icon;       // what its rows show
  HICON small;      // the answers to ICON_SMALL and ICON_BIG
  HICON big;
  int pending;      // questions sent and not answered yet
  int answered;     // questions answered since they were last sent
  DWORD serial;     // tells answers to this slot's window from older ones
  int used;         // a row of the current opening shows it
};

static KeptIcon keptIcons[MAX_TASKS];
// Slots at and past this index are free.
static int keptEnd;
// Never reset, so that an answer to a slot's earlier window never matches.
static DWORD nextSerial;
// Told of each row of TaskList whose icon an answer changed.
static void (*rowIconChanged)(int row);
// Questions sent whose answer has not come, whatever became of their slot;
// also never reset, since each answer still calls IconAnswered.
static int outstanding;

// The window whose icon each row of the current opening shows (the owner
// root or parent for owned windows and children), with the row's window.
static HWND rowWindow[MAX_TASKS];
static HWND rowSource[MAX_TASKS];
static int rowCount;

static int FindKept(HWND window) {
  for (int i = 0; i < keptEnd && i < MAX_TASKS; i++) {
    if (keptIcons[i].window == window) return i;
  }
  return -1;
}

static void FreeSlot(int slot) {
  const KeptIcon none = {};
  keptIcons[slot] = none;
  while (keptEnd > 0 && !keptIcons[keptEnd - 1].window) keptEnd--;
}

static int NewSlot(HWND window, DWORD thread, DWORD process) {
  int slot = -1;
  for (int i = 0; i < keptEnd && i < MAX_TASKS; i++) {
    if (!keptIcons[i].window) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    if (keptEnd >= MAX_TASKS) return -1;
    slot = keptEnd++;
  }
  const KeptIcon none = {};
  keptIcons[slot] = none;
  keptIcons[slot].window = window;
  keptIcons[slot].thread = thread;
  keptIcons[slot].process = process;
  keptIcons[slot].serial = ++nextSerial;
  return slot;
}

static HICON ClassIcon(HWND window, int index) {
  return (HICON)(ULONG_PTR)GetClassLongA(window, index);
}

// The icon by the Icon.Size preference once the answers are in: the small
// answer, the class's small icon, the big answer, the class's icon (the big
// ones alone for other sizes). 0 while a question that comes before the
// first icon found is not answered yet, and when no source has one.
static HICON PreferredIcon(const KeptIcon* kept, int* decided) {
  *decided = 0;
  HICON icon;
  if (Settings.Icon.Size == 1) {
    if (!(kept->answered & ASKED_SMALL)) return 0;
    if (kept->small) {
      *decided = 1;
      return kept->small;
    }
    if ((icon = ClassIcon(kept->window, GCL_HICONSM))) {
      *decided = 1;
      return icon;
    }
  }
  if (!(kept->answered & ASKED_BIG)) return 0;
  *decided = 1;
  if (kept->big) return kept->big;
  return ClassIcon(kept->window, GCL_HICON);
}

// Every row that shows the window's icon gets the new one: in the list as
// shown (and the row handler told) and in the full list that a grouping
// keeps aside (stale after the grouping ends, and overwritten at the next).
static void ShowNewIcon(HWND source, HICON icon) {
  for (int k = 0; k < rowCount && k < MAX_TASKS; k++) {
    if (rowSource[k] != source) continue;
    HWND window = rowWindow[k];
    for (int i = 0; i < MAX_TASKS && TaskList[i].window; i++) {
      if (TaskList[i].window != window || TaskList[i].icon == icon) continue;
      TaskList[i].icon = icon;
      if (rowIconChanged) rowIconChanged(i);
    }
    for (int i = 0; i < MAX_TASKS && SavedList[i].window; i++) {
      if (SavedList[i].window == window) SavedList[i].icon = icon;
    }
  }
}

static void CALLBACK IconAnswered(HWND window, UINT message, ULONG_PTR data, LRESULT result) {
  if (outstanding > 0) outstanding--;
  int kind = (int)(data & 3);
  DWORD serial = (DWORD)(data >> 2);
  int slot = FindKept(window);
  if (slot < 0 || message != WM_GETICON) return;
  KeptIcon* kept = &keptIcons[slot];
  if ((kept->serial & 0x3FFFFFFF) != serial || !(kept->pending & kind)) return;
  kept->pending &= ~kind;
  kept->answered |= kind;
  if (kind == ASKED_SMALL) kept->small = (HICON)result;
  if (kind == ASKED_BIG) kept->big = (HICON)result;
  int decided = 0;
  HICON icon = PreferredIcon(kept, &decided);
  if (!decided) return;
  // Neither the window nor its class has one: the row shows the system's.
  if (!icon) icon = LoadIconA(0, IDI_WINLOGO);
  if (icon == kept->icon) return;
  kept->icon = icon;
  ShowNewIcon(window, icon);
}

static void Ask(KeptIcon* kept, int kind) {
  // A question still unanswered (its window's thread is busy or hung) is not
  // asked again: its answer is still to come, and the thread's queue does
  // not grow with each opening.
  if (kept->pending & kind) return;
  kept->answered &= ~kind;
  ULONG_PTR data = ((ULONG_PTR)(kept->serial & 0x3FFFFFFF) << 2) | (ULONG_PTR)kind;
  WPARAM which = kind == ASKED_SMALL ? ICON_SMALL : ICON_BIG;
  kept->pending |= kind;
  // Counted first: a window of this thread answers before the call returns.
  outstanding++;
  if (!SendMessageCallbackA(kept->window, WM_GETICON, which, 0, IconAnswered, data)) {
    outstanding--;
    kept->pending &= ~kind;
  }
}

HICON KnownTaskIcon(HWND window, DWORD thread, DWORD process) {
  if (!thread) thread = GetWindowThreadProcessId(window, &process);
  int slot = FindKept(window);
  // The handle now belongs to another window: what was kept is not its icon.
  if (slot >= 0 && (keptIcons[slot].thread != thread || keptIcons[slot].process != process)) {
    FreeSlot(slot);
    slot = -1;
  }
  if (slot < 0) slot = NewSlot(window, thread, process);
  if (slot >= 0) {
    KeptIcon* kept = &keptIcons[slot];
    kept->used = 1;
    if (Settings.Icon.Size == 1) Ask(kept, ASKED_SMALL);
    Ask(kept, ASKED_BIG);
  }
  // Asked first: a window of this thread has answered already.
  HICON icon = slot >= 0 ? keptIcons[slot].icon : 0;
  if (!icon) {
    if (Settings.Icon.Size == 1) icon = ClassIcon(window, GCL_HICONSM);
    if (!icon) icon = ClassIcon(window, GCL_HICON);
  }
  return icon;
}

void BeginIconRound(void) {
  rowCount = 0;
  for (int i = 0; i < keptEnd && i < MAX_TASKS; i++) keptIcons[i].used = 0;
}

void NoteRowIcon(int row, HWND window, HWND source) {
  if (row < 0 || row >= MAX_TASKS) return;
  rowWindow[row] = window;
  rowSource[row] = source;
  if (row >= rowCount) rowCount = row + 1;
}

// A window that no row showed keeps its icon (it may be on another monitor,
// or filtered out this time) unless it is gone, or its handle now belongs to
// a window of another thread or process; a late answer for a forgotten
// window finds nothing.
void EndIconRound(void) {
  for (int i = 0; i < keptEnd && i < MAX_TASKS; i++) {
    KeptIcon* kept = &keptIcons[i];
    if (!kept->window || kept->used) continue;
    DWORD process = 0;
    DWORD thread = GetWindowThreadProcessId(kept->window, &process);
    if (!thread || thread != kept->thread || process != kept->process) FreeSlot(i);
  }
}

HICON DropTaskIcon(HWND window, HICON failed) {
  HWND source = window;
  for (int k = 0; k < rowCount && k < MAX_TASKS; k++) {
    if (rowWindow[k] == window) {
      source = rowSource[k];
      break;
    }
  }
  int slot = FindKept(source);
  if (slot >= 0) {
    KeptIcon* kept = &keptIcons[slot];
    if (kept->icon == failed) kept->icon = 0;
    if (kept->small == failed) kept->small = 0;
    if (kept->big == failed) kept->big = 0;
  }
  for (int i = 0; i < MAX_TASKS && SavedList[i].window; i++) {
    if (SavedList[i].window == window && SavedList[i].icon == failed) SavedList[i].icon = 0;
  }
  HICON icon = 0;
  if (Settings.Icon.Size == 1) icon = ClassIcon(source, GCL_HICONSM);
  if (!icon || icon == failed) icon = ClassIcon(source, GCL_HICON);
  return icon == failed ? 0 : icon;
}

void SetRowIconHandler(void (*handler)(int row)) { rowIconChanged = handler; }

int OutstandingIconQueries(void) { return outstanding; }

void ForgetTaskIcons(void) {
  const KeptIcon none = {};
  for (int i = 0; i < keptEnd && i < MAX_TASKS; i++) keptIcons[i] = none;
  keptEnd = 0;
  rowCount = 0;
  ForgetSizedIcons();
}
