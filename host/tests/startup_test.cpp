// Start-up and shut-down: the order of the calls, the state table of
// repeated starts and stops, and what a start clears and leaves alone.
#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "activation/activation.h"
#include "hooks/hooks.h"
#include "host/host.h"
#include "host/plugin_info.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

namespace {

std::string Address(HOOKPROC proc) {
  return std::to_string(reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(proc)));
}

// The calls of start-up and shut-down that belong to this subsystem; the
// switcher's own calls (HideSwitcher) and the settings reads are checked by
// their effects.
const std::vector<std::string> LIFECYCLE_CALLS = {
    "LoadCursorA",     "GetSysColorBrush",  "RegisterClassA",  "UnregisterClassA",
    "GetSystemMetrics", "CreateWindowExA",  "DestroyWindow",   "GetModuleFileNameA",
    "LoadLibraryA",    "LoadLibraryExA",    "GetSystemDirectoryA", "GetProcAddress",
    "FreeLibrary",     "SetWindowsHookExA", "UnhookWindowsHookEx", "GetModuleHandleA",
    "CreateThread",    "WaitForSingleObject"};

ATOM RegisterForeignClass(const char* name) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = sim::PluginModule();
  wc.lpszClassName = name;
  return RegisterClassA(&wc);
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    DllMain(sim::PluginModule(), DLL_PROCESS_ATTACH, nullptr);
    // Module state an earlier test may have left behind.
    SwitcherWindow = PreviewWindow = nullptr;
    keyboardHook = activationHook = mouseHook = nullptr;
    psapiModule = nullptr;
    psapiEnumProcessModules = nullptr;
    psapiGetModuleFileNameExA = nullptr;
    dwmapiModule = nullptr;
    dwmGetWindowAttribute = nullptr;
    dwmIsCompositionEnabled = nullptr;
    dwmRegisterThumbnail = nullptr;
    dwmUnregisterThumbnail = nullptr;
    dwmUpdateThumbnailProperties = nullptr;
    dwmQueryThumbnailSourceSize = nullptr;
    fullContentCapture = 0;
    kernelModule = nullptr;
    kernelIsWow64Process = nullptr;
    kernelQueryFullProcessImageNameA = nullptr;
    std::memset(&Settings, 0, sizeof Settings);
    switchingActive = shiftDown = 0;
    selection = previousSelection = painted = grouped = previewReady = mouseTracking = moveCount = 0;
    firstShownRow = shownRows = 0;
    std::memset(TaskList, 0, sizeof TaskList);
    std::memset(RootTable, 0, sizeof RootTable);
    std::memset(GroupList, 0, sizeof GroupList);
    std::memset(SavedList, 0, sizeof SavedList);
    sim::ClearLog();
  }

  static int Hooks() {
    return sim::HookCount(WH_KEYBOARD_LL) + sim::HookCount(WH_CALLWNDPROC) +
           sim::HookCount(WH_MOUSE_LL);
  }
};

TEST_F(StartupTest, StartRegistersCreatesReadsLoadsAndHooksInOrder) {
  EXPECT_EQ(TTBEvent_Init(nullptr, 0), 1);

  const std::vector<std::string> expected = {
      // "NuvPV" first, then "Nuv", each with the arrow and the menu brush.
      "LoadCursorA(0, IDC_ARROW)",
      "GetSysColorBrush(4)",
      "RegisterClassA(\"NuvPV\")",
      "LoadCursorA(0, IDC_ARROW)",
      "GetSysColorBrush(4)",
      "RegisterClassA(\"Nuv\")",
      "GetSystemMetrics(0)",
      "GetSystemMetrics(1)",
      // Each library from the system folder, before the popups: they are
      // created per-monitor aware where USER32 can.
      "LoadLibraryExA(\"PSAPI.DLL\", 0, 2048)",
      "GetProcAddress(PSAPI.DLL, \"EnumProcessModules\")",
      "GetProcAddress(PSAPI.DLL, \"GetModuleFileNameExA\")",
      "LoadLibraryExA(\"USER32.DLL\", 0, 2048)",
      "GetProcAddress(USER32.DLL, \"InternalGetWindowText\")",
      "GetProcAddress(USER32.DLL, \"SetThreadDpiAwarenessContext\")",
      "GetProcAddress(USER32.DLL, \"GetDpiForWindow\")",
      "GetProcAddress(USER32.DLL, \"SystemParametersInfoForDpi\")",
      "GetProcAddress(USER32.DLL, \"GetIconInfoExW\")",
      "LoadLibraryExA(\"dwmapi.dll\", 0, 2048)",
      "GetProcAddress(dwmapi.dll, \"DwmGetWindowAttribute\")",
      "GetProcAddress(dwmapi.dll, \"DwmIsCompositionEnabled\")",
      "GetProcAddress(dwmapi.dll, \"DwmRegisterThumbnail\")",
      "GetProcAddress(dwmapi.dll, \"DwmUpdateThumbnailProperties\")",
      "GetProcAddress(dwmapi.dll, \"DwmQueryThumbnailSourceSize\")",
      "GetProcAddress(dwmapi.dll, \"DwmUnregisterThumbnail\")",
      "GetProcAddress(dwmapi.dll, \"DwmSetWindowAttribute\")",
      "LoadLibraryExA(\"KERNEL32.DLL\", 0, 2048)",
      "GetProcAddress(KERNEL32.DLL, \"IsWow64Process\")",
      "GetProcAddress(KERNEL32.DLL, \"QueryFullProcessImageNameA\")",
      "GetProcAddress(KERNEL32.DLL, \"LCMapStringEx\")",
      "LoadLibraryExA(\"ntdll.dll\", 0, 2048)",
      "GetProcAddress(ntdll.dll, \"RtlGetVersion\")",
      "LoadLibraryExA(\"oleacc.dll\", 0, 2048)",
      "GetProcAddress(oleacc.dll, \"LresultFromObject\")",
      "GetProcAddress(oleacc.dll, \"CreateStdAccessibleObject\")",
      "LoadLibraryExA(\"ole32.dll\", 0, 2048)",
      "GetProcAddress(ole32.dll, \"CoInitializeEx\")",
      "GetProcAddress(ole32.dll, \"CoUninitialize\")",
      "GetProcAddress(ole32.dll, \"CoDisconnectObject\")",
      "LoadLibraryExA(\"oleaut32.dll\", 0, 2048)",
      "GetProcAddress(oleaut32.dll, \"SysAllocStringLen\")",
      "LoadLibraryExA(\"ADVAPI32.DLL\", 0, 2048)",
      "GetProcAddress(ADVAPI32.DLL, \"RegOpenKeyExA\")",
      "GetProcAddress(ADVAPI32.DLL, \"RegQueryValueExA\")",
      "GetProcAddress(ADVAPI32.DLL, \"RegCloseKey\")",
      // Window.Width is still 0 here: (1024 - 0) / 2, (768 - 500) / 2.
      "CreateWindowExA(136, \"Nuv\", \"Nuv\", 2151677952, 512, 134, 0, 500, 0, 0, nuv.dll)",
      "CreateWindowExA(136, \"NuvPV\", \"NuvPV\", 2147483648, 0, 0, 1, 1, 0, 0, nuv.dll)",
      "GetModuleFileNameA(nuv.dll, 260)",
      // The keyboard and mouse hooks on the hook thread; start-up goes on
      // once both are in.
      "CreateThread(0, 0, 0)",
      "SetWindowsHookExA(13, " + Address(KeyboardHookProc) + ", nuv.dll, 0)",
      "SetWindowsHookExA(14, " + Address(MouseHookProc) + ", nuv.dll, 0)",
      "WaitForSingleObject(event1, INFINITE)",
      "SetWindowsHookExA(4, " + Address(ActivationHookProc) + ", nuv.dll, 0)",
  };
  EXPECT_EQ(sim::LogOf(LIFECYCLE_CALLS), expected);
  // The low-level hooks belong to a thread of the host's process that is
  // not the host's own; the call-window-procedure hook to the host's.
  DWORD hooksThread = sim::HookOwner(keyboardHook);
  EXPECT_NE(hooksThread, sim::HostThread());
  EXPECT_EQ(sim::ThreadProcess(hooksThread), sim::HostProcess());
  EXPECT_EQ(sim::HookOwner(mouseHook), hooksThread);
  EXPECT_EQ(hookThreadId, hooksThread);
  EXPECT_EQ(sim::HookOwner(activationHook), sim::HostThread());
  EXPECT_EQ(sim::RunningThreads(), 1);
  // The event the hook thread said it was ready by is closed.
  EXPECT_EQ(sim::OpenEventHandles(), 0);

  // The twenty-one settings are read after the libraries are loaded and the
  // popups exist, and before the hooks.
  const std::vector<std::string>& log = sim::Log();
  int created = -1, reads = 0, firstRead = -1, lastRead = -1, library = -1, hook = -1;
  for (int i = 0; i < (int)log.size(); ++i) {
    if (log[i].rfind("CreateWindowExA(", 0) == 0) created = i;
    if (log[i].rfind("GetPrivateProfile", 0) == 0) {
      ++reads;
      if (firstRead < 0) firstRead = i;
      lastRead = i;
    }
    if (log[i].rfind("LoadLibraryExA(", 0) == 0 && library < 0) library = i;
    if (log[i].rfind("SetWindowsHookExA(", 0) == 0 && hook < 0) hook = i;
  }
  EXPECT_EQ(reads, 24);
  EXPECT_LT(library, created);
  EXPECT_LT(created, firstRead);
  EXPECT_LT(lastRead, hook);

  EXPECT_EQ(sim::HookCount(WH_KEYBOARD_LL), 1);
  EXPECT_EQ(sim::HookCount(WH_CALLWNDPROC), 1);
  EXPECT_EQ(sim::HookCount(WH_MOUSE_LL), 1);
  EXPECT_NE(keyboardHook, nullptr);
  EXPECT_NE(activationHook, nullptr);
  EXPECT_NE(mouseHook, nullptr);
  // PSAPI, USER32, dwmapi, KERNEL32, ntdll, oleacc, ole32, oleaut32, ADVAPI32
  EXPECT_EQ(sim::LoadedLibraries(), 9);
  EXPECT_NE(kernelIsWow64Process, nullptr);
  EXPECT_NE(kernelQueryFullProcessImageNameA, nullptr);
  // No settings file: the defaults.
  EXPECT_EQ(Settings.Icon.Size, 2);
  EXPECT_EQ(Settings.Window.Width, 300);
  EXPECT_EQ(Settings.Preview.Enable, 1);
}

TEST_F(StartupTest, PopupsAreHiddenTopmostToolWindowsOfTheirClasses) {
  ASSERT_EQ(TTBEvent_Init(nullptr, 0), 1);
  struct Case {
    HWND window;
    const char* name;
    LONG style;
    RECT rect;
  };
  const Case cases[] = {
      {SwitcherWindow, "Nuv", (LONG)(WS_POPUP | WS_DLGFRAME), {512, 134, 512, 634}},
      {PreviewWindow, "NuvPV", (LONG)WS_POPUP, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.window, nullptr);
    char text[64] = "";
    GetClassNameA(c.window, text, sizeof text);
    EXPECT_STREQ(text, c.name);
    GetWindowTextA(c.window, text, sizeof text);
    EXPECT_STREQ(text, c.name);
    EXPECT_EQ(GetWindowLongA(c.window, GWL_STYLE) & ~(LONG)WS_VISIBLE, c.style);
    EXPECT_EQ(GetWindowLongA(c.window, GWL_EXSTYLE), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_FALSE(IsWindowVisible(c.window));
    EXPECT_EQ(GetWindow(c.window, GW_OWNER), nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(c.window, &rect));
    EXPECT_EQ(rect.left, c.rect.left);
    EXPECT_EQ(rect.top, c.rect.top);
    EXPECT_EQ(rect.right, c.rect.right);
    EXPECT_EQ(rect.bottom, c.rect.bottom);
  }
  EXPECT_FALSE(sim::TimerRunning(SwitcherWindow, PREVIEW_TIMER_ID));
}

// The switcher's creation geometry takes Window.Width as an earlier start
// left it, halved toward zero, and stays defined for any value.
TEST_F(StartupTest, CreationGeometryHalvesTowardZeroForAnyWidth) {
  struct Case {
    int screenWidth, screenHeight, width;
    int x, y;
  };
  const Case cases[] = {
      {1024, 768, 300, 362, 134},
      {1024, 768, 301, 361, 134},
      {1023, 767, 0, 511, 133},
      {1024, 768, 2025, -500, 134},  // -1001 / 2 is -500, not -501
      {1024, 400, 10, 507, -50},
      {1024, 768, INT_MAX, -1073741311, 134},
      {1024, 768, INT_MIN, 1073742336, 134},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    sim::Reset();
    DllMain(sim::PluginModule(), DLL_PROCESS_ATTACH, nullptr);
    sim::SetScreen(c.screenWidth, c.screenHeight);
    // The file says otherwise: creation happens before the settings are read.
    sim::WriteFile("C:\\TTBase\\Plugins\\nuv.ini", "[Window]\nWidth=640\n");
    Settings.Window.Width = c.width;
    ASSERT_EQ(TTBEvent_Init(nullptr, 0), 1);
    std::vector<std::string> created = sim::LogOf({"CreateWindowExA"});
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0], "CreateWindowExA(136, \"Nuv\", \"Nuv\", 2151677952, " +
                              std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                              std::to_string(c.width) + ", 500, 0, 0, nuv.dll)");
    EXPECT_EQ(Settings.Window.Width, 640);
    TTBEvent_Unload();
  }
}

TEST_F(StartupTest, SecondInitFailsAndLeavesTheFirstStartAlone) {
  ASSERT_EQ(TTBEvent_Init(nullptr, 0), 1);
  HWND switcher = SwitcherWindow, preview = PreviewWindow;
  HHOOK hooks[3] = {keyboardHook, activationHook, mouseHook};
  HMODULE psapi = psapiModule;
  Settings.Icon.Size = 9;
  TaskList[0].window = switcher;
  TaskList[0].mark = MARK_CLOSE;
  RootTable[0] = preview;
  switchingActive = 1;
  sim::ClearLog();

  EXPECT_EQ(TTBEvent_Init(nullptr, 0), 0);

  EXPECT_EQ(sim::LogOf({"RegisterClassA", "CreateWindowExA", "GetModuleFileNameA", "LoadLibraryA",
                        "LoadLibraryExA", "SetWindowsHookExA", "ShowWindow", "KillTimer"}),
            std::vector<std::string>{"RegisterClassA(\"NuvPV\")"});
  EXPECT_EQ(SwitcherWindow, switcher);
  EXPECT_EQ(PreviewWindow, preview);
  EXPECT_TRUE(IsWindow(switcher));
  EXPECT_TRUE(IsWindow(preview));
  EXPECT_EQ(keyboardHook, hooks[0]);
  EXPECT_EQ(activationHook, hooks[1]);
  EXPECT_EQ(mouseHook, hooks[2]);
  EXPECT_EQ(Hooks(), 3);
  EXPECT_EQ(psapiModule, psapi);
  EXPECT_EQ(sim::LoadedLibraries(), 9);
  EXPECT_EQ(Settings.Icon.Size, 9);
  EXPECT_EQ(TaskList[0].mark, MARK_CLOSE);
  EXPECT_EQ(RootTable[0], preview);
  EXPECT_EQ(switchingActive, 1);
}

// Shut-down releases PSAPI, removes the hooks in the order they went in,
// then takes the popups and their classes away so the module can go.
TEST_F(StartupTest, UnloadReleasesInOrderAndAllowsANewStart) {
  ASSERT_EQ(TTBEvent_Init(nullptr, 0), 1);
  HWND switcher = SwitcherWindow, preview = PreviewWindow;
  DWORD hooksThread = hookThreadId;
  sim::ClearLog();

  EXPECT_EQ(TTBEvent_Unload(), 0);

  const std::vector<std::string> expected = {
      "FreeLibrary(PSAPI.DLL)",
      "FreeLibrary(USER32.DLL)",
      "FreeLibrary(dwmapi.dll)",
      "FreeLibrary(KERNEL32.DLL)",
      "FreeLibrary(ntdll.dll)",
      "FreeLibrary(oleacc.dll)",
      "FreeLibrary(ole32.dll)",
      "FreeLibrary(oleaut32.dll)",
      "FreeLibrary(ADVAPI32.DLL)",
      // The hook thread removes its two hooks and ends before shut-down
      // goes on.
      "WaitForSingleObject(thread1, INFINITE)",
      "UnhookWindowsHookEx(hook1)",
      "UnhookWindowsHookEx(hook2)",
      "UnhookWindowsHookEx(hook3)",
      "DestroyWindow(Nuv)",
      "DestroyWindow(NuvPV)",
      "UnregisterClassA(\"Nuv\", nuv.dll)",
      "UnregisterClassA(\"NuvPV\", nuv.dll)",
  };
  EXPECT_EQ(sim::LogOf(LIFECYCLE_CALLS), expected);
  EXPECT_EQ(sim::LogOf({"PostThreadMessageA"}),
            std::vector<std::string>{"PostThreadMessageA(" + std::to_string(hooksThread) +
                                     ", 18, 0, 0)"});
  EXPECT_EQ(sim::RunningThreads(), 0);
  EXPECT_EQ(hookThread, nullptr);
  EXPECT_EQ(Hooks(), 0);
  EXPECT_EQ(sim::LoadedLibraries(), 0);
  EXPECT_FALSE(IsWindow(switcher));
  EXPECT_FALSE(IsWindow(preview));
  EXPECT_EQ(SwitcherWindow, nullptr);
  EXPECT_EQ(PreviewWindow, nullptr);
  EXPECT_EQ(keyboardHook, nullptr);
  EXPECT_EQ(activationHook, nullptr);
  EXPECT_EQ(mouseHook, nullptr);
  EXPECT_EQ(psapiModule, nullptr);
  EXPECT_EQ(psapiEnumProcessModules, nullptr);
  EXPECT_EQ(psapiGetModuleFileNameExA, nullptr);
  EXPECT_EQ(dwmapiModule, nullptr);
  EXPECT_EQ(dwmGetWindowAttribute, nullptr);
  EXPECT_EQ(kernelModule, nullptr);
  EXPECT_EQ(kernelIsWow64Process, nullptr);
  EXPECT_EQ(kernelQueryFullProcessImageNameA, nullptr);
  // The classes are gone: anyone may register them again.
  EXPECT_NE(RegisterForeignClass("Nuv"), 0);
  EXPECT_NE(RegisterForeignClass("NuvPV"), 0);
}

// The lifecycle as a sequence of host calls: each row is one call, its
// result, and the window system's state after it.
TEST_F(StartupTest, StateTableOfInitAndUnload) {
  struct Step {
    const char* call;
    int result;
    int hooks;
    bool windows;
    int libraries;
  };
  const Step steps[] = {
      {"Unload", 0, 0, false, 0},  // never started
      {"Init", 1, 3, true, 9},  // PSAPI, USER32, dwmapi, KERNEL32, ntdll and the three of accessibility, ADVAPI32
      {"Init", 0, 3, true, 9},  // already running
      {"Unload", 0, 0, false, 0},
      {"Unload", 0, 0, false, 0},  // stopped already
      {"Init", 1, 3, true, 9},  // the classes went with the stop
      {"Unload", 0, 0, false, 0},
  };
  for (int i = 0; i < (int)(sizeof steps / sizeof steps[0]); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + ": " + s.call);
    int result = std::string(s.call) == "Init" ? TTBEvent_Init(nullptr, 0) : TTBEvent_Unload();
    EXPECT_EQ(result, s.result);
    EXPECT_EQ(Hooks(), s.hooks);
    EXPECT_EQ(sim::LoadedLibraries(), s.libraries);
    EXPECT_EQ(SwitcherWindow != nullptr, s.windows);
    EXPECT_EQ(PreviewWindow != nullptr, s.windows);
    int popups = 0;
    for (HWND window : sim::ZOrder()) {
      char name[16] = "";
      GetClassNameA(window, name, sizeof name);
      if (!std::strcmp(name, "Nuv") || !std::strcmp(name, "NuvPV")) ++popups;
    }
    EXPECT_EQ(popups, s.windows ? 2 : 0);
  }
}

TEST_F(StartupTest, UnloadWithoutStartTouchesNothing) {
  int live = sim::LiveHeapBlocks();
  EXPECT_EQ(TTBEvent_Unload(), 0);
  // Only a call on a null handle, which fails quietly, and the class
  // removals; there is no hook thread to end.
  EXPECT_EQ(sim::LogOf({"FreeLibrary", "DestroyWindow", "UnhookWindowsHookEx", "UnregisterClassA"}),
            (std::vector<std::string>{"UnhookWindowsHookEx(0)", "UnregisterClassA(\"Nuv\", nuv.dll)",
                                      "UnregisterClassA(\"NuvPV\", nuv.dll)"}));
  EXPECT_TRUE(sim::LogOf({"PostThreadMessageA", "WaitForSingleObject"}).empty());
  EXPECT_EQ(sim::LiveHeapBlocks(), live);
  EXPECT_EQ(TTBEvent_Init(nullptr, 0), 1);
}

// A class already registered for the module ends the start before any
// window, list, setting, library or hook is touched.
TEST_F(StartupTest, ClassAlreadyRegisteredStopsTheStart) {
  struct Case {
    const char* taken;
    std::vector<std::string> registrations;
  };
  const Case cases[] = {
      {"NuvPV", {"RegisterClassA(\"NuvPV\")"}},
      {"Nuv", {"RegisterClassA(\"NuvPV\")", "RegisterClassA(\"Nuv\")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    SetUp();
    ASSERT_NE(RegisterForeignClass(c.taken), 0);
    TaskList[7].mark = MARK_MINIMIZE;
    RootTable[7] = reinterpret_cast<HWND>(0x1234);
    Settings.Icon.Size = 5;
    switchingActive = 1;
    painted = 1;
    sim::ClearLog();

    EXPECT_EQ(TTBEvent_Init(nullptr, 0), 0);

    EXPECT_EQ(sim::LogOf({"RegisterClassA"}), c.registrations);
    EXPECT_TRUE(sim::LogOf({"CreateWindowExA", "ShowWindow", "GetModuleFileNameA", "LoadLibraryA",
                            "LoadLibraryExA", "SetWindowsHookExA"})
                    .empty());
    EXPECT_EQ(SwitcherWindow, nullptr);
    EXPECT_EQ(Hooks(), 0);
    EXPECT_EQ(TaskList[7].mark, MARK_MINIMIZE);
    EXPECT_EQ(RootTable[7], reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(Settings.Icon.Size, 5);
    EXPECT_EQ(switchingActive, 1);
    EXPECT_EQ(painted, 1);
    // "NuvPV" stays registered, also when the start registered it before
    // "Nuv" failed.
    EXPECT_EQ(RegisterForeignClass("NuvPV"), 0);
  }
}

// A popup that cannot be created leaves a null handle; the start goes on.
TEST_F(StartupTest, FailedWindowCreationDoesNotStopTheStart) {
  struct Case {
    const char* refused;
    bool switcher, preview;
  };
  const Case cases[] = {{"Nuv", false, true}, {"NuvPV", true, false}, {"", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("refused: \"") + c.refused + "\"");
    SetUp();
    sim::FailWindowCreation(c.refused);
    sim::WriteFile("C:\\TTBase\\Plugins\\nuv.ini", "[Icon]\nSize=3\n");

    EXPECT_EQ(TTBEvent_Init(nullptr, 0), 1);

    EXPECT_EQ(SwitcherWindow != nullptr, c.switcher);
    EXPECT_EQ(PreviewWindow != nullptr, c.preview);
    EXPECT_EQ(Settings.Icon.Size, 3);
    EXPECT_NE(psapiModule, nullptr);
    EXPECT_EQ(Hooks(), 3);

    sim::ClearLog();
    EXPECT_EQ(TTBEvent_Unload(), 0);
    std::vector<std::string> destroyed;
    if (c.switcher) destroyed.push_back("DestroyWindow(Nuv)");
    if (c.preview) destroyed.push_back("DestroyWindow(NuvPV)");
    EXPECT_EQ(sim::LogOf({"DestroyWindow"}), destroyed);
    EXPECT_EQ(Hooks(), 0);
    EXPECT_NE(RegisterForeignClass("Nuv"), 0);
  }
}

// The call-window-procedure hook that cannot be installed leaves a null
// handle and the start goes on.
TEST_F(StartupTest, ActivationHookThatCannotBeInstalledDoesNotStopTheStart) {
  sim::FailHook(WH_CALLWNDPROC);

  EXPECT_EQ(TTBEvent_Init(nullptr, 0), 1);

  EXPECT_NE(keyboardHook, nullptr);
  EXPECT_EQ(activationHook, nullptr);
  EXPECT_NE(mouseHook, nullptr);
  EXPECT_EQ(Hooks(), 2);
  EXPECT_NE(SwitcherWindow, nullptr);

  EXPECT_EQ(TTBEvent_Unload(), 0);
  EXPECT_EQ(Hooks(), 0);
  EXPECT_EQ(sim::RunningThreads(), 0);
}

// Without the hook thread or either of its hooks the plug-in could do
// nothing: the start is undone in full (what the thread installed, the
// libraries, the popups and their classes) and fails, and a later start
// succeeds.
TEST_F(StartupTest, HookThreadThatCannotStartUndoesTheStart) {
  struct Case {
    const char* name;
    bool failThread;
    int failHook;
    std::vector<std::string> hookCalls;  // SetWindowsHookExA and UnhookWindowsHookEx
  };
  const std::string keyboard = "SetWindowsHookExA(13, " + Address(KeyboardHookProc) + ", nuv.dll, 0)";
  const std::string mouse = "SetWindowsHookExA(14, " + Address(MouseHookProc) + ", nuv.dll, 0)";
  const Case cases[] = {
      {"no thread", true, -1, {"UnhookWindowsHookEx(0)"}},
      {"no keyboard hook", false, WH_KEYBOARD_LL, {keyboard, "UnhookWindowsHookEx(0)"}},
      {"no mouse hook", false, WH_MOUSE_LL,
       {keyboard, mouse, "UnhookWindowsHookEx(hook1)", "UnhookWindowsHookEx(0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    sim::FailThreadCreation(c.failThread);
    sim::FailHook(c.failHook);
    int live = sim::LiveHeapBlocks();

    EXPECT_EQ(TTBEvent_Init(nullptr, 0), 0);

    EXPECT_EQ(sim::LogOf({"SetWindowsHookExA", "UnhookWindowsHookEx"}), c.hookCalls);
    EXPECT_EQ(Hooks(), 0);
    EXPECT_EQ(sim::RunningThreads(), 0);
    EXPECT_EQ(sim::OpenEventHandles(), 0);
    EXPECT_EQ(hookThread, nullptr);
    EXPECT_EQ(keyboardHook, nullptr);
    EXPECT_EQ(mouseHook, nullptr);
    EXPECT_EQ(activationHook, nullptr);
    EXPECT_EQ(SwitcherWindow, nullptr);
    EXPECT_EQ(sim::LoadedLibraries(), 0);
    EXPECT_EQ(sim::ZOrder().size(), 0u);
    EXPECT_EQ(sim::LiveHeapBlocks(), live);
    EXPECT_EQ(sim::UnboundedWaits(), 0);

    sim::FailThreadCreation(false);
    sim::FailHook(-1);
    EXPECT_EQ(TTBEvent_Init(nullptr, 0), 1);
    EXPECT_EQ(Hooks(), 3);
    EXPECT_EQ(TTBEvent_Unload(), 0);
    EXPECT_EQ(sim::OpenEventHandles(), 0);
  }
}

// The host unloads the plug-in in the middle of a switch: the hook thread
// ends, no hook is left to see the rest of the hold, and a new start begins
// with no switch on and the mask key armed.
TEST_F(StartupTest, UnloadWhileASwitchIsOn) {
  sim::Window("A").Title("A").Add();
  sim::Window("B").Title("B").Add();
  ASSERT_EQ(TTBEvent_Init(nullptr, 0), 1);
  sim::KeyEvent(WM_SYSKEYDOWN, VK_LMENU, LLKHF_ALTDOWN);
  sim::KeyEvent(WM_SYSKEYDOWN, VK_TAB, LLKHF_ALTDOWN);
  sim::Pump();
  ASSERT_EQ(switchingActive, 1);
  ASSERT_TRUE(IsWindowVisible(SwitcherWindow));

  EXPECT_EQ(TTBEvent_Unload(), 0);

  EXPECT_EQ(sim::RunningThreads(), 0);
  EXPECT_EQ(Hooks(), 0);
  EXPECT_EQ(sim::UnboundedWaits(), 0);
  EXPECT_EQ(sim::ZOrder().size(), 2u);  // the list went with its window
  sim::ClearLog();
  EXPECT_EQ(sim::KeyEvent(WM_SYSKEYDOWN, VK_TAB, LLKHF_ALTDOWN), 0);
  EXPECT_EQ(sim::KeyEvent(WM_KEYUP, VK_LMENU, LLKHF_UP), 0);
  EXPECT_TRUE(sim::LogOf({"PostMessageA", "SendInput"}).empty());

  ASSERT_EQ(TTBEvent_Init(nullptr, 0), 1);
  EXPECT_EQ(switchingActive, 0);
  sim::ClearLog();
  sim::KeyEvent(WM_SYSKEYDOWN, VK_LMENU, LLKHF_ALTDOWN);
  sim::KeyEvent(WM_SYSKEYDOWN, VK_TAB, LLKHF_ALTDOWN);
  EXPECT_EQ(sim::LogOf({"SendInput"}).size(), 1u);
  EXPECT_EQ(switchingActive, 1);
  EXPECT_EQ(TTBEvent_Unload(), 0);
}

TEST_F(StartupTest, MissingPsapiOrItsFunctionsDoNotStopTheStart) {
  struct Case {
    bool library, enumModules, moduleName;
  };
  const Case cases[] = {
      {false, true, true}, {true, false, true}, {true, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.library << c.enumModules << c.moduleName);
    SetUp();
    sim::SetPsapi(c.library, c.enumModules, c.moduleName);

    EXPECT_EQ(TTBEvent_Init(nullptr, 0), 1);

    EXPECT_EQ(psapiModule != nullptr, c.library);
    EXPECT_EQ(psapiEnumProcessModules != nullptr, c.library && c.enumModules);
    EXPECT_EQ(psapiGetModuleFileNameExA != nullptr, c.library && c.moduleName);
    if (!c.library) {
      for (const std::string& line : sim::LogOf({"GetProcAddress"})) {
        EXPECT_EQ(line.find("PSAPI"), std::string::npos) << line;
      }
    }
    EXPECT_EQ(Hooks(), 3);

    sim::ClearLog();
    EXPECT_EQ(TTBEvent_Unload(), 0);
    std::vector<std::string> freed = {"FreeLibrary(USER32.DLL)", "FreeLibrary(dwmapi.dll)",
                                      "FreeLibrary(KERNEL32.DLL)", "FreeLibrary(ntdll.dll)",
                                      "FreeLibrary(oleacc.dll)", "FreeLibrary(ole32.dll)",
                                      "FreeLibrary(oleaut32.dll)",
                                      "FreeLibrary(ADVAPI32.DLL)"};
    if (c.library) freed.insert(freed.begin(), "FreeLibrary(PSAPI.DLL)");
    EXPECT_EQ(sim::LogOf({"FreeLibrary"}), freed);
    EXPECT_EQ(sim::LoadedLibraries(), 0);
    EXPECT_EQ(psapiModule, nullptr);
    EXPECT_EQ(psapiEnumProcessModules, nullptr);
    EXPECT_EQ(psapiGetModuleFileNameExA, nullptr);
  }
}

// Without dwmapi, or without its function, the start goes on and no window
// counts as cloaked; shut-down frees what start-up loaded.
TEST_F(StartupTest, MissingDwmapiOrItsFunctionDoesNotStopTheStart) {
  const struct {
    bool library, function;
  } cases[] = {{false, true}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.library << c.function);
    SetUp();
    sim::SetDwmapi(c.library, c.function);

    EXPECT_EQ(TTBEvent_Init(nullptr, 0), 1);

    EXPECT_EQ(dwmapiModule != nullptr, c.library);
    EXPECT_EQ(dwmGetWindowAttribute != nullptr, c.library && c.function);
    EXPECT_EQ(Hooks(), 3);
    EXPECT_EQ(psapiModule != nullptr, true);

    sim::ClearLog();
    EXPECT_EQ(TTBEvent_Unload(), 0);
    const std::vector<std::string> freed = sim::LogOf({"FreeLibrary"});
    EXPECT_EQ(std::count(freed.begin(), freed.end(), "FreeLibrary(dwmapi.dll)"), c.library ? 1 : 0);
    EXPECT_EQ(sim::LoadedLibraries(), 0);
    EXPECT_EQ(dwmapiModule, nullptr);
    EXPECT_EQ(dwmGetWindowAttribute, nullptr);
  }
}

// Systems before Vista (or XP SP2) lack one or both KERNEL32 functions: the
// start goes on, the missing ones stay 0, and shut-down forgets them all.
TEST_F(StartupTest, MissingProcessQueriesDoNotStopTheStart) {
  const struct {
    bool isWow64, queryImage;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.isWow64 << c.queryImage);
    SetUp();
    sim::SetKernelExports(c.isWow64, c.queryImage);

    EXPECT_EQ(TTBEvent_Init(nullptr, 0), 1);

    EXPECT_NE(kernelModule, nullptr);
    EXPECT_EQ(kernelIsWow64Process != nullptr, c.isWow64);
    EXPECT_EQ(kernelQueryFullProcessImageNameA != nullptr, c.queryImage);
    EXPECT_EQ(Hooks(), 3);

    EXPECT_EQ(TTBEvent_Unload(), 0);
    EXPECT_EQ(sim::LoadedLibraries(), 0);
    EXPECT_EQ(kernelModule, nullptr);
    EXPECT_EQ(kernelIsWow64Process, nullptr);
    EXPECT_EQ(kernelQueryFullProcessImageNameA, nullptr);
  }
}

TEST_F(StartupTest, StartClearsTheTaskTablesAndSwitcherFlagsOnly) {
  for (int i = 0; i < MAX_TASKS; ++i) {
    TaskList[i].window = reinterpret_cast<HWND>(uintptr_t(0x1000 + i));
    TaskList[i].activationWindow = reinterpret_cast<HWND>(uintptr_t(0x2000 + i));
    TaskList[i].icon = reinterpret_cast<HICON>(uintptr_t(0x3000 + i));
    TaskList[i].mark = MARK_FOREGROUND;
    std::strcpy(TaskList[i].modulePath, "C:\\app.exe");
    RootTable[i] = reinterpret_cast<HWND>(uintptr_t(0x4000 + i));
  }
  GroupList[3].mark = MARK_RESTORE;
  SavedList[4].window = reinterpret_cast<HWND>(0x99);
  selection = 4;
  previousSelection = 2;
  moveCount = 3;
  shiftDown = 1;
  switchingActive = 1;
  mouseTracking = 1;
  painted = previewReady = grouped = 1;

  ASSERT_EQ(TTBEvent_Init(nullptr, 0), 1);

  for (int i = 0; i < MAX_TASKS; ++i) {
    const TaskEntry& e = TaskList[i];
    if (e.window || e.activationWindow || e.icon || e.mark != MARK_NONE || e.modulePath[0] || RootTable[i]) {
      ADD_FAILURE() << "entry " << i << " not cleared";
      break;
    }
  }
  // Only the first character of a path is cleared.
  EXPECT_STREQ(TaskList[MAX_TASKS - 1].modulePath + 1, ":\\app.exe");
  EXPECT_EQ(switchingActive, 0);
  EXPECT_EQ(mouseTracking, 0);
  EXPECT_EQ(painted, 0);
  EXPECT_EQ(previewReady, 0);
  EXPECT_EQ(grouped, 0);
  // Start-up leaves these to their owners.
  EXPECT_EQ(GroupList[3].mark, MARK_RESTORE);
  EXPECT_EQ(SavedList[4].window, reinterpret_cast<HWND>(0x99));
  EXPECT_EQ(selection, 4);
  EXPECT_EQ(previousSelection, 2);
  EXPECT_EQ(moveCount, 3);
  EXPECT_EQ(shiftDown, 1);
}

TEST_F(StartupTest, StartReadsTheSettingsFile) {
  sim::WriteFile("C:\\TTBase\\Plugins\\nuv.ini", "[Icon]\nSize=1\n[Key]\nClose=x\n");
  ASSERT_EQ(TTBEvent_Init(nullptr, 0), 1);
  EXPECT_EQ(Settings.Icon.Size, 1);
  EXPECT_EQ(Settings.Key.Close, 'x');
  EXPECT_EQ(Settings.Window.Width, 300);
  EXPECT_EQ(RowHeight(), 20);
}

}  // namespace
