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
// dwmapi's thumbnails and composition state, reached the same way.
typedef HRESULT(WINAPI* DwmIsCompositionEnabledProc)(BOOL* enabled);
typedef HRESULT(WINAPI* DwmRegisterThumbnailProc)(HWND destination, HWND source,
                                                 PHTHUMBNAIL thumbnail);
typedef HRESULT(WINAPI* DwmUnregisterThumbnailProc)(HTHUMBNAIL thumbnail);
typedef HRESULT(WINAPI* DwmUpdateThumbnailPropertiesProc)(
    HTHUMBNAIL thumbnail, const DWM_THUMBNAIL_PROPERTIES* properties);
typedef HRESULT(WINAPI* DwmQueryThumbnailSourceSizeProc)(HTHUMBNAIL thumbnail, PSIZE size);
// ntdll's RtlGetVersion: the system's own version, whatever the host's
// manifest makes GetVersionExA say.
typedef LONG(WINAPI* RtlGetVersionProc)(PRTL_OSVERSIONINFOW version);
#ifndef PW_RENDERFULLCONTENT
#define PW_RENDERFULLCONTENT 0x00000002
#endif

// The two KERNEL32 functions of later Windows versions, reached through
// GetProcAddress at start-up so that the plug-in still loads without them.
typedef BOOL(WINAPI* IsWow64ProcessProc)(HANDLE process, PBOOL wow64);
typedef BOOL(WINAPI* QueryFullProcessImageNameAProc)(HANDLE process, DWORD flags, LPSTR name,
                                                     PDWORD size);

#ifndef PROCESS_QUERY_LIMITED_INFORMATION
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#endif
#ifndef ERROR_PARTIAL_COPY
#define ERROR_PARTIAL_COPY 299L
#endif
#ifndef ERROR_NOACCESS
#define ERROR_NOACCESS 998L
#endif
