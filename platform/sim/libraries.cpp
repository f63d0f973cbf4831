// Modules of the simulated desktop other than PSAPI and KERNEL32: USER32,
// always loaded, with InternalGetWindowText and the DPI functions present or
// missing; dwmapi.dll, present or missing, with DwmGetWindowAttribute
// answering the cloaked attribute. And the system folder every library is
// loaded from.
#include <cstring>
#include <strings.h>
#include <unordered_map>

#include "platform/sim/state.h"

namespace sim {
namespace {

// Shared state behind the module calls in this file: the handles, how often each module is loaded,
// and which modules and exports are present. The setters only change flags, which the load, lookup
// and attribute functions read on each call. A loader raises a module's count, a free lowers it,
// and for modules other than USER32 an export is found only while the count is above zero.
// Assigning a fresh object restores the defaults, so a new field needs its default here to take
// part in a reset.
struct Libraries {
  HMODULE user32 = nullptr;      // loaded from the start: GetModuleHandleA finds it
  int user32Loaded = 0;          // LoadLibraryA references not yet freed
  bool internalGetWindowText = true;
  HMODULE dwmapi = nullptr;
  // Whether loading succeeds; dwmFunction below only hides DwmGetWindowAttribute from the export
  // lookup of a loaded module.
  bool dwmLibrary = true;
  bool dwmFunction = true;
  int dwmLoaded = 0;
  HRESULT dwmFailure = S_OK;  // what every DwmGetWindowAttribute returns, S_OK: none
  HMODULE ntdll = nullptr;
  int ntdllLoaded = 0;
  HMODULE advapi = nullptr;
  bool advapiLibrary = true;
  int advapiLoaded = 0;
  std::unordered_map<const void*, DWORD> corners;  // DWMWA_WINDOW_CORNER_PREFERENCE set
  DWORD major = 6, minor = 2, build = 9200;  // Windows 8
  bool searchFlags = true;    // LoadLibraryExA knows LOAD_LIBRARY_SEARCH_SYSTEM32
  bool getIconInfoEx = true;  // USER32 has GetIconInfoExW (Vista and later)
  std::unordered_map<const void*, DWORD> cloaked;
};

// Constructed on the first call, so code that runs during static initialization can already reach
// it.
Libraries& L() {
  static Libraries libraries;
  return libraries;
}

// The fresh object must be assigned first, because it also clears the handles. Each reset then
// makes new handles, so a module value kept from before it no longer matches, and settings made
// before it are lost.
void ResetLibraries() {
  L() = Libraries();
  L().user32 = static_cast<HMODULE>(internal::NewHandle());
  internal::SetName(L().user32, "USER32.DLL");
  L().dwmapi = static_cast<HMODULE>(internal::NewHandle());
  internal::SetName(L().dwmapi, "dwmapi.dll");
  L().ntdll = static_cast<HMODULE>(internal::NewHandle());
  internal::SetName(L().ntdll, "ntdll.dll");
  L().advapi = static_cast<HMODULE>(internal::NewHandle());
  internal::SetName(L().advapi, "ADVAPI32.DLL");
}

internal::ResetHook resetLibraries(ResetLibraries);

// Module names compare without case, ".DLL" optional.
bool IsModuleName(const char* name, const char* base) {
  if (!name) return false;
  size_t n = std::strlen(base);
  if (strncasecmp(name, base, n) != 0) return false;
  return name[n] == 0 || strcasecmp(name + n, ".DLL") == 0;
}

const char SYSTEM_FOLDER[] = "C:\\windows\\system32";

// Lets a failed lookup set the error and return null in one expression.
FARPROC NotFound() {
  SetLastError(127);  // ERROR_PROC_NOT_FOUND
  return nullptr;
}

}  // namespace

// The flag is read when the export is looked up, so a function pointer obtained earlier keeps
// working after it turns false.
void SetInternalGetWindowText(bool present) { L().internalGetWindowText = present; }

void SetGetIconInfoEx(bool present) { L().getIconInfoEx = present; }

// Turning the library off makes later loads fail but leaves the load count alone: a module that is
// already loaded still hands out its exports and can be freed.
void SetDwmapi(bool library, bool getWindowAttribute) {
  L().dwmLibrary = library;
  L().dwmFunction = getWindowAttribute;
}

void SetWindowsVersion(DWORD major, DWORD minor, DWORD build) {
  L().major = major;
  L().minor = minor;
  L().build = build;
}

bool WindowsAtLeast(DWORD major, DWORD minor) {
  return L().major > major || (L().major == major && L().minor >= minor);
}
void SetAdvapi(bool present) { L().advapiLibrary = present; }

// Returns -1 when no preference was ever stored, which keeps that apart from an explicitly set 0.
int CornerPreference(HWND window) {
  auto it = L().corners.find(window);
  return it == L().corners.end() ? -1 : static_cast<int>(it->second);
}

// When false, LoadLibraryExA and LoadLibraryExW both refuse the flag with ERROR_INVALID_PARAMETER.
void SetLibrarySearchFlags(bool supported) { L().searchFlags = supported; }

// The window is not checked here. A stored 0 reads back the same as no entry.
void SetCloaked(HWND window, DWORD value) { L().cloaked[window] = value; }

// The result stays in force for every window and attribute until S_OK is set or the state is
// reset.
void FailDwmAttribute(HRESULT result) { L().dwmFailure = result; }

namespace internal {

// A null result has two meanings, told apart by known: true means the module is one of these but
// missing, with the error set; false means the caller should try elsewhere. Counts rise only after
// the presence check, so a failed load leaves nothing to free.
HMODULE LoadOtherLibrary(const char* name, bool* known) {
  *known = false;
  if (IsModuleName(name, "USER32")) {
    *known = true;
    ++L().user32Loaded;
    return L().user32;
  }
  if (IsModuleName(name, "ntdll")) {
    *known = true;
    ++L().ntdllLoaded;
    return L().ntdll;
  }
  // The access part sets known itself, so its result counts only when known is true; a null module
  // with known true must also be returned.
  HMODULE access = LoadAccessLibrary(name, known);
  if (*known) return access;
  if (IsModuleName(name, "ADVAPI32")) {
    *known = true;
    if (!L().advapiLibrary) {
      SetLastError(126);  // ERROR_MOD_NOT_FOUND
      return nullptr;
    }
    ++L().advapiLoaded;
    return L().advapi;
  }
  *known = IsModuleName(name, "dwmapi");
  if (!*known) return nullptr;
  if (!L().dwmLibrary) {
    SetLastError(126);  // ERROR_MOD_NOT_FOUND
    return nullptr;
  }
  ++L().dwmLoaded;
  return L().dwmapi;
}

// Gives back one reference. A module whose count is already zero is reported as not one of these,
// so the counts never go negative.
bool FreeOtherLibrary(HMODULE module) {
  if (FreeAccessLibrary(module) || FreePluginItself(module)) return true;
  // The null test matters because the handle fields are null until the first reset, and a null
  // module would otherwise compare equal to them.
  if (module && module == L().user32 && L().user32Loaded > 0) {
    --L().user32Loaded;
    return true;
  }
  if (module && module == L().ntdll && L().ntdllLoaded > 0) {
    --L().ntdllLoaded;
    return true;
  }
  if (module && module == L().advapi && L().advapiLoaded > 0) {
    --L().advapiLoaded;
    return true;
  }
  if (!module || module != L().dwmapi || L().dwmLoaded == 0) return false;
  --L().dwmLoaded;
  return true;
}

// Finds the module by its handle, then compares names exactly. Once a module is recognised, an
// unknown name fails right there instead of being tried on the others.
FARPROC OtherExport(HMODULE module, const char* name) {
  if (!module || !name) return NotFound();
  FARPROC access = nullptr;
  // True means the access part has claimed the module, so its answer is final.
  if (AccessExport(module, name, &access)) return access;
  // Export names are case-sensitive.
  if (module == L().user32) {
    if (L().internalGetWindowText && std::strcmp(name, "InternalGetWindowText") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&InternalGetWindowText));
    if (L().getIconInfoEx && std::strcmp(name, "GetIconInfoExW") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetIconInfoExW));
    // These names are found all together or not at all, depending on the monitor part.
    if (DpiFunctionsPresent()) {
      // The functions have different signatures, so the table holds them under one plain function
      // type; a caller must cast back to the real type before calling.
      struct Named {
        const char* name;
        void (*address)();
      };
      const Named dpiFunctions[] = {
          {"SetThreadDpiAwarenessContext",
           reinterpret_cast<void (*)()>(&SetThreadDpiAwarenessContext)},
          {"GetThreadDpiAwarenessContext",
           reinterpret_cast<void (*)()>(&GetThreadDpiAwarenessContext)},
          {"GetWindowDpiAwarenessContext",
           reinterpret_cast<void (*)()>(&GetWindowDpiAwarenessContext)},
          {"GetAwarenessFromDpiAwarenessContext",
           reinterpret_cast<void (*)()>(&GetAwarenessFromDpiAwarenessContext)},
          {"GetDpiForWindow", reinterpret_cast<void (*)()>(&GetDpiForWindow)},
          {"SystemParametersInfoForDpi",
           reinterpret_cast<void (*)()>(&SystemParametersInfoForDpi)},
      };
      for (const Named& f : dpiFunctions)
        if (std::strcmp(name, f.name) == 0) return reinterpret_cast<FARPROC>(f.address);
    }
    return NotFound();
  }
  // Unlike USER32, this module needs a live reference: after the last free, the same handle finds
  // no exports.
  if (module == L().ntdll && L().ntdllLoaded > 0) {
    if (std::strcmp(name, "RtlGetVersion") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RtlGetVersion));
    return NotFound();
  }
  if (module == L().advapi && L().advapiLoaded > 0) {
    if (std::strcmp(name, "RegOpenKeyExA") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RegOpenKeyExA));
    if (std::strcmp(name, "RegQueryValueExA") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RegQueryValueExA));
    if (std::strcmp(name, "RegCloseKey") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RegCloseKey));
    return NotFound();
  }
  if (module == L().dwmapi && L().dwmLoaded > 0) {
    if (L().dwmFunction && std::strcmp(name, "DwmGetWindowAttribute") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DwmGetWindowAttribute));
    if (std::strcmp(name, "DwmSetWindowAttribute") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DwmSetWindowAttribute));
    // Asked last, so the two attribute functions above are answered here, and names hidden by
    // dwmFunction still pass through this lookup.
    if (FARPROC thumbnails = DwmExport(name)) return thumbnails;
    return NotFound();
  }
  return NotFound();
}

// Accepts a bare name or a full path directly inside the system folder. The plug-in's own path is
// tried first, since the folder test below would refuse a path elsewhere.
HMODULE LoadSystemLibrary(const char* name) {
  HMODULE itself = nullptr;
  if (LoadPluginItself(name, &itself)) return itself;
  if (!name || !std::strpbrk(name, "\\/:")) return LoadBareLibrary(name);
  size_t folder = std::strlen(SYSTEM_FOLDER);
  // For "C:\WINDOWS\System32\dwmapi.dll" the folder length is 19, name[19] is the backslash and
  // base is "dwmapi.dll". The order of the tests below matters: name[folder] and base are read
  // only once the prefix has matched, because a shorter name has no characters there. A further
  // separator in base means a subfolder and is refused.
  const char* base = name + folder + 1;
  if (strncasecmp(name, SYSTEM_FOLDER, folder) != 0 || name[folder] != '\\' ||
      std::strpbrk(base, "\\/:")) {
    SetLastError(126);  // ERROR_MOD_NOT_FOUND
    return nullptr;
  }
  return LoadBareLibrary(base);
}

// Counts references, not modules: loading USER32 twice adds two until both are freed.
int OtherLibrariesLoaded() {
  return L().dwmLoaded + L().user32Loaded + L().ntdllLoaded + AccessLibrariesLoaded() +
         L().advapiLoaded;
}

}  // namespace internal
}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;
using sim::internal::Str;

HMODULE GetModuleHandleA(LPCSTR name) {
  LogCall("GetModuleHandleA", {Str(name)});
  // A null name stands for the host's executable. Neither this nor the USER32 answer adds a
  // reference, so there is nothing to free.
  if (!name) return sim::state::W().processes[sim::HostProcess()].exeModule;
  if (sim::IsModuleName(name, "USER32")) return sim::L().user32;
  SetLastError(126);  // ERROR_MOD_NOT_FOUND
  return nullptr;
}

HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, PVOID value, DWORD size) {
  LogCall("DwmGetWindowAttribute", {Arg(window), Arg(attribute), Arg(size)});
  // The forced failure comes before the window and argument checks, so it is returned even for a
  // window that does not exist.
  if (sim::L().dwmFailure != S_OK) return sim::L().dwmFailure;
  if (!sim::state::Find(window)) return E_HANDLE;
  // Only DWMWA_CLOAKED (14) is modelled: a DWORD, 0 for a window not cloaked.
  if (attribute != 14 || !value || size != sizeof(DWORD)) return E_INVALIDARG;
  auto it = sim::L().cloaked.find(window);
  DWORD cloaked = it == sim::L().cloaked.end() ? 0 : it->second;
  std::memcpy(value, &cloaked, sizeof cloaked);
  return S_OK;
}

HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  LogCall("LoadLibraryExA", {Str(name), Arg(file), Arg(flags)});
  // The flags are compared whole here, so the data file flag combined with the system search flag
  // ends in ERROR_INVALID_PARAMETER, whereas LoadLibraryExW accepts the pair.
  if (flags == LOAD_LIBRARY_AS_DATAFILE && !file) return sim::internal::LoadDataFile(name);
  bool searchSystem = flags == LOAD_LIBRARY_SEARCH_SYSTEM32 && sim::L().searchFlags;
  if (file || (flags != 0 && !searchSystem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return sim::internal::LoadSystemLibrary(name);
}

// Only LOAD_LIBRARY_AS_DATAFILE is modelled, alone or with
// LOAD_LIBRARY_SEARCH_SYSTEM32, with which a bare name (".dll" added when it
// has no extension) is looked for in the system folder alone.
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
  // A null name leaves this empty, so the conversion and the log line can run before the null
  // check.
  std::u16string wide;
  for (const WCHAR* c = name; c && *c; ++c) wide += char16_t(*c);
  std::string narrow = sim::internal::ToAnsi(wide);
  LogCall("LoadLibraryExW", {name ? Str(sim::internal::Utf8(wide).c_str()) : "0", Arg(file), Arg(flags)});
  bool dataFile = (flags & LOAD_LIBRARY_AS_DATAFILE) != 0;
  bool searchSystem = (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
  if (!name || file || !dataFile || (flags & ~(LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_SEARCH_SYSTEM32)) ||
      (searchSystem && !sim::L().searchFlags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // "abc" becomes "C:\windows\system32\abc.dll", while "abc.mui" keeps its extension. A name with
  // a separator or colon skips this and is loaded as given.
  if (searchSystem && !std::strpbrk(narrow.c_str(), "\\/:")) {
    std::string path = std::string(sim::SYSTEM_FOLDER) + "\\" + narrow;
    if (narrow.find('.') == std::string::npos) path += ".dll";
    return sim::internal::LoadDataFile(path.c_str());
  }
  return sim::internal::LoadDataFile(narrow.c_str());
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  LogCall("GetSystemDirectoryW", {Arg(size)});
  UINT length = static_cast<UINT>(std::strlen(sim::SYSTEM_FOLDER));
  // The folder has 19 characters: a size of 19 returns 20 and writes nothing, and a size of 20
  // writes the text with its NUL and returns 19.
  if (!buffer || size <= length) return length + 1;
  // Running up to and including length copies the terminating NUL; widening each char is enough
  // because the folder is plain ASCII.
  for (UINT i = 0; i <= length; ++i) buffer[i] = WCHAR(sim::SYSTEM_FOLDER[i]);
  return length;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  LogCall("GetSystemDirectoryA", {Arg(size)});
  UINT length = static_cast<UINT>(std::strlen(sim::SYSTEM_FOLDER));
  // Too small a buffer: the size it needs, with the NUL, and nothing written.
  if (!buffer || size <= length) return length + 1;
  std::memcpy(buffer, sim::SYSTEM_FOLDER, length + 1);
  return length;
}

LONG RtlGetVersion(PRTL_OSVERSIONINFOW version) {
  LogCall("RtlGetVersion", {});
  // The plain structure (276 bytes) or the extended one (284).
  if (!version || (version->dwOSVersionInfoSize != sizeof(RTL_OSVERSIONINFOW) &&
                   version->dwOSVersionInfoSize != sizeof(RTL_OSVERSIONINFOW) + 8))
    return (LONG)0xC000000DL;  // STATUS_INVALID_PARAMETER
  version->dwMajorVersion = sim::L().major;
  version->dwMinorVersion = sim::L().minor;
  version->dwBuildNumber = sim::L().build;
  version->dwPlatformId = 2;  // VER_PLATFORM_WIN32_NT
  version->szCSDVersion[0] = 0;
  return 0;
}

HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
  LogCall("DwmSetWindowAttribute", {Arg(window), Arg(attribute), Arg(size)});
  sim::state::Win* w = sim::state::Find(window);
  if (!w) return E_HANDLE;
  // Only DWMWA_WINDOW_CORNER_PREFERENCE (33) is modelled: a DWORD of 0 to 3,
  // for a window of the caller's process, taken from Windows 11 (10.0.22000)
  // on; earlier systems do not know the attribute.
  bool windows11 = sim::L().major > 10 || (sim::L().major == 10 && sim::L().build >= 22000);
  // Build 19045 of version 10.0 is refused here and 22000 accepted; a major version above 10
  // passes with any build.
  if (attribute != 33 || !windows11 || !value || size != sizeof(DWORD)) return E_INVALIDARG;
  DWORD preference = 0;
  std::memcpy(&preference, value, sizeof preference);
  if (preference > 3) return E_INVALIDARG;
  // Tested after the value, so a bad preference for another process's window gives E_INVALIDARG,
  // not E_ACCESSDENIED. The caller is the process of the thread currently running in the
  // simulation.
  if (sim::state::ProcessOfThread(w->thread) !=
      sim::state::ProcessOfThread(sim::state::W().currentThread))
    return E_ACCESSDENIED;
  sim::L().corners[window] = preference;
  return S_OK;
}
