// The switcher on the real window system, black-box through nuv.dll: a host
// thread starts the plug-in, helper processes own windows of known titles and
// sizes, and the test posts the switcher messages as the hooks would (Wine
// never sets LLKHF_ALTDOWN, so real key events cannot drive it). Also, white
// box, the preview's scale rule as the i686 code computes it.
#include "platform/wine/plugin_host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "switcher/wine/switcher_helper.h"

// Thread messages to the host thread.

// The settings this test writes: 36-pixel rows, a list 400 wide.
#define LIST_WIDTH 400
#define ROW_PITCH 36

static char dllPath[MAX_PATH];
static char iniPath[MAX_PATH];
static char helperPath[MAX_PATH];
static PluginHost pluginHost;

// ---- The host --------------------------------------------------------------

// The host thread (platform/wine/plugin_host.h) starts, stops and restarts
// the plug-in. The switcher reads titles of and captures this process's own
// window, which lives on this thread: the test waits with PumpWait, and so
// do the waits of platform/wine/helpers.h.
static void PumpPause(DWORD ms) { PumpWait(NULL, ms); }

static int AskHost(UINT request) { return AskPluginHost(&pluginHost, request); }

static HWND SwitcherWindowOfHost(void) { return FindWindowA("Nuv", "Nuv"); }
static HWND PreviewWindowOfHost(void) { return FindWindowA("NuvPV", "NuvPV"); }

// Posts a switcher message as a hook does and returns once the host thread
// has handled it (its queue is first in, first out).
static int Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  PostMessageA(SwitcherWindowOfHost(), message, wParam, lParam);
  return AskHost(HOST_SYNC);
}

// ---- Windows of known titles ------------------------------------------------

static int StartHelper(const char* title, int x, int y, int width, int height,
                       HelperProcess* helper) {
  char line[MAX_PATH + 160];
  _snprintf(line, sizeof line, "\"%s\" window %s %d %d %d %d 90000", helperPath, title, x, y,
            width, height);
  line[sizeof line - 1] = 0;
  return StartHelperProcess(line, SWITCHER_HELPER_CLASS, title, helper);
}

static void StopHelper(HelperProcess* helper) { StopHelperProcess(helper, 8000); }

// A window of this process, on this thread, that draws itself red, also
// when asked to print its client area (as PrintWindow does).
static LRESULT CALLBACK OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(dc, &client, red);
      DeleteObject(red);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window, &client);
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect((HDC)wParam, &client, red);
      DeleteObject(red);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

static HWND MakeOwnWindow(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = OwnWindowProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "NuvSwitcherTestOwn";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "NuvSwitchOwn", WS_OVERLAPPEDWINDOW, 700, 500,
                                300, 200, NULL, NULL, wc.hInstance, NULL);
  if (window) ShowWindow(window, SW_SHOWNOACTIVATE);
  return window;
}

// ---- What the list should hold ----------------------------------------------

// The windows the list shows, top of the z-order first, by the same rules as
// the task list for unowned windows (every window of this test is unowned).
struct Listed {
  HWND windows[64];
  int count;
};

static BOOL CALLBACK CollectListed(HWND window, LPARAM param) {
  Listed* list = (Listed*)param;
  if (GetWindowTextLengthA(window) <= 0 || !IsWindowVisible(window) || !IsWindowEnabled(window))
    return TRUE;
  if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return TRUE;
  if (GetWindow(window, GW_OWNER) || GetParent(window)) return TRUE;
  RECT r;
  GetWindowRect(window, &r);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  if (list->count < 64) list->windows[list->count++] = window;
  return TRUE;
}

static Listed CurrentList(void) {
  Listed list;
  list.count = 0;
  EnumWindows(CollectListed, (LPARAM)&list);
  return list;
}

static int RowOf(const Listed& list, HWND window) {
  for (int i = 0; i < list.count; i++)
    if (list.windows[i] == window) return i;
  return -1;
}

// ---- Pixels -------------------------------------------------------------------

// A pixel of the switcher's row, read back from the screen, at the right end
// of the row's background, clear of the icon and the text.
static COLORREF RowPixel(HWND list, int row) {
  RECT client;
  GetClientRect(list, &client);
  POINT at = {client.right - 12, row * ROW_PITCH + 2};
  ClientToScreen(list, &at);
  HDC screen = GetDC(NULL);
  COLORREF colour = GetPixel(screen, at.x, at.y);
  ReleaseDC(NULL, screen);
  return colour;
}

static int RowsShowSelection(HWND list, int rows, int selected) {
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF;
  COLORREF menu = GetSysColor(COLOR_MENU) & 0xFFFFFF;
  int good = 1;
  for (int row = 0; row < rows; row++) {
    COLORREF seen = RowPixel(list, row);
    COLORREF wanted = row == selected ? highlight : menu;
    if (seen != wanted) {
      trace("row %d: colour %06lx, expected %06lx (selected row %d)\n", row, (unsigned long)seen,
            (unsigned long)wanted, selected);
      good = 0;
    }
  }
  return good;
}

// Waits until the screen shows the selection: the X server may show a paint
// a moment after it was made.
static int ShowsSelection(HWND list, int rows, int selected) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 1500; PumpWait(NULL, 30)) {
    if (RowsShowSelection(list, rows, selected)) return 1;
  }
  return RowsShowSelection(list, rows, selected);
}

// ---- Settings -------------------------------------------------------------------

static void WriteSettings(int previewEnable) {
  char value[16];
  WritePrivateProfileStringA("Icon", "Size", "2", iniPath);
  _snprintf(value, sizeof value, "%d", LIST_WIDTH);
  WritePrivateProfileStringA("Window", "Width", value, iniPath);
  WritePrivateProfileStringA("Mouse", "Enable", "0", iniPath);
  WritePrivateProfileStringA("Preview", "Enable", previewEnable ? "1" : "0", iniPath);
  WritePrivateProfileStringA("Preview", "Update", "0", iniPath);
  WritePrivateProfileStringA("Preview", "MaxWidth", "200", iniPath);
  WritePrivateProfileStringA("Preview", "MaxHeight", "200", iniPath);
  WritePrivateProfileStringA(NULL, NULL, NULL, iniPath);  // flush
}

// A private copy of nuv.dll, with its own nuv.ini beside it.
static int PrepareDll(void) {
  return PreparePrivateDll("switcher_test_dll", dllPath, iniPath);
}

// ---- Checks ---------------------------------------------------------------------

// The scale rule in IEEE doubles, as the shipped i686 code computes it.
static void CheckScaleTable(void) {
  const struct {
    int w, h, maxW, maxH, pw, ph;
  } cases[] = {
      {1001, 501, 200, 200, 200, 100}, {289, 101, 200, 200, 199, 69},
      {501, 501, 100, 200, 200, 200},  {101, 151, 200, 200, 101, 151},
      {801, 601, 400, 100, 400, 300},  {1001, 501, 0, 200, 0, 0},
  };
  for (const auto& c : cases) {
    Settings.Preview.MaxWidth = c.maxW;
    Settings.Preview.MaxHeight = c.maxH;
    int pw = -1, ph = -1;
    PreviewSize(c.w, c.h, &pw, &ph);
    ok(pw == c.pw && ph == c.ph, "scale of %dx%d with %d/%d: %dx%d, expected %dx%d\n", c.w, c.h,
       c.maxW, c.maxH, pw, ph, c.pw, c.ph);
  }
}

// The thumbnail size the scale rule gives for a window, limits 200 by 200.
static void ExpectedPreview(HWND window, int* pw, int* ph) {
  RECT r;
  GetWindowRect(window, &r);
  Settings.Preview.MaxWidth = 200;
  Settings.Preview.MaxHeight = 200;
  PreviewSize(r.right - r.left + 1, r.bottom - r.top + 1, pw, ph);
}

START_TEST(switcher) {
  wtest_set_pause(PumpPause);
  CheckScaleTable();

  if (!PrepareDll() || !wtest_find_file("switcher_helper.exe", helperPath, MAX_PATH)) {
    ok(0, "nuv.dll or switcher_helper.exe not found beside the test\n");
    return;
  }
  WriteSettings(1);
  HMODULE nuv;
  if (!LoadPlugin(dllPath, &nuv, &pluginHost.init, &pluginHost.unload)) return;

  HWND own = MakeOwnWindow();
  HelperProcess one, two, three;
  int started = StartHelper("NuvSwitchOne", 40, 60, 400, 300, &one);
  started = StartHelper("NuvSwitchTwo", 480, 60, 288, 100, &two) && started;
  started = StartHelper("NuvSwitchThree", 40, 420, 300, 200, &three) && started;
  ok(started && own, "the windows to switch between did not appear\n");
  if (!started || !own) {
    StopHelper(&one);
    StopHelper(&two);
    StopHelper(&three);
    return;
  }

  pluginHost.dllPath = dllPath;
  pluginHost.done = CreateEventA(NULL, TRUE, FALSE, NULL);
  HANDLE host = CreateThread(NULL, 0, PluginHostThread, &pluginHost, 0, &pluginHost.threadId);
  ok(PumpWait(pluginHost.done, 10000), "TTBEvent_Init did not return\n");
  ok(pluginHost.initResult == 1, "TTBEvent_Init returned %d\n", pluginHost.initResult);
  HWND list = SwitcherWindowOfHost();
  HWND preview = PreviewWindowOfHost();
  ok(list && preview, "the switcher's windows do not exist\n");
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);

  // Opening: visible, topmost, not active, sized to the rows and centred;
  // the row after the foreground window selected.
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  Listed rows = CurrentList();
  ok(rows.count >= 4, "the list to expect has %d windows\n", rows.count);
  Post(SWM_NEXT);
  ok(IsWindowVisible(list), "SWM_NEXT did not show the list\n");
  ok((GetWindowLongA(list, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, "the list is not topmost\n");
  ok(GetForegroundWindow() == one.window, "the list took the foreground: %p\n",
     GetForegroundWindow());
  RECT r;
  GetWindowRect(list, &r);
  int height = rows.count * ROW_PITCH + 8;
  ok(r.right - r.left == LIST_WIDTH && r.bottom - r.top == height,
     "list size %ldx%ld, expected %dx%d\n", r.right - r.left, r.bottom - r.top, LIST_WIDTH, height);
  ok(r.left == (screenWidth - LIST_WIDTH) / 2 && r.top == (screenHeight - height) / 2,
     "list at %ld,%ld, expected %d,%d\n", r.left, r.top, (screenWidth - LIST_WIDTH) / 2,
     (screenHeight - height) / 2);
  int n = rows.count;
  int selected = 1;
  ok(ShowsSelection(list, n, selected), "after opening: row colours do not show row %d\n",
     selected);

  // Stepping, with wrap-around both ways; the commit brings that window forward.
  for (int i = 0; i < n - 1; i++) Post(SWM_NEXT);
  selected = (1 + n - 1) % n;  // wrapped to row 0
  ok(ShowsSelection(list, n, selected), "after stepping round: not row %d\n", selected);
  Post(SWM_PREV);
  selected = n - 1;  // from row 0 back to the last
  ok(ShowsSelection(list, n, selected), "SWM_PREV from row 0: not the last row\n");
  Post(SWM_BACK);
  Post(SWM_BACK);
  selected = n - 3;
  ok(ShowsSelection(list, n, selected), "SWM_BACK twice: not row %d\n", selected);
  HWND chosen = rows.windows[selected];
  Post(SWM_COMMIT);
  ok(!IsWindowVisible(list) && !IsWindowVisible(preview), "SWM_COMMIT did not hide the list\n");
  ok(WaitForeground(chosen, 3000), "SWM_COMMIT: foreground %p, expected row %d %p\n",
     GetForegroundWindow(), selected, chosen);

  // Opening and committing at once switches to the row after the foreground.
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  rows = CurrentList();
  Post(SWM_NEXT);
  Post(SWM_COMMIT);
  ok(WaitForeground(rows.windows[1], 3000), "Alt+Tab: foreground %p, expected %p\n",
     GetForegroundWindow(), rows.windows[1]);

  // SWM_CANCEL hides and switches nothing.
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  Post(SWM_NEXT);
  Post(SWM_CANCEL);
  ok(!IsWindowVisible(list), "SWM_CANCEL did not hide the list\n");
  PumpWait(NULL, 300);
  ok(GetForegroundWindow() == one.window, "SWM_CANCEL switched to %p\n", GetForegroundWindow());

  // A release of the button on a row activates that row's window.
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  rows = CurrentList();
  Post(SWM_NEXT);
  int clickRow = n - 1;
  Post(WM_LBUTTONUP, 0, MAKELPARAM(20, clickRow * ROW_PITCH + ROW_PITCH / 2));
  ok(!IsWindowVisible(list), "the release did not hide the list\n");
  ok(WaitForeground(rows.windows[clickRow], 3000),
     "release on row %d: foreground %p, expected %p\n", clickRow, GetForegroundWindow(),
     rows.windows[clickRow]);

  // The preview: about 500 ms after opening, beside the list at the selected
  // row's height, with the scale rule's size; helper two is 288x100, whose
  // thumbnail is 199x69 only in double precision.
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  rows = CurrentList();
  int twoRow = RowOf(rows, two.window);
  Post(SWM_NEXT);
  for (int row = 1; row != twoRow && row < n; row++) Post(SWM_NEXT);
  DWORD opened = GetTickCount();
  PumpWait(NULL, 250);
  ok(!IsWindowVisible(preview), "the preview appeared before the delay\n");
  ok(WaitVisible(preview, 1, 1500), "the preview did not appear\n");
  DWORD appeared = GetTickCount() - opened;
  ok(appeared >= 400 && appeared <= 1500, "the preview appeared after %lu ms\n",
     (unsigned long)appeared);
  GetWindowRect(list, &r);
  RECT p;
  GetWindowRect(preview, &p);
  int pw, ph;
  ExpectedPreview(two.window, &pw, &ph);
  ok(pw == 199 && ph == 69, "the scale rule gives %dx%d for helper two\n", pw, ph);
  ok(p.right - p.left == pw && p.bottom - p.top == ph, "preview %ldx%ld, expected %dx%d\n",
     p.right - p.left, p.bottom - p.top, pw, ph);
  ok(p.left == r.right && p.top == r.top + twoRow * ROW_PITCH + 1,
     "preview at %ld,%ld, expected %ld,%ld\n", p.left, p.top, r.right,
     r.top + twoRow * ROW_PITCH + 1);
  ok((GetWindowLongA(preview, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, "the preview is not topmost\n");
  ok(GetForegroundWindow() == one.window, "the preview took the foreground\n");

  // A window of this process answers WM_PRINTCLIENT: its red client area
  // shows in the thumbnail (another process's window prints black under Wine).
  int ownRow = RowOf(rows, own);
  int row = twoRow;
  while (row != ownRow) {
    Post(SWM_NEXT);
    row = (row + 1) % n;
  }
  int ownW, ownH;
  ExpectedPreview(own, &ownW, &ownH);
  int red = 0;
  COLORREF seen = 0;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 1500 && !red; PumpWait(NULL, 30)) {
    GetWindowRect(preview, &p);
    HDC screen = GetDC(NULL);
    seen = GetPixel(screen, p.left + ownW / 2, p.top + ownH * 2 / 3);
    ReleaseDC(NULL, screen);
    red = GetRValue(seen) > 200 && GetGValue(seen) < 60 && GetBValue(seen) < 60;
  }
  ok(red, "the thumbnail of this process's window shows %06lx, not its red client area\n",
     (unsigned long)seen);
  GetWindowRect(preview, &p);
  ok(p.right - p.left == ownW && p.bottom - p.top == ownH, "own preview %ldx%ld, expected %dx%d\n",
     p.right - p.left, p.bottom - p.top, ownW, ownH);
  Post(SWM_CANCEL);
  ok(!IsWindowVisible(preview), "SWM_CANCEL left the preview shown\n");

  // A helper that stops answering does not freeze the switcher: open the list,
  // select its row and wait past the preview delay; the list answers within a
  // second throughout, and shows no thumbnail beside that row.
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  rows = CurrentList();
  int threeRow = RowOf(rows, three.window);
  PostMessageA(three.window, SWITCHER_HELPER_HANG, 5000, 0);
  PumpWait(NULL, 100);
  DWORD before = GetTickCount();
  Post(SWM_NEXT);
  for (int at = 1; at != threeRow && at < n; at++) Post(SWM_NEXT);
  DWORD stepping = GetTickCount() - before;
  ok(stepping < 1000, "opening with a hung helper took %lu ms\n", (unsigned long)stepping);
  PumpWait(NULL, 800);
  before = GetTickCount();
  DWORD_PTR answer = 0;
  LRESULT answered = SendMessageTimeoutA(list, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer);
  DWORD waited = GetTickCount() - before;
  ok(answered && waited < 1000, "the switcher did not answer within a second (%lu ms)\n",
     (unsigned long)waited);
  ok(!IsWindowVisible(preview), "a thumbnail is shown beside the hung helper's row\n");
  Post(SWM_CANCEL);
  PumpWait(NULL, 4500);  // the helper answers again

  // Unloaded while the list is shown, then started again: it opens again.
  ok(MakeForeground(one.window), "helper one did not take the foreground\n");
  Post(SWM_NEXT);
  ok(IsWindowVisible(list), "the list did not open before the unload\n");
  ok(AskHost(HOST_UNLOAD), "TTBEvent_Unload did not return\n");
  ok(SwitcherWindowOfHost() == NULL, "the list window outlived TTBEvent_Unload\n");
  WriteSettings(0);
  ok(AskHost(HOST_INIT) && pluginHost.initResult == 1, "TTBEvent_Init again returned %d\n",
     pluginHost.initResult);
  list = SwitcherWindowOfHost();
  preview = PreviewWindowOfHost();
  ok(list != NULL, "no list window after the second start\n");
  Post(SWM_NEXT);
  ok(list && IsWindowVisible(list), "the list did not open after a restart\n");
  ok(list && ShowsSelection(list, n, 1), "after a restart: row colours do not show row 1\n");

  // With Preview.Enable 0 (read at that start) no preview ever appears.
  PumpWait(NULL, 1200);
  ok(preview && !IsWindowVisible(preview), "a preview appeared with Preview.Enable 0\n");
  Post(SWM_CANCEL);

  AskHost(HOST_UNLOAD);
  StopHelper(&one);
  StopHelper(&two);
  StopHelper(&three);
  DestroyWindow(own);
  PostThreadMessageA(pluginHost.threadId, WM_QUIT, 0, 0);
  ok(WaitForSingleObject(host, 5000) == WAIT_OBJECT_0, "the host thread did not end\n");
  CloseHandle(host);
  CloseHandle(pluginHost.done);
}
