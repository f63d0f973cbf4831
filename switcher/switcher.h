// The switcher window: its messages, its state, showing and hiding, painting,
// the preview and the marks.
#pragma once

#include "platform/platform.h"

// Private messages of the switcher window. Everything the plug-in posts or
// sends itself carries wParam 0 and lParam 0.
#define SWM_NEXT 0x800
#define SWM_COMMIT 0x801
#define SWM_PREV 0x802
#define SWM_BACK 0x803
#define SWM_CANCEL 0x804
#define SWM_SHOW_VALUE 0x805
#define SWM_MARK_CLOSE 0x807
#define SWM_MARK_MINIMIZE 0x808
#define SWM_MARK_MAXIMIZE 0x809
#define SWM_MARK_RESTORE 0x80A
#define SWM_MARK_FOREGROUND 0x80B
#define SWM_GATHER 0x80C
#define SWM_QUIT 0x80E
// The list that stays open: Ctrl+Alt+Tab, and Key.Search during a held switch.
#define SWM_STICKY 0x820
#define SWM_SEARCH 0x821
// Alt and the key above Tab (its scan code), with Shift: back.
#define SWM_SAME_APP 0x822
#define SWM_SAME_APP_BACK 0x823

#define MARK_NONE 0
#define MARK_CLOSE 1
#define MARK_MINIMIZE 2
#define MARK_MAXIMIZE 3
#define MARK_RESTORE 4
#define MARK_FOREGROUND 5

#define PREVIEW_TIMER_ID 1
#define PREVIEW_DELAY_MS 500
// While the hooks hold a switch on: how often Alt is checked to be held.
#define ALT_CHECK_TIMER_ID 2
#define ALT_CHECK_MS 100
#define MOVE_THRESHOLD 6
// While the list that stays open is shown: how often it checks that it still
// holds the foreground.
#define STICKY_CHECK_TIMER_ID 3
#define STICKY_CHECK_MS 100
// The show delay's single tick (delay.cpp).
#define SHOW_DELAY_TIMER_ID 4

// SwitcherState: read and written on the switcher window's thread only.
extern int selection;
extern int previousSelection; // -1 = none
extern int painted;           // the list is shown and fully drawn
extern int grouped;
extern int previewReady;
extern int mouseTracking;
extern int moveCount;
// The list shows a run of consecutive rows that always holds the selection:
// every row when all fit in the list area, else as many as fit.
extern int firstShownRow;     // index in TaskList of the run's first row
extern int shownRows;         // rows in the run, set at each showing

LRESULT CALLBACK SwitcherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ShowSwitcher(int rows);
void HideSwitcher(void);
// Rows shown of a list of that many, in an area that high.
int RowsShown(int rows, long long areaHeight);
// Moves the run by the least amount that shows the selected row; 1 when it moved.
int ShowSelectedRow(void);
int IsShownRow(int row);      // a listed row of the run
int ShownRowOffset(int row);  // the row's place in the run, 0 for its first row
// The row shown at a client y of 0..65535: -1 above the first row; it may lie
// past the run or the list, which each caller tests.
int RowFromY(int y);
int IsForegroundListed(HWND window);
// A click's release on a listed row: that window brought forward, the list
// hidden without carrying the marks out.
void SwitchToRow(int row);
int InitialSelection(void);

// The list's monitor (monitor.cpp). Each opening chooses it by
// Window.Monitor: 0 (or any other value) the primary screen, as ever,
// centred in SM_CXSCREEN x SM_CYSCREEN; 1 the monitor of the foreground
// window; 2 the monitor under the pointer; with 1 and 2 the list is centred
// in that monitor's work area. It also tells the task list which windows
// Window.ThisMonitorOnly keeps.
extern HMONITOR listMonitor;   // 0 when none was needed
extern int listDpi;            // the DPI the list is drawn at; 0 before the first showing: 96
void ChooseListMonitor(void);
// The area the list is centred in and kept inside, and the preview kept
// above, in screen coordinates; and its bottom edge.
void GetListArea(RECT* area);
long long ListAreaBottom(void);
// Sets listDpi to the DPI of the monitor the area lies on: the switcher's
// DPI there, when the popups are per-monitor aware; 96 otherwise.
void TakeListDpi(const RECT* area);
// A length of 96 DPI at listDpi, rounded to nearest.
long long ScaleToListDpi(long long length);

// Row geometry from Icon.Size at listDpi, in 64 bits so that no setting value
// overflows: the icon side S = Icon.Size x 16 and the row pitch S + 4, each
// scaled from 96 DPI.
long long IconSide(void);
long long RowPitch(void);
// A 64-bit coordinate or size brought into the range a Win32 call takes.
int ClampToInt(long long value);

// Painting (paint.cpp): the WM_PAINT case, complete or partial as `painted`
// says, and one row. Every device context and GDI object made is released
// before it returns, and the window is left validated.
void PaintSwitcher(HWND window);
// The menu font at the list's DPI (the one the system gives at that DPI, where
// it can), for one paint; 0 when it cannot be made.
HFONT MakeMenuFont(void);
void PaintRow(HDC dc, int row, HBRUSH background);
// A row's text as drawn, in UTF-16: the title after "[label] - " when the
// entry is marked; text holds ROW_TEXT_CHARS units. Returns the length.
#define ROW_TEXT_CHARS 1032
struct TaskEntry;
int BuildRowText(const TaskEntry* entry, WCHAR* text);
// Redraws one row of the shown list at once, in its colours, without the
// preview (an icon that arrived); nothing while the list is not shown.
void PaintRowNow(int row);
// The rows under the list changed in place (typing): the next paint draws
// the search line, only the places of the run whose entry (window, mark,
// icon, highlight) differs from what was drawn there, and clears the places
// the rows no longer reach. A paint that has to be complete stays so.
void PaintChangedRowsNext(void);

// The preview (preview.cpp): the WM_TIMER case and the thumbnail drawn
// beside the selected row.
void OnSwitcherTimer(UINT_PTR id);
void DrawPreview(HWND target, int row);
// Unregisters the window manager's thumbnail shown in the preview window, if
// any: when the list hides and at shut-down.
void ReleaseLiveThumbnail(void);
// Renders target with its frame into a new memory DC and bitmap. Whatever was
// made is handed back, also on failure, for DeleteDC and DeleteObject.
int CaptureWindowImage(HWND target, HDC* memoryDC, HBITMAP* bitmap, RECT* rect);
// The thumbnail size for a captured width and height (the window rectangle
// plus one each way), limited in its larger dimension.
void PreviewSize(long long width, long long height, int* previewWidth, int* previewHeight);

// The list's colours (theme.cpp). ChooseTheme decides at each opening, by
// Window.Theme, the system's app mode and high contrast, which always wins;
// ReleaseTheme frees what a theme made, at shut-down. RowBrush and
// SelectedRowBrush give the rows' backgrounds, SelectedTextColor the
// selected row's text colour; SetRowTextColor gives the DC the other rows'
// text colour (nothing in light: the DC's own black, as ever).
// SelectionFrameWidth: the frame drawn inside the selected row, in pixels
// at the list's DPI, 0 for none; SelectionFrameBrush its colour.
// RoundPopupCorners asks the window manager for rounded corners on both
// popups, once they exist.
void ChooseTheme(void);
void ReleaseTheme(void);
HBRUSH RowBrush(void);
HBRUSH SelectedRowBrush(void);
COLORREF SelectedTextColor(void);
void SetRowTextColor(HDC dc);
int SelectionFrameWidth(void);
HBRUSH SelectionFrameBrush(void);
void RoundPopupCorners(void);

// Marks (marks.cpp). Every scan stops at the first entry whose window or
// activation window is 0, or after MAX_TASKS entries.
void ToggleMark(int kind); // toggles kind on the selected row, then sends SWM_NEXT
void ToggleSelectedMark(int kind); // the toggle alone
int AnyMarked(void);
void ClearMarks(void);
void ExecuteMarks(void);   // carries the marks out in list order, then activates
                           // the last maximize- or restore-marked window

// The show delay (delay.cpp). showPending: a list is open, its rows built and
// one selected, but kept off the screen until Window.ShowDelay has passed or
// the selection moves again; `painted` is 0 meanwhile.
extern int showPending;
// At an opening: starts the delay and gives 1, or 0 when the list is to be
// shown at once (no delay set, or no timer to be had).
int HoldBackList(void);
// Shows a held list now, drawn in full; 0 when none was held.
int ShowHeldList(void);
// Forgets a held list without showing it (the list closes).
void DropHeldList(void);
void OnShowDelayTimer(void);
// A mark made while the list is held: the selection moves on, nothing shows.
void MarkHeldList(int kind);

// One application's windows (sameapp.cpp). In a list just built: narrows it
// to the application of the foreground window's row, as grouping does, and
// selects the next of its windows (the one before when back is set). Gives
// the rows of the list to show; a foreground window that is not listed
// leaves the whole list, selected as an Alt+Tab opening selects.
int NarrowToForegroundApp(int rows, int back);

// The list that stays open (sticky.cpp). Ctrl+Alt+Tab opens it, or turns a
// held list into it; Key.Search turns a held list into it. It becomes the
// foreground window and takes its keys as window messages, shows the search
// line above its rows, and closes on Escape, a commit, or when another window
// takes the foreground. Its window keeps the size it opened with, since a
// popup resized while active misbehaves on some window systems.
// Written by the switcher (host thread); the mouse hook reads it to turn the
// wheel into moves (a whole aligned 32-bit value).
extern int stickyList;
void OnSticky(void);
void OnSearch(void);
// WM_KEYDOWN and WM_SYSKEYDOWN (and the system key messages that would open
// a menu) while the list stays open; 0 when the message is not taken.
int OnStickyKey(UINT message, WPARAM wParam, LPARAM lParam);
void CheckStickyForeground(void);
void StickyGather(void);
// The rows changed under the list that stays open: drawn anew from the top,
// at the size the window has.
void RelistRows(void);
// Lines above the rows: 1 for the search line while the list stays open.
int ListTopLines(void);
// Called first by HideSwitcher: hands the foreground back to the window that
// had it when the list still holds it, and ends the state.
void LeaveSticky(void);

// The search text of the list that stays open (search.cpp), in UTF-16.
#define MAX_SEARCH 64
extern WCHAR searchText[MAX_SEARCH + 1];
extern int searchLength;
// The typed key's characters in the keyboard layout in use; 1 when the text
// changed (and the rows with it).
int TypeSearchKey(WPARAM vk, LPARAM lParam);
int EraseSearchChar(void);
int ClearSearch(void);
// Draws the search line and, with clearBelow, clears the row area below the
// last row (as a complete paint of the list that stays open does).
void PaintSearchLine(HDC dc, int clearBelow);
