// 64-bit Windows as the 32-bit plug-in sees it: native 64-bit processes beside
// the WoW64 ones, the KERNEL32 functions that tell them apart and name their
// executables, and the call-window-procedure hooks that never cross between
// the two.
#include <cstring>
#include <strings.h>
#include <unordered_set>

#include "platform/sim/state.h"

namespace sim {

using state::W;

namespace {

// The pseudo handle GetCurrentProcess returns.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// KERNEL32's module handle: the address of this, distinct from every handle
// the other parts hand out.
char kernelAnchor;

struct Wow64 {
  bool system64 = false;               // 32-bit processes run under WoW64
  std::unordered_set<DWORD> native64;  // native 64-bit processes
  bool isWow64Export = true;
  bool queryImageExport = true;
  int kernelLoads = 0;
};

Wow64& S() {
  static Wow64 state;
  return state;
}

HMODULE KernelModule() { return reinterpret_cast<HMODULE>(&kernelAnchor); }

void ResetWow64() {
  S() = Wow64();
  internal::SetName(KernelModule(), "KERNEL32.DLL");
}

internal::ResetHook resetWow64(ResetWow64);

// The pseudo handle has the value of HWND_TOPMOST, so it is named here
// rather than in the name table, which would name HWND_TOPMOST as well.
std::string ProcessArg(HANDLE process) {
  return process == kCurrentProcess ? "currentProcess" : internal::Arg(process);
}

// The process a handle stands for: an OpenProcess handle or the pseudo handle.
DWORD HandleProcess(HANDLE process) {
  if (process == kCurrentProcess) return state::ProcessOfThread(W().currentThread);
  return internal::ProcessOfHandle(process);
}

}  // namespace

void SetWow64(bool wow64) { S().system64 = wow64; }

DWORD Add64BitProcess(const std::string& exePath, bool openable) {
  S().system64 = true;
  DWORD id = AddProcess(exePath, openable);
  S().native64.insert(id);
  return id;
}

void SetKernelExports(bool isWow64Process, bool queryFullProcessImageName) {
  S().isWow64Export = isWow64Process;
  S().queryImageExport = queryFullProcessImageName;
}

namespace internal {

bool Native64Process(DWORD process) { return process && S().native64.count(process) != 0; }

bool Native64Thread(DWORD thread) { return Native64Process(state::ProcessOfThread(thread)); }

bool LoadKernel(LPCSTR name, HMODULE* module) {
  if (!name || (strcasecmp(name, "KERNEL32.DLL") != 0 && strcasecmp(name, "KERNEL32") != 0))
    return false;
  ++S().kernelLoads;
  *module = KernelModule();
  return true;
}

bool FreeKernel(HMODULE module, BOOL* result) {
  if (!module || module != KernelModule()) return false;
  *result = S().kernelLoads > 0 ? TRUE : FALSE;
  if (S().kernelLoads > 0) --S().kernelLoads;
  return true;
}

bool KernelExport(HMODULE module, LPCSTR name, FARPROC* proc) {
  if (!module || module != KernelModule()) return false;
  *proc = nullptr;
  uintptr_t ordinal = reinterpret_cast<uintptr_t>(name);
  if (S().kernelLoads > 0 && ordinal >= 0x10000) {
    if (std::strcmp(name, "IsWow64Process") == 0 && S().isWow64Export)
      *proc = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&IsWow64Process));
    if (std::strcmp(name, "QueryFullProcessImageNameA") == 0 && S().queryImageExport)
      *proc = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&QueryFullProcessImageNameA));
    if (std::strcmp(name, "LCMapStringEx") == 0 && LCMapStringExPresent())
      *proc = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&LCMapStringEx));
  }
  if (!*proc) SetLastError(127);  // ERROR_PROC_NOT_FOUND
  return true;
}

int KernelLoads() { return S().kernelLoads; }

}  // namespace internal
}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

BOOL IsWow64Process(HANDLE process, PBOOL wow64) {
  LogCall("IsWow64Process", {sim::ProcessArg(process)});
  DWORD id = sim::HandleProcess(process);
  if (!id) {
    SetLastError(6);  // ERROR_INVALID_HANDLE
    return FALSE;
  }
  if (!wow64) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *wow64 = sim::S().system64 && !sim::internal::Native64Process(id) ? TRUE : FALSE;
  return TRUE;
}

BOOL QueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR name, PDWORD size) {
  LogCall("QueryFullProcessImageNameA",
          {sim::ProcessArg(process), Arg((long long)flags), Arg(size ? (long long)*size : 0LL)});
  DWORD id = sim::HandleProcess(process);
  if (!id) {
    SetLastError(6);  // ERROR_INVALID_HANDLE
    return FALSE;
  }
  // Only the Win32 form of the path (flags 0) is modelled.
  if (flags != 0 || !name || !size) {
    SetLastError(87);  // ERROR_INVALID_PARAMETER
    return FALSE;
  }
  const std::string& path = sim::W().processes[id].exePath;
  // Never cut: a buffer without room for the path and its NUL is an error.
  if (path.size() >= *size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(name, path.c_str(), path.size() + 1);
  *size = static_cast<DWORD>(path.size());
  return TRUE;
}
