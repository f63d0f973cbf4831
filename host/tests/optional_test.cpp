// The table of optional system functions: which pointers a system with or
// without each library and function gives, how each library is loaded from
// the system folder, and that shut-down clears every pointer and frees every
// library.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/sim/sim.h"

namespace {

void Stale() {}

struct Pointer {
  int library;
  const char* name;
  std::function<bool()> isSet;
  std::function<void()> makeStale;  // a value an earlier start could have left
};

#define POINTER(library, variable)                                              \
  Pointer {                                                                     \
    library, #variable, [] { return variable != nullptr; },                     \
        [] { variable = reinterpret_cast<decltype(variable)>(&Stale); }         \
  }

// Every pointer of the table, by the variable that holds it.
const std::vector<Pointer>& Pointers() {
  static const std::vector<Pointer> pointers = {
      POINTER(LIBRARY_PSAPI, psapiEnumProcessModules),
      POINTER(LIBRARY_PSAPI, psapiGetModuleFileNameExA),
      POINTER(LIBRARY_USER32, internalGetWindowText),
      POINTER(LIBRARY_USER32, user32SetThreadDpiAwarenessContext),
      POINTER(LIBRARY_USER32, user32GetDpiForWindow),
      POINTER(LIBRARY_USER32, user32SystemParametersInfoForDpi),
      POINTER(LIBRARY_USER32, user32GetIconInfoExW),
      POINTER(LIBRARY_DWMAPI, dwmGetWindowAttribute),
      POINTER(LIBRARY_DWMAPI, dwmIsCompositionEnabled),
      POINTER(LIBRARY_DWMAPI, dwmRegisterThumbnail),
      POINTER(LIBRARY_DWMAPI, dwmUpdateThumbnailProperties),
      POINTER(LIBRARY_DWMAPI, dwmQueryThumbnailSourceSize),
      POINTER(LIBRARY_DWMAPI, dwmUnregisterThumbnail),
      POINTER(LIBRARY_DWMAPI, dwmSetWindowAttribute),
      POINTER(LIBRARY_KERNEL32, kernelIsWow64Process),
      POINTER(LIBRARY_KERNEL32, kernelQueryFullProcessImageNameA),
      POINTER(LIBRARY_NTDLL, ntdllRtlGetVersion),
      POINTER(LIBRARY_OLEACC, oleaccLresultFromObject),
      POINTER(LIBRARY_OLEACC, oleaccCreateStdAccessibleObject),
      POINTER(LIBRARY_OLE32, ole32CoInitializeEx),
      POINTER(LIBRARY_OLE32, ole32CoUninitialize),
      POINTER(LIBRARY_OLE32, ole32CoDisconnectObject),
      POINTER(LIBRARY_OLEAUT32, oleaut32SysAllocStringLen),
      POINTER(LIBRARY_ADVAPI32, advapiRegOpenKeyExA),
      POINTER(LIBRARY_ADVAPI32, advapiRegQueryValueExA),
      POINTER(LIBRARY_ADVAPI32, advapiRegCloseKey),
  };
  return pointers;
}

HMODULE* Modules[LIBRARY_COUNT] = {&psapiModule,  &user32Module, &dwmapiModule,
                                   &kernelModule, &ntdllModule,  &oleaccModule,
                                   &ole32Module,  &oleaut32Module, &advapiModule};

// What the simulated desktop does not export: the DPI functions and
// the thumbnail functions unless a test asks for them. The rows below take
// more away.
const std::set<std::string> NEVER_THERE = {
    "user32SetThreadDpiAwarenessContext", "user32GetDpiForWindow",
    "user32SystemParametersInfoForDpi",   "dwmIsCompositionEnabled",
    "dwmRegisterThumbnail",               "dwmUpdateThumbnailProperties",
    "dwmQueryThumbnailSourceSize",        "dwmUnregisterThumbnail"};

class OptionalFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    for (HMODULE* module : Modules) *module = nullptr;
    for (const Pointer& p : Pointers()) p.makeStale();
  }
};

TEST_F(OptionalFunctionsTest, EachPointerIsSetExactlyWhereTheSystemHasItAndShutDownClearsAll) {
  const struct Case {
    const char* what;
    std::function<void()> system;
    std::set<int> missingLibraries;
    std::set<std::string> missingFunctions;
  } cases[] = {
      {"everything", [] {}, {}, {}},
      {"no PSAPI", [] { sim::SetPsapi(false); }, {LIBRARY_PSAPI},
       {"psapiEnumProcessModules", "psapiGetModuleFileNameExA"}},
      {"PSAPI without GetModuleFileNameExA", [] { sim::SetPsapi(true, true, false); }, {},
       {"psapiGetModuleFileNameExA"}},
      {"no InternalGetWindowText", [] { sim::SetInternalGetWindowText(false); }, {},
       {"internalGetWindowText"}},
      {"USER32 before Vista", [] { sim::SetGetIconInfoEx(false); }, {}, {"user32GetIconInfoExW"}},
      {"no dwmapi", [] { sim::SetDwmapi(false); }, {LIBRARY_DWMAPI},
       {"dwmGetWindowAttribute", "dwmSetWindowAttribute"}},
      {"no ADVAPI32", [] { sim::SetAdvapi(false); }, {LIBRARY_ADVAPI32},
       {"advapiRegOpenKeyExA", "advapiRegQueryValueExA", "advapiRegCloseKey"}},
      {"dwmapi without DwmGetWindowAttribute", [] { sim::SetDwmapi(true, false); }, {},
       {"dwmGetWindowAttribute"}},
      {"KERNEL32 before XP SP2", [] { sim::SetKernelExports(false, false); }, {},
       {"kernelIsWow64Process", "kernelQueryFullProcessImageNameA"}},
      {"KERNEL32 of XP SP2", [] { sim::SetKernelExports(true, false); }, {},
       {"kernelQueryFullProcessImageNameA"}},
      {"no search flags", [] { sim::SetLibrarySearchFlags(false); }, {}, {}},
      {"no oleacc", [] { sim::SetAccessLibraries(false, true, true); }, {LIBRARY_OLEACC},
       {"oleaccLresultFromObject", "oleaccCreateStdAccessibleObject"}},
      {"no ole32 nor oleaut32", [] { sim::SetAccessLibraries(true, false, false); },
       {LIBRARY_OLE32, LIBRARY_OLEAUT32},
       {"ole32CoInitializeEx", "ole32CoUninitialize", "ole32CoDisconnectObject",
        "oleaut32SysAllocStringLen"}},
      {"no search flags, no dwmapi",
       [] {
         sim::SetLibrarySearchFlags(false);
         sim::SetDwmapi(false);
       },
       {LIBRARY_DWMAPI},
       {"dwmGetWindowAttribute", "dwmSetWindowAttribute"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.system();

    LoadOptionalFunctions();

    int loaded = 0;
    for (int library = 0; library < LIBRARY_COUNT; ++library) {
      bool present = !c.missingLibraries.count(library);
      EXPECT_EQ(*Modules[library] != nullptr, present) << "library " << library;
      loaded += present ? 1 : 0;
    }
    EXPECT_EQ(sim::LoadedLibraries(), loaded);
    for (const Pointer& p : Pointers()) {
      bool expected = !NEVER_THERE.count(p.name) && !c.missingFunctions.count(p.name);
      EXPECT_EQ(p.isSet(), expected) << p.name;
    }

    // Whatever the pointers hold by now, shut-down clears them all.
    for (const Pointer& p : Pointers()) p.makeStale();
    sim::ClearLog();
    UnloadOptionalFunctions();

    for (const Pointer& p : Pointers()) EXPECT_FALSE(p.isSet()) << p.name;
    for (HMODULE* module : Modules) EXPECT_EQ(*module, nullptr);
    EXPECT_EQ(sim::LoadedLibraries(), 0);
    EXPECT_EQ(static_cast<int>(sim::LogOf({"FreeLibrary"}).size()), loaded);

    // A second shut-down has nothing left to free.
    sim::ClearLog();
    UnloadOptionalFunctions();
    EXPECT_TRUE(sim::LogOf({"FreeLibrary"}).empty());
  }
}

// With the search flags, one call a library; without them (the flag refused
// with ERROR_INVALID_PARAMETER), the full path in the system folder. Any
// other failure is a missing library and has no second try.
TEST_F(OptionalFunctionsTest, LibrariesComeFromTheSystemFolderOnly) {
  const struct Case {
    bool searchFlags;
    std::vector<std::string> calls;
  } cases[] = {
      {true,
       {"LoadLibraryExA(\"PSAPI.DLL\", 0, 2048)", "LoadLibraryExA(\"USER32.DLL\", 0, 2048)",
        "LoadLibraryExA(\"dwmapi.dll\", 0, 2048)", "LoadLibraryExA(\"KERNEL32.DLL\", 0, 2048)",
        "LoadLibraryExA(\"ntdll.dll\", 0, 2048)", "LoadLibraryExA(\"oleacc.dll\", 0, 2048)",
        "LoadLibraryExA(\"ole32.dll\", 0, 2048)", "LoadLibraryExA(\"oleaut32.dll\", 0, 2048)",
        "LoadLibraryExA(\"ADVAPI32.DLL\", 0, 2048)"}},
      {false,
       {"LoadLibraryExA(\"PSAPI.DLL\", 0, 2048)", "GetSystemDirectoryA(260)",
        "LoadLibraryA(\"C:\\windows\\system32\\PSAPI.DLL\")",
        "LoadLibraryExA(\"USER32.DLL\", 0, 2048)", "GetSystemDirectoryA(260)",
        "LoadLibraryA(\"C:\\windows\\system32\\USER32.DLL\")",
        "LoadLibraryExA(\"dwmapi.dll\", 0, 2048)", "GetSystemDirectoryA(260)",
        "LoadLibraryA(\"C:\\windows\\system32\\dwmapi.dll\")",
        "LoadLibraryExA(\"KERNEL32.DLL\", 0, 2048)", "GetSystemDirectoryA(260)",
        "LoadLibraryA(\"C:\\windows\\system32\\KERNEL32.DLL\")",
        "LoadLibraryExA(\"ntdll.dll\", 0, 2048)", "GetSystemDirectoryA(260)",
        "LoadLibraryA(\"C:\\windows\\system32\\ntdll.dll\")",
        "LoadLibraryExA(\"oleacc.dll\", 0, 2048)", "GetSystemDirectoryA(260)",
        "LoadLibraryA(\"C:\\windows\\system32\\oleacc.dll\")",
        "LoadLibraryExA(\"ole32.dll\", 0, 2048)", "GetSystemDirectoryA(260)",
        "LoadLibraryA(\"C:\\windows\\system32\\ole32.dll\")",
        "LoadLibraryExA(\"oleaut32.dll\", 0, 2048)", "GetSystemDirectoryA(260)",
        "LoadLibraryA(\"C:\\windows\\system32\\oleaut32.dll\")",
        "LoadLibraryExA(\"ADVAPI32.DLL\", 0, 2048)", "GetSystemDirectoryA(260)",
        "LoadLibraryA(\"C:\\windows\\system32\\ADVAPI32.DLL\")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searchFlags ? "search flags" : "full paths");
    SetUp();
    sim::SetLibrarySearchFlags(c.searchFlags);
    sim::ClearLog();

    LoadOptionalFunctions();

    EXPECT_EQ(sim::LogOf({"LoadLibraryA", "LoadLibraryExA", "GetSystemDirectoryA"}), c.calls);
    EXPECT_EQ(sim::LoadedLibraries(), LIBRARY_COUNT);
    UnloadOptionalFunctions();
    EXPECT_EQ(sim::LoadedLibraries(), 0);
  }
}

}  // namespace
