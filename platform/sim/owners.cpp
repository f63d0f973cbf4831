// Changing a top-level window's owner after its creation, as
// SetWindowLongA/SetWindowLongPtrA with GWL_HWNDPARENT do. Like Windows, the
// simulated desktop does not refuse an owner that leads back to the window.
#include "platform/sim/state.h"

namespace {

LONG_PTR SetLong(HWND window, int index, LONG_PTR value) {
  sim::state::Win* w = sim::state::Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index != GWL_HWNDPARENT) {
    SetLastError(1413);  // ERROR_INVALID_INDEX: only the owner is modelled
    return 0;
  }
  HWND previous = w->topLevel ? w->owner : w->parent;
  HWND owner = reinterpret_cast<HWND>(value);
  if (owner && !sim::state::Find(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A child's parent is not changed this way; only top-level windows have owners.
  if (w->topLevel) w->owner = owner;
  SetLastError(0);
  return reinterpret_cast<LONG_PTR>(previous);
}

}  // namespace

using sim::internal::Arg;
using sim::internal::LogCall;

LONG SetWindowLongA(HWND window, int index, LONG value) {
  LogCall("SetWindowLongA", {Arg(window), Arg(index), Arg(static_cast<long long>(value))});
  return static_cast<LONG>(SetLong(window, index, value));
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  sim::internal::LogCall("SetWindowLongPtrA",
                         {Arg(window), Arg(index), Arg(reinterpret_cast<const void*>(value))});
  return SetLong(window, index, value);
}
