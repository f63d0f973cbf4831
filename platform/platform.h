// The one place that knows which window system the logic runs on: the real
// one (the toolchain's <windows.h>) or the simulated desktop of the native build.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <dwmapi.h>
#else
#include "platform/sim/winapi.h"
#endif

// The optional system functions, reached through GetProcAddress at start-up
// (host/optional.cpp).
// The two PSAPI functions.
typedef BOOL(WINAPI* EnumProcessModulesProc)(HANDLE process, HMODULE* modules, DWORD size,
                                             LPDWORD needed);
typedef DWORD(WINAPI* GetModuleFileNameExAProc)(HANDLE process, HMODULE module, LPSTR fileName,
                                                DWORD size);
// USER32's InternalGetWindowText.
typedef int(WINAPI* InternalGetWindowTextProc)(HWND window, LPWSTR text, int maxCount);
// dwmapi's DwmGetWindowAttribute.
typedef HRESULT(WINAPI* DwmGetWindowAttributeProc)(HWND window, DWORD attribute, PVOID value,
                                                  DWORD size);
// ntdll's RtlGetVersion: the system's own version, whatever the host's
// manifest makes GetVersionExA say.
typedef LONG(WINAPI* RtlGetVersionProc)(PRTL_OSVERSIONINFOW version);
#ifndef PW_RENDERFULLCONTENT
#define PW_RENDERFULLCONTENT 0x00000002
#endif

// The two KERNEL32 functions of later Windows versions.
typedef BOOL(WINAPI* IsWow64ProcessProc)(HANDLE process, PBOOL wow64);
typedef BOOL(WINAPI* QueryFullProcessImageNameAProc)(HANDLE process, DWORD flags, LPSTR name,
                                                     PDWORD size);

// dwmapi's thumbnails and composition state (Vista and later).
typedef HRESULT(WINAPI* DwmIsCompositionEnabledProc)(BOOL* enabled);
typedef HRESULT(WINAPI* DwmRegisterThumbnailProc)(HWND destination, HWND source,
                                                 PHTHUMBNAIL thumbnail);
typedef HRESULT(WINAPI* DwmUpdateThumbnailPropertiesProc)(HTHUMBNAIL thumbnail,
                                                         const DWM_THUMBNAIL_PROPERTIES* properties);
typedef HRESULT(WINAPI* DwmQueryThumbnailSourceSizeProc)(HTHUMBNAIL thumbnail, PSIZE size);
typedef HRESULT(WINAPI* DwmUnregisterThumbnailProc)(HTHUMBNAIL thumbnail);

// USER32's DPI functions of Windows 10 1607.
typedef DPI_AWARENESS_CONTEXT(WINAPI* SetThreadDpiAwarenessContextProc)(
    DPI_AWARENESS_CONTEXT context);
typedef UINT(WINAPI* GetDpiForWindowProc)(HWND window);
typedef BOOL(WINAPI* SystemParametersInfoForDpiProc)(UINT action, UINT param, PVOID value,
                                                     UINT winIni, UINT dpi);

// USER32's GetIconInfoExW (Vista and later): an icon's bitmaps, and the
// module and resource it was loaded from.
typedef BOOL(WINAPI* GetIconInfoExWProc)(HICON icon, PICONINFOEXW info);

// KERNEL32's LCMapStringEx (Vista and later): a text mapped as the system
// maps text, here to lower case with the casing of the user's language.
typedef int(WINAPI* LCMapStringExProc)(LPCWSTR localeName, DWORD flags, LPCWSTR source,
                                       int sourceLength, LPWSTR destination,
                                       int destinationLength, LPVOID version, LPVOID reserved,
                                       LPARAM sortHandle);
#ifndef LCMAP_LOWERCASE
#define LCMAP_LOWERCASE 0x00000100
#endif
#ifndef LCMAP_LINGUISTIC_CASING
#define LCMAP_LINGUISTIC_CASING 0x01000000
#endif
// dwmapi's DwmSetWindowAttribute (the popups' corners).
typedef HRESULT(WINAPI* DwmSetWindowAttributeProc)(HWND window, DWORD attribute, LPCVOID value,
                                                  DWORD size);
// ADVAPI32's registry reading (the system's app mode).
typedef LONG(WINAPI* RegOpenKeyExAProc)(HKEY key, LPCSTR subKey, DWORD options, REGSAM access,
                                        PHKEY result);
typedef LONG(WINAPI* RegQueryValueExAProc)(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                           LPBYTE data, LPDWORD size);
typedef LONG(WINAPI* RegCloseKeyProc)(HKEY key);

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif
#ifndef PROCESS_QUERY_LIMITED_INFORMATION
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#endif
#ifndef ERROR_PARTIAL_COPY
#define ERROR_PARTIAL_COPY 299L
#endif
#ifndef ERROR_NOACCESS
#define ERROR_NOACCESS 998L
#endif

// Active Accessibility's functions (oleacc.dll, ole32.dll, oleaut32.dll), an
// interface pointer written as void*: the C and the C++ interfaces of the
// headers alike.
typedef LRESULT(WINAPI* LresultFromObjectProc)(const GUID& riid, WPARAM wParam, void* object);
typedef HRESULT(WINAPI* CreateStdAccessibleObjectProc)(HWND window, LONG objectId,
                                                      const GUID& riid, void** object);
typedef HRESULT(WINAPI* CoInitializeExProc)(void* reserved, DWORD flags);
typedef void(WINAPI* CoUninitializeProc)(void);
typedef HRESULT(WINAPI* CoDisconnectObjectProc)(void* object, DWORD reserved);
typedef WCHAR*(WINAPI* SysAllocStringLenProc)(const WCHAR* text, UINT length);
