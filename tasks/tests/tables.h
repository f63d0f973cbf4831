// The four task tables as the plug-in has them when it is loaded: all zero,
// marks included, no thread remembered as silent, and no icon or module path
// kept from an earlier desktop. Tests and benchmarks
// start each desktop from here.
#pragma once

#include "tasks/tasks.h"

inline void ClearAllTables() {
  const TaskEntry none = {};
  for (int i = 0; i < MAX_TASKS; i++) {
    TaskList[i] = none;
    GroupList[i] = none;
    SavedList[i] = none;
    RootTable[i] = 0;
  }
  ClearTaskList();
  ForgetTaskIcons();
  ForgetProcessPaths();
}
