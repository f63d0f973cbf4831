// Painting the switcher's rows: the complete paint after showing, the partial
// paint of the two rows a selection move touches, the partial paint of the
// places whose rows changed under typing, and one row.
#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// NONCLIENTMETRICS without its last field, iPaddedBorderWidth: the size every
// supported system accepts.
#define NONCLIENTMETRICS_SIZE 340
// How every row's text is drawn (DrawTextW): one line, centred vertically, a
// long title shortened with an ellipsis, and the title as it is: an '&' is
// drawn, not taken for a mnemonic prefix.
#define TITLE_FORMAT (DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX)
// A title of at most 1023 UTF-16 units, after a label of at most 6 ("[C] - ").
#define TITLE_CHARS 1024
#define TEXT_BUFFER 1032

// The first row of the run the window shows, as last drawn: a paint after the
// run has moved draws every row of it.
static int drawnFirstRow;

// What each place of the run (0 for its first row) shows, as last drawn:
// the entry's window (0 for none), icon and mark, and whether it was drawn
// highlighted. Places from drawnReach on hold nothing.
struct DrawnPlace {
  HWND window;
  HICON icon;
  int mark;
  int highlighted;
};
static DrawnPlace drawnPlaces[MAX_TASKS];
static int drawnReach;
// The next paint draws only the places whose rows changed.
static int changedRowsNext;

static void ForgetDrawnPlaces(int from) {
  const DrawnPlace none = {};
  for (int i = from; i < drawnReach; i++) drawnPlaces[i] = none;
  if (drawnReach > from) drawnReach = from;
}

// The menu font at the list's DPI, where the system gives fonts for a DPI
// and the list is drawn per monitor; 0 when it cannot be had.
static HFONT MakeMenuFontForDpi(void) {
  if (!popupsPerMonitor || !user32SystemParametersInfoForDpi || listDpi <= 0) return 0;
  NONCLIENTMETRICSW metrics;
  unsigned char* bytes = (unsigned char*)&metrics;
  for (unsigned i = 0; i < sizeof metrics; i++) bytes[i] = 0;
  // Windows 10 has the whole structure.
  metrics.cbSize = sizeof metrics;
  if (!user32SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                        (UINT)listDpi))
    return 0;
  return CreateFontIndirectW(&metrics.lfMenuFont);
}

// The system's menu font, made anew at every paint; 0 when it cannot be made,
// and the paint then draws with the DC's font.
HFONT MakeMenuFont(void) {
  HFONT font = MakeMenuFontForDpi();
  if (font) return font;
  NONCLIENTMETRICSA metrics;
  unsigned char* bytes = (unsigned char*)&metrics;
  for (unsigned i = 0; i < sizeof metrics; i++) bytes[i] = 0;
  metrics.cbSize = NONCLIENTMETRICS_SIZE;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, NONCLIENTMETRICS_SIZE, &metrics, 0);
  return CreateFontIndirectA(&metrics.lfMenuFont);
}

static const char* MarkLabel(int mark) {
  switch (mark) {
    case MARK_CLOSE: return "C";
    case MARK_MINIMIZE: return "N";
    case MARK_MAXIMIZE: return "M";
    case MARK_RESTORE: return "R";
    case MARK_FOREGROUND: return "F";
    default: return 0;
  }
}

// The row's text in UTF-16: the current title, after "[label] - " when the
// entry is marked. The title is read straight behind the label, so the text
// is the "[%s] - %s" of the two in one buffer, without a formatter's length
// limit.
int BuildRowText(const TaskEntry* entry, WCHAR* text) {
  int length = 0;
  const char* label = MarkLabel(entry->mark);
  if (label) {
    text[length++] = '[';
    for (int i = 0; label[i]; i++) text[length++] = (WCHAR)label[i];
    text[length++] = ']';
    text[length++] = ' ';
    text[length++] = '-';
    text[length++] = ' ';
  }
  text[length] = 0;
  int title = ReadWindowTitle(entry->window, text + length, TITLE_CHARS);
  if (title < 0) title = 0;
  if (title > TITLE_CHARS - 1) title = TITLE_CHARS - 1;
  length += title;
  text[length] = 0;
  return length;
}

// The row's icon in a square of side pixels: above 96 DPI (side larger than
// side96) one made sharp at that size where the window's is smaller. An icon
// that cannot be drawn (its program destroyed it, or it belongs to another
// process where the window system keeps icons per process) gives way to its
// class's icon, else the system's, and is not shown again.
static void DrawRowIcon(HDC dc, int row, int x, int y, int side, int side96) {
  HICON icon = TaskList[row].icon;
  int drawn = side;
  HICON shown = icon;
  if (side > side96) shown = SizedTaskIcon(icon, TaskList[row].modulePath, side, &drawn);
  int offset = (side - drawn) / 2;
  if (DrawIconEx(dc, x + offset, y + offset, shown, drawn, drawn, 0, 0, DI_NORMAL)) return;
  HICON fallback = DropTaskIcon(TaskList[row].window, icon);
  if (!fallback || !DrawIconEx(dc, x, y, fallback, side, side, 0, 0, DI_NORMAL)) {
    fallback = LoadIconA(0, IDI_WINLOGO);
    DrawIconEx(dc, x, y, fallback, side, side, 0, 0, DI_NORMAL);
  }
  TaskList[row].icon = fallback;
}

// The row's background, icon and text, without the preview.
static void DrawRow(HDC dc, int row, HBRUSH background) {
  const TaskEntry* entry = &TaskList[row];
  // Every length of the table is its length at 96 DPI, scaled to the list's.
  long long side96 = (long long)Settings.Icon.Size * 16;
  long long width96 = Settings.Window.Width;
  long long side = IconSide();
  long long top = (long long)ShownRowOffset(row) * RowPitch();

  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HGDIOBJ keptPen = pen ? SelectObject(dc, pen) : 0;
  // The brush that was selected before is not put back: every brush drawn
  // with here outlives the paint (the system's, or the theme's).
  if (background) SelectObject(dc, background);

  Rectangle(dc, 0, ClampToInt(top + ScaleToListDpi(1)), ClampToInt(ScaleToListDpi(width96 - 6)),
            ClampToInt(top + ScaleToListDpi(side96 + 6)));
  long long inset = ScaleToListDpi(3);
  DrawRowIcon(dc, row, ClampToInt(inset), ClampToInt(top + inset), ClampToInt(side),
              ClampToInt(side96));

  WCHAR text[TEXT_BUFFER];
  int length = BuildRowText(entry, text);
  RECT titleRect;
  titleRect.left = ClampToInt(ScaleToListDpi(side96 + 6));
  titleRect.top = ClampToInt(top + inset);
  titleRect.right = ClampToInt(ScaleToListDpi(width96 - 8));
  titleRect.bottom = ClampToInt(top + ScaleToListDpi(3 + side96));
  DrawTextW(dc, text, length, &titleRect, TITLE_FORMAT);

  if (keptPen) SelectObject(dc, keptPen);
  if (pen) DeleteObject(pen);

  int place = row - firstShownRow;
  if (place >= 0 && place < MAX_TASKS) {
    // The icon as drawn: a fallback has taken the entry's place.
    DrawnPlace* drawn = &drawnPlaces[place];
    drawn->window = entry->window;
    drawn->icon = entry->icon;
    drawn->mark = entry->mark;
    drawn->highlighted = row == selection;
    if (place >= drawnReach) drawnReach = place + 1;
  }
}

void PaintRow(HDC dc, int row, HBRUSH background) {
  if (row < 0 || row >= MAX_TASKS) return;
  DrawRow(dc, row, background);
  if (row == selection && Settings.Preview.Enable && previewReady)
    DrawPreview(TaskList[row].window, row);
}

static int IsListedRow(int row) {
  return row >= 0 && row < MAX_TASKS && TaskList[row].window && TaskList[row].activationWindow;
}

// The theme's frame inside the selected row's background, as four bands of
// its brush; nothing when the theme has none.
static void DrawSelectionFrame(HDC dc, int row) {
  int frame = SelectionFrameWidth();
  if (frame <= 0) return;
  long long side96 = (long long)Settings.Icon.Size * 16;
  long long top = (long long)ShownRowOffset(row) * RowPitch() + ScaleToListDpi(1);
  long long bottom = (long long)ShownRowOffset(row) * RowPitch() + ScaleToListDpi(side96 + 6);
  long long right = ScaleToListDpi((long long)Settings.Window.Width - 6);
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HGDIOBJ keptPen = pen ? SelectObject(dc, pen) : 0;
  SelectObject(dc, SelectionFrameBrush());
  // Without a pen, Rectangle fills up to one pixel short of its right and
  // bottom edges, as the row's background does.
  Rectangle(dc, 0, ClampToInt(top), ClampToInt(right), ClampToInt(top + frame + 1));
  Rectangle(dc, 0, ClampToInt(bottom - 1 - frame), ClampToInt(right), ClampToInt(bottom));
  Rectangle(dc, 0, ClampToInt(top), frame + 1, ClampToInt(bottom));
  Rectangle(dc, ClampToInt(right - 1 - frame), ClampToInt(top), ClampToInt(right),
            ClampToInt(bottom));
  if (keptPen) SelectObject(dc, keptPen);
  if (pen) DeleteObject(pen);
}

// The selected row in the highlight colours, the text colour put back after.
static void DrawHighlighted(HDC dc, int row, void (*draw)(HDC, int, HBRUSH)) {
  COLORREF keptColor = SetTextColor(dc, SelectedTextColor());
  draw(dc, row, SelectedRowBrush());
  DrawSelectionFrame(dc, row);
  SetTextColor(dc, keptColor);
}

static void PaintSelectedRow(HDC dc) {
  if (!IsShownRow(selection)) return;
  DrawHighlighted(dc, selection, PaintRow);
}

// Every row of the run, the selected one last in the highlight colours.
static void PaintAllRows(HDC dc) {
  HBRUSH menu = RowBrush();
  for (int i = firstShownRow; i < MAX_TASKS && i - firstShownRow < shownRows; i++) {
    if (i == selection) continue;
    if (!IsListedRow(i)) break;
    PaintRow(dc, i, menu);
  }
  PaintSelectedRow(dc);
}

// The row that lost the selection, when it is still a row of the list (not
// -1 after an opening, not past the end after a grouping), and the selected
// row.
static void PaintMovedRows(HDC dc) {
  if (previousSelection >= 0 && previousSelection < MAX_TASKS &&
      TaskList[previousSelection].window && IsShownRow(previousSelection)) {
    PaintRow(dc, previousSelection, RowBrush());
  }
  PaintSelectedRow(dc);
}

static int DiffersFromDrawn(int place, int row) {
  const DrawnPlace* drawn = &drawnPlaces[place];
  const TaskEntry* entry = &TaskList[row];
  return place >= drawnReach || drawn->window != entry->window || drawn->icon != entry->icon ||
         drawn->mark != entry->mark || drawn->highlighted != (row == selection);
}

// The places of the run whose rows differ from what they show, with the
// result of a complete paint: rows in the menu colours from the top, the
// selected one last. Where the DPI's rounding makes a row's background reach
// one line into the next row's, a row drawn again is followed by the rows a
// complete paint draws after it over that line: every row below it, and the
// selected row after a neighbour. The places the rows no longer reach are
// cleared as the complete paint clears them, after the rows.
static void PaintChangedRows(HDC dc) {
  static unsigned char again[MAX_TASKS];
  long long side96 = (long long)Settings.Icon.Size * 16;
  int overlap = ScaleToListDpi(side96 + 6) - 1 > RowPitch() + ScaleToListDpi(1);
  int places = shownRows < MAX_TASKS ? shownRows : MAX_TASKS;
  int rowsLeft = 0;
  while (rowsLeft < places && IsListedRow(firstShownRow + rowsLeft)) rowsLeft++;
  int selectedPlace = IsShownRow(selection) ? selection - firstShownRow : -1;
  for (int p = 0; p < rowsLeft; p++) {
    int row = firstShownRow + p;
    again[p] = (unsigned char)DiffersFromDrawn(p, row);
    if (overlap && p > 0 && again[p - 1] && p - 1 != selectedPlace) again[p] = 1;
  }
  if (overlap && selectedPlace >= 0 &&
      ((selectedPlace > 0 && again[selectedPlace - 1]) ||
       (selectedPlace + 1 < rowsLeft && again[selectedPlace + 1])))
    again[selectedPlace] = 1;
  HBRUSH menu = RowBrush();
  for (int p = 0; p < rowsLeft; p++) {
    if (!again[p]) continue;
    if (p != selectedPlace) PaintRow(dc, firstShownRow + p, menu);
  }
  if (selectedPlace >= 0 && again[selectedPlace]) {
    DrawHighlighted(dc, selection, PaintRow);
  } else if (selectedPlace >= 0 && Settings.Preview.Enable && previewReady) {
    DrawPreview(TaskList[selection].window, selection);
  }
  // The last row drawn again may reach into the cleared area.
  int clear = rowsLeft < places &&
              (drawnReach > rowsLeft || (overlap && rowsLeft > 0 && again[rowsLeft - 1]));
  PaintSearchLine(dc, clear);
  ForgetDrawnPlaces(rowsLeft);
}

void PaintChangedRowsNext(void) {
  if (painted) changedRowsNext = 1;
}

void PaintRowNow(int row) {
  // A row outside the run on screen is drawn when the run reaches it.
  if (!painted || !SwitcherWindow || !IsListedRow(row) || !IsShownRow(row)) return;
  HDC dc = GetDC(SwitcherWindow);
  if (!dc) return;
  HFONT font = MakeMenuFont();
  HGDIOBJ keptFont = font ? SelectObject(dc, font) : 0;
  SetBkMode(dc, TRANSPARENT);
  SetRowTextColor(dc);
  if (row == selection) {
    DrawHighlighted(dc, row, DrawRow);
  } else {
    DrawRow(dc, row, RowBrush());
  }
  if (keptFont) SelectObject(dc, keptFont);
  ReleaseDC(SwitcherWindow, dc);
  if (font) DeleteObject(font);
}

void PaintSwitcher(HWND window) {
  int complete = !painted;
  int wholeRun = complete || drawnFirstRow != firstShownRow;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc) {
    HFONT font = MakeMenuFont();
    HGDIOBJ keptFont = font ? SelectObject(dc, font) : 0;
    SetBkMode(dc, TRANSPARENT);
    SetRowTextColor(dc);
    if (wholeRun) {
      ForgetDrawnPlaces(0);
      PaintAllRows(dc);
      if (stickyList) PaintSearchLine(dc, 1);
    } else if (changedRowsNext && stickyList) {
      PaintChangedRows(dc);
    } else {
      PaintMovedRows(dc);
    }
    if (keptFont) SelectObject(dc, keptFont);
    EndPaint(window, &paint);
    if (font) DeleteObject(font);
    drawnFirstRow = firstShownRow;
    changedRowsNext = 0;
    // A paint that reaches the switcher while it is hidden (any program may
    // send WM_PAINT) does not make it count as shown.
    if (complete && IsWindowVisible(window)) painted = 1;
  }
  // Neither paint looks at the update region. Without a DC nothing was
  // drawn, and a window left invalid would get WM_PAINT at every message
  // retrieval.
  ValidateRect(window, 0);
}
