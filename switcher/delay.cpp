// The show delay: a list that is open (built, a row selected) but kept off
// the screen for Window.ShowDelay milliseconds after its opening, so that a
// quick Alt+Tab switches without the list ever appearing. While it waits,
// nothing is drawn, captured or registered with the window manager; the
// selection, the marks and the grouping change as in a shown list.
#include "host/host.h"
#include "settings/settings.h"
#include "switcher/access.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

int showPending;

int HoldBackList(void) {
  int delay = Settings.Window.ShowDelay;
  if (delay <= 0) return 0;
  // SetTimer takes any elapse up to USER_TIMER_MAXIMUM and clamps above it.
  if (!SetTimer(SwitcherWindow, SHOW_DELAY_TIMER_ID, (UINT)delay, 0)) return 0;
  showPending = 1;
  // The switch has begun for screen readers (as the system's own switcher
  // announces it at once); its rows are told once they are on screen.
  NotifyListOpened();
  return 1;
}

int ShowHeldList(void) {
  if (!showPending) return 0;
  KillTimer(SwitcherWindow, SHOW_DELAY_TIMER_ID);
  showPending = 0;
  ShowSwitcher(CountTasks());
  // Drawn in full now, as an opening that shows at once is.
  InvalidateRect(SwitcherWindow, 0, FALSE);
  UpdateWindow(SwitcherWindow);
  // Screen readers hear of the selected row once it is on screen.
  NotifySelection();
  return 1;
}

void DropHeldList(void) {
  if (!showPending) return;
  KillTimer(SwitcherWindow, SHOW_DELAY_TIMER_ID);
  showPending = 0;
}

void OnShowDelayTimer(void) {
  // A tick left queued by a closing, or posted by another program, only
  // stops the timer.
  KillTimer(SwitcherWindow, SHOW_DELAY_TIMER_ID);
  ShowHeldList();
}

void MarkHeldList(int kind) {
  ToggleSelectedMark(kind);
  int count = CountTasks();
  previousSelection = selection;
  selection = selection + 1 >= count ? 0 : selection + 1;
}
