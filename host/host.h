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

extern HMODULE psapiModule;
extern EnumProcessModulesProc psapiEnumProcessModules;
extern GetModuleFileNameExAProc psapiGetModuleFileNameExA;

// dwmapi, loaded at start-up where the system has it; without it no window
// counts as cloaked.
extern HMODULE dwmapiModule;
extern DwmGetWindowAttributeProc dwmGetWindowAttribute;
// KERNEL32's IsWow64Process and QueryFullProcessImageNameA, 0 where the
// system has none; looked up at start-up, forgotten at shut-down.
extern HMODULE kernelModule;
extern IsWow64ProcessProc kernelIsWow64Process;
extern QueryFullProcessImageNameAProc kernelQueryFullProcessImageNameA;

int StartPlugin(void);
int StopPlugin(void);
void LoadPsapi(void);
void UnloadPsapi(void);
void LoadDwmapi(void);
void UnloadDwmapi(void);
void LoadProcessQueries(void);
void UnloadProcessQueries(void);

// Reads the fixed part of a file's version resource; both halves are 0 when
// the file has none or any step fails.
void ReadFileVersion(const char* fileName, DWORD* high, DWORD* low);
