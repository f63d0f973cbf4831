// Switching among one application's windows: Alt and the key above Tab open
// the list narrowed, as grouping narrows it, to the application of the
// window in front.
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// Longest owner chain followed, as for the opening's selection.
#define MAX_OWNER_DEPTH 65536

// The row of the foreground window, or of the nearest window of its owner
// chain that is listed (a dialog in front stands for the window it belongs
// to); -1 when none is.
static int ForegroundRow(void) {
  HWND link = GetForegroundWindow();
  for (int depth = 0; link && depth < MAX_OWNER_DEPTH; depth++) {
    for (int i = 0; i < MAX_TASKS && TaskList[i].window; i++) {
      if (TaskList[i].window == link) return i;
    }
    link = GetWindow(link, GW_OWNER);
  }
  return -1;
}

int NarrowToForegroundApp(int rows, int back) {
  if (rows < 2) return rows;
  int row = ForegroundRow();
  if (row < 0) {
    selection = back ? rows - 1 : InitialSelection();
    return rows;
  }
  selection = row;
  int index = -1;
  int n = ToggleGrouping(1, &index);
  if (n <= 0) return n;
  grouped = 1;
  // The foreground window's row is always among its application's rows.
  if (index < 0 || index >= n) index = 0;
  if (back)
    selection = index == 0 ? n - 1 : index - 1;
  else
    selection = index + 1 >= n ? 0 : index + 1;
  return n;
}
