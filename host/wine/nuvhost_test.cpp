// Runs the stand-in host nuvhost.exe against the real nuv.dll and against
// files that are not a loadable plug-in, and checks its report and exit code.
#include "platform/wine/wtest.h"

static int Contains(const char* text, const char* part) { return strstr(text, part) != NULL; }

static void TestRunsPlugin(const char* host, const char* plugin) {
  char line[1024];
  _snprintf(line, sizeof line, "\"%s\" \"%s\" --seconds 1", host, plugin);
  static WtestChild child;
  DWORD start = GetTickCount();
  wtest_run(line, 20000, 1, &child);
  DWORD elapsed = GetTickCount() - start;
  ok(child.started, "nuvhost.exe did not start\n");
  ok(child.finished, "nuvhost.exe --seconds 1 still ran after 20 s\n");
  ok(child.exitCode == 0, "exit code %lu, output:\n%s\n", (unsigned long)child.exitCode, child.output);
  ok(elapsed >= 900, "ended after %lu ms, before its second\n", (unsigned long)elapsed);
  ok(Contains(child.output, "Name: Nuv\n"),
     "no plug-in name in:\n%s\n", child.output);
  char fileLine[MAX_PATH + 32];
  _snprintf(fileLine, sizeof fileLine, "File name: %s\n", plugin);
  ok(Contains(child.output, fileLine), "no \"%s\" in:\n%s\n", fileLine, child.output);
  ok(Contains(child.output, "Version: 1.0.0.1"), "no version 1.0.0.1 in:\n%s\n", child.output);
  ok(Contains(child.output, "TTBEvent_Init: 1"), "Init did not report 1:\n%s\n", child.output);
  ok(Contains(child.output, "TTBEvent_Unload: 0"), "Unload did not report 0:\n%s\n", child.output);
  // Unload comes after Init.
  const char* init = strstr(child.output, "TTBEvent_Init");
  const char* unload = strstr(child.output, "TTBEvent_Unload");
  ok(init && unload && init < unload, "Init and Unload out of order:\n%s\n", child.output);
}

// Without a path, nuvhost loads nuv.dll beside itself.
static void TestDefaultPlugin(const char* host) {
  char line[1024];
  _snprintf(line, sizeof line, "\"%s\" --seconds 0", host);
  static WtestChild child;
  wtest_run(line, 20000, 1, &child);
  ok(child.finished && child.exitCode == 0, "exit code %lu, output:\n%s\n",
     (unsigned long)child.exitCode, child.output);
  char dir[MAX_PATH];
  lstrcpynA(dir, host, MAX_PATH);
  char* slash = strrchr(dir, '\\');
  if (slash) lstrcpyA(slash + 1, "nuv.dll");
  ok(Contains(child.output, dir), "did not load %s:\n%s\n", dir, child.output);
}

// Without --seconds nuvhost runs until Ctrl+C, then stops the plug-in and
// ends with 0. It gets a console of its own, so the event reaches it alone.
static void TestCtrlC(const char* host, const char* plugin) {
  char line[1024];
  _snprintf(line, sizeof line, "\"%s\" \"%s\"", host, plugin);
  static WtestChild child;
  if (!ok(wtest_start(line, CREATE_NEW_CONSOLE, 1, &child), "nuvhost.exe did not start\n")) return;
  ok(wtest_wait_output(&child, "Running", 20000), "no \"Running\" in:\n%s\n", child.output);
  Sleep(500);
  ok(!strstr(child.output, "TTBEvent_Unload"), "stopped before Ctrl+C:\n%s\n", child.output);
  FreeConsole();
  BOOL attached = AttachConsole(child.processId);
  ok(attached, "cannot attach to nuvhost's console (error %lu)\n", (unsigned long)GetLastError());
  SetConsoleCtrlHandler(NULL, TRUE); // the event is for nuvhost, not for this test
  BOOL sent = attached && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  ok(sent, "cannot send Ctrl+C (error %lu)\n", (unsigned long)GetLastError());
  FreeConsole();
  SetConsoleCtrlHandler(NULL, FALSE);
  wtest_finish(&child, 15000);
  ok(child.finished, "nuvhost.exe still ran 15 s after Ctrl+C:\n%s\n", child.output);
  ok(child.exitCode == 0, "exit code %lu after Ctrl+C:\n%s\n", (unsigned long)child.exitCode,
     child.output);
  ok(strstr(child.output, "TTBEvent_Unload: 0\n") && strstr(child.output, "Unloaded "),
     "did not stop the plug-in:\n%s\n", child.output);
}

// Each case must end quickly with a non-zero code and say why.
static void TestRefusals(const char* host) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  char notPlugin[MAX_PATH];
  _snprintf(notPlugin, sizeof notPlugin, "%s\\version.dll", system);
  struct {
    const char* arguments;
    const char* says;
  } cases[] = {
      {"C:\\no\\such\\plugin.dll --seconds 1", "cannot load"},
      {notPlugin, "not a TTBase plug-in"},
      {"nuv.dll --seconds", "usage"},
      {"nuv.dll --seconds x", "usage"},
      {"a.dll b.dll", "usage"},
  };
  for (const auto& c : cases) {
    char line[1024];
    _snprintf(line, sizeof line, "\"%s\" %s", host, c.arguments);
    static WtestChild child;
    wtest_run(line, 20000, 1, &child);
    ok(child.finished, "%s: still running\n", c.arguments);
    ok(child.exitCode != 0, "%s: exit code 0, output:\n%s\n", c.arguments, child.output);
    ok(Contains(child.output, c.says), "%s: no \"%s\" in:\n%s\n", c.arguments, c.says,
       child.output);
  }
}

START_TEST(nuvhost) {
  char host[MAX_PATH], plugin[MAX_PATH];
  if (!wtest_find_file("nuvhost.exe", host, MAX_PATH) || !wtest_find_file("nuv.dll", plugin, MAX_PATH)) {
    ok(0, "nuvhost.exe or nuv.dll missing beside %s\n", wtest_self_path());
    return;
  }
  TestRunsPlugin(host, plugin);
  TestDefaultPlugin(host);
  TestCtrlC(host, plugin);
  TestRefusals(host);
}
