// The most recently used order and the excluded programs on the real window
// system, white-box on this thread (which serves as the host's thread):
//   - three windows of a helper process (this program started again with
//     "windows ...") are brought to the front in turn; each names itself in
//     an EVENT_SYSTEM_FOREGROUND of NotifyWinEvent when it is activated,
//     since Wine 8 raises none itself. The first is minimized, a window of
//     this program taken to the front, and the last pushed to the top of the
//     Z order without activation: with List.Order=1 the rows are this
//     program's window, then the three in the order they were last in front,
//     whatever the Z order says;
//   - the window of switcher_helper.exe, named in List.Exclude in another
//     case and with spaces, is not listed, and is listed again once the
//     setting is emptied.
#include "platform/wine/helpers.h"

#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

static const char HELPER_CLASS[] = "NuvRecentWindow";
static const char FRONT_CLASS[] = "NuvRecentFront";

// ---- the helper process ----

static LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE)
    NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
  return DefWindowProcA(window, message, wParam, lParam);
}

// "windows <quit event>": windows "Nuv recent 0" to "Nuv recent 2"; prints
// "ready" and runs until the quit event is set (at most two minutes).
static int RunHelper(const char* quitName) {
  HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, quitName);
  if (!quit) return 3;
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = HelperProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = HELPER_CLASS;
  if (!RegisterClassA(&wc)) return 4;
  for (int i = 0; i < 3; i++) {
    char title[32];
    wsprintfA(title, "Nuv recent %d", i);
    HWND window = CreateWindowExA(0, HELPER_CLASS, title, WS_OVERLAPPEDWINDOW, 60 + 40 * i,
                                  60 + 30 * i, 240, 140, NULL, NULL, wc.hInstance, NULL);
    if (!window) return 5;
    ShowWindow(window, SW_SHOWNOACTIVATE);
  }
  ServeUntilQuit(quit, 120000);
  return 0;
}

// ---- this thread ----

static void Pump(void) {
  MSG message;
  while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

static void PumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    Pump();
    Sleep(10);
  } while (GetTickCount() - start < ms);
}

static int RowOf(HWND window) {
  for (int i = 0; i < MAX_TASKS && TaskList[i].window; i++)
    if (TaskList[i].window == window) return i;
  return -1;
}

// The settings file a white-box test program reads: <exe name>.ini beside it.
static void WriteSettings(const char* text) {
  char ini[MAX_PATH];
  lstrcpynA(ini, wtest_self_path(), MAX_PATH);
  lstrcpyA(ini + lstrlenA(ini) - 3, "ini");
  HANDLE file = CreateFileA(ini, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, lstrlenA(text), &written, NULL);
  CloseHandle(file);
}

static void RemoveSettings(void) {
  char ini[MAX_PATH];
  lstrcpynA(ini, wtest_self_path(), MAX_PATH);
  lstrcpyA(ini + lstrlenA(ini) - 3, "ini");
  DeleteFileA(ini);
}

static void CheckRecentOrder(void) {
  static int made;
  char quitName[64];
  wsprintfA(quitName, "NuvRecentQuit%lu_%d", (unsigned long)GetCurrentProcessId(), ++made);
  HANDLE quit = CreateEventA(NULL, TRUE, FALSE, quitName);
  char line[MAX_PATH + 80];
  _snprintf(line, sizeof line, "\"%s\" windows %s", wtest_self_path(), quitName);
  line[sizeof line - 1] = 0;
  WtestChild child;
  int started = wtest_start(line, 0, 1, &child) && wtest_wait_output(&child, "ready", 30000);
  ok(started, "the helper's windows did not appear\n");
  HWND w[3];
  for (int i = 0; i < 3; i++) {
    char title[32];
    wsprintfA(title, "Nuv recent %d", i);
    w[i] = started ? FindWindowA(HELPER_CLASS, title) : NULL;
    ok(w[i] != NULL, "no window %s\n", title);
  }

  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = FRONT_CLASS;
  RegisterClassA(&wc);
  HWND front = CreateWindowExA(0, FRONT_CLASS, "Nuv recent front", WS_OVERLAPPEDWINDOW, 500, 400,
                               240, 140, NULL, NULL, wc.hInstance, NULL);
  ShowWindow(front, SW_SHOWNOACTIVATE);
  PumpFor(100);

  if (w[0] && w[1] && w[2] && front) {
    // Last in front: 0, then 1, then 2.
    for (int i = 2; i >= 0; i--) {
      ok(MakeForeground(w[i]), "window %d did not come to the front\n", i);
      PumpFor(100);
    }
    ShowWindow(w[0], SW_MINIMIZE);
    ok(MakeForeground(front), "this program's window did not come to the front\n");
    SetWindowPos(w[2], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PumpFor(200);

    SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
    Pump();
    int rows[4] = {RowOf(front), RowOf(w[0]), RowOf(w[1]), RowOf(w[2])};
    ok(rows[0] == 0 && rows[1] == 1 && rows[2] == 2 && rows[3] == 3,
       "the rows of the front window and windows 0, 1, 2 are %d %d %d %d, expected 0 1 2 3\n",
       rows[0], rows[1], rows[2], rows[3]);
    ok(selection == 1, "the selection is row %d, expected the row after the front window\n",
       selection);
    SendMessageA(SwitcherWindow, SWM_CANCEL, 0, 0);

    // The Z order lists window 2 above the others.
    Settings.List.Order = 0;
    BuildTaskList();
    ok(RowOf(w[2]) < RowOf(front), "the Z order lists window 2 at %d, the front window at %d\n",
       RowOf(w[2]), RowOf(front));
    Settings.List.Order = 1;
  }

  DestroyWindow(front);
  UnregisterClassA(FRONT_CLASS, wc.hInstance);
  SetEvent(quit);
  if (started) wtest_finish(&child, 20000);
  CloseHandle(quit);
  Pump();
}

static void CheckExcludedProgram(void) {
  char helperPath[MAX_PATH];
  if (!ok(wtest_find_file("switcher_helper.exe", helperPath, MAX_PATH),
          "switcher_helper.exe not found\n"))
    return;
  char line[MAX_PATH + 80];
  _snprintf(line, sizeof line, "\"%s\" window \"Nuv excluded\" 300 300 200 120 60000", helperPath);
  line[sizeof line - 1] = 0;
  HelperProcess helper;
  int started = StartHelperProcess(line, "NuvSwitcherHelper", "Nuv excluded", &helper);
  ok(started, "the excluded program's window did not appear\n");
  if (started) {
    // The profile reader drops the spaces around the whole value.
    ok(!lstrcmpA(Settings.List.Exclude, "other.exe ;  SWITCHER_helper.EXE ;"),
       "List.Exclude read as \"%s\"\n", Settings.List.Exclude);
    BuildTaskList();
    ok(RowOf(helper.window) < 0, "the excluded program's window is row %d of %d\n",
       RowOf(helper.window), CountTasks());
    char kept[SETTING_TEXT_SIZE];
    lstrcpynA(kept, Settings.List.Exclude, SETTING_TEXT_SIZE);
    Settings.List.Exclude[0] = 0;
    BuildTaskList();
    ok(RowOf(helper.window) >= 0, "without List.Exclude the program's window is not listed\n");
    lstrcpynA(Settings.List.Exclude, kept, SETTING_TEXT_SIZE);
  }
  StopHelperProcess(&helper, 5000);
  Pump();
}

START_TEST(recent) {
  if (wtest_argc() >= 3 && !strcmp(wtest_argv()[1], "windows")) ExitProcess(RunHelper(wtest_argv()[2]));
  MSG message;
  PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
  moduleInstance = GetModuleHandleA(NULL);
  WriteSettings("[List]\r\nOrder=1\r\nExclude= other.exe ;  SWITCHER_helper.EXE ; \r\n");
  int started = StartPlugin();
  RemoveSettings();
  if (!ok(started, "the plug-in did not start\n")) return;
  Settings.Preview.Enable = 0;
  ok(Settings.List.Order == 1, "List.Order read as %d\n", Settings.List.Order);

  CheckRecentOrder();
  CheckExcludedProgram();

  StopPlugin();
}
