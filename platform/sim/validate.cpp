// ValidateRect on the simulated desktop: the whole window is validated, a
// rectangle is not modelled.
#include "platform/sim/internal.h"

BOOL ValidateRect(HWND window, const RECT* rect) {
  sim::internal::LogCall("ValidateRect", {sim::internal::Arg(window), rect ? "&" : "0"});
  if (!window || !sim::internal::WindowExists(window)) return FALSE;
  sim::internal::Validate(window);
  return TRUE;
}
