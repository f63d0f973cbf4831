// Narrowing the task list to the selected window's application and bringing
// the full list back.
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// Module paths name the same file when they differ only in the case of the
// letters A to Z; every other byte, including those of the code page's upper
// half, must match exactly.
static int SamePath(const char* a, const char* b) {
  for (int i = 0; i < MAX_PATH; i++) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = (char)(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = (char)(y - 'a' + 'A');
    if (x != y) return 0;
    if (!x) return 1;
  }
  return 1;
}

static void CopyTable(TaskEntry* to, const TaskEntry* from) {
  for (int i = 0; i < MAX_TASKS; i++) to[i] = from[i];
}

static int IsListed(const TaskEntry* entry) { return entry->window && entry->activationWindow; }

static int NarrowList(int* newIndex) {
  // Without a selected record there is no application to narrow to; the
  // tables stay as they are and the caller sees an empty result.
  if (selection < 0 || selection >= MAX_TASKS) return 0;

  char groupPath[MAX_PATH];
  const char* selected = TaskList[selection].modulePath;
  for (int i = 0; i < MAX_PATH; i++) groupPath[i] = selected[i];
  groupPath[MAX_PATH - 1] = 0;

  const TaskEntry none = {};
  for (int i = 0; i < MAX_TASKS; i++) GroupList[i] = none;

  int count = 0;
  for (int i = 0; i < MAX_TASKS && IsListed(&TaskList[i]); i++) {
    if (!SamePath(TaskList[i].modulePath, groupPath)) continue;
    if (count >= MAX_TASKS) break;
    GroupList[count] = TaskList[i];
    if (i == selection && newIndex) *newIndex = count;
    count++;
  }

  CopyTable(SavedList, TaskList);
  CopyTable(TaskList, GroupList);
  return count;
}

static int RestoreList(int* newIndex) {
  HWND window = 0;
  HWND activationWindow = 0;
  if (selection >= 0 && selection < MAX_TASKS) {
    window = TaskList[selection].window;
    activationWindow = TaskList[selection].activationWindow;
  }

  CopyTable(TaskList, SavedList);

  int count = 0;
  for (; count < MAX_TASKS && IsListed(&TaskList[count]); count++) {
    if (TaskList[count].window == window && TaskList[count].activationWindow == activationWindow &&
        newIndex) {
      *newIndex = count;
    }
  }
  return count;
}

int ToggleGrouping(int make, int* newIndex) {
  return make ? NarrowList(newIndex) : RestoreList(newIndex);
}
