// Module state of the plug-in boundary: the instance, the two popups, the
// three hooks and PSAPI, and the start-up and shut-down that set them.
#pragma once

#include "platform/platform.h"

extern HINSTANCE moduleInstance;
extern char* pluginFileName;

extern HWND SwitcherWindow;
extern HWND PreviewWindow;

// The keyboard and mouse hooks are written by the hook thread while it runs
// (it installs and removes them), and by the host thread only while none
// runs; the call-window-procedure hook by the host thread.
extern HHOOK keyboardHook;
extern HHOOK activationHook;
extern HHOOK mouseHook;

// The optional system functions (host/optional.cpp): each library from the
// system folder, each pointer 0 where the system lacks the library or the
// function, so every caller tests its pointer and falls back. Loaded at
// start-up, cleared and freed at shut-down.
enum {
  LIBRARY_PSAPI,
  LIBRARY_USER32,
  LIBRARY_DWMAPI,
  LIBRARY_KERNEL32,
  LIBRARY_NTDLL,
  LIBRARY_OLEACC,
  LIBRARY_OLE32,
  LIBRARY_OLEAUT32,
  LIBRARY_ADVAPI32,
  LIBRARY_COUNT
};

extern HMODULE psapiModule;
extern EnumProcessModulesProc psapiEnumProcessModules;
extern GetModuleFileNameExAProc psapiGetModuleFileNameExA;

// USER32's title copy without the window's thread, and the DPI functions of
// Windows 10 1607.
extern HMODULE user32Module;
extern InternalGetWindowTextProc internalGetWindowText;
extern SetThreadDpiAwarenessContextProc user32SetThreadDpiAwarenessContext;
extern GetDpiForWindowProc user32GetDpiForWindow;
extern SystemParametersInfoForDpiProc user32SystemParametersInfoForDpi;
// USER32's GetIconInfoExW (Vista): where an icon was loaded from.
extern GetIconInfoExWProc user32GetIconInfoExW;

// dwmapi (Vista and later); without DwmGetWindowAttribute no window counts
// as cloaked.
extern HMODULE dwmapiModule;
extern DwmGetWindowAttributeProc dwmGetWindowAttribute;
extern DwmIsCompositionEnabledProc dwmIsCompositionEnabled;
extern DwmRegisterThumbnailProc dwmRegisterThumbnail;
extern DwmUpdateThumbnailPropertiesProc dwmUpdateThumbnailProperties;
extern DwmQueryThumbnailSourceSizeProc dwmQueryThumbnailSourceSize;
extern DwmUnregisterThumbnailProc dwmUnregisterThumbnail;
extern DwmSetWindowAttributeProc dwmSetWindowAttribute;

// KERNEL32's IsWow64Process (XP SP2) and QueryFullProcessImageNameA (Vista).
extern HMODULE kernelModule;
extern IsWow64ProcessProc kernelIsWow64Process;
extern QueryFullProcessImageNameAProc kernelQueryFullProcessImageNameA;
// KERNEL32's LCMapStringEx (Vista), for the search of the list that stays open.
extern LCMapStringExProc kernelLCMapStringEx;

// ntdll's RtlGetVersion, for the system's own version.
extern HMODULE ntdllModule;
extern RtlGetVersionProc ntdllRtlGetVersion;

// Active Accessibility: oleacc's object functions, ole32's apartment and
// disconnection, oleaut32's strings (switcher/access.cpp).
extern HMODULE oleaccModule;
extern LresultFromObjectProc oleaccLresultFromObject;
extern CreateStdAccessibleObjectProc oleaccCreateStdAccessibleObject;
extern HMODULE ole32Module;
extern CoInitializeExProc ole32CoInitializeEx;
extern CoUninitializeProc ole32CoUninitialize;
extern CoDisconnectObjectProc ole32CoDisconnectObject;
extern HMODULE oleaut32Module;
extern SysAllocStringLenProc oleaut32SysAllocStringLen;
// ADVAPI32's registry reading, for the system's app mode.
extern HMODULE advapiModule;
extern RegOpenKeyExAProc advapiRegOpenKeyExA;
extern RegQueryValueExAProc advapiRegQueryValueExA;
extern RegCloseKeyProc advapiRegCloseKey;

// Every library of the table, in the order of LIBRARY_*.
void LoadOptionalFunctions(void);
void UnloadOptionalFunctions(void);
// One library of the table and its functions.
void LoadOptionalLibrary(int library);
void UnloadOptionalLibrary(int library);

// Both popups were created per-monitor DPI aware: their procedures run in
// physical pixels and the list draws itself at its monitor's DPI. 0 where the
// system cannot, and the system then scales them as the host's own windows.
extern int popupsPerMonitor;

int StartPlugin(void);
int StopPlugin(void);
// The kept icons and module paths: filled once at start-up, emptied (every
// process handle closed) at shut-down.
void PrimeTaskCaches(void);
void ForgetTaskCaches(void);
// Sets fullContentCapture from the system's version, after the table is
// loaded: 1 on Windows 8.1 and later, where PrintWindow takes
// PW_RENDERFULLCONTENT; 0 before, or when the version is not known.
void ReadSystemVersion(void);
extern int fullContentCapture;

// Reads the fixed part of a file's version resource; both halves are 0 when
// the file has none or any step fails.
void ReadFileVersion(const char* fileName, DWORD* high, DWORD* low);
