// nuv.dll started and stopped as the host does it: the two classes and the
// hidden popups of a start, and the results of repeated starts and stops.
#include "platform/wine/wtest.h"

typedef BOOL (WINAPI* InitProc)(char* fileName, DWORD data);
typedef BOOL (WINAPI* UnloadProc)(void);

static HMODULE plugin;
static InitProc init;
static UnloadProc unload;
static char pluginPath[MAX_PATH];

static BOOL Start(void) { return init(pluginPath, 0); }

// True when address lies inside the plug-in's image.
static int InPlugin(const void* address) {
  const BYTE* base = (const BYTE*)plugin;
  const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
  const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  const BYTE* at = (const BYTE*)address;
  return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

// Windows of this process with that class and title: the desktop may hold
// other programs' windows, even other copies of the plug-in's.
struct Search {
  const char* name;
  HWND found;
  int count;
};
static BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  Search* search = (Search*)param;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char className[32] = "", title[32] = "";
  GetClassNameA(window, className, sizeof className);
  GetWindowTextA(window, title, sizeof title);
  if (process == GetCurrentProcessId() && !strcmp(className, search->name) &&
      !strcmp(title, search->name)) {
    if (!search->found) search->found = window;
    search->count++;
  }
  return TRUE;
}
static HWND FindOwn(const char* name) {
  Search search = {name, NULL, 0};
  EnumWindows(MatchWindow, (LPARAM)&search);
  return search.found;
}
static int CountOwn(const char* name) {
  Search search = {name, NULL, 0};
  EnumWindows(MatchWindow, (LPARAM)&search);
  return search.count;
}

static int ClassRegistered(const char* name) {
  WNDCLASSA wc;
  return GetClassInfoA(plugin, name, &wc) ? 1 : 0;
}

static void CheckClass(const char* name, UINT style, int ownProcedure) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  if (!ok(GetClassInfoA(plugin, name, &wc), "class %s not registered for nuv.dll\n", name)) return;
  ok(wc.style == style, "%s: class style 0x%x\n", name, wc.style);
  ok(wc.cbClsExtra == 0 && wc.cbWndExtra == 0, "%s: extra bytes %d, %d\n", name, wc.cbClsExtra,
     wc.cbWndExtra);
  ok(wc.hIcon == NULL, "%s: icon %p\n", name, (void*)wc.hIcon);
  ok(wc.hCursor == LoadCursorA(NULL, IDC_ARROW), "%s: cursor %p is not the arrow\n", name,
     (void*)wc.hCursor);
  ok(wc.hbrBackground == GetSysColorBrush(COLOR_MENU), "%s: brush %p is not the menu colour's\n",
     name, (void*)wc.hbrBackground);
  ok(wc.lpszMenuName == NULL, "%s: has a menu\n", name);
  // The switcher's procedure lives in the plug-in; the preview has none of its own.
  ok(InPlugin((void*)wc.lpfnWndProc) == ownProcedure, "%s: window procedure %p %s nuv.dll\n", name,
     (void*)wc.lpfnWndProc, ownProcedure ? "outside" : "inside");
}

static void CheckPopup(const char* name, DWORD style, int x, int y, int width, int height) {
  HWND window = FindOwn(name);
  if (!ok(window != NULL, "no window of class and title %s\n", name)) return;
  ok(!IsWindowVisible(window), "%s is visible\n", name);
  // The window system adds WS_CLIPSIBLINGS to every top-level window, and
  // WS_EX_WINDOWEDGE to one with a dialog frame.
  DWORD actual = (DWORD)GetWindowLongA(window, GWL_STYLE);
  ok((actual & ~(DWORD)WS_CLIPSIBLINGS) == style, "%s: style 0x%08lx\n", name,
     (unsigned long)actual);
  DWORD exStyle = (DWORD)GetWindowLongA(window, GWL_EXSTYLE);
  ok((exStyle & ~(DWORD)WS_EX_WINDOWEDGE) == (WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
     "%s: extended style 0x%08lx\n", name, (unsigned long)exStyle);
  ok(GetWindow(window, GW_OWNER) == NULL, "%s has an owner\n", name);
  ok(GetParent(window) == NULL, "%s has a parent\n", name);
  ok(GetWindowThreadProcessId(window, NULL) == GetCurrentThreadId(), "%s: not on the host thread\n",
     name);
  RECT rect;
  GetWindowRect(window, &rect);
  ok(rect.left == x && rect.top == y && rect.right - rect.left == width &&
         rect.bottom - rect.top == height,
     "%s: at %ld,%ld size %ldx%ld, expected %d,%d size %dx%d\n", name, rect.left, rect.top,
     rect.right - rect.left, rect.bottom - rect.top, x, y, width, height);
}

static void Pump(void) {
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

static void TestStartAndStopTable(void) {
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);

  ok(unload() == 0, "Unload before any Init is not 0\n");
  ok(!ClassRegistered("Nuv") && !ClassRegistered("NuvPV"), "classes exist before Init\n");

  ok(Start() == 1, "first Init is not 1\n");
  Pump();
  CheckClass("NuvPV", CS_DROPSHADOW | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0);
  CheckClass("Nuv", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 1);
  // At the first start Window.Width has not been read yet: 0.
  CheckPopup("Nuv", WS_POPUP | WS_DLGFRAME, screenWidth / 2, (screenHeight - 500) / 2, 0, 500);
  CheckPopup("NuvPV", WS_POPUP, 0, 0, 1, 1);
  HWND switcher = FindOwn("Nuv");
  HWND preview = FindOwn("NuvPV");

  ok(Start() == 0, "second Init is not 0\n");
  ok(FindOwn("Nuv") == switcher && IsWindow(switcher), "the first switcher changed\n");
  ok(FindOwn("NuvPV") == preview && IsWindow(preview), "the first preview changed\n");
  ok(CountOwn("Nuv") == 1 && CountOwn("NuvPV") == 1, "%d switchers, %d previews\n",
     CountOwn("Nuv"), CountOwn("NuvPV"));

  ok(unload() == 0, "Unload is not 0\n");
  ok(!IsWindow(switcher) && !IsWindow(preview), "popups outlive the stop\n");
  ok(!ClassRegistered("Nuv") && !ClassRegistered("NuvPV"), "classes outlive the stop\n");
  ok(unload() == 0, "second Unload is not 0\n");

  ok(Start() == 1, "Init after Unload is not 1\n");
  // Now the settings have been read once: Window.Width 300 unless a settings
  // file beside the DLL says otherwise.
  char ini[MAX_PATH];
  lstrcpynA(ini, pluginPath, MAX_PATH);
  lstrcpyA(ini + lstrlenA(ini) - 3, "ini");
  int width = (int)GetPrivateProfileIntA("Window", "Width", 300, ini);
  CheckPopup("Nuv", WS_POPUP | WS_DLGFRAME, (screenWidth - width) / 2, (screenHeight - 500) / 2,
             width, 500);
  CheckPopup("NuvPV", WS_POPUP, 0, 0, 1, 1);
  ok(unload() == 0, "last Unload is not 0\n");
  ok(FindOwn("Nuv") == NULL, "switcher left after the last Unload\n");
}

// A class of the plug-in's name registered by someone else ends the start
// before any window is made; "NuvPV" registered just before stays.
static void TestClassAlreadyRegistered(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = plugin;
  wc.lpszClassName = "Nuv";
  if (!ok(RegisterClassA(&wc) != 0, "cannot register Nuv: %lu\n", GetLastError())) return;

  ok(Start() == 0, "Init with Nuv taken is not 0\n");
  ok(FindOwn("NuvPV") == NULL, "a preview was made\n");
  ok(ClassRegistered("NuvPV"), "NuvPV is not registered\n");

  ok(unload() == 0, "Unload is not 0\n");
  UnregisterClassA("Nuv", plugin);
  ok(Start() == 1, "Init once the classes are free is not 1\n");
  ok(unload() == 0, "Unload is not 0\n");
}

// A window that cannot be created does not stop the start.
static LRESULT CALLBACK RefuseCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) return 1;
  return CallNextHookEx(NULL, code, wParam, lParam);
}

static void TestWindowCreationFails(void) {
  HHOOK hook = SetWindowsHookExA(WH_CBT, RefuseCreation, NULL, GetCurrentThreadId());
  if (!ok(hook != NULL, "no CBT hook: %lu\n", GetLastError())) return;
  ok(Start() == 1, "Init without windows is not 1\n");
  UnhookWindowsHookEx(hook);
  ok(FindOwn("Nuv") == NULL && FindOwn("NuvPV") == NULL,
     "a popup was made despite the refusal\n");
  ok(ClassRegistered("Nuv") && ClassRegistered("NuvPV"), "classes missing\n");
  ok(unload() == 0, "Unload is not 0\n");
  ok(!ClassRegistered("Nuv") && !ClassRegistered("NuvPV"), "classes outlive the stop\n");
}

// The settings file is found beside the DLL under the DLL's own name: a copy
// named plugtest.dll reads plugtest.ini, whose width shows in the switcher
// that the next start creates.
static void TestSettingsBesideTheDll(void) {
  char folder[MAX_PATH], copy[MAX_PATH], ini[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  lstrcatA(folder, "nuv-settings");
  CreateDirectoryA(folder, NULL);
  _snprintf(copy, sizeof copy, "%s\\plugtest.dll", folder);
  _snprintf(ini, sizeof ini, "%s\\plugtest.ini", folder);
  if (!ok(CopyFileA(pluginPath, copy, FALSE), "cannot copy nuv.dll: %lu\n", GetLastError())) return;
  WritePrivateProfileStringA("Window", "Width", "640", ini);
  WritePrivateProfileStringA(NULL, NULL, NULL, ini);  // flush the profile cache

  HMODULE module = LoadLibraryA(copy);
  if (ok(module != NULL, "cannot load the copy: %lu\n", GetLastError())) {
    InitProc copyInit = (InitProc)(void*)GetProcAddress(module, "TTBEvent_Init");
    UnloadProc copyUnload = (UnloadProc)(void*)GetProcAddress(module, "TTBEvent_Unload");
    ok(copyInit(copy, 0) == 1 && copyUnload() == 0, "first start and stop of the copy\n");
    ok(copyInit(copy, 0) == 1, "second start of the copy\n");
    RECT rect = {0, 0, 0, 0};
    HWND switcher = FindOwn("Nuv");
    if (switcher) GetWindowRect(switcher, &rect);
    ok(switcher && rect.right - rect.left == 640, "switcher %p is %ld wide, not 640\n",
       (void*)switcher, rect.right - rect.left);
    ok(copyUnload() == 0, "last stop of the copy\n");
    Pump();
    FreeLibrary(module);
  }
  DeleteFileA(ini);
  DeleteFileA(copy);
  RemoveDirectoryA(folder);
}

START_TEST(plugin_lifecycle) {
  if (!wtest_find_file("nuv.dll", pluginPath, sizeof pluginPath)) {
    ok(0, "nuv.dll not found at %s\n", pluginPath);
    return;
  }
  plugin = LoadLibraryA(pluginPath);
  if (!ok(plugin != NULL, "LoadLibraryA(%s) failed: %lu\n", pluginPath, GetLastError())) return;
  init = (InitProc)(void*)GetProcAddress(plugin, "TTBEvent_Init");
  unload = (UnloadProc)(void*)GetProcAddress(plugin, "TTBEvent_Unload");
  if (!ok(init && unload, "exports missing\n")) return;

  TestStartAndStopTable();
  TestClassAlreadyRegistered();
  TestWindowCreationFails();

  Pump();
  ok(FreeLibrary(plugin), "FreeLibrary failed\n");
  TestSettingsBesideTheDll();
}
