// The one place that knows which window system the logic runs on: the real
// one (the toolchain's <windows.h>) or the simulated desktop of the native build.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "platform/sim/winapi.h"
#endif

// The two PSAPI functions, reached through GetProcAddress at start-up.
typedef BOOL(WINAPI* EnumProcessModulesProc)(HANDLE process, HMODULE* modules, DWORD size,
                                             LPDWORD needed);
typedef DWORD(WINAPI* GetModuleFileNameExAProc)(HANDLE process, HMODULE module, LPSTR fileName,
                                                DWORD size);
// USER32's InternalGetWindowText, reached through GetProcAddress at start-up.
typedef int(WINAPI* InternalGetWindowTextProc)(HWND window, LPWSTR text, int maxCount);
// dwmapi's DwmGetWindowAttribute, reached through GetProcAddress at start-up.
typedef HRESULT(WINAPI* DwmGetWindowAttributeProc)(HWND window, DWORD attribute, PVOID value,
                                                  DWORD size);

// The two KERNEL32 functions of later Windows versions, reached through
// GetProcAddress at start-up so that the plug-in still loads without them.
typedef BOOL(WINAPI* IsWow64ProcessProc)(HANDLE process, PBOOL wow64);
typedef BOOL(WINAPI* QueryFullProcessImageNameAProc)(HANDLE process, DWORD flags, LPSTR name,
                                                     PDWORD size);

// USER32's DPI functions of Windows 10 1607.
typedef DPI_AWARENESS_CONTEXT(WINAPI* SetThreadDpiAwarenessContextProc)(
    DPI_AWARENESS_CONTEXT context);
typedef UINT(WINAPI* GetDpiForWindowProc)(HWND window);
typedef BOOL(WINAPI* SystemParametersInfoForDpiProc)(UINT action, UINT param, PVOID value,
                                                     UINT winIni, UINT dpi);

#ifndef PROCESS_QUERY_LIMITED_INFORMATION
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#endif
#ifndef ERROR_PARTIAL_COPY
#define ERROR_PARTIAL_COPY 299L
#endif
#ifndef ERROR_NOACCESS
#define ERROR_NOACCESS 998L
#endif
