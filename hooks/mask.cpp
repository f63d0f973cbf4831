// The mask key that keeps a lone Alt from reaching the program in front.
//
// A switch swallows Tab and the keys after it but passes Alt's press and
// release on, so without a key in between the program in front would take
// them for a lone Alt and open its menu bar. One press and release of a key
// that nothing uses, injected while Alt is held, makes them an Alt+key pair
// again. It is injected by the keyboard hook itself, on the hook thread, so
// a host thread that is busy cannot hold it back behind the release.
#include "hooks/hooks.h"

static int maskSent;  // the mask key went out during this Alt hold (hook thread only)

void MaskLoneAlt(void) {
  if (maskSent) return;
  maskSent = 1;
  INPUT keys[2];
  for (int i = 0; i < 2; i++) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = MASK_KEY;
    keys[i].ki.wScan = 0;
    keys[i].ki.dwFlags = i ? KEYEVENTF_KEYUP : 0;
    keys[i].ki.time = 0;
    keys[i].ki.dwExtraInfo = 0;
  }
  SendInput(2, keys, sizeof(INPUT));
}

void EndLoneAltMask(void) { maskSent = 0; }
