// What the hook and mark Wine tests and their helper program agree on.
#pragma once

#define MENU_HELPER_CLASS "NuvMenuHelper"
// Sent to a helper window: the keyboard history so far, packed as
// menu loops entered | SC_KEYMENU commands << 8 | mask-key presses << 16
// (each counted up to 255). Also leaves a menu loop that is still running.
#define MENU_HELPER_QUERY (WM_APP + 1)

#define MENU_HELPER_LOOPS(answer) ((int)((answer) & 0xFF))
#define MENU_HELPER_KEYMENUS(answer) ((int)(((answer) >> 8) & 0xFF))
#define MENU_HELPER_MASKS(answer) ((int)(((answer) >> 16) & 0xFF))
// Sent to a helper window: the tick count (GetTickCount) at which the
// window was last activated, or 0.
#define MENU_HELPER_QUERY_ACTIVATED (WM_APP + 2)
// Sent to a helper window: the first WM_SYSCOMMAND other than SC_KEYMENU it
// received (wParam & 0xFFF0), or 0.
#define MENU_HELPER_QUERY_COMMAND (WM_APP + 3)
