// nuvhost.exe: a stand-in for the host TTBase. Loads a plug-in, prints its
// information record, starts it on a thread with a message loop, and stops it
// when the console closes, on Ctrl+C, or after --seconds N.
#include "host/plugin_info.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef PluginInfo*(WINAPI* InitPluginInfoProc)(char*);
typedef void(WINAPI* FreePluginInfoProc)(PluginInfo*);
typedef BOOL(WINAPI* InitProc)(char*, DWORD_PTR);
typedef BOOL(WINAPI* UnloadProc)(void);

static char pluginPath[MAX_PATH];
static InitProc pluginInit;
static UnloadProc pluginUnload;
static HANDLE stopEvent;     // set by Ctrl+C, console close, or the main thread
static HANDLE startedEvent;  // set by the plug-in thread once TTBEvent_Init returned
static HANDLE stoppedEvent;  // set by the plug-in thread once TTBEvent_Unload returned
static BOOL initResult;

static void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fflush(stdout);
}

// Console events arrive on a thread of their own; the plug-in thread stops
// the plug-in. For a closing console the system allows a few seconds, so wait
// for the unload within them.
static BOOL WINAPI OnConsoleEvent(DWORD event) {
  SetEvent(stopEvent);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(stoppedEvent, 4000);
  return TRUE;
}

// The host's thread: starts the plug-in, runs the message loop the plug-in's
// windows and low-level hooks need, and stops the plug-in on WM_QUIT.
static DWORD WINAPI PluginThread(void*) {
  MSG message;
  PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE); // the thread's message queue
  initResult = pluginInit(pluginPath, 0);
  SetEvent(startedEvent);
  if (initResult) {
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    BOOL unloaded = pluginUnload();
    Say("TTBEvent_Unload: %d\n", unloaded);
  }
  SetEvent(stoppedEvent);
  return 0;
}

static int Usage(void) {
  Say("usage: nuvhost.exe [path\\to\\plugin.dll] [--seconds N]\n");
  return 1;
}

int main(int argc, char** argv) {
  const char* given = NULL;
  long seconds = -1;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--seconds")) {
      if (i + 1 >= argc) return Usage();
      char* end;
      seconds = strtol(argv[++i], &end, 10);
      if (*end || seconds < 0) return Usage();
    } else if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "/?")) {
      Usage();
      return 0;
    } else if (!given) {
      given = argv[i];
    } else {
      return Usage();
    }
  }

  // Default: nuv.dll beside this program.
  char raw[MAX_PATH];
  if (given) {
    lstrcpynA(raw, given, MAX_PATH);
  } else {
    GetModuleFileNameA(NULL, raw, MAX_PATH);
    char* slash = strrchr(raw, '\\');
    lstrcpyA(slash ? slash + 1 : raw, "nuv.dll");
  }
  if (!GetFullPathNameA(raw, MAX_PATH, pluginPath, NULL)) lstrcpynA(pluginPath, raw, MAX_PATH);

  HMODULE plugin = LoadLibraryA(pluginPath);
  if (!plugin) {
    Say("nuvhost: cannot load %s (error %lu)\n", pluginPath, (unsigned long)GetLastError());
    return 2;
  }
  Say("Loaded %s\n", pluginPath);

  InitPluginInfoProc initPluginInfo =
      (InitPluginInfoProc)(void*)GetProcAddress(plugin, "TTBEvent_InitPluginInfo");
  FreePluginInfoProc freePluginInfo =
      (FreePluginInfoProc)(void*)GetProcAddress(plugin, "TTBEvent_FreePluginInfo");
  pluginInit = (InitProc)(void*)GetProcAddress(plugin, "TTBEvent_Init");
  pluginUnload = (UnloadProc)(void*)GetProcAddress(plugin, "TTBEvent_Unload");
  if (!initPluginInfo || !freePluginInfo || !pluginInit || !pluginUnload) {
    Say("nuvhost: %s is not a TTBase plug-in (missing TTBEvent_ exports)\n", pluginPath);
    FreeLibrary(plugin);
    return 3;
  }

  PluginInfo* info = initPluginInfo(pluginPath);
  if (!info) {
    Say("nuvhost: TTBEvent_InitPluginInfo returned no record\n");
    FreeLibrary(plugin);
    return 4;
  }
  const char* name = (const char*)(DWORD_PTR)info->name;
  const char* fileName = (const char*)(DWORD_PTR)info->fileName;
  Say("Name: %s\n", name ? name : "(none)");
  Say("File name: %s\n", fileName ? fileName : "(none)");
  Say("Version: %u.%u.%u.%u\n", (unsigned)HIWORD(info->versionMS), (unsigned)LOWORD(info->versionMS),
      (unsigned)HIWORD(info->versionLS), (unsigned)LOWORD(info->versionLS));
  Say("Commands: %lu\n", (unsigned long)info->commandCount);
  freePluginInfo(info);

  stopEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
  startedEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
  stoppedEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);

  DWORD threadId = 0;
  HANDLE thread = CreateThread(NULL, 0, PluginThread, NULL, 0, &threadId);
  if (!thread) {
    Say("nuvhost: cannot create the plug-in thread\n");
    FreeLibrary(plugin);
    return 5;
  }
  HANDLE startOrStop[2] = {startedEvent, thread};
  if (WaitForMultipleObjects(2, startOrStop, FALSE, 30000) == WAIT_TIMEOUT) {
    Say("nuvhost: TTBEvent_Init did not return\n");
    return 7;
  }
  Say("TTBEvent_Init: %d\n", initResult);
  int status = 0;
  if (!initResult) {
    status = 6;
  } else {
    if (seconds >= 0)
      Say("Running for %ld seconds\n", seconds);
    else
      Say("Running; press Ctrl+C or close the console to stop\n");
    WaitForSingleObject(stopEvent, seconds >= 0 ? (DWORD)seconds * 1000 : INFINITE);
    PostThreadMessageA(threadId, WM_QUIT, 0, 0);
  }
  // The plug-in thread is ours, but a plug-in that hangs must not hang us.
  if (WaitForSingleObject(thread, 10000) != WAIT_OBJECT_0) {
    Say("nuvhost: the plug-in thread did not stop\n");
    return 7;
  }
  CloseHandle(thread);
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  FreeLibrary(plugin);
  Say("Unloaded %s\n", pluginPath);
  return status;
}
