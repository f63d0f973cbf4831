// The simulated window system's painting rules: when a window gets an update
// region (showing it, sizing it), when it cannot have one (hidden), and the
// painting calls added to the ones of messages.cpp.
#include "platform/sim/state.h"

namespace sim {
namespace state {

bool Drawable(const Win& w) {
  const Win* at = &w;
  for (int depth = 0; at && depth < 64; ++depth) {
    if (!(at->style & WS_VISIBLE)) return false;
    if (at->topLevel) return true;
    at = Find(at->parent);
  }
  return at == nullptr;
}

void Reshaped(Win& w, bool wasVisible, const RECT& before) {
  if (!Drawable(w)) {
    // A hidden window has nothing to paint; showing it exposes all of it.
    SetInvalid(w, false);
    return;
  }
  // What becomes visible is exposed: the whole window is to be painted.
  if (!wasVisible) {
    SetInvalid(w, true);
    return;
  }
  // A size change redraws the whole window when its class asks for it
  // (CS_HREDRAW for the width, CS_VREDRAW for the height); otherwise only
  // what it grows by is exposed. A move alone copies what is shown.
  RECT after = CurrentRect(w);
  long oldWidth = (long)before.right - before.left, oldHeight = (long)before.bottom - before.top;
  long newWidth = (long)after.right - after.left, newHeight = (long)after.bottom - after.top;
  bool redraw = (newWidth != oldWidth && (w.classStyle & CS_HREDRAW)) ||
                (newHeight != oldHeight && (w.classStyle & CS_VREDRAW));
  if (redraw || newWidth > oldWidth || newHeight > oldHeight) SetInvalid(w, true);
}

}  // namespace state
}  // namespace sim
