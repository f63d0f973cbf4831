// The simulated window system's processes, threads, PSAPI, system parameters
// and screen, and the reset of the whole window-system state.
#include <cstring>
#include <strings.h>

#include "platform/sim/state.h"

namespace sim {

using internal::Arg;
using internal::LogCall;
using internal::Str;
using state::W;

namespace {

// The three switches decide whether PSAPI.DLL can be loaded and which of its two functions
// GetProcAddress finds. Each load returns the same module handle, and loaded counts loads not yet
// freed. While it is 0, GetProcAddress and FreeLibrary both refuse the module.
struct Psapi {
  bool library = true, enumModules = true, moduleName = true;
  HMODULE module = nullptr;
  int loaded = 0;
};
Psapi& P() {
  static Psapi psapi;
  return psapi;
}

// The process id behind each open handle. Several handles may share one id. An entry here and its
// twin in HandleAccess must be added and removed together. Being function-local, the maps are
// built on first use, so static initialisation in another file can reach them in any order.
std::unordered_map<const void*, DWORD>& ProcessHandles() {
  static std::unordered_map<const void*, DWORD> handles;
  return handles;
}

// The access each open process handle was given.
std::unordered_map<const void*, DWORD>& HandleAccess() {
  static std::unordered_map<const void*, DWORD> access;
  return access;
}

// Reading a process's modules needs both rights, as on Windows.
bool MayReadModules(HANDLE process) {
  auto it = HandleAccess().find(process);
  DWORD needed = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
  // Compares with the whole mask, since a test for non-zero would let one right pass. A handle
  // opened with PROCESS_VM_READ alone gives 0x10 against the needed 0x410 and is refused.
  return it != HandleAccess().end() && (it->second & needed) == needed;
}

bool& LimitedAccess() {
  static bool known = true;
  return known;
}
bool LimitedAccessKnown() { return LimitedAccess(); }

// "C:\TTBase\TTBase.exe" gives "TTBase.exe". A path with no separator comes back whole, and one
// that ends in a separator gives an empty string.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The order matters: the world is replaced first because AddProcess and AddThread write into it
// and take ids from its counter, and the process must exist before AddThread will accept its id.
// Old process handles are dropped because their ids would otherwise point into the new world.
void ResetWorld() {
  W() = state::World();
  P() = Psapi();
  ProcessHandles().clear();
  HandleAccess().clear();
  LimitedAccess() = true;
  W().hostProcess = AddProcess("C:\\TTBase\\TTBase.exe");
  W().hostThread = AddThread(W().hostProcess);
  W().currentThread = W().hostThread;
  W().pluginModule = static_cast<HINSTANCE>(internal::NewHandle());
  internal::SetName(W().pluginModule, "nuv.dll");
  P().module = static_cast<HMODULE>(internal::NewHandle());
  internal::SetName(P().module, "PSAPI.DLL");
}

internal::ResetHook resetWorld(ResetWorld);


}  // namespace

namespace state {

World& W() {
  static World world;
  static bool initialised = false;
  if (!initialised) {
    // Set before the call because ResetWorld itself calls W(). The inner call then finds the flag
    // set and returns the world, instead of recursing without end.
    initialised = true;
    ResetWorld();
  }
  return world;
}

// Processes and threads draw on one counter, so a process made at 104 is followed by a thread at
// 108, and ids from here do not repeat until the world is reset.
DWORD NewId() {
  W().nextId += 4;
  return W().nextId;
}

// 0 stands for no process. Threads of an ended process give 0 too, because EndProcess removes
// their records.
DWORD ProcessOfThread(DWORD thread) {
  auto it = W().threads.find(thread);
  return it == W().threads.end() ? 0 : it->second.process;
}

// Makes the record if the thread is new and otherwise moves the thread to the given process. The
// process id is not checked here; AddThread does that first.
void CreateThread(DWORD thread, DWORD process) { W().threads[thread].process = process; }

}  // namespace state

// Gives 0 for a handle that is not an open process handle. The id is still given after the process
// has ended, until CloseHandle removes the entry.
DWORD internal::ProcessOfHandle(HANDLE handle) {
  auto it = ProcessHandles().find(handle);
  return it == ProcessHandles().end() ? 0 : it->second;
}

DWORD HostProcess() { return W().hostProcess; }
DWORD HostThread() { return W().hostThread; }
HINSTANCE PluginModule() { return W().pluginModule; }

// A running process of that id whose program is exePath, with a module
// handle of its own named after the program's file.
static void NewProcess(DWORD id, const std::string& exePath, bool openable) {
  // Only the path, the openable flag and the module are set, so a record already under this id
  // would keep its ended and failure flags. ReuseProcessId therefore makes sure that the id is
  // free.
  state::Process& p = W().processes[id];
  p.exePath = exePath;
  p.openable = openable;
  p.exeModule = static_cast<HMODULE>(internal::NewHandle());
  internal::SetName(p.exeModule, BaseName(exePath));
}

DWORD AddProcess(const std::string& exePath, bool openable) {
  DWORD id = state::NewId();
  NewProcess(id, exePath, openable);
  return id;
}

// Removes the windows, then the threads, then the process record if no handle holds it. Windows
// are matched to the process through their threads, so the threads must outlast that search. An
// unknown or already ended process is left alone.
void EndProcess(DWORD processId) {
  auto it = W().processes.find(processId);
  if (it == W().processes.end() || it->second.ended) return;
  // The handles are gathered first, since destroying windows while walking the map could
  // invalidate the iterator.
  std::vector<HWND> windows;
  for (auto& entry : W().windows)
    if (state::ProcessOfThread(entry.second.thread) == processId) windows.push_back(entry.second.handle);
  for (HWND h : windows) {
    // An earlier round may already have destroyed this window as part of another one's tree.
    if (!state::Find(h)) continue;
    state::ForegroundGone(h);
    state::DestroyTree(h);
  }
  // erase returns the next entry, so the iterator is stepped only when nothing was erased.
  for (auto t = W().threads.begin(); t != W().threads.end();) {
    if (t->second.process == processId)
      t = W().threads.erase(t);
    else
      ++t;
  }
  it->second.ended = true;
  bool held = false;
  // An open handle keeps the record, marked as ended, so waits on it can still answer and its id
  // stays taken. CloseHandle then erases the record.
  for (auto& handle : ProcessHandles()) held = held || handle.second == processId;
  if (!held) W().processes.erase(it);
}

DWORD ReuseProcessId(DWORD processId, const std::string& exePath, bool openable) {
  // Refuses 0, an id a thread uses, and an id whose process record still exists. If process 104
  // has ended but a handle to it is open, this returns 0; once that handle is closed, 104 can be
  // used again.
  if (!processId || W().processes.count(processId) || W().threads.count(processId)) return 0;
  NewProcess(processId, exePath, openable);
  return processId;
}

// An unknown id counts as ended, because the record of an ended process vanishes once no handle
// holds it.
bool ProcessEnded(DWORD processId) {
  auto it = W().processes.find(processId);
  return it == W().processes.end() || it->second.ended;
}

DWORD AddThread(DWORD processId) {
  if (!W().processes.count(processId)) return 0;
  DWORD id = state::NewId();
  state::CreateThread(id, processId);
  return id;
}

DWORD ThreadProcess(DWORD threadId) { return state::ProcessOfThread(threadId); }

void SetCurrentThread(DWORD threadId) {
  if (W().threads.count(threadId)) W().currentThread = threadId;
}

// Affects later lookups only. If the library is switched off after a load, the module handle still
// works with GetProcAddress, which checks the load count and the function switches.
void SetPsapi(bool library, bool enumProcessModules, bool getModuleFileNameEx) {
  P().library = library;
  P().enumModules = enumProcessModules;
  P().moduleName = getModuleFileNameEx;
}

// Unlike SetPsapi, this leaves the functions available and makes their calls fail for this one
// process. An unknown id is ignored.
void FailModuleQueries(DWORD processId, bool enumProcessModules, bool getModuleFileNameEx) {
  auto it = W().processes.find(processId);
  if (it == W().processes.end()) return;
  it->second.failEnumModules = enumProcessModules;
  it->second.failModuleFileName = getModuleFileNameEx;
}

int LoadedLibraries() {
  // PSAPI's share is loads less frees: two loads and one FreeLibrary leave 1.
  return P().loaded + internal::KernelLoads() + internal::OtherLibrariesLoaded();
}
void SetLimitedAccessKnown(bool known) { LimitedAccess() = known; }

// Counts handles, not processes: opening one process twice gives 2.
int OpenProcessHandles() { return static_cast<int>(ProcessHandles().size()); }

int MinAnimate() { return W().minAnimate; }
void SetMinAnimate(int value) { W().minAnimate = value; }
DWORD ForegroundLockTimeout() { return W().foregroundLockTimeout; }
void SetHighContrast(bool on) { W().highContrast = on; }
void SetForegroundLockTimeout(DWORD value) { W().foregroundLockTimeout = value; }

}  // namespace sim

using sim::W;
using sim::internal::Arg;
using sim::internal::LogCall;
using sim::internal::Str;

DWORD GetCurrentThreadId(void) {
  LogCall("GetCurrentThreadId", {});
  return W().currentThread;
}

DWORD GetCurrentProcessId(void) {
  LogCall("GetCurrentProcessId", {});
  // Derived from the current thread, so SetCurrentThread changes the answer as well. It is 0 if
  // that thread's record is gone.
  return sim::state::ProcessOfThread(W().currentThread);
}

// Each success makes a new handle, even for a process that is already open. An ended process can
// still be opened while another handle keeps its record.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId) {
  LogCall("OpenProcess", {Arg(access), Arg(inherit), Arg(processId)});
  auto it = W().processes.find(processId);
  if (it == W().processes.end()) {
    SetLastError(87);  // ERROR_INVALID_PARAMETER
    return nullptr;
  }
  if (!it->second.openable) {
    SetLastError(5);  // ERROR_ACCESS_DENIED
    return nullptr;
  }
  // Before Vista the system refuses rights it does not know.
  if ((access & 0x1000) && !sim::LimitedAccessKnown()) {
    SetLastError(5);
    return nullptr;
  }
  HANDLE handle = sim::internal::NewHandle();
  sim::internal::SetName(handle, "process:" + sim::BaseName(it->second.exePath));
  sim::ProcessHandles()[handle] = processId;
  // The rights are kept as asked for. The module queries and WaitOnProcess check them later, so a
  // missing right shows up there and not here.
  sim::HandleAccess()[handle] = access;
  return handle;
}

BOOL CloseHandle(HANDLE handle) {
  LogCall("CloseHandle", {Arg(handle)});
  // Events and threads have their own tables and are tried first; a handle found there never
  // reaches the process code.
  if (sim::internal::CloseSyncHandle(handle)) return TRUE;
  auto open = sim::ProcessHandles().find(handle);
  if (open != sim::ProcessHandles().end()) {
    // Copied before the erase, which invalidates the iterator.
    DWORD processId = open->second;
    sim::ProcessHandles().erase(open);
    sim::HandleAccess().erase(handle);
    // The last handle of an ended process frees its id.
    auto p = W().processes.find(processId);
    // This handle has already left the map, so held speaks only of the others. With two handles on
    // an ended process, the first close keeps the record and the second erases it.
    bool held = false;
    for (auto& other : sim::ProcessHandles()) held = held || other.second == processId;
    if (p != W().processes.end() && p->second.ended && !held) W().processes.erase(p);
    return TRUE;
  }
  SetLastError(6);  // ERROR_INVALID_HANDLE
  return FALSE;
}

// WaitForSingleObject on a process handle (threads.cpp takes the call);
// false when the handle is none.
bool sim::internal::WaitOnProcess(HANDLE handle, DWORD milliseconds, DWORD* result) {
  // The return value says whose handle it is, not whether the wait succeeded: a refused wait also
  // returns true, with WAIT_FAILED in *result. On false, *result is untouched and
  // WaitForSingleObject goes on to events and threads.
  auto open = sim::ProcessHandles().find(handle);
  if (open == sim::ProcessHandles().end()) return false;
  if (!(sim::HandleAccess()[handle] & SYNCHRONIZE)) {
    SetLastError(5);  // ERROR_ACCESS_DENIED
    *result = WAIT_FAILED;
  } else if (sim::ProcessEnded(open->second)) {
    *result = WAIT_OBJECT_0;
  } else {
    // A running process cannot end during this call, so the wait times out at once. A wait of 500
    // moves the simulated clock on by 500; an infinite one is counted and leaves the clock alone,
    // instead of hanging.
    if (milliseconds == INFINITE)
      sim::internal::CountUnboundedWait();
    else
      W().now += milliseconds;
    *result = WAIT_TIMEOUT;
  }
  return true;
}

HMODULE sim::internal::LoadBareLibrary(const char* name) {
  HMODULE kernel = nullptr;
  if (sim::internal::LoadKernel(name, &kernel)) return kernel;
  // Separates a name that LoadOtherLibrary recognises from one it does not. When known is set, its
  // answer is final, even if null.
  bool known = false;
  HMODULE other = sim::internal::LoadOtherLibrary(name, &known);
  if (known) return other;
  // Only PSAPI exists; the name is matched without case, ".DLL" optional.
  if (!name || !sim::P().library ||
      (strcasecmp(name, "PSAPI.DLL") != 0 && strcasecmp(name, "PSAPI") != 0)) {
    SetLastError(126);  // ERROR_MOD_NOT_FOUND
    return nullptr;
  }
  ++sim::P().loaded;
  return sim::P().module;
}

HMODULE LoadLibraryA(LPCSTR name) {
  LogCall("LoadLibraryA", {Str(name)});
  return sim::internal::LoadSystemLibrary(name);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  // Windows lets a caller pass an export number below 0x10000 in place of the name pointer. Such a
  // value must not be read as a string, so it is logged as a number and refused before the strcmp
  // calls.
  uintptr_t ordinal = reinterpret_cast<uintptr_t>(name);
  LogCall("GetProcAddress",
          {Arg(module), ordinal < 0x10000 ? Arg(static_cast<long long>(ordinal)) : Str(name)});
  FARPROC kernelExport = nullptr;
  if (sim::internal::KernelExport(module, name, &kernelExport)) return kernelExport;
  if (module && module != sim::P().module && ordinal >= 0x10000)
    return sim::internal::OtherExport(module, name);
  if (!module || module != sim::P().module || sim::P().loaded == 0 || ordinal < 0x10000) {
    SetLastError(127);  // ERROR_PROC_NOT_FOUND
    return nullptr;
  }
  // Export names are case-sensitive.
  if (std::strcmp(name, "EnumProcessModules") == 0 && sim::P().enumModules)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&EnumProcessModules));
  // A function that is switched off falls through to the same error as an unknown name.
  if (std::strcmp(name, "GetModuleFileNameExA") == 0 && sim::P().moduleName)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetModuleFileNameExA));
  SetLastError(127);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  LogCall("FreeLibrary", {Arg(module)});
  // The return value of FreeKernel says whether the module was its own, and freed carries the
  // result to pass on.
  BOOL freed = FALSE;
  if (sim::internal::FreeKernel(module, &freed)) return freed;
  if (sim::internal::FreeOtherLibrary(module)) return TRUE;
  if (sim::internal::FreeDataFile(module)) return TRUE;
  // Freeing more often than loading gives FALSE, so the count never drops below 0.
  if (!module || module != sim::P().module || sim::P().loaded == 0) return FALSE;
  --sim::P().loaded;
  return TRUE;
}

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size, LPDWORD needed) {
  LogCall("EnumProcessModules", {Arg(process), Arg(size)});
  auto it = sim::ProcessHandles().find(process);
  if (it == sim::ProcessHandles().end()) {
    SetLastError(6);
    return FALSE;
  }
  if (!sim::MayReadModules(process)) {
    SetLastError(5);  // ERROR_ACCESS_DENIED
    return FALSE;
  }
  // A 32-bit caller cannot read a 64-bit process's module list.
  if (sim::internal::Native64Process(it->second)) {
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
  }
  // Only the executable is modelled: it is the first module of every process.
  const sim::state::Process& p = W().processes[it->second];
  if (p.failEnumModules) {
    SetLastError(ERROR_PARTIAL_COPY);  // as for a process it cannot read
    return FALSE;
  }
  // The full size is reported even when the buffer is too small, and the call still succeeds, so a
  // caller can pass size 0 to learn how much room it needs.
  if (needed) *needed = sizeof(HMODULE);
  if (modules && size >= sizeof(HMODULE)) modules[0] = p.exeModule;
  return TRUE;
}

DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size) {
  LogCall("GetModuleFileNameExA", {Arg(process), Arg(module), Arg(size)});
  auto it = sim::ProcessHandles().find(process);
  if (it == sim::ProcessHandles().end()) {
    SetLastError(6);
    return 0;
  }
  if (!sim::MayReadModules(process)) {
    SetLastError(5);  // ERROR_ACCESS_DENIED
    return 0;
  }
  // The lookup would create a missing record, but an open handle guarantees one: EndProcess and
  // CloseHandle keep the record while a handle is left.
  const sim::state::Process& p = W().processes[it->second];
  if (p.failModuleFileName) {
    SetLastError(ERROR_PARTIAL_COPY);
    return 0;
  }
  // A null module means the program itself, which is the one module a process has here.
  if (module && module != p.exeModule) {
    SetLastError(87);
    return 0;
  }
  if (!fileName || size == 0) return 0;
  // Cut to size - 1 characters and the NUL when the buffer is too small.
  const std::string& path = p.exePath;
  // Strictly less, to leave room for the NUL. The 20 characters of "C:\TTBase\TTBase.exe" fit a
  // buffer of 21 and return 20. A buffer of 20 gets 19 characters and the NUL and also returns 20,
  // so only the last error tells the two apart.
  if (path.size() < size) {
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(fileName, path.data(), size - 1);
  fileName[size - 1] = 0;
  SetLastError(122);  // ERROR_INSUFFICIENT_BUFFER
  return size;
}

BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni) {
  std::string value = Arg(reinterpret_cast<uintptr_t>(pvParam) ? 1 : 0);
  // The log shows what the action carries in pvParam: a number for the lock timeout, two fields
  // for the animation, and otherwise only whether it is null. Real addresses stay out of it.
  if (action == SPI_SETFOREGROUNDLOCKTIMEOUT)
    value = Arg(static_cast<long long>(reinterpret_cast<uintptr_t>(pvParam)));
  else if (action == SPI_SETANIMATION && pvParam)
    value = "{" + Arg(static_cast<ANIMATIONINFO*>(pvParam)->cbSize) + ", " +
            Arg(static_cast<ANIMATIONINFO*>(pvParam)->iMinAnimate) + "}";
  else
    value = pvParam ? "&" : "0";
  LogCall("SystemParametersInfoA", {Arg(action), Arg(uiParam), value, Arg(winIni)});
  switch (action) {
    case SPI_GETANIMATION:
    case SPI_SETANIMATION: {
      ANIMATIONINFO* info = static_cast<ANIMATIONINFO*>(pvParam);
      // Both the cbSize field and uiParam must give the structure's size, for reading as well as
      // setting.
      if (!info || info->cbSize != sizeof(ANIMATIONINFO) || uiParam != sizeof(ANIMATIONINFO)) {
        SetLastError(87);
        return FALSE;
      }
      if (action == SPI_GETANIMATION)
        info->iMinAnimate = W().minAnimate;
      else
        W().minAnimate = info->iMinAnimate;
      return TRUE;
    }
    case SPI_GETHIGHCONTRAST: {
      HIGHCONTRASTA* contrast = static_cast<HIGHCONTRASTA*>(pvParam);
      if (!contrast || contrast->cbSize != sizeof(HIGHCONTRASTA)) {
        SetLastError(87);
        return FALSE;
      }
      contrast->dwFlags = W().highContrast ? HCF_HIGHCONTRASTON : 0;
      contrast->lpszDefaultScheme = nullptr;
      return TRUE;
    }
    case SPI_GETFOREGROUNDLOCKTIMEOUT:
      if (!pvParam) return FALSE;
      *static_cast<DWORD*>(pvParam) = W().foregroundLockTimeout;
      return TRUE;
    case SPI_SETFOREGROUNDLOCKTIMEOUT:
      // The new value travels in the pointer argument itself.
      W().foregroundLockTimeout = static_cast<DWORD>(reinterpret_cast<uintptr_t>(pvParam));
      return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
      NONCLIENTMETRICSA* metrics = static_cast<NONCLIENTMETRICSA*>(pvParam);
      // Accepted sizes: without iPaddedBorderWidth (older systems) or full.
      UINT oldSize = static_cast<UINT>(sizeof(NONCLIENTMETRICSA) - sizeof(int));
      if (!metrics || (metrics->cbSize != oldSize && metrics->cbSize != sizeof(NONCLIENTMETRICSA))) {
        SetLastError(87);
        return FALSE;
      }
      // Saved because memset clears the field too. Only cb bytes are touched: a caller with the
      // older structure has no memory for iPaddedBorderWidth, which is why that field is set only
      // for the full size.
      UINT cb = metrics->cbSize;
      std::memset(metrics, 0, cb);
      metrics->cbSize = cb;
      metrics->iBorderWidth = 1;
      metrics->iScrollWidth = metrics->iScrollHeight = 17;
      metrics->iCaptionWidth = metrics->iCaptionHeight = 22;
      metrics->iSmCaptionWidth = metrics->iSmCaptionHeight = 22;
      metrics->iMenuWidth = metrics->iMenuHeight = 19;
      // 9 points at the DPI the caller sees the system at.
      sim::state::SetNonClientFonts(metrics, -sim::ScaleForDpi(12, sim::state::ContextDpi()));
      if (cb == sizeof(NONCLIENTMETRICSA)) metrics->iPaddedBorderWidth = 4;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

int GetSystemMetrics(int index) {
  LogCall("GetSystemMetrics", {Arg(index)});
  int width = 0, height = 0;
  sim::state::PrimarySize(&width, &height);
  if (index == SM_CXSCREEN) return width;
  if (index == SM_CYSCREEN) return height;
  if (index == SM_CMONITORS) return sim::MonitorCount();
  // An index not handled above gives 0 and sets no error.
  return 0;
}
