// The six exports the host calls, DllMain, and the plugin information record.
#include "host/host.h"
#include "host/plugin_info.h"

HINSTANCE moduleInstance;
char* pluginFileName;

namespace {

// Length of a NUL-terminated string; a missing string counts as empty.
DWORD TextLength(const char* text) {
  DWORD length = 0;
  if (text) {
    while (text[length]) ++length;
  }
  return length;
}

// A heap copy of text with its NUL, or null when the block cannot be had.
char* CopyText(const char* text) {
  DWORD length = TextLength(text);
  char* copy = (char*)HeapAlloc(GetProcessHeap(), 0, length + 1);
  if (!copy) return 0;
  for (DWORD i = 0; i < length; ++i) copy[i] = text[i];
  copy[length] = 0;
  return copy;
}

// The record's pointer fields are 32-bit cells; the plug-in's heap hands out
// addresses that fit them (a 32-bit process, or the simulated heap).
DWORD ToCell(const void* block) { return (DWORD)(UINT_PTR)block; }
void* FromCell(DWORD cell) { return (void*)(UINT_PTR)cell; }

void ReleaseBlock(void* block) {
  // An empty pointer field releases nothing.
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace

void ReadFileVersion(const char* fileName, DWORD* high, DWORD* low) {
  *high = 0;
  *low = 0;
  DWORD unused = 0;
  DWORD size = GetFileVersionInfoSizeA(fileName, &unused);
  if (size == 0) return;
  void* block = HeapAlloc(GetProcessHeap(), 0, size);
  if (!block) return;
  if (GetFileVersionInfoA(fileName, 0, size, block)) {
    VS_FIXEDFILEINFO* fixed = 0;
    UINT fixedLength = 0;
    if (VerQueryValueA(block, "\\", (LPVOID*)&fixed, &fixedLength) && fixed) {
      *high = fixed->dwFileVersionMS;
      *low = fixed->dwFileVersionLS;
    }
  }
  HeapFree(GetProcessHeap(), 0, block);
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  // The module is loaded into every process with windows: nothing but the
  // instance is recorded here, all work waits for TTBEvent_Init.
  moduleInstance = instance;
  return TRUE;
}

PluginInfo* WINAPI TTBEvent_InitPluginInfo(char* fileName) {
  ReleaseBlock(pluginFileName);
  pluginFileName = CopyText(fileName);

  PluginInfo* info = (PluginInfo*)HeapAlloc(GetProcessHeap(), 0, sizeof(PluginInfo));
  if (!info) return 0;

  // A fresh heap block holds whatever was there; the host's two fields get 0.
  info->reserved0 = 0;
  info->reserved28 = 0;

  char* name = (char*)HeapAlloc(GetProcessHeap(), 0, 4);
  if (name) {
    name[0] = 'N';
    name[1] = 'u';
    name[2] = 'v';
    name[3] = 0;
  }
  info->name = ToCell(name);

  // Without its own copy of the file name the plug-in has nothing to copy or
  // to read a version from.
  info->fileName = pluginFileName ? ToCell(CopyText(pluginFileName)) : 0;
  info->pluginType = 0;

  DWORD high = 0;
  DWORD low = 0;
  if (pluginFileName) ReadFileVersion(pluginFileName, &high, &low);
  info->versionMS = high;
  info->versionLS = low;

  info->commandCount = 0;
  info->commands = 0;
  return info;
}

void WINAPI TTBEvent_FreePluginInfo(PluginInfo* info) {
  if (!info) return;
  CommandInfo* commands = (CommandInfo*)FromCell(info->commands);
  if (commands) {
    for (DWORD i = 0; i < info->commandCount; ++i) {
      ReleaseBlock(FromCell(commands[i].name));
      ReleaseBlock(FromCell(commands[i].caption));
    }
  }
  ReleaseBlock(commands);
  ReleaseBlock(FromCell(info->fileName));
  ReleaseBlock(FromCell(info->name));
  HeapFree(GetProcessHeap(), 0, info);
}

BOOL WINAPI TTBEvent_Init(char* fileName, DWORD_PTR data) { return StartPlugin(); }

BOOL WINAPI TTBEvent_Unload(void) { return StopPlugin(); }

BOOL WINAPI TTBEvent_Execute(int commandId, HWND window) { return 1; }

void WINAPI TTBEvent_WindowsHook(UINT message, WPARAM wParam, LPARAM lParam) {}

}  // extern "C"
