// The simulated window system's painting rules: when a window gets an update
// region (showing it, sizing it), when it cannot have one (hidden), and the
// painting calls added to the ones of messages.cpp.
#include <string>

#include "platform/sim/state.h"

namespace sim {
namespace state {

// How many times in a row a window is given WM_PAINT without validating
// before the simulation calls it a spin and stops it.
const int kPaintSpinBound = 100;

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

bool PaintRetrieved(Win& w) {
  if (++w.paintsRetrieved < kPaintSpinBound) return true;
  ++W().paintSpins;
  SetInvalid(w, false);
  return false;
}

LRESULT DefaultPrint(Win& w, WPARAM dc, LPARAM flags) {
  HWND window = w.handle;
  if ((flags & PRF_CHECKVISIBLE) && !(w.style & WS_VISIBLE)) return 0;
  if (flags & PRF_ERASEBKGND) Deliver(window, WM_ERASEBKGND, dc, 0);
  if (flags & PRF_CLIENT) Deliver(window, WM_PRINTCLIENT, dc, flags);
  return 0;
}

}  // namespace state

namespace internal {
void SendPrint(HWND window, HDC dc, UINT printWindowFlags) {
  LPARAM flags = PRF_CHILDREN | PRF_ERASEBKGND | PRF_OWNED | PRF_CLIENT;
  if (!(printWindowFlags & PW_CLIENTONLY)) flags |= PRF_NONCLIENT;
  state::Deliver(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags);
}
}  // namespace internal

int PaintSpins() { return state::W().paintSpins; }

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

BOOL ValidateRect(HWND window, const RECT* rect) {
  std::string shown = "0";
  if (rect)
    shown = "{" + std::to_string(rect->left) + ", " + std::to_string(rect->top) + ", " +
            std::to_string(rect->right) + ", " + std::to_string(rect->bottom) + "}";
  LogCall("ValidateRect", {Arg(window), shown});
  if (!window) return TRUE;  // the whole desktop: nothing modelled
  sim::state::Win* w = sim::state::Find(window);
  if (!w) return FALSE;
  // The update region is all or nothing here: a rectangle validates only
  // when it covers the client area, which is the whole window.
  RECT r = sim::state::CurrentRect(*w);
  bool all = !rect || (rect->left <= 0 && rect->top <= 0 && rect->right >= r.right - r.left &&
                       rect->bottom >= r.bottom - r.top);
  if (all) sim::state::SetInvalid(*w, false);
  return TRUE;
}
