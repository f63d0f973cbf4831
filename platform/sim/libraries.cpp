// Modules of the simulated desktop other than PSAPI: USER32, always loaded,
// with InternalGetWindowText present or missing.
#include <cstring>
#include <strings.h>

#include "platform/sim/state.h"

namespace sim {
namespace {

struct Libraries {
  HMODULE user32 = nullptr;
  bool internalGetWindowText = true;
};

Libraries& L() {
  static Libraries libraries;
  return libraries;
}

void ResetLibraries() {
  L() = Libraries();
  L().user32 = static_cast<HMODULE>(internal::NewHandle());
  internal::SetName(L().user32, "USER32.DLL");
}

internal::ResetHook resetLibraries(ResetLibraries);

// Module names compare without case, ".DLL" optional.
bool IsModuleName(const char* name, const char* base) {
  if (!name) return false;
  size_t n = std::strlen(base);
  if (strncasecmp(name, base, n) != 0) return false;
  return name[n] == 0 || strcasecmp(name + n, ".DLL") == 0;
}

FARPROC NotFound() {
  SetLastError(127);  // ERROR_PROC_NOT_FOUND
  return nullptr;
}

}  // namespace

void SetInternalGetWindowText(bool present) { L().internalGetWindowText = present; }

namespace internal {

HMODULE LoadOtherLibrary(const char* name, bool* known) {
  *known = false;
  return nullptr;
}

bool FreeOtherLibrary(HMODULE module) { return false; }

FARPROC OtherExport(HMODULE module, const char* name) {
  if (!module || !name) return NotFound();
  // Export names are case-sensitive.
  if (module == L().user32) {
    if (L().internalGetWindowText && std::strcmp(name, "InternalGetWindowText") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&InternalGetWindowText));
    return NotFound();
  }
  return NotFound();
}

int OtherLibrariesLoaded() { return 0; }

}  // namespace internal
}  // namespace sim

using sim::internal::LogCall;
using sim::internal::Str;

HMODULE GetModuleHandleA(LPCSTR name) {
  LogCall("GetModuleHandleA", {Str(name)});
  if (!name) return sim::state::W().processes[sim::HostProcess()].exeModule;
  if (sim::IsModuleName(name, "USER32")) return sim::L().user32;
  SetLastError(126);  // ERROR_MOD_NOT_FOUND
  return nullptr;
}
