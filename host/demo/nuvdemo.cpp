// nuvdemo.exe: shows the plug-in at work. It opens sample application
// windows of its own and starts a second application (nuvdemo_mail.exe),
// loads the plug-in as the host does, drives the switcher with the messages
// the keyboard hook posts, and has the screen captured at three moments:
// the open list with its thumbnail, rows with marks, and the list narrowed to
// one application. Then it commits the switch and tells which window came to
// the front.
//
//   nuvdemo.exe <path of nuv.dll> <folder for the capture handshake>
//
// For each picture it prints "capture <name>" on its standard output and
// waits (pumping its windows' messages, at most 30 seconds) until the file
// <name>.captured appears in the folder; the script that runs it takes the
// screenshot and writes that file. The exit code is 0 only when every step
// did what it should.
#include "host/demo/samples.h"
#include "host/plugin_info.h"

#include <stdarg.h>
#include <stdio.h>

#define SWM_NEXT 0x800
#define SWM_COMMIT 0x801
#define SWM_CANCEL 0x804
#define SWM_MARK_CLOSE 0x807
#define SWM_MARK_MINIMIZE 0x808
#define SWM_MARK_FOREGROUND 0x80B
#define SWM_GATHER 0x80C

// The host thread's own message: the messages posted before it have been
// handled.
#define DEMO_SYNC (WM_APP + 1)

// The settings the demo runs with are those of the shipped nuv.ini.
static const int ROW_HEIGHT = 2 * 16 + 4;
static const int LIST_WIDTH = 300;
static const DWORD PREVIEW_WAIT_MS = 800;  // past the 500 ms preview delay

static const SampleWindow DEMO_WINDOWS[] = {
    {SAMPLE_PHOTO, "Photos - lake.png", 40, 520, 460, 380, RGB(245, 124, 0), 'P'},
    {SAMPLE_CALENDAR, "Calendar - December", 880, 40, 360, 300, RGB(211, 47, 47), 'C'},
    {SAMPLE_TERMINAL, "Terminal", 60, 300, 420, 200, RGB(55, 71, 79), 'T'},
    {SAMPLE_CHART, "Sales chart - Q3", 460, 60, 400, 280, RGB(56, 142, 60), 'S'},
    {SAMPLE_NOTES, "Notes - shopping.txt", 40, 40, 380, 240, RGB(251, 192, 45), 'N'},
};
static const int DEMO_COUNT = sizeof DEMO_WINDOWS / sizeof DEMO_WINDOWS[0];

static char pluginPath[MAX_PATH];
static char handshakeFolder[MAX_PATH];
static int failures;

typedef PluginInfo*(WINAPI* InitPluginInfoProc)(char*);
typedef void(WINAPI* FreePluginInfoProc)(PluginInfo*);
typedef BOOL(WINAPI* InitProcedure)(char*, DWORD_PTR);
typedef BOOL(WINAPI* UnloadProcedure)(void);

static InitProcedure pluginInit;
static UnloadProcedure pluginUnload;
static HANDLE startedEvent;
static HANDLE syncEvent;
static BOOL initResult;
static DWORD hostThreadId;

static void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fflush(stdout);
}

static void Check(int condition, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printf(condition ? "demo: ok: " : "demo: FAILED: ");
  vprintf(format, args);
  printf("\n");
  va_end(args);
  fflush(stdout);
  if (!condition) failures++;
}

// The host's thread: starts the plug-in and runs the message loop that its
// windows and hooks need, as TTBase does.
static DWORD WINAPI HostThread(void*) {
  MSG message;
  PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
  initResult = pluginInit(pluginPath, 0);
  SetEvent(startedEvent);
  if (!initResult) return 0;
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    if (!message.hwnd && message.message == DEMO_SYNC) {
      SetEvent(syncEvent);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  pluginUnload();
  return 0;
}

// Waits for the event while this thread's windows keep answering; 1 when it
// was set within the time.
static int PumpUntil(HANDLE event, DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    DWORD spent = GetTickCount() - start;
    if (spent >= milliseconds) return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    DWORD result = MsgWaitForMultipleObjects(1, &event, FALSE, milliseconds - spent, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0) return 1;
  }
}

// Posts a switcher message as the keyboard hook does and waits until the
// switcher has handled it (and everything posted before it).
static HWND switcher;
static int Post(UINT message) {
  ResetEvent(syncEvent);
  if (!PostMessageA(switcher, message, 0, 0)) return 0;
  if (!PostThreadMessageA(hostThreadId, DEMO_SYNC, 0, 0)) return 0;
  return PumpUntil(syncEvent, 5000);
}

static int FileExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static void HandshakeFile(const char* name, char* path) {
  _snprintf(path, MAX_PATH, "%s\\%s.captured", handshakeFolder, name);
  path[MAX_PATH - 1] = 0;
}

// Asks for a screenshot and waits until it is taken.
static int Capture(const char* name) {
  char path[MAX_PATH];
  HandshakeFile(name, path);
  DeleteFileA(path);
  Say("capture %s\n", name);
  DWORD start = GetTickCount();
  while (!FileExists(path)) {
    if (GetTickCount() - start > 30000) return 0;
    PumpFor(50);
  }
  return 1;
}

// ---- what the list should show ----

// The windows the switcher lists, as far as the demo's desktop needs: every
// unowned, parentless, visible, enabled, titled window that is not a tool
// window and has an area, in z-order.
struct Prediction {
  HWND rows[64];
  int count;
};

static BOOL CALLBACK PredictRow(HWND window, LPARAM param) {
  Prediction* p = (Prediction*)param;
  if (GetWindowTextLengthA(window) <= 0 || !IsWindowVisible(window) || !IsWindowEnabled(window))
    return TRUE;
  if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return TRUE;
  if (GetWindow(window, GW_OWNER) || GetParent(window)) return TRUE;
  RECT rect;
  GetWindowRect(window, &rect);
  if (rect.bottom - rect.top <= 0 || rect.right - rect.left <= 0) return TRUE;
  if (p->count < 64) p->rows[p->count++] = window;
  return TRUE;
}

static Prediction Predict(void) {
  Prediction p;
  p.count = 0;
  EnumWindows(PredictRow, (LPARAM)&p);
  return p;
}

static int RowOf(const Prediction* p, HWND window) {
  for (int i = 0; i < p->count; i++)
    if (p->rows[i] == window) return i;
  return -1;
}

// The row an opening selects: the one after the foreground window, below the
// topmost ones.
static int OpeningSelection(const Prediction* p) {
  HWND foreground = GetForegroundWindow();
  if (RowOf(p, foreground) < 0) return 0;
  int k = 0;
  while (k < p->count && (GetWindowLongA(p->rows[k], GWL_EXSTYLE) & WS_EX_TOPMOST) &&
         p->rows[k] != foreground)
    k++;
  return k + 1 < p->count ? k + 1 : k - 1;
}

static const char* TitleOf(HWND window, char* buffer, int size) {
  buffer[0] = 0;
  if (window) GetWindowTextA(window, buffer, size);
  return buffer;
}

static int ListShownWithRows(int rows) {
  if (!IsWindowVisible(switcher)) return 0;
  RECT rect;
  GetWindowRect(switcher, &rect);
  return rect.right - rect.left == LIST_WIDTH && rect.bottom - rect.top == rows * ROW_HEIGHT + 8;
}

static int PreviewBesideList(HWND preview) {
  if (!preview || !IsWindowVisible(preview)) return 0;
  RECT list, thumb;
  GetWindowRect(switcher, &list);
  GetWindowRect(preview, &thumb);
  return thumb.left == list.right && thumb.right > thumb.left && thumb.bottom > thumb.top;
}

// Every sample window still there, none minimized: no mark was carried out.
static int SamplesIntact(HWND* windows, int count) {
  for (int i = 0; i < count; i++)
    if (!IsWindow(windows[i]) || IsIconic(windows[i])) return 0;
  return 1;
}

static HWND FindTitled(const char* title) {
  return FindWindowA(SAMPLE_CLASS, title);
}

int main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IONBF, 0);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  if (argc < 3) {
    Say("usage: nuvdemo.exe <nuv.dll> <handshake folder>\n");
    return 2;
  }
  if (!GetFullPathNameA(argv[1], MAX_PATH, pluginPath, NULL)) lstrcpynA(pluginPath, argv[1], MAX_PATH);
  lstrcpynA(handshakeFolder, argv[2], MAX_PATH);

  // The backdrop first and the second application next, so that the mail
  // windows stand above the backdrop and below ours.
  int registered = RegisterSampleClass();
  if (registered) MakeBackdrop();
  PumpFor(100);

  char readyName[64], quitName[64];
  wsprintfA(readyName, "NuvDemoMailReady%lu", (unsigned long)GetCurrentProcessId());
  wsprintfA(quitName, "NuvDemoMailQuit%lu", (unsigned long)GetCurrentProcessId());
  HANDLE mailReady = CreateEventA(NULL, TRUE, FALSE, readyName);
  HANDLE mailQuit = CreateEventA(NULL, TRUE, FALSE, quitName);
  char mailPath[MAX_PATH];
  GetModuleFileNameA(NULL, mailPath, MAX_PATH);
  char* slash = strrchr(mailPath, '\\');
  lstrcpyA(slash ? slash + 1 : mailPath, "nuvdemo_mail.exe");
  char commandLine[3 * MAX_PATH];
  wsprintfA(commandLine, "\"%s\" %s %s", mailPath, readyName, quitName);
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION mail;
  memset(&mail, 0, sizeof mail);
  int mailStarted = CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                                   &mail) != 0;
  Check(mailStarted && WaitForSingleObject(mailReady, 15000) == WAIT_OBJECT_0,
        "the mail application shows its windows");

  // Our own windows.
  HWND samples[DEMO_COUNT + 2];
  int sampleCount = 0;
  int made = registered;
  for (int i = 0; made && i < DEMO_COUNT; i++) {
    HWND window = MakeSample(&DEMO_WINDOWS[i]);
    if (!window) made = 0;
    else samples[sampleCount++] = window;
  }
  HWND inbox = FindTitled("Mail - Inbox");
  HWND compose = FindTitled("Mail - New message");
  if (inbox) samples[sampleCount++] = inbox;
  if (compose) samples[sampleCount++] = compose;
  Check(made && inbox && compose, "%d sample windows of two applications", sampleCount);
  HWND notes = FindTitled("Notes - shopping.txt");
  if (notes) SetForegroundWindow(notes);
  PumpFor(300);

  // The plug-in, as the host loads it.
  HMODULE plugin = LoadLibraryA(pluginPath);
  InitPluginInfoProc initPluginInfo = 0;
  FreePluginInfoProc freePluginInfo = 0;
  if (plugin) {
    initPluginInfo = (InitPluginInfoProc)(void*)GetProcAddress(plugin, "TTBEvent_InitPluginInfo");
    freePluginInfo = (FreePluginInfoProc)(void*)GetProcAddress(plugin, "TTBEvent_FreePluginInfo");
    pluginInit = (InitProcedure)(void*)GetProcAddress(plugin, "TTBEvent_Init");
    pluginUnload = (UnloadProcedure)(void*)GetProcAddress(plugin, "TTBEvent_Unload");
  }
  Check(plugin && initPluginInfo && freePluginInfo && pluginInit && pluginUnload,
        "loaded %s", pluginPath);
  if (!plugin || !initPluginInfo || !freePluginInfo || !pluginInit || !pluginUnload) return 1;
  PluginInfo* info = initPluginInfo(pluginPath);
  Check(info != NULL, "plug-in \"%s\"",
        info && info->name ? (const char*)(ULONG_PTR)info->name : "");
  if (info) freePluginInfo(info);

  startedEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
  syncEvent = CreateEventA(NULL, FALSE, FALSE, NULL);
  HANDLE host = CreateThread(NULL, 0, HostThread, NULL, 0, &hostThreadId);
  int started = host && PumpUntil(startedEvent, 10000) && initResult;
  Check(started, "TTBEvent_Init on the host thread");
  switcher = FindWindowA("Nuv", "Nuv");
  HWND preview = FindWindowA("NuvPV", "NuvPV");
  Check(switcher && preview, "the switcher and preview windows exist");
  if (!started || !switcher) return 1;

  char title[256];
  Prediction list = Predict();
  Say("demo: %d windows to list, %s in front\n", list.count,
      TitleOf(GetForegroundWindow(), title, sizeof title));

  // 1. Alt+Tab, and Tab once more: the list, the highlight two rows down, and
  //    after the preview delay the thumbnail.
  int expected = OpeningSelection(&list);
  Check(Post(SWM_NEXT) && ListShownWithRows(list.count), "Alt+Tab shows %d rows", list.count);
  Check(Post(SWM_NEXT), "Tab moves the selection");
  expected = (expected + 1) % (list.count > 0 ? list.count : 1);
  PumpFor(PREVIEW_WAIT_MS);
  Check(PreviewBesideList(preview), "the thumbnail of \"%s\" beside the list",
        TitleOf(list.rows[expected], title, sizeof title));
  Check(Capture("switcher"), "screenshot switcher.png");

  // 2. Three marks: each toggles the selected row and moves on.
  Check(Post(SWM_MARK_MINIMIZE) && Post(SWM_MARK_CLOSE) && Post(SWM_MARK_FOREGROUND),
        "three rows marked");
  PumpFor(300);
  Check(ListShownWithRows(list.count) && SamplesIntact(samples, sampleCount),
        "marks wait for the release of Alt");
  Check(Capture("marks"), "screenshot marks.png");

  // 3. Escape drops the marks and hides the list.
  Check(Post(SWM_CANCEL) && !IsWindowVisible(switcher) && !IsWindowVisible(preview),
        "Escape hides the list");

  // 4. Open again, walk to the sales chart and narrow the list to its
  //    application, the demo's own windows. (Wine's PrintWindow cannot draw
  //    into a device context of another process, so only these have a
  //    thumbnail with content under Wine.)
  list = Predict();
  expected = OpeningSelection(&list);
  Check(Post(SWM_NEXT) && ListShownWithRows(list.count), "Alt+Tab shows the list again");
  HWND chart = FindTitled("Sales chart - Q3");
  int target = RowOf(&list, chart);
  int steps = 0;
  while (expected != target && steps < list.count) {
    Post(SWM_NEXT);
    expected = (expected + 1) % list.count;
    steps++;
  }
  Check(expected == target && target >= 0, "the selection reaches \"Sales chart - Q3\"");
  Check(Post(SWM_GATHER) && ListShownWithRows(DEMO_COUNT),
        "the list narrowed to the demo's own %d windows", DEMO_COUNT);
  PumpFor(PREVIEW_WAIT_MS);
  Check(PreviewBesideList(preview), "the thumbnail of \"Sales chart - Q3\" beside the list");
  Check(Capture("grouped"), "screenshot grouped.png");

  // 5. Alt released: the selected window comes to the front.
  Check(Post(SWM_COMMIT) && !IsWindowVisible(switcher), "releasing Alt hides the list");
  DWORD start = GetTickCount();
  while (GetForegroundWindow() != chart && GetTickCount() - start < 3000) PumpFor(50);
  HWND front = GetForegroundWindow();
  Say("front: %s\n", TitleOf(front, title, sizeof title));
  Check(front && front == chart, "\"Sales chart - Q3\" came to the front");
  Check(SamplesIntact(samples, sampleCount), "no window was closed or minimized");

  // Shut down as the host does.
  PostThreadMessageA(hostThreadId, WM_QUIT, 0, 0);
  int stopped = PumpUntil(host, 10000);
  Check(stopped, "TTBEvent_Unload");
  if (stopped) FreeLibrary(plugin);
  SetEvent(mailQuit);
  if (mailStarted) {
    WaitForSingleObject(mail.hProcess, 10000);
    CloseHandle(mail.hProcess);
    CloseHandle(mail.hThread);
  }
  Say("demo: %s\n", failures ? "FAILED" : "every step did what it should");
  return failures ? 1 : 0;
}
