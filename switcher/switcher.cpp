// The switcher window procedure, its state, and showing and hiding the list.
#include "switcher/switcher.h"

#include "host/host.h"

int selection;
int previousSelection;
int painted;
int grouped;
int previewReady;
int mouseTracking;
int moveCount;

void HideSwitcher(void) {
  ShowWindow(SwitcherWindow, SW_HIDE);
  ShowWindow(PreviewWindow, SW_HIDE);
  painted = 0;
  previewReady = 0;
  grouped = 0;
  KillTimer(SwitcherWindow, PREVIEW_TIMER_ID);
}

LRESULT CALLBACK SwitcherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The list's commands come with the switcher's own work; until then every
  // message takes the default handling.
  return DefWindowProcA(window, message, wParam, lParam);
}
