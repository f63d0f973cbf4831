// What the task-list tests share: the optional libraries loaded afresh as
// start-up loads them, and the windows the last build listed, in order.
#pragma once

#include <vector>

#include "host/host.h"
#include "tasks/tasks.h"

// PSAPI and the KERNEL32 queries as start-up loads them, with nothing left
// from an earlier desktop.
inline void FreshPsapi() {
  psapiModule = 0;
  psapiEnumProcessModules = 0;
  psapiGetModuleFileNameExA = 0;
  LoadOptionalLibrary(LIBRARY_PSAPI);
  kernelModule = 0;
  kernelIsWow64Process = 0;
  kernelQueryFullProcessImageNameA = 0;
  LoadOptionalLibrary(LIBRARY_KERNEL32);
}

inline std::vector<HWND> Listed() {
  std::vector<HWND> out;
  for (int i = 0; i < CountTasks(); i++) out.push_back(TaskList[i].window);
  return out;
}
