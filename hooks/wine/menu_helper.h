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
