// Marked window actions: toggling a mark on the selected row, and carrying
// the marks of the current list out when Alt is released.
#include "activation/activation.h"
#include "host/host.h"
#include "switcher/access.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// A scan of the current list ends at the first entry that is not a listed
// window, or at the end of the table.
static int IsListedEntry(int i) { return TaskList[i].window && TaskList[i].activationWindow; }

void ToggleSelectedMark(int kind) {
  // Only the window procedure calls this, while a list is open, so the
  // selection names a row; an index outside the table is still never used.
  if (selection >= 0 && selection < MAX_TASKS) {
    TaskEntry* entry = &TaskList[selection];
    entry->mark = entry->mark == kind ? MARK_NONE : kind;
    // The row's name carries the mark's label.
    NotifyRowChanged(selection);
  }
}

void ToggleMark(int kind) {
  ToggleSelectedMark(kind);
  // The nested SWM_NEXT moves on and repaints the row just marked.
  SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
}

int AnyMarked(void) {
  for (int i = 0; i < MAX_TASKS && IsListedEntry(i); i++) {
    if (TaskList[i].mark != MARK_NONE) return 1;
  }
  return 0;
}

void ClearMarks(void) {
  for (int i = 0; i < MAX_TASKS && IsListedEntry(i); i++) TaskList[i].mark = MARK_NONE;
}

void ExecuteMarks(void) {
  HWND remembered = 0;
  for (int i = 0; i < MAX_TASKS && IsListedEntry(i); i++) {
    HWND w = TaskList[i].window;
    switch (TaskList[i].mark) {
      case MARK_CLOSE:
        PostMessageA(w, WM_CLOSE, 0, 0);
        break;
      case MARK_MINIMIZE:
        PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
      case MARK_MAXIMIZE:
        PostMessageA(w, WM_SYSCOMMAND, IsZoomed(w) ? SC_RESTORE : SC_MAXIMIZE, 0);
        remembered = w;
        break;
      case MARK_RESTORE:
        PostMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
        remembered = w;
        break;
      case MARK_FOREGROUND:
        ActivateWindow(w);
        break;
      default:
        break;
    }
    TaskList[i].mark = MARK_NONE;
  }
  // Activated last, after every foreground-marked window.
  if (remembered) ActivateWindow(remembered);
}
