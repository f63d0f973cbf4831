// Screen readers and magnifiers: the switch events, and the list as an
// Active Accessibility object that answers for its rows.
#include "switcher/access.h"

#include "host/host.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// The opening announced by EVENT_SYSTEM_SWITCHSTART and not yet closed.
static int switchAnnounced;

void NotifyListOpened(void) {
  if (switchAnnounced || !SwitcherWindow) return;
  switchAnnounced = 1;
  NotifyWinEvent(EVENT_SYSTEM_SWITCHSTART, SwitcherWindow, OBJID_CLIENT, CHILDID_SELF);
}

void NotifySelection(void) {
  if (!switchAnnounced || selection < 0 || selection >= CountTasks()) return;
  // Selection first: a reader that follows the focus then finds the row
  // already selected.
  NotifyWinEvent(EVENT_OBJECT_SELECTION, SwitcherWindow, OBJID_CLIENT, selection + 1);
  NotifyWinEvent(EVENT_OBJECT_FOCUS, SwitcherWindow, OBJID_CLIENT, selection + 1);
}

void NotifyRowChanged(int row) {
  if (!switchAnnounced || row < 0 || row >= CountTasks()) return;
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, SwitcherWindow, OBJID_CLIENT, row + 1);
}

void NotifyListClosed(void) {
  if (!switchAnnounced) return;
  switchAnnounced = 0;
  NotifyWinEvent(EVENT_SYSTEM_SWITCHEND, SwitcherWindow, OBJID_CLIENT, CHILDID_SELF);
}

LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, WM_GETOBJECT, wParam, lParam);
}

void StopAccess(void) { NotifyListClosed(); }
