// Open and move latency of the switcher on the real window system, as ratios
// to a floor measured in the same run by the same program. Not a test: it
// prints figures and fails only when the desktop cannot be set up.
//
// The desktop: 50, then 400 listed top-level windows spread evenly over 10
// helper processes (this program started again with "windows ..."), and four
// times as many invisible top-level windows, as a real desktop has; one more
// listed window belongs to a second thread of this program (another
// plug-in of the host). The product is started white-box on this thread,
// which serves as the host's thread.
//
// The busy variant: the plug-in's thread and one thread in each of two
// helper processes, each owning listed windows, are busy for a second
// (they sleep without retrieving messages) while the list opens; it is
// reported as a ratio to the opening of the same desktop without them.
//
// Timed, each run:
//   floor  one EnumWindows pass that asks each window whether it is visible
//          and, for a visible one, reads its title length and asks it for its
//          icon with SendMessageTimeoutA, plus drawing as many rows as the
//          list has (background, icon, text) into a window of the list's
//          size;
//   open   SendMessageA(SWM_NEXT) to the hidden switcher: the build, the show
//          and the complete paint, which UpdateWindow runs before it returns;
//   move   SendMessageA(SWM_NEXT) to the shown list: one selection move and
//          its partial paint (the mean of several moves);
// and, to tell where the time of an opening goes, its pieces timed alone:
// the two enumeration passes, the second pass's qualifying queries, the icon
// queries, the module-path lookups (one per process as the build does, and
// one per window as a build without the sharing would), the complete paint
// and its title reads; and the cost of one window-system query.
//
//   open_bench.exe [runs]
#include "platform/wine/helpers.h"

#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

#include <algorithm>
#include <vector>

static const int HELPERS = 10;
static const char HELPER_CLASS[] = "NuvBenchWindow";
static const char PLUGIN_CLASS[] = "NuvBenchPlugin";
// Invisible top-level windows per listed one.
static const int INVISIBLE_PER_LISTED = 4;
// Posted to a window: its thread sleeps for BUSY_MS without retrieving messages.
static const UINT WM_BUSY = WM_APP + 1;
static const DWORD BUSY_MS = 1000;

// ---- helper processes ----

static LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_BUSY) {
    Sleep(BUSY_MS);
    return 0;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc) FillRect(dc, &paint.rcPaint, (HBRUSH)(COLOR_WINDOW + 1));
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// "windows <count> <helper index> <quit event>": makes the windows, prints
// "ready", and runs until the quit event is set (at most ten minutes).
static int RunHelper(int count, int index, const char* quitName) {
  HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, quitName);
  if (!quit) return 3;
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = HelperProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.lpszClassName = HELPER_CLASS;
  if (!RegisterClassA(&wc)) return 4;
  HICON icon = LoadIconA(NULL, IDI_APPLICATION);
  for (int i = 0; i < count; i++) {
    char title[64];
    wsprintfA(title, "Bench %d window %d", index, i);
    int slot = index * count + i;
    HWND window = CreateWindowExA(0, HELPER_CLASS, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  (slot * 37) % 1000, (slot * 23) % 800, 200, 120, NULL, NULL,
                                  wc.hInstance, NULL);
    if (!window) return 5;
    SendMessageA(window, WM_SETICON, ICON_BIG, (LPARAM)icon);
  }
  for (int i = 0; i < count * INVISIBLE_PER_LISTED; i++) {
    if (!CreateWindowExA(0, HELPER_CLASS, "Hidden", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL,
                         NULL, wc.hInstance, NULL))
      return 6;
  }
  ServeUntilQuit(quit, 600000);
  return 0;
}

// ---- another plug-in's thread in this process ----

static HWND pluginWindow;
static HANDLE pluginReady;

static DWORD WINAPI PluginThread(LPVOID param) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = HelperProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = PLUGIN_CLASS;
  RegisterClassA(&wc);
  pluginWindow = CreateWindowExA(0, PLUGIN_CLASS, "Plug-in window", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 300, 300, 200, 120, NULL, NULL, wc.hInstance, NULL);
  SendMessageA(pluginWindow, WM_SETICON, ICON_BIG, (LPARAM)LoadIconA(NULL, IDI_APPLICATION));
  MSG message;
  PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
  SetEvent(pluginReady);
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  DestroyWindow(pluginWindow);
  return 0;
}

// ---- timing ----

static double Now(void) {
  static LARGE_INTEGER frequency;
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return (double)counter.QuadPart / (double)frequency.QuadPart;
}

static void Pump(void) {
  MSG message;
  while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// ---- the floor ----

struct FloorPass {
  long long titleLength;
  int windows;
};

static BOOL CALLBACK FloorWindow(HWND window, LPARAM param) {
  FloorPass* pass = (FloorPass*)param;
  if (!IsWindowVisible(window)) return TRUE;
  pass->titleLength += GetWindowTextLengthW(window);
  DWORD_PTR icon = 0;
  SendMessageTimeoutA(window, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 100, &icon);
  pass->windows++;
  return TRUE;
}

static HWND floorWindow;

// Rows as the list draws them, into a window of the list's size and place.
static void DrawFloorRows(int rows) {
  HDC dc = GetDC(floorWindow);
  if (!dc) return;
  NONCLIENTMETRICSA metrics;
  memset(&metrics, 0, sizeof metrics);
  metrics.cbSize = 340;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0);
  HFONT font = CreateFontIndirectA(&metrics.lfMenuFont);
  HGDIOBJ oldFont = SelectObject(dc, font);
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  SelectObject(dc, GetSysColorBrush(COLOR_MENU));
  SetBkMode(dc, TRANSPARENT);
  HICON icon = LoadIconA(NULL, IDI_WINLOGO);
  int size = Settings.Icon.Size * 16, pitch = size + 4, width = Settings.Window.Width;
  for (int i = 0; i < rows; i++) {
    Rectangle(dc, 0, i * pitch + 1, width - 6, i * pitch + size + 6);
    DrawIconEx(dc, 3, i * pitch + 3, icon, size, size, 0, NULL, DI_NORMAL);
    WCHAR text[64];
    int length = wsprintfW(text, L"Bench %d window %d", i % HELPERS, i / HELPERS);
    RECT box = {size + 6, i * pitch + 3, width - 8, i * pitch + 3 + size};
    DrawTextW(dc, text, length, &box, DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(pen);
  DeleteObject(font);
  ReleaseDC(floorWindow, dc);
  GdiFlush();
}

static double floorDrawShare;  // of the last floor, the drawing's share

static double FloorSeconds(int rows) {
  double start = Now();
  FloorPass pass = {0, 0};
  EnumWindows(FloorWindow, (LPARAM)&pass);
  double drawStart = Now();
  DrawFloorRows(rows);
  double end = Now();
  floorDrawShare = (end - drawStart) / (end - start);
  return end - start;
}

// One window-system query of another process's window, in microseconds: the
// unit most of an opening is made of.
static double QueryMicroseconds(void) {
  int n = CountTasks();
  if (n <= 0) return 0;
  long long sum = 0;
  double start = Now();
  for (int i = 0; i < n; i++) sum += GetWindowLongA(TaskList[i].window, GWL_EXSTYLE);
  double seconds = Now() - start;
  return sum == 12345 ? 0 : seconds / n * 1e6;
}

// ---- the pieces of an opening ----

static BOOL CALLBACK RootsOnly(HWND window, LPARAM param) { return CollectRoots(window, param); }

// The window-system queries the second pass makes of a window before it
// looks at the tables, as it makes them: visibility first, the rest only for
// a visible window (the first pass's owner, parent and style are reused).
static BOOL CALLBACK QualifyOnly(HWND window, LPARAM param) {
  long long* sum = (long long*)param;
  if (!IsWindowVisible(window)) return TRUE;
  RECT rect;
  *sum += IsWindowEnabled(window) + GetWindowRect(window, &rect) + WindowTitleLength(window);
  return TRUE;
}

static double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

static double Minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

static int Hide(void) {
  SendMessageA(SwitcherWindow, SWM_CANCEL, 0, 0);
  Pump();
  return !IsWindowVisible(SwitcherWindow);
}

struct Figures {
  std::vector<double> open, move, floor, floorDraw, query, busy;
  std::vector<double> roots, tasks, qualify, icons, pathsPerProcess, pathsPerWindow, paint, titles;
  std::vector<double> openSeconds;
};

static void MeasureRun(int listed, Figures* f) {
  const int moves = 10;
  double floor = FloorSeconds(listed);

  double start = Now();
  SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
  GdiFlush();
  double open = Now() - start;
  int shown = painted && IsWindowVisible(SwitcherWindow);

  start = Now();
  for (int i = 0; i < moves; i++) {
    SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
    GdiFlush();
  }
  double move = (Now() - start) / moves;

  // The complete paint alone, on the list as it is shown.
  painted = 0;
  start = Now();
  InvalidateRect(SwitcherWindow, NULL, FALSE);
  UpdateWindow(SwitcherWindow);
  GdiFlush();
  double paint = Now() - start;
  Hide();

  // The build's pieces.
  ClearTaskList();
  start = Now();
  EnumWindows(RootsOnly, 0);
  double roots = Now() - start;
  start = Now();
  EnumWindows(CollectTasks, 0);
  double tasks = Now() - start;
  int count = CountTasks();
  long long sum = 0;
  start = Now();
  EnumWindows(QualifyOnly, (LPARAM)&sum);
  double qualify = Now() - start;
  WCHAR title[1024];
  start = Now();
  for (int i = 0; i < count; i++) ReadWindowTitle(TaskList[i].window, title, 1024);
  double titles = Now() - start;
  start = Now();
  // As the build asks: what is known now, the window asked without a wait.
  for (int i = 0; i < count; i++) KnownTaskIcon(TaskList[i].window, 0, 0);
  double icons = Now() - start;
  char path[MAX_PATH];
  start = Now();
  for (int i = 0; i < count; i++) GetProcessModulePath(TaskList[i].window, path, MAX_PATH);
  double perWindow = Now() - start;
  // One window of each process, as the build asks.
  start = Now();
  DWORD seen[64];
  int seenCount = 0;
  for (int i = 0; i < count; i++) {
    DWORD process = 0;
    GetWindowThreadProcessId(TaskList[i].window, &process);
    int known = 0;
    for (int k = 0; k < seenCount; k++) known |= seen[k] == process;
    if (known) continue;
    if (seenCount < 64) seen[seenCount++] = process;
    GetProcessModulePath(TaskList[i].window, path, MAX_PATH);
  }
  double perProcess = Now() - start;

  if (!shown) {
    printf("the list did not open (%d windows)\n", listed);
    return;
  }
  f->open.push_back(open / floor);
  f->openSeconds.push_back(open);
  f->move.push_back(move / floor);
  f->floor.push_back(floor);
  f->floorDraw.push_back(floorDrawShare);
  f->query.push_back(QueryMicroseconds());
  f->roots.push_back(roots / open);
  f->tasks.push_back(tasks / open);
  f->qualify.push_back(qualify / open);
  f->titles.push_back(titles / open);
  f->icons.push_back(icons / open);
  f->pathsPerProcess.push_back(perProcess / open);
  f->pathsPerWindow.push_back(perWindow / open);
  f->paint.push_back(paint / open);
}

// The three threads that own listed windows become busy: the plug-in's and
// those of the first two helpers.
static void MakeBusy(void) {
  PostMessageA(pluginWindow, WM_BUSY, 0, 0);
  for (int h = 0; h < 2; h++) {
    char title[64];
    wsprintfA(title, "Bench %d window %d", h, 0);
    HWND window = FindWindowA(HELPER_CLASS, title);
    if (window) PostMessageA(window, WM_BUSY, 0, 0);
  }
  // Time for each thread to take the message and start sleeping.
  Sleep(50);
}

// An opening while the three threads are busy, in seconds; 0 when the list
// did not open. Afterwards the threads are waited for, with this thread's
// messages retrieved (the late answers come then).
static double BusyOpen(void) {
  MakeBusy();
  double start = Now();
  SendMessageA(SwitcherWindow, SWM_NEXT, 0, 0);
  GdiFlush();
  double open = Now() - start;
  int shown = painted && IsWindowVisible(SwitcherWindow);
  Hide();
  double end = Now() + BUSY_MS / 1000.0 + 0.1;
  while (Now() < end) {
    Pump();
    Sleep(20);
  }
  return shown ? open : 0;
}

struct HelperSet {
  WtestChild children[HELPERS];
  HANDLE quit;
};

static int StartHelpers(int perHelper, HelperSet* set) {
  char quitName[64];
  wsprintfA(quitName, "NuvBenchQuit%lu_%d", (unsigned long)GetCurrentProcessId(), perHelper);
  set->quit = CreateEventA(NULL, TRUE, FALSE, quitName);
  int ready = 1;
  for (int h = 0; h < HELPERS; h++) {
    char line[MAX_PATH + 64];
    _snprintf(line, sizeof line, "\"%s\" windows %d %d %s", wtest_self_path(), perHelper, h,
              quitName);
    line[sizeof line - 1] = 0;
    if (!wtest_start(line, 0, 1, &set->children[h])) ready = 0;
  }
  for (int h = 0; h < HELPERS; h++)
    if (!wtest_wait_output(&set->children[h], "ready", 60000)) ready = 0;
  return ready;
}

static void StopHelpers(HelperSet* set) {
  SetEvent(set->quit);
  for (int h = 0; h < HELPERS; h++) wtest_finish(&set->children[h], 20000);
  CloseHandle(set->quit);
}

static void Report(const char* what, const std::vector<double>& values, const char* unit) {
  printf("  %-34s min %7.3f  median %7.3f %s\n", what, Minimum(values), Median(values), unit);
}

int main(int argc, char** argv) {
  if (argc >= 5 && !strcmp(argv[1], "windows"))
    return RunHelper(atoi(argv[2]), atoi(argv[3]), argv[4]);
  setvbuf(stdout, NULL, _IONBF, 0);
  int runs = argc >= 2 ? atoi(argv[1]) : 9;
  if (runs < 1 || runs > 100) runs = 9;

  // The product on this thread, as the host would start it.
  MSG message;
  PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
  moduleInstance = GetModuleHandleA(NULL);
  if (!StartPlugin()) {
    printf("the plug-in did not start\n");
    return 1;
  }
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = moduleInstance;
  wc.hbrBackground = GetSysColorBrush(COLOR_MENU);
  wc.lpszClassName = "NuvBenchFloor";
  RegisterClassA(&wc);

  pluginReady = CreateEventA(NULL, TRUE, FALSE, NULL);
  DWORD pluginThreadId = 0;
  HANDLE pluginThread = CreateThread(NULL, 0, PluginThread, NULL, 0, &pluginThreadId);
  if (!pluginThread || WaitForSingleObject(pluginReady, 10000) != WAIT_OBJECT_0 || !pluginWindow) {
    printf("the plug-in thread did not start\n");
    return 1;
  }

  int failed = 0;
  const int sizes[] = {50, 400};
  for (int total : sizes) {
    HelperSet set;
    if (!StartHelpers(total / HELPERS, &set)) {
      printf("%d windows: the helpers did not start\n", total);
      StopHelpers(&set);
      failed = 1;
      continue;
    }
    Pump();
    int listed = BuildTaskList();
    // The floor draws into a window of the list's size, where the list stands.
    int height = listed * RowHeight() + 8;
    floorWindow = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "NuvBenchFloor", "",
                                  WS_POPUP | WS_VISIBLE, (1280 - Settings.Window.Width) / 2,
                                  (1024 - height) / 2, Settings.Window.Width, height, NULL, NULL,
                                  moduleInstance, NULL);
    ShowWindow(floorWindow, SW_SHOWNOACTIVATE);
    Pump();

    Figures f;
    MeasureRun(listed, &f);  // warm-up, not counted
    f = Figures();
    for (int run = 0; run < runs; run++) {
      MeasureRun(listed, &f);
      Pump();
      // The same desktop with three threads busy, against this run's opening.
      double busy = BusyOpen();
      if (busy > 0 && !f.openSeconds.empty()) f.busy.push_back(busy / f.openSeconds.back());
    }
    DestroyWindow(floorWindow);
    StopHelpers(&set);
    Pump();

    printf("%d windows over %d processes and %d invisible ones, %d listed, %d runs "
           "(floor median %.2f ms, open median %.2f ms)\n",
           total, HELPERS, total * INVISIBLE_PER_LISTED, listed, (int)f.open.size(),
           Median(f.floor) * 1000, Median(f.openSeconds) * 1000);
    Report("(drawing's share of the floor)", f.floorDraw, "");
    Report("(one GetWindowLongA, microseconds)", f.query, "");
    Report("open / floor", f.open, "");
    Report("move / floor", f.move, "");
    Report("busy open / idle open", f.busy, "");
    printf("  where an opening's time goes (share of the opening):\n");
    Report("first pass (roots)", f.roots, "");
    Report("second pass (qualify, icon, path)", f.tasks, "");
    Report("  qualifying queries", f.qualify, "");
    Report("  icon queries", f.icons, "");
    Report("  (module paths read once per process)", f.pathsPerProcess, "");
    Report("  (module paths read once per window)", f.pathsPerWindow, "");
    Report("complete paint", f.paint, "");
    Report("  title reads", f.titles, "");
    if (f.open.empty()) failed = 1;
  }
  PostThreadMessageA(pluginThreadId, WM_QUIT, 0, 0);
  WaitForSingleObject(pluginThread, 10000);
  CloseHandle(pluginThread);
  CloseHandle(pluginReady);
  StopPlugin();
  return failed;
}
