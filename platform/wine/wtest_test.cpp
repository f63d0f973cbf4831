// Checks the Wine test harness itself by running this program again as a
// child in several modes and reading what the child reports.
#include "platform/wine/wtest.h"

// Lines of the failing check and the trace in ChildMode below.
enum { failLine = __LINE__ + 6, traceLine = failLine + 1 };

static void ChildMode(const char* mode) {
  if (!strcmp(mode, "mixed")) {
    ok(1, "first\n");
    ok(2 + 2 == 4, "second\n");
    ok(0, "expected failure %d", 42);
    trace("a trace line\n");
    skip("nothing to skip\n");
  } else if (!strcmp(mode, "many")) {
    for (int i = 0; i < 300; i++) ok(0, "failure %d\n", i);
  } else if (!strcmp(mode, "ready")) {
    printf("ready\n");
    fflush(stdout);
    Sleep(60000);
  } else if (!strcmp(mode, "hang")) {
    Sleep(60000);
  } else if (!strcmp(mode, "crash")) {
    ok(1, "before the crash\n");
    volatile int* nowhere = NULL;
    *nowhere = 1;
  }
}

static void RunChild(const char* mode, DWORD timeoutMs, WtestChild* child) {
  char line[MAX_PATH + 64];
  _snprintf(line, sizeof line, "\"%s\" child %s", wtest_self_path(), mode);
  wtest_run(line, timeoutMs, 1, child);
}

START_TEST(wtest) {
  if (wtest_argc() >= 3 && !strcmp(wtest_argv()[1], "child")) {
    ChildMode(wtest_argv()[2]);
    return;
  }
  static WtestChild child;

  // Counting, the failure line with file and line, and the closing line.
  RunChild("mixed", 20000, &child);
  ok(child.finished && child.exitCode == 1, "mixed: exit %lu\n%s\n", (unsigned long)child.exitCode,
     child.output);
  char expected[128];
  _snprintf(expected, sizeof expected, "wtest_test.cpp:%d: Test failed: expected failure 42\n",
            failLine);
  ok(strstr(child.output, expected) != NULL, "mixed: no \"%s\" in:\n%s\n", expected,
     child.output);
  _snprintf(expected, sizeof expected, "wtest_test.cpp:%d: a trace line\n", traceLine);
  ok(strstr(child.output, expected) != NULL, "mixed: no \"%s\" in:\n%s\n", expected,
     child.output);
  ok(strstr(child.output, "Tests skipped: nothing to skip") != NULL, "mixed: no skip in:\n%s\n",
     child.output);
  const char* closing = strstr(child.output, "2 passed, 1 failed");
  ok(closing && !strchr(closing, ':'), "mixed: closing line missing or not last:\n%s\n",
     child.output);

  // More failures than an exit status holds still fail.
  RunChild("many", 20000, &child);
  ok(child.finished && child.exitCode == 255, "many: exit %lu\n", (unsigned long)child.exitCode);
  ok(strstr(child.output, "0 passed, 300 failed") != NULL, "many: closing line wrong:\n%s\n",
     child.output + (child.outputLength > 200 ? child.outputLength - 200 : 0));

  // A hanging child is killed at the bound, not waited for.
  DWORD start = GetTickCount();
  RunChild("hang", 1000, &child);
  DWORD elapsed = GetTickCount() - start;
  ok(child.started && !child.finished, "hang: reported as finished\n");
  ok(elapsed < 10000, "hang: waited %lu ms\n", (unsigned long)elapsed);
  ok(wtest_run_self("child hang", 500) == -1, "hang: run_self did not report the timeout\n");

  // Output is seen while the child runs; a child that ends without the text
  // ends the wait early.
  char line[MAX_PATH + 64];
  _snprintf(line, sizeof line, "\"%s\" child ready", wtest_self_path());
  ok(wtest_start(line, 0, 1, &child), "ready: did not start\n");
  start = GetTickCount();
  ok(wtest_wait_output(&child, "ready\n", 20000), "ready: no output seen:\n%s\n", child.output);
  ok(!wtest_finish(&child, 300), "ready: reported as finished\n");
  ok(GetTickCount() - start < 10000, "ready: took %lu ms\n", (unsigned long)(GetTickCount() - start));
  _snprintf(line, sizeof line, "\"%s\" child none", wtest_self_path());
  wtest_start(line, 0, 1, &child);
  start = GetTickCount();
  ok(!wtest_wait_output(&child, "never written", 20000), "none: found text never written\n");
  ok(GetTickCount() - start < 10000, "none: waited %lu ms for an ended child\n",
     (unsigned long)(GetTickCount() - start));
  ok(wtest_finish(&child, 5000) && child.exitCode == 0, "none: exit %lu\n",
     (unsigned long)child.exitCode);

  // A crash ends in a failure, not in a debugger dialog.
  RunChild("crash", 20000, &child);
  ok(child.finished && child.exitCode == 255, "crash: exit %lu\n%s\n",
     (unsigned long)child.exitCode, child.output);
  ok(strstr(child.output, "unhandled exception 0xc0000005") != NULL, "crash: not reported:\n%s\n",
     child.output);
  ok(strstr(child.output, "1 passed, 1 failed") != NULL, "crash: closing line wrong:\n%s\n",
     child.output);

  // A child with no checks passes.
  ok(wtest_run_self("child none", 20000) == 0, "an empty child failed\n");
  ok(wtest_run_child("no-such-program-here.exe", 5000) == -1, "a missing program started\n");

  // Files beside the exe.
  char path[MAX_PATH];
  const char* self = strrchr(wtest_self_path(), '\\');
  ok(self && wtest_find_file(self + 1, path, MAX_PATH) && !lstrcmpiA(path, wtest_self_path()),
     "did not find itself: %s\n", path);
  ok(!wtest_find_file("no-such-file.dll", path, MAX_PATH), "found a missing file: %s\n", path);
  ok(wtest_find_file("nuv.dll", path, MAX_PATH), "nuv.dll not beside the tests or in dist\n");
}
