// A stand-in for the host in a Wine test program: a thread that pumps
// messages, starts the plug-in there and stops, restarts or syncs with it
// when the test asks. Each request is acknowledged through done after
// everything posted to the thread before it was handled.
#pragma once

#include "platform/wine/helpers.h"

#define HOST_UNLOAD (WM_APP + 7)
#define HOST_INIT (WM_APP + 8)
#define HOST_SYNC (WM_APP + 9)

struct PluginHost {
  const char* dllPath;
  PluginInitProc init;
  PluginUnloadProc unload;
  // On the host thread: before its first start, and after each start (NULL for none).
  void (*beforeFirstInit)(void);
  void (*afterInit)(void);
  HANDLE done;
  DWORD threadId;
  BOOL initResult;  // of the last start
};

static inline void PluginHostInit(PluginHost* host) {
  host->initResult = host->init((char*)host->dllPath, 1);
  if (host->afterInit) host->afterInit();
  SetEvent(host->done);
}

// The host thread's procedure; param is the PluginHost, done already made.
static inline DWORD WINAPI PluginHostThread(LPVOID param) {
  PluginHost* host = (PluginHost*)param;
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
  if (host->beforeFirstInit) host->beforeFirstInit();
  PluginHostInit(host);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    if (!msg.hwnd && msg.message == HOST_UNLOAD) {
      host->unload();
      SetEvent(host->done);
      continue;
    }
    if (!msg.hwnd && msg.message == HOST_INIT) {
      PluginHostInit(host);
      continue;
    }
    if (!msg.hwnd && msg.message == HOST_SYNC) {
      SetEvent(host->done);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

// Posts the request (HOST_UNLOAD, HOST_INIT or HOST_SYNC) and waits at most
// 10 s for its acknowledgement, answering this thread's windows meanwhile.
static inline int AskPluginHost(PluginHost* host, UINT request) {
  ResetEvent(host->done);
  PostThreadMessageA(host->threadId, request, 0, 0);
  return PumpWait(host->done, 10000);
}
