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

#define MARK_NONE 0
#define MARK_CLOSE 1
#define MARK_MINIMIZE 2
#define MARK_MAXIMIZE 3
#define MARK_RESTORE 4
#define MARK_FOREGROUND 5

#define PREVIEW_TIMER_ID 1
#define PREVIEW_DELAY_MS 500
#define MOVE_THRESHOLD 6

// SwitcherState: read and written on the switcher window's thread only.
extern int selection;
extern int previousSelection; // -1 = none
extern int painted;           // the list is shown and fully drawn
extern int grouped;
extern int previewReady;
extern int mouseTracking;
extern int moveCount;

LRESULT CALLBACK SwitcherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void HideSwitcher(void);

// Marks (marks.cpp). Every scan stops at the first entry whose window or
// activation window is 0, or after MAX_TASKS entries.
void ToggleMark(int kind); // toggles kind on the selected row, then sends SWM_NEXT
int AnyMarked(void);
void ClearMarks(void);
void ExecuteMarks(void);   // carries the marks out in list order, then activates
                           // the last maximize- or restore-marked window
