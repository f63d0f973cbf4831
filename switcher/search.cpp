// The search of the list that stays open: the typed text, the rows it keeps,
// and the line that shows it above the rows.
#include "host/host.h"
#include "settings/settings.h"
#include "switcher/access.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

WCHAR searchText[MAX_SEARCH + 1];
int searchLength;

// ToUnicodeEx leaves the keyboard's state alone (a dead key stays for the
// host's own translation of the same key), where the system knows the flag.
#define TRANSLATE_KEEPS_STATE 0x4

// Set while typing relists the rows: they change in place, the run and the
// window's size stay, and the paint draws only the places that changed.
static int relistInPlace;

// The rows changed: the run starts again from the top, the selection is the
// first row left, and the list is drawn anew at the size it has; a screen
// reader is told the row now selected (or the list, with none left).
void RelistRows(void) {
  firstShownRow = 0;
  ShowSelectedRow();
  previousSelection = -1;
  ReleaseLiveThumbnail();
  if (CountTasks() == 0) ShowWindow(PreviewWindow, SW_HIDE);
  if (relistInPlace)
    PaintChangedRowsNext();
  else
    painted = 0;
  InvalidateRect(SwitcherWindow, 0, FALSE);
  UpdateWindow(SwitcherWindow);
  NotifySelection();
}

// The rows that hold the text, from the list as it stood before the first
// character; the whole list again once the text is empty.
static void ApplySearch(void) {
  if (searchLength > 0) {
    if (!filterActive) BeginFilter();
    FilterTasks(searchText, searchLength);
  } else {
    EndFilter();
  }
  selection = 0;
  relistInPlace = 1;
  RelistRows();
  relistInPlace = 0;
}

static int IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
static int IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

int TypeSearchKey(WPARAM vk, LPARAM lParam) {
  BYTE keys[256];
  if (!GetKeyboardState(keys)) return 0;
  WCHAR typed[8];
  UINT scanCode = (UINT)((lParam >> 16) & 0xFF);
  int count = ToUnicodeEx((UINT)vk, scanCode, keys, typed, 8, TRANSLATE_KEEPS_STATE,
                          GetKeyboardLayout(0));
  // A dead key (-1) types nothing by itself.
  if (count <= 0) return 0;
  if (count > 8) count = 8;
  int changed = 0;
  for (int i = 0; i < count; i++) {
    WCHAR c = typed[i];
    // Control characters (Ctrl with a letter, Backspace, Enter) are no text.
    if (c < 0x20 || c == 0x7F) continue;
    // A pair that does not fit whole is left out whole.
    int units = IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(typed[i + 1]) ? 2 : 1;
    if (searchLength + units > MAX_SEARCH) break;
    for (int u = 0; u < units; u++) searchText[searchLength++] = typed[i + u];
    i += units - 1;
    changed = 1;
  }
  searchText[searchLength] = 0;
  if (changed) ApplySearch();
  return changed;
}

int EraseSearchChar(void) {
  if (searchLength <= 0) return 0;
  searchLength--;
  if (searchLength > 0 && IsLowSurrogate(searchText[searchLength]) &&
      IsHighSurrogate(searchText[searchLength - 1]))
    searchLength--;
  searchText[searchLength] = 0;
  ApplySearch();
  return 1;
}

int ClearSearch(void) {
  if (searchLength <= 0) return 0;
  searchLength = 0;
  searchText[0] = 0;
  ApplySearch();
  return 1;
}

// The line is the height of a row, above the first one: the text, and after
// it a bar where the next character goes. With clearBelow, below the last
// row left the rows the list has room for are cleared.
void PaintSearchLine(HDC dc, int clearBelow) {
  long long pitch = RowPitch();
  long long width = ScaleToListDpi(Settings.Window.Width);
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HGDIOBJ keptPen = pen ? SelectObject(dc, pen) : 0;
  SelectObject(dc, RowBrush());
  Rectangle(dc, 0, 0, ClampToInt(width), ClampToInt(pitch + ScaleToListDpi(1)));
  int rowsLeft = CountTasks() - firstShownRow;
  if (rowsLeft < 0) rowsLeft = 0;
  if (clearBelow && rowsLeft < shownRows) {
    long long top = (long long)(ListTopLines() + rowsLeft) * pitch + ScaleToListDpi(1);
    long long bottom = (long long)(ListTopLines() + shownRows) * pitch + ScaleToListDpi(8);
    Rectangle(dc, 0, ClampToInt(top), ClampToInt(width), ClampToInt(bottom));
  }
  WCHAR line[MAX_SEARCH + 2];
  int length = 0;
  for (int i = 0; i < searchLength && i < MAX_SEARCH; i++) line[length++] = searchText[i];
  line[length++] = '|';
  line[length] = 0;
  RECT textRect;
  textRect.left = ClampToInt(ScaleToListDpi(6));
  textRect.top = ClampToInt(ScaleToListDpi(3));
  textRect.right = ClampToInt(width - ScaleToListDpi(8));
  textRect.bottom = ClampToInt(pitch - ScaleToListDpi(1));
  DrawTextW(dc, line, length, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (keptPen) SelectObject(dc, keptPen);
  if (pen) DeleteObject(pen);
}
