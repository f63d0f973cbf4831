// The switcher window procedure, its state, and showing and hiding the list.
#include "switcher/switcher.h"

#include "activation/activation.h"
#include "hooks/hooks.h"
#include "switcher/access.h"
#include "host/host.h"
#include "settings/settings.h"
#include "tasks/tasks.h"

int selection;
int previousSelection;
int painted;
int grouped;
int previewReady;
int mouseTracking;
int moveCount;
int firstShownRow;
int shownRows;

// The window is rows x RowPitch + 8 high.
#define VERTICAL_MARGIN 8
// A client y above this hits no row.
#define TOP_DEAD_ZONE 3
// Longest owner chain followed; real chains are a few windows long, the limit
// only keeps a corrupt chain from looping.
#define MAX_OWNER_DEPTH 65536

long long IconSide(void) { return ScaleToListDpi((long long)Settings.Icon.Size * 16); }

long long RowPitch(void) { return ScaleToListDpi((long long)Settings.Icon.Size * 16 + 4); }

int ClampToInt(long long value) {
  if (value > 2147483647LL) return 2147483647;
  if (value < -2147483647LL - 1) return -2147483647 - 1;
  return (int)value;
}

// The hooks' switch whose Alt hold is watched, 0 when none is (a list
// another sender opened stays until its commit or cancel).
static int watchedSwitch;

// ---- Showing and hiding ------------------------------------------------------

int RowsShown(int rows, long long areaHeight) {
  long long pitch = RowPitch();
  // A negative pitch (a negative Icon.Size) makes every list fit.
  long long margin = ScaleToListDpi(VERTICAL_MARGIN);
  if (rows <= 0 || pitch <= 0 || (long long)rows * pitch + margin <= areaHeight) return rows;
  long long fit = (areaHeight - margin) / pitch;
  // A row taller than the area is still shown, alone.
  if (fit < 1) fit = 1;
  return fit < rows ? (int)fit : rows;
}

int ShowSelectedRow(void) {
  int first = firstShownRow;
  if (selection < firstShownRow) {
    firstShownRow = selection;
  } else if (selection - firstShownRow >= shownRows) {
    firstShownRow = selection - shownRows + 1;
  }
  if (firstShownRow < 0) firstShownRow = 0;
  return firstShownRow != first;
}

int IsShownRow(int row) {
  return row >= firstShownRow && row - firstShownRow < shownRows && row < CountTasks();
}

int ShownRowOffset(int row) { return row - firstShownRow + ListTopLines(); }

// Centred in the list area, at the DPI of the monitor it lies on, as tall as
// the rows shown, with the run that shows the selection from the list's top.
void ShowSwitcher(int rows) {
  RECT area;
  GetListArea(&area);
  TakeListDpi(&area);
  long long areaWidth = (long long)area.right - area.left;
  long long areaHeight = (long long)area.bottom - area.top;
  // The search line of the list that stays open takes a row's place.
  int topLines = ListTopLines();
  shownRows = RowsShown(rows + topLines, areaHeight) - topLines;
  if (shownRows < 1) shownRows = 1;
  firstShownRow = 0;
  ShowSelectedRow();
  long long width = ScaleToListDpi(Settings.Window.Width);
  long long listHeight =
      (long long)(shownRows + topLines) * RowPitch() + ScaleToListDpi(VERTICAL_MARGIN);
  // Signed divisions, truncated toward zero.
  long long x = area.left + (areaWidth - width) / 2;
  long long y = area.top + (areaHeight - listHeight) / 2;
  SetWindowPos(SwitcherWindow, HWND_TOPMOST, ClampToInt(x), ClampToInt(y), ClampToInt(width),
               ClampToInt(listHeight), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // A list placed anew (a grouping) moves its rows, the selected one too even
  // where its index stays: a live thumbnail is placed beside it afresh.
  ReleaseLiveThumbnail();
  if (Settings.Preview.Enable) SetTimer(SwitcherWindow, PREVIEW_TIMER_ID, PREVIEW_DELAY_MS, 0);
}

void HideSwitcher(void) {
  LeaveSticky();
  ShowWindow(SwitcherWindow, SW_HIDE);
  // Once hidden: a reader that asks for the list at the switch's end gets
  // no object of a list that is gone.
  NotifyListClosed();
  ShowWindow(PreviewWindow, SW_HIDE);
  ReleaseLiveThumbnail();
  painted = 0;
  previewReady = 0;
  grouped = 0;
  KillTimer(SwitcherWindow, PREVIEW_TIMER_ID);
  DropHeldList();
}

// The whole client area is drawn at the next WM_PAINT; the class background
// is not erased, so the rows a partial paint leaves alone keep their pixels.
static void Repaint(void) { InvalidateRect(SwitcherWindow, 0, FALSE); }

static void RepaintNow(void) {
  Repaint();
  UpdateWindow(SwitcherWindow);
}

// ---- Rows and selection ------------------------------------------------------

int RowFromY(int y) {
  if (y < ScaleToListDpi(TOP_DEAD_ZONE)) return -1;
  // The pitch is never 0 (Icon.Size x 16 + 4 has no root); a negative pitch
  // from a negative Icon.Size gives rows <= 0, which callers treat as none
  // when below 0. Such a list always fits, so its run starts at row 0.
  long long line = (long long)y / RowPitch();
  // The search line above the rows is no row.
  if (ListTopLines()) {
    line -= ListTopLines();
    if (line < 0) return -1;
  }
  return firstShownRow + (int)line;
}

int IsForegroundListed(HWND window) {
  if (!TaskList[0].window) return 0;
  // Each window of the owner chain is compared with every listed entry; the
  // chain is walked once rather than once per entry, with the same answer.
  HWND link = window;
  for (int depth = 0; link && depth < MAX_OWNER_DEPTH; depth++) {
    for (int i = 0; i < MAX_TASKS && TaskList[i].window; i++) {
      if (TaskList[i].window == link) return 1;
    }
    link = GetWindow(link, GW_OWNER);
  }
  return 0;
}

int InitialSelection(void) {
  if (!IsForegroundListed(GetForegroundWindow())) return 0;
  // Enumeration lists topmost windows first: k counts those above the first
  // window that is not topmost, or above the foreground window.
  int k = 0;
  while (k < MAX_TASKS) {
    HWND window = TaskList[k].window;
    if (!window) break;
    if (!(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST)) break;
    if (window == GetForegroundWindow()) break;
    k++;
  }
  int n = CountTasks();
  return k + 1 < n ? k + 1 : k - 1;
}

// An opening: the list's monitor first, which also decides which windows
// Window.ThisMonitorOnly keeps, then the list.
static int OpenTaskList(void) {
  ChooseListMonitor();
  return BuildTaskList();
}

// An opening that found exactly one window: it is brought forward at once and
// the list is not shown.
static void ActivateOnlyWindow(void) {
  HideSwitcher();
  selection = 0;
  ActivateWindow(TaskList[0].activationWindow);
}

// A search that left no row has nothing to step to.
static void StepForward(void) {
  int count = CountTasks();
  if (count <= 0) return;
  previousSelection = selection;
  selection = selection + 1 >= count ? 0 : selection + 1;
  // A held list moved: shown at once, with the selection moved.
  if (ShowHeldList()) return;
  ShowSelectedRow();
  RepaintNow();
  NotifySelection();
}

static void StepBack(void) {
  int count = CountTasks();
  if (count <= 0) return;
  previousSelection = selection;
  selection = selection <= 0 || selection > count ? count - 1 : selection - 1;
  if (ShowHeldList()) return;
  ShowSelectedRow();
  RepaintNow();
  NotifySelection();
}

// A row under the pointer that the selection may move to: any r below 0 is
// no row, and rows past the run or the list are never taken.
static int IsOtherListedRow(int r) { return r != selection && IsShownRow(r); }

static int MouseRow(LPARAM lParam) { return RowFromY(HIWORD(lParam)); }

// ---- Handlers, in the order of the message table -----------------------------

static void WatchSwitch(void);
static void EndWatchOfEndedSwitch(void);

// A list of n rows just opened, its selection set: shown now, or held back
// for the show delay.
static void ShowOpenedList(int n) {
  if (HoldBackList()) return;
  ShowSwitcher(n);
  // Showing a hidden list invalidates it, but a list still on screen from
  // an opening whose paint got no device context keeps its geometry: it is
  // invalidated here so that it is drawn in full now.
  RepaintNow();
  NotifyListOpened();
  NotifySelection();
}

static void OnNext(void) {
  WatchSwitch();
  mouseTracking = 0;
  if (painted || showPending) {
    StepForward();
    return;
  }
  moveCount = 0;
  previousSelection = -1;
  int n = OpenTaskList();
  if (n == 1) {
    ActivateOnlyWindow();
  } else if (n >= 2) {
    selection = InitialSelection();
    ShowOpenedList(n);
  }
}

static void OnCommit(void) {
  EndWatchOfEndedSwitch();
  // Alt's release leaves the list that stays open as it is.
  if ((!painted && !showPending) || stickyList) return;
  HideSwitcher();
  if (AnyMarked()) {
    ExecuteMarks();
  } else if (selection >= 0 && selection < MAX_TASKS) {
    ActivateWindow(TaskList[selection].activationWindow);
  }
  selection = 0;
}

static void OnPrev(void) {
  if (painted || showPending) StepBack();
}

static void OnBack(void) {
  WatchSwitch();
  if (painted || showPending) {
    StepBack();
    return;
  }
  int n = OpenTaskList();
  if (n == 1) {
    ActivateOnlyWindow();
  } else if (n >= 2) {
    selection = CountTasks() - 1;
    previousSelection = -1;
    ShowOpenedList(n);
  }
}

// Alt and the key above Tab: an opening narrowed to the foreground window's
// application; in an open list, a step as Tab's (back with Shift).
static void OnSameApp(int back) {
  WatchSwitch();
  mouseTracking = 0;
  if (painted || showPending) {
    if (back)
      StepBack();
    else
      StepForward();
    return;
  }
  moveCount = 0;
  previousSelection = -1;
  int n = NarrowToForegroundApp(OpenTaskList(), back);
  if (n == 1) {
    ActivateOnlyWindow();
  } else if (n >= 2) {
    ShowOpenedList(n);
  }
}

static void OnCancel(void) {
  EndWatchOfEndedSwitch();
  HideSwitcher();
  selection = 0;
  ClearMarks();
}

// ---- An Alt release that never reaches the hooks ----------------------------
//
// For as long as the hooks hold a switch on, whatever became of its list
// (shown, hidden by a click or by Escape, never shown because one window was
// found), Alt is checked every ALT_CHECK_MS. The watch starts at the switch's
// first step and ends with the switch.

static void WatchSwitch(void) {
  if (!switchingActive || switchNumber == watchedSwitch) return;
  watchedSwitch = switchNumber;
  SetTimer(SwitcherWindow, ALT_CHECK_TIMER_ID, ALT_CHECK_MS, 0);
}

static int WatchedSwitchEnded(void) {
  return !switchingActive || switchNumber != watchedSwitch;
}

static void EndWatch(void) {
  KillTimer(SwitcherWindow, ALT_CHECK_TIMER_ID);
  watchedSwitch = 0;
}

static void EndWatchOfEndedSwitch(void) {
  if (watchedSwitch && WatchedSwitchEnded()) EndWatch();
}

// Alt is up, and the hooks still hold the switch on: its release went where
// no hook saw it (the secure desktop, a program running as administrator in
// front). Its list closes as Escape closes it, and the hooks end the switch
// at their next event. Alt is read before the switch: the hooks end a switch
// whose release they see before the system's key state has that release.
static void CheckAltHeld(void) {
  int altDown = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
  if (!watchedSwitch || WatchedSwitchEnded()) {
    EndWatch();
    return;
  }
  if (altDown) return;
  abandonedSwitch = watchedSwitch;
  EndWatch();
  // The list that stays open is meant to outlive Alt: only the switch ends.
  if (!stickyList) OnCancel();
}

// Ctrl+Alt+Tab is a switch of the hooks too: Alt is watched as for any.
static void OnStickyOpening(void) {
  WatchSwitch();
  OnSticky();
}

static void OnShowValue(WPARAM value) {
  char text[32];
  wsprintfA(text, "%d", (int)value);
  MessageBoxA(0, text, "Nuv", MB_OK);
}

static void OnMark(int kind) {
  if (showPending)
    MarkHeldList(kind);
  else if (painted)
    ToggleMark(kind);
}

static void OnGather(void) {
  if (stickyList) {
    StickyGather();
    return;
  }
  int index = selection;
  int n = ToggleGrouping(grouped ? 0 : 1, &index);
  if (n <= 0) return;
  selection = index >= 0 && index < n ? index : 0;
  // A held list is regrouped off the screen; it shows as any held list does.
  if (!showPending) {
    ShowSwitcher(n);
    painted = 0;
    // A list of as many rows as the one shown changes no geometry, so nothing
    // would be invalid and UpdateWindow alone would paint nothing.
    RepaintNow();
  }
  grouped = !grouped;
  // A held list is told of once it shows.
  if (showPending) return;
  // A grouping of a hidden list (after a one-window opening) opens one.
  NotifyListOpened();
  NotifySelection();
}

static void OnMouseMove(LPARAM lParam) {
  if (!Settings.Mouse.Enable && !mouseTracking) return;
  if (moveCount < 2147483647) moveCount++;
  if (moveCount < MOVE_THRESHOLD) return;
  int r = MouseRow(lParam);
  if (!IsOtherListedRow(r)) return;
  previousSelection = selection;
  selection = r;
  Repaint();
  NotifySelection();
}

static void OnButtonDown(LPARAM lParam) {
  int r = MouseRow(lParam);
  if (!IsOtherListedRow(r)) return;
  mouseTracking = 1;
  moveCount = MOVE_THRESHOLD;
  previousSelection = selection;
  selection = r;
  Repaint();
  NotifySelection();
}

static void OnButtonUp(LPARAM lParam) {
  // A release that reaches the hidden switcher (any program may post one)
  // activates no row of a list the user no longer sees.
  if (!IsWindowVisible(SwitcherWindow)) return;
  int r = MouseRow(lParam);
  if (r < 0) return;
  // A release below the last row shown activates nothing, but still hides.
  SwitchToRow(IsShownRow(r) ? r : -1);
}

void SwitchToRow(int row) {
  if (row >= 0 && row < CountTasks()) {
    selection = row;
    RestoreAndForeground(TaskList[row].window);
  }
  selection = 0;
  HideSwitcher();
  ClearMarks();
}

LRESULT CALLBACK SwitcherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintSwitcher(window);
      return 0;
    case WM_GETOBJECT:
      return AnswerGetObject(window, wParam, lParam);
    case WM_TIMER:
      if (wParam == ALT_CHECK_TIMER_ID)
        CheckAltHeld();
      else if (wParam == SHOW_DELAY_TIMER_ID)
        OnShowDelayTimer();
      else if (wParam == STICKY_CHECK_TIMER_ID)
        CheckStickyForeground();
      else
        OnSwitcherTimer(wParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      OnButtonDown(lParam);
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp(lParam);
      return 0;
    case SWM_NEXT:
      OnNext();
      return 0;
    case SWM_COMMIT:
      OnCommit();
      return 0;
    case SWM_PREV:
      OnPrev();
      return 0;
    case SWM_BACK:
      OnBack();
      return 0;
    case SWM_CANCEL:
      OnCancel();
      return 0;
    case SWM_SHOW_VALUE:
      OnShowValue(wParam);
      return 0;
    case SWM_MARK_CLOSE:
      OnMark(MARK_CLOSE);
      return 0;
    case SWM_MARK_MINIMIZE:
      OnMark(MARK_MINIMIZE);
      return 0;
    case SWM_MARK_MAXIMIZE:
      OnMark(MARK_MAXIMIZE);
      return 0;
    case SWM_MARK_RESTORE:
      OnMark(MARK_RESTORE);
      return 0;
    case SWM_MARK_FOREGROUND:
      OnMark(MARK_FOREGROUND);
      return 0;
    case SWM_GATHER:
      OnGather();
      return 0;
    case SWM_SAME_APP:
      OnSameApp(0);
      return 0;
    case SWM_SAME_APP_BACK:
      OnSameApp(1);
      return 0;
    case SWM_STICKY:
      OnStickyOpening();
      return 0;
    case SWM_SEARCH:
      OnSearch();
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      if (OnStickyKey(message, wParam, lParam)) return 0;
      return DefWindowProcA(window, message, wParam, lParam);
    case SWM_QUIT:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
