// The optional system functions: every function the plug-in reaches through
// GetProcAddress instead of its import table, in one table, so that the
// plug-in loads on every system its imports exist on and uses the newer
// functions where the system has them.
//
// Each library comes from the system folder only. A bare LoadLibraryA name
// searches the host program's folder first, and a DLL of that name placed
// there would run inside the host. LoadLibraryExA with
// LOAD_LIBRARY_SEARCH_SYSTEM32 looks in the system folder alone; a system
// without the search flags (Windows 7 before KB2533623, Vista, XP) refuses
// the flag with ERROR_INVALID_PARAMETER, and then the library is loaded by
// its full path in the system folder.
#include <string.h>

#include "host/host.h"

HMODULE psapiModule;
EnumProcessModulesProc psapiEnumProcessModules;
GetModuleFileNameExAProc psapiGetModuleFileNameExA;

HMODULE user32Module;
InternalGetWindowTextProc internalGetWindowText;
SetThreadDpiAwarenessContextProc user32SetThreadDpiAwarenessContext;
GetDpiForWindowProc user32GetDpiForWindow;
SystemParametersInfoForDpiProc user32SystemParametersInfoForDpi;
GetIconInfoExWProc user32GetIconInfoExW;

HMODULE dwmapiModule;
DwmGetWindowAttributeProc dwmGetWindowAttribute;
DwmIsCompositionEnabledProc dwmIsCompositionEnabled;
DwmRegisterThumbnailProc dwmRegisterThumbnail;
DwmUpdateThumbnailPropertiesProc dwmUpdateThumbnailProperties;
DwmQueryThumbnailSourceSizeProc dwmQueryThumbnailSourceSize;
DwmUnregisterThumbnailProc dwmUnregisterThumbnail;
DwmSetWindowAttributeProc dwmSetWindowAttribute;

HMODULE kernelModule;
IsWow64ProcessProc kernelIsWow64Process;
QueryFullProcessImageNameAProc kernelQueryFullProcessImageNameA;
LCMapStringExProc kernelLCMapStringEx;


HMODULE ntdllModule;
RtlGetVersionProc ntdllRtlGetVersion;

HMODULE oleaccModule;
LresultFromObjectProc oleaccLresultFromObject;
CreateStdAccessibleObjectProc oleaccCreateStdAccessibleObject;
HMODULE ole32Module;
CoInitializeExProc ole32CoInitializeEx;
CoUninitializeProc ole32CoUninitialize;
CoDisconnectObjectProc ole32CoDisconnectObject;
HMODULE oleaut32Module;
SysAllocStringLenProc oleaut32SysAllocStringLen;
HMODULE advapiModule;
RegOpenKeyExAProc advapiRegOpenKeyExA;
RegQueryValueExAProc advapiRegQueryValueExA;
RegCloseKeyProc advapiRegCloseKey;

namespace {

struct OptionalLibrary {
  const char* name;
  HMODULE* module;
};

struct OptionalFunction {
  int library;  // LIBRARY_* value
  const char* name;
  void* pointer;  // the function pointer variable, 0 until loaded
};

// In the order start-up loads them and shut-down frees them. USER32 and
// KERNEL32 are loaded in every process; the extra reference keeps the import
// table as it is (no GetModuleHandleA), and shut-down drops it.
const OptionalLibrary LIBRARIES[LIBRARY_COUNT] = {
    {"PSAPI.DLL", &psapiModule},   {"USER32.DLL", &user32Module}, {"dwmapi.dll", &dwmapiModule},
    {"KERNEL32.DLL", &kernelModule}, {"ntdll.dll", &ntdllModule},
    {"oleacc.dll", &oleaccModule}, {"ole32.dll", &ole32Module},
    {"oleaut32.dll", &oleaut32Module},
    {"ADVAPI32.DLL", &advapiModule},
};

// Within a library, in the order they are looked up.
const OptionalFunction FUNCTIONS[] = {
    {LIBRARY_PSAPI, "EnumProcessModules", &psapiEnumProcessModules},
    {LIBRARY_PSAPI, "GetModuleFileNameExA", &psapiGetModuleFileNameExA},
    {LIBRARY_USER32, "InternalGetWindowText", &internalGetWindowText},
    {LIBRARY_USER32, "SetThreadDpiAwarenessContext", &user32SetThreadDpiAwarenessContext},
    {LIBRARY_USER32, "GetDpiForWindow", &user32GetDpiForWindow},
    {LIBRARY_USER32, "SystemParametersInfoForDpi", &user32SystemParametersInfoForDpi},
    {LIBRARY_USER32, "GetIconInfoExW", &user32GetIconInfoExW},
    {LIBRARY_DWMAPI, "DwmGetWindowAttribute", &dwmGetWindowAttribute},
    {LIBRARY_DWMAPI, "DwmIsCompositionEnabled", &dwmIsCompositionEnabled},
    {LIBRARY_DWMAPI, "DwmRegisterThumbnail", &dwmRegisterThumbnail},
    {LIBRARY_DWMAPI, "DwmUpdateThumbnailProperties", &dwmUpdateThumbnailProperties},
    {LIBRARY_DWMAPI, "DwmQueryThumbnailSourceSize", &dwmQueryThumbnailSourceSize},
    {LIBRARY_DWMAPI, "DwmUnregisterThumbnail", &dwmUnregisterThumbnail},
    {LIBRARY_DWMAPI, "DwmSetWindowAttribute", &dwmSetWindowAttribute},
    {LIBRARY_KERNEL32, "IsWow64Process", &kernelIsWow64Process},
    {LIBRARY_KERNEL32, "QueryFullProcessImageNameA", &kernelQueryFullProcessImageNameA},
    {LIBRARY_KERNEL32, "LCMapStringEx", &kernelLCMapStringEx},
    {LIBRARY_NTDLL, "RtlGetVersion", &ntdllRtlGetVersion},
    {LIBRARY_OLEACC, "LresultFromObject", &oleaccLresultFromObject},
    {LIBRARY_OLEACC, "CreateStdAccessibleObject", &oleaccCreateStdAccessibleObject},
    {LIBRARY_OLE32, "CoInitializeEx", &ole32CoInitializeEx},
    {LIBRARY_OLE32, "CoUninitialize", &ole32CoUninitialize},
    {LIBRARY_OLE32, "CoDisconnectObject", &ole32CoDisconnectObject},
    {LIBRARY_OLEAUT32, "SysAllocStringLen", &oleaut32SysAllocStringLen},
    {LIBRARY_ADVAPI32, "RegOpenKeyExA", &advapiRegOpenKeyExA},
    {LIBRARY_ADVAPI32, "RegQueryValueExA", &advapiRegQueryValueExA},
    {LIBRARY_ADVAPI32, "RegCloseKey", &advapiRegCloseKey},
};

const int FUNCTION_COUNT = (int)(sizeof FUNCTIONS / sizeof FUNCTIONS[0]);

// The pointer variables have many function types; each is written as the
// bytes of a FARPROC, which has the same size and representation.
void SetPointer(const OptionalFunction& function, FARPROC address) {
  memcpy(function.pointer, &address, sizeof address);
}

// name from the system folder, or 0.
HMODULE LoadSystemLibrary(const char* name) {
  HMODULE module = LoadLibraryExA(name, 0, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  char path[MAX_PATH];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;
  int nameLength = (int)strlen(name);
  if ((int)length + 1 + nameLength >= MAX_PATH) return 0;
  path[length] = '\\';
  for (int i = 0; i <= nameLength; ++i) path[length + 1 + i] = name[i];
  return LoadLibraryA(path);
}

}  // namespace

void LoadOptionalLibrary(int library) {
  if (library < 0 || library >= LIBRARY_COUNT) return;
  for (int i = 0; i < FUNCTION_COUNT; ++i)
    if (FUNCTIONS[i].library == library) SetPointer(FUNCTIONS[i], 0);
  HMODULE module = LoadSystemLibrary(LIBRARIES[library].name);
  *LIBRARIES[library].module = module;
  if (!module) return;
  for (int i = 0; i < FUNCTION_COUNT; ++i)
    if (FUNCTIONS[i].library == library)
      SetPointer(FUNCTIONS[i], GetProcAddress(module, FUNCTIONS[i].name));
}

void UnloadOptionalLibrary(int library) {
  if (library < 0 || library >= LIBRARY_COUNT) return;
  for (int i = 0; i < FUNCTION_COUNT; ++i)
    if (FUNCTIONS[i].library == library) SetPointer(FUNCTIONS[i], 0);
  HMODULE* module = LIBRARIES[library].module;
  if (!*module) return;
  FreeLibrary(*module);
  *module = 0;
}

void LoadOptionalFunctions(void) {
  for (int library = 0; library < LIBRARY_COUNT; ++library) LoadOptionalLibrary(library);
}

void UnloadOptionalFunctions(void) {
  for (int library = 0; library < LIBRARY_COUNT; ++library) UnloadOptionalLibrary(library);
}
