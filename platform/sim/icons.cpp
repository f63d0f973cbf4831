// Icon handles: which are live, and DestroyIcon.
#include <unordered_map>

#include "platform/sim/internal.h"
#include "platform/sim/sim.h"

namespace sim {
namespace {

struct IconRecord {
  int size = 32;
  bool shared = false;     // the system's: DestroyIcon leaves it
  bool destroyed = false;
};

std::unordered_map<const void*, IconRecord>& Icons() {
  static std::unordered_map<const void*, IconRecord> icons;
  return icons;
}

internal::ResetHook resetIcons([] { Icons().clear(); });

}  // namespace

namespace internal {

void RegisterIcon(HICON icon, int size, bool shared) {
  IconRecord record;
  record.size = size;
  record.shared = shared;
  Icons()[icon] = record;
}

// Handles the desktop did not make (a test's own values) count as drawable.
bool IconDrawable(HICON icon) {
  if (!icon) return false;
  auto it = Icons().find(icon);
  return it == Icons().end() || !it->second.destroyed;
}

}  // namespace internal

bool IconDestroyed(HICON icon) {
  auto it = Icons().find(icon);
  return it != Icons().end() && it->second.destroyed;
}

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

BOOL DestroyIcon(HICON icon) {
  LogCall("DestroyIcon", {Arg(icon)});
  auto it = sim::Icons().find(icon);
  if (it == sim::Icons().end() || it->second.destroyed) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (!it->second.shared) it->second.destroyed = true;
  return TRUE;
}
