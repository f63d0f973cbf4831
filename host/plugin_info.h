// The plugin information record the host asks for, and the six exports.
#pragma once

#include "platform/platform.h"

// 32 bytes, byte-packed. The pointer fields are 32-bit cells: the host is a
// 32-bit process, and the native build's heap hands out addresses below 4 GiB.
#pragma pack(push, 1)
struct PluginInfo {
  WORD reserved0;     // 0: the host's; written as 0
  DWORD name;         // 2: "Nuv" in a 4-byte block
  DWORD fileName;     // 6: copy of the file name
  WORD pluginType;    // 10: 0
  DWORD versionMS;    // 12: dwFileVersionMS
  DWORD versionLS;    // 16: dwFileVersionLS
  DWORD commandCount; // 20: 0
  DWORD commands;     // 24: CommandInfo block, null
  DWORD reserved28;   // 28: the host's; written as 0
};
struct CommandInfo {
  DWORD name;         // 0: block from the plug-in's heap
  DWORD caption;      // 4: block from the plug-in's heap
  BYTE hostOwned[24]; // 8: the host's; never touched
};
#pragma pack(pop)

static_assert(sizeof(PluginInfo) == 32, "PluginInfo is 32 bytes");
static_assert(sizeof(CommandInfo) == 32, "CommandInfo is 32 bytes");

extern "C" {
PluginInfo* WINAPI TTBEvent_InitPluginInfo(char* fileName);
void WINAPI TTBEvent_FreePluginInfo(PluginInfo* info);
BOOL WINAPI TTBEvent_Init(char* fileName, DWORD_PTR data);
BOOL WINAPI TTBEvent_Unload(void);
BOOL WINAPI TTBEvent_Execute(int commandId, HWND window);
void WINAPI TTBEvent_WindowsHook(UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
}
