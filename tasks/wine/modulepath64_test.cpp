// Module paths of 64-bit programs in a 64-bit prefix, where the 32-bit
// plug-in cannot read their module lists: two copies of the 64-bit helper
// program under different names, the first with two windows, and the task
// list built from the real windows with the logic the DLL is made of.
#include "platform/wine/wtest.h"

#include "host/host.h"
#include "platform/wine64/window64.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

struct Program {
  char exe[MAX_PATH];
  const char* title;
  int windows;
  WtestChild child;
  HWND window[2];
};

static int UnderWow64(void) {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

static int FindWindows(Program* program) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    char second[128];
    _snprintf(second, sizeof second, "%s 2", program->title);
    second[sizeof second - 1] = 0;
    program->window[0] = FindWindowA(WINDOW64_CLASS, program->title);
    program->window[1] = program->windows > 1 ? FindWindowA(WINDOW64_CLASS, second) : NULL;
    if (program->window[0] && (program->windows < 2 || program->window[1])) return 1;
  }
  return 0;
}

static int IndexInList(HWND window) {
  int count = CountTasks();
  for (int i = 0; i < count; i++)
    if (TaskList[i].window == window) return i;
  return -1;
}

START_TEST(modulepath64) {
  if (!UnderWow64()) {
    skip("not under WoW64: a 32-bit prefix runs no 64-bit program\n");
    return;
  }
  static Program programs[2];
  if (!wtest_find_file("window64.exe", programs[0].exe, MAX_PATH)) {
    ok(0, "window64.exe not found beside the test\n");
    return;
  }
  // The second program: a copy under another name, so that the two differ
  // by their executables alone.
  lstrcpynA(programs[1].exe, programs[0].exe, MAX_PATH);
  char* name = strrchr(programs[1].exe, '\\');
  lstrcpynA(name ? name + 1 : programs[1].exe, "window64_copy.exe",
            (int)(MAX_PATH - (name ? name + 1 - programs[1].exe : 0)));
  ok(CopyFileA(programs[0].exe, programs[1].exe, FALSE), "cannot copy window64.exe: %lu\n",
     (unsigned long)GetLastError());
  programs[0].title = "NuvPath64A";
  programs[0].windows = 2;
  programs[1].title = "NuvPath64B";
  programs[1].windows = 1;

  int started = 1;
  for (int p = 0; p < 2; p++) {
    char line[MAX_PATH + 64];
    _snprintf(line, sizeof line, "\"%s\" %s 30000 %d %d", programs[p].exe, programs[p].title,
              40 + 400 * p, programs[p].windows);
    line[sizeof line - 1] = 0;
    started = wtest_start(line, 0, 0, &programs[p].child) && FindWindows(&programs[p]) && started;
  }
  ok(started, "the 64-bit programs did not show their windows\n");

  if (started) {
    LoadOptionalLibrary(LIBRARY_PSAPI);
    LoadOptionalLibrary(LIBRARY_KERNEL32);
    ok(kernelQueryFullProcessImageNameA != NULL, "no QueryFullProcessImageNameA\n");

    // Each window's path is its own program's executable.
    for (int p = 0; p < 2; p++) {
      for (int w = 0; w < programs[p].windows; w++) {
        char path[MAX_PATH] = "";
        ok(GetProcessModulePath(programs[p].window[w], path, MAX_PATH),
           "%s window %d: no module path\n", programs[p].title, w + 1);
        ok(lstrcmpiA(path, programs[p].exe) == 0, "%s window %d: path \"%s\", expected \"%s\"\n",
           programs[p].title, w + 1, path, programs[p].exe);
      }
    }

    // Grouping from each program's first window keeps exactly its own windows.
    BuildTaskList();
    for (int p = 0; p < 2; p++) {
      selection = IndexInList(programs[p].window[0]);
      ok(selection >= 0, "%s is not listed\n", programs[p].title);
      if (selection < 0) continue;
      int newIndex = -1;
      int count = ToggleGrouping(1, &newIndex);
      int own = 0;
      for (int w = 0; w < programs[p].windows; w++) own += IndexInList(programs[p].window[w]) >= 0;
      ok(count == programs[p].windows && own == programs[p].windows,
         "%s: group of %d with %d of its %d windows\n", programs[p].title, count, own,
         programs[p].windows);
      selection = newIndex;
      ToggleGrouping(0, &newIndex);
    }
    UnloadOptionalLibrary(LIBRARY_KERNEL32);
    UnloadOptionalLibrary(LIBRARY_PSAPI);
  }

  for (int p = 0; p < 2; p++) {
    for (int w = 0; w < 2; w++)
      if (programs[p].window[w]) PostMessageA(programs[p].window[w], WM_CLOSE, 0, 0);
    wtest_finish(&programs[p].child, 5000);
  }
  DeleteFileA(programs[1].exe);
}
