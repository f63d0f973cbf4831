// The list that stays open: opened by Ctrl+Alt+Tab, or turned from a held
// list by Ctrl+Alt+Tab or Key.Search; its keys, its commit and its closing.
#include "activation/activation.h"
#include "host/host.h"
#include "settings/settings.h"
#include "switcher/access.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

int stickyList;

// The window that had the foreground when the list opened: Escape gives it
// back. And whether the list has held the foreground since.
static HWND stickyReturn;
static int stickyHadForeground;

int ListTopLines(void) { return stickyList ? 1 : 0; }

static int ShiftHeld(void) { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

static void RepaintNow(void) {
  InvalidateRect(SwitcherWindow, 0, FALSE);
  UpdateWindow(SwitcherWindow);
}

// The list is sized and placed before it is activated: some window systems
// make a popup that is active when it is sized a managed window. Where the
// host's thread may not take the foreground itself, the foreground window's
// thread is asked to hand it over, as for any switch.
static void TakeForeground(void) {
  SetForegroundWindow(SwitcherWindow);
  if (GetForegroundWindow() != SwitcherWindow && !IsConsoleForeground())
    ActivateWindow(SwitcherWindow);
  stickyHadForeground = GetForegroundWindow() == SwitcherWindow;
  SetTimer(SwitcherWindow, STICKY_CHECK_TIMER_ID, STICKY_CHECK_MS, 0);
}

static void BeginSticky(void) {
  stickyReturn = GetForegroundWindow();
  if (stickyReturn == SwitcherWindow) stickyReturn = 0;
  stickyList = 1;
  stickyHadForeground = 0;
  searchLength = 0;
  searchText[0] = 0;
  PrepareFilterTexts(grouped);
}

// A list shown for a held switch becomes the list that stays open: it grows
// by the search line while it is not yet active, then takes the foreground.
// It is the same opening for a screen reader; the focus, now the list's, is
// told again unless a step that tells it follows.
static void TurnSticky(int tellFocus) {
  // A list held back by the show delay is shown now, as the one that stays.
  DropHeldList();
  BeginSticky();
  ShowSwitcher(CountTasks());
  painted = 0;
  TakeForeground();
  RepaintNow();
  // Nothing for a list that was already on screen; a held one opens here.
  NotifyListOpened();
  if (tellFocus) NotifySelection();
}

static void Step(int back) {
  if (CountTasks() <= 0) return;
  SendMessageA(SwitcherWindow, back ? SWM_BACK : SWM_NEXT, 0, 0);
}

static void SelectRow(int row) {
  int count = CountTasks();
  if (count <= 0) return;
  if (row < 0) row = 0;
  if (row >= count) row = count - 1;
  if (row == selection) return;
  previousSelection = selection;
  selection = row;
  ShowSelectedRow();
  RepaintNow();
  NotifySelection();
}

void OnSticky(void) {
  int back = ShiftHeld();
  if (stickyList) {
    Step(back);
    return;
  }
  if (painted || showPending) {
    TurnSticky(0);
    Step(back);
    return;
  }
  mouseTracking = 0;
  moveCount = 0;
  previousSelection = -1;
  ChooseListMonitor();
  int n = BuildTaskList();
  if (n == 1) {
    HideSwitcher();
    selection = 0;
    ActivateWindow(TaskList[0].activationWindow);
    return;
  }
  if (n < 2) return;
  selection = back ? n - 1 : InitialSelection();
  BeginSticky();
  ShowSwitcher(n);
  // The list is the foreground window before its focus is told: a screen
  // reader announces the focus of the window in front.
  TakeForeground();
  RepaintNow();
  NotifyListOpened();
  NotifySelection();
}

void OnSearch(void) {
  if ((painted || showPending) && !stickyList) TurnSticky(1);
}

static void CloseSticky(void) {
  HideSwitcher();
  selection = 0;
  ClearMarks();
}

// Enter (or Space): the marks are carried out over every row, those the
// search left out too; else the selected window comes forward. The list
// holds the foreground, so it may always hand it on. The foreground moves
// before the list hides.
static void CommitSticky(void) {
  if (selection < 0 || selection >= CountTasks()) return;
  HWND target = TaskList[selection].activationWindow;
  EndFilter();
  if (AnyMarked()) {
    ExecuteMarks();
  } else if (GetForegroundWindow() == SwitcherWindow) {
    RestoreAndForeground(target);
  } else {
    ActivateWindow(target);
  }
  HideSwitcher();
  selection = 0;
}

static void MarkSelected(int kind) {
  if (painted && selection >= 0 && selection < CountTasks()) ToggleMark(kind);
}

// Alt with a configured key, while Alt is held and no switch of the hooks
// is under way: the keys of a held switch.
static int OnAltKey(LONG vk) {
  if (vk == VK_DOWN || vk == Settings.Key.Down) {
    Step(0);
  } else if (vk == VK_UP || vk == Settings.Key.Up) {
    Step(1);
  } else if (vk == VK_ESCAPE || vk == Settings.Key.Escape) {
    CloseSticky();
  } else if (vk == Settings.Key.Close) {
    MarkSelected(MARK_CLOSE);
  } else if (vk == Settings.Key.Minimize) {
    MarkSelected(MARK_MINIMIZE);
  } else if (vk == Settings.Key.Maximize) {
    MarkSelected(MARK_MAXIMIZE);
  } else if (vk == Settings.Key.Restore) {
    MarkSelected(MARK_RESTORE);
  } else if (vk == Settings.Key.Foreground) {
    MarkSelected(MARK_FOREGROUND);
  } else if (vk == Settings.Key.Gather) {
    StickyGather();
  } else if (vk == VK_TAB) {
    Step(ShiftHeld());
  }
  return 1;
}

int OnStickyKey(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!stickyList) return 0;
  // Alt's own keys go no further: the list has no menu to open.
  if (message == WM_SYSKEYUP || message == WM_SYSCHAR) return 1;
  if (message == WM_SYSKEYDOWN) return OnAltKey((LONG)wParam);
  if (message != WM_KEYDOWN) return 0;
  switch (wParam) {
    case VK_TAB:
      Step(ShiftHeld());
      return 1;
    case VK_DOWN:
    case VK_RIGHT:
      Step(0);
      return 1;
    case VK_UP:
    case VK_LEFT:
      Step(1);
      return 1;
    case VK_HOME:
      SelectRow(0);
      return 1;
    case VK_END:
      SelectRow(CountTasks() - 1);
      return 1;
    case VK_RETURN:
      CommitSticky();
      return 1;
    case VK_SPACE:
      // With text, a space is part of it.
      if (searchLength > 0) break;
      CommitSticky();
      return 1;
    case VK_ESCAPE:
      if (!ClearSearch()) CloseSticky();
      return 1;
    case VK_BACK:
      EraseSearchChar();
      return 1;
    default:
      break;
  }
  TypeSearchKey(wParam, lParam);
  return 1;
}

// Another window took the foreground (a click outside the list, a program
// that came forward): the list closes without switching. Before the list
// first held the foreground, the window that had it does not count.
void CheckStickyForeground(void) {
  if (!stickyList) return;
  HWND front = GetForegroundWindow();
  if (front == SwitcherWindow) {
    // A foreground handed over later than the opening: the focus told then
    // was a window's in the background, told again now that it counts.
    if (!stickyHadForeground) NotifySelection();
    stickyHadForeground = 1;
    return;
  }
  if (!stickyHadForeground && front == stickyReturn) return;
  CloseSticky();
}

// Gather narrows the rows the search keeps, or widens them back: the search
// is taken off, the list narrowed or widened around the selected window,
// and the search laid over it again. The window keeps its size.
void StickyGather(void) {
  if (selection < 0 || selection >= CountTasks()) return;
  HWND window = TaskList[selection].window;
  int searching = filterActive;
  if (searching) {
    int base = FilterBaseRow(selection);
    EndFilter();
    selection = base >= 0 ? base : 0;
  }
  int index = selection;
  int n = ToggleGrouping(grouped ? 0 : 1, &index);
  if (n > 0) {
    grouped = !grouped;
    selection = index >= 0 && index < n ? index : 0;
  }
  if (searching) {
    BeginFilter();
    int count = FilterTasks(searchText, searchLength);
    selection = 0;
    for (int i = 0; i < count; i++)
      if (TaskList[i].window == window) selection = i;
  }
  RelistRows();
}

void LeaveSticky(void) {
  if (!stickyList) return;
  stickyList = 0;
  KillTimer(SwitcherWindow, STICKY_CHECK_TIMER_ID);
  // Hidden while active, the list would hand the foreground to whichever
  // window the system picks (on some systems, none).
  if (GetForegroundWindow() == SwitcherWindow) {
    HWND back = stickyReturn && IsWindow(stickyReturn) ? stickyReturn : 0;
    for (int i = 0; !back && i < MAX_TASKS && TaskList[i].window; i++)
      if (IsWindow(TaskList[i].window)) back = TaskList[i].window;
    if (back) SetForegroundWindow(back);
  }
  stickyReturn = 0;
  stickyHadForeground = 0;
  searchLength = 0;
  searchText[0] = 0;
  filterActive = 0;
}
