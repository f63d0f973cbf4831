// Module paths of the listed windows' processes, kept from one opening to the
// next: a process's executable never changes, and reading it costs more than
// all of a window's other queries together.
//
// Each known process is held open with the least access that can wait on
// it. While a handle is open the system does not give the process's id to a
// new process, so an id found here is always the process whose path was
// read; once the process has ended its entry is dropped and the handle
// closed, and the id may then come back as another program.
#include "tasks/tasks.h"

struct KnownProcess {
  DWORD processId;  // 0 marks a free slot
  HANDLE process;   // SYNCHRONIZE and a query right; keeps the id taken
  int used;         // looked up by the current opening
  char path[MAX_PATH];
};

static KnownProcess knownProcesses[MAX_TASKS];
// Slots at and past this index are free.
static int knownEnd;

static int Running(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

static void DropProcess(int slot) {
  if (knownProcesses[slot].process) CloseHandle(knownProcesses[slot].process);
  knownProcesses[slot].processId = 0;
  knownProcesses[slot].process = 0;
  knownProcesses[slot].used = 0;
  knownProcesses[slot].path[0] = 0;
  while (knownEnd > 0 && !knownProcesses[knownEnd - 1].processId) knownEnd--;
}

static void CopyPath(char* to, const char* from) {
  int i = 0;
  for (; i < MAX_PATH - 1 && from[i]; i++) to[i] = from[i];
  to[i] = 0;
}

// A handle that can be waited on. PROCESS_QUERY_LIMITED_INFORMATION opens
// nearly every process from Vista on, also elevated ones; Windows XP does
// not know that right and wants the full query right.
static HANDLE HoldProcess(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
  if (!process) process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, processId);
  return process;
}

static int FreeSlot(void) {
  for (int i = 0; i < knownEnd && i < MAX_TASKS; i++) {
    if (!knownProcesses[i].processId) return i;
  }
  if (knownEnd >= MAX_TASKS) return -1;
  return knownEnd++;
}

BOOL KnownProcessPath(DWORD processId, char* buffer) {
  buffer[0] = 0;
  if (!processId) return FALSE;
  for (int i = 0; i < knownEnd && i < MAX_TASKS; i++) {
    if (knownProcesses[i].processId != processId) continue;
    if (Running(knownProcesses[i].process)) {
      knownProcesses[i].used = 1;
      CopyPath(buffer, knownProcesses[i].path);
      return TRUE;
    }
    DropProcess(i);
    break;
  }
  // Held before the path is read, so the path belongs to the process held.
  HANDLE process = HoldProcess(processId);
  char path[MAX_PATH];
  path[0] = 0;
  BOOL ok = ModulePathOfProcess(processId, path, MAX_PATH);
  path[MAX_PATH - 1] = 0;
  // A process whose path could not be read (one still starting, say) is
  // asked again at the next opening; a full table keeps nothing more.
  int slot = ok && process ? FreeSlot() : -1;
  if (slot >= 0) {
    knownProcesses[slot].processId = processId;
    knownProcesses[slot].process = process;
    knownProcesses[slot].used = 1;
    CopyPath(knownProcesses[slot].path, path);
  } else if (process) {
    CloseHandle(process);
  }
  if (ok) CopyPath(buffer, path);
  return ok;
}

void BeginPathRound(void) {
  for (int i = 0; i < knownEnd && i < MAX_TASKS; i++) knownProcesses[i].used = 0;
}

// Processes that no listed window belonged to this time are dropped once
// they have ended.
void EndPathRound(void) {
  for (int i = 0; i < knownEnd && i < MAX_TASKS; i++) {
    if (knownProcesses[i].processId && !knownProcesses[i].used &&
        !Running(knownProcesses[i].process))
      DropProcess(i);
  }
}

void ForgetProcessPaths(void) {
  for (int i = knownEnd - 1; i >= 0; i--) {
    if (i < MAX_TASKS && knownProcesses[i].processId) DropProcess(i);
  }
  knownEnd = 0;
}
