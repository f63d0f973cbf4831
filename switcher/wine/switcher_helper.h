// What the switcher Wine test and its helper program agree on.
#pragma once

#define SWITCHER_HELPER_CLASS "NuvSwitcherHelper"
// Posted to a helper window: its thread stops answering for wParam milliseconds.
#define SWITCHER_HELPER_HANG (WM_APP + 1)
