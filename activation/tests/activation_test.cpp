// Foreground activation on the simulated desktop: each branch of ActivateWindow,
// the request carried out by the hook, and the click activation, as call logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activation/activation.h"
#include "host/host.h"
#include "platform/sim/sim.h"

namespace {

using Calls = std::vector<std::string>;

// The calls by which activation looks at and acts on windows and settings.
const Calls kActs = {"GetClassNameA",     "GetWindowPlacement",  "GetWindowThreadProcessId",
                     "AttachThreadInput", "SystemParametersInfoA", "IsIconic",
                     "ShowWindow",        "ShowWindowAsync",     "BringWindowToTop",
                     "SetActiveWindow",   "SetForegroundWindow", "SendMessageA",
                     "SendMessageTimeoutA"};

// Expected tables name threads by role, and the target's handle, which the
// request carries in wParam and the log prints as a number; this fills them in.
struct Roles {
  DWORD host = 0, foreground = 0, target = 0;
  HWND targetWindow = nullptr;
};

std::string Fill(std::string line, const Roles& t) {
  const struct {
    const char* token;
    uintptr_t id;
  } roles[] = {{"{host}", t.host},
               {"{fg}", t.foreground},
               {"{target}", t.target},
               {"{targetWindow}", reinterpret_cast<uintptr_t>(t.targetWindow)}};
  for (const auto& role : roles) {
    for (size_t at = line.find(role.token); at != std::string::npos;
         at = line.find(role.token)) {
      line.replace(at, std::string(role.token).size(), std::to_string(role.id));
    }
  }
  return line;
}

Calls Fill(const Calls& table, const Roles& t) {
  Calls out;
  for (const std::string& line : table) out.push_back(Fill(line, t));
  return out;
}

class Activation : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    activationHook = nullptr;
    sim::StrictForeground(true);
  }
  void TearDown() override { activationHook = nullptr; }

  // As start-up installs it: for all threads, from the plug-in's module.
  void InstallHook() {
    activationHook = SetWindowsHookExA(WH_CALLWNDPROC, ActivationHookProc, sim::PluginModule(), 0);
    ASSERT_NE(activationHook, nullptr);
  }
};

// ---- No foreground window ----------------------------------------------------

TEST_F(Activation, NoForegroundWindowOnlySetsTheTarget) {
  HWND target = sim::Window("Notepad").Name("target").Minimized().Add();
  sim::SetForeground(nullptr);
  sim::ClearLog();

  ActivateWindow(target);

  // No foreground window: one SetForegroundWindow, no restore, no request.
  const Calls expected = {"SetForegroundWindow(target)"};
  EXPECT_EQ(sim::LogOf(kActs), expected);
  EXPECT_EQ(GetForegroundWindow(), target);
  EXPECT_TRUE(IsIconic(target));
}

// ---- Console in the foreground -----------------------------------------------

struct ConsoleCase {
  const char* name;
  bool minimized;
  bool maximized;
  int minAnimate;  // the user's setting, which must survive the sequence
  Calls expected;
  bool loseOnDetach;  // the detach leaves no foreground window, as under Wine
};

TEST_F(Activation, ConsoleForegroundRunsTheAttachSequence) {
  const ConsoleCase cases[] = {
      // Console sequence, target minimized: restore, top, restore, activate.
      // The animation is written with flags 0, never with SPIF_SENDCHANGE.
      {"minimized",
       true,
       false,
       1,
       {"GetClassNameA(console, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "GetWindowPlacement(target)",
        "GetWindowThreadProcessId(console)", "AttachThreadInput({host}, {fg}, 1)",
        "SystemParametersInfoA(72, 8, &, 2)", "SystemParametersInfoA(73, 8, {8, 0}, 0)",
        "ShowWindow(target, 9)", "BringWindowToTop(target)", "ShowWindow(target, 9)",
        "SetActiveWindow(target)", "SetForegroundWindow(target)",
        "AttachThreadInput({host}, {fg}, 0)", "SystemParametersInfoA(73, 8, {8, 1}, 0)"},
       false},
      // Console sequence, target normal: minimize then restore with the animation off.
      {"normal",
       false,
       false,
       0,
       {"GetClassNameA(console, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "GetWindowPlacement(target)",
        "GetWindowThreadProcessId(console)", "AttachThreadInput({host}, {fg}, 1)",
        "SystemParametersInfoA(72, 8, &, 2)", "SystemParametersInfoA(73, 8, {8, 0}, 0)",
        "ShowWindow(target, 6)", "BringWindowToTop(target)", "ShowWindow(target, 9)",
        "SetActiveWindow(target)", "SetForegroundWindow(target)",
        "AttachThreadInput({host}, {fg}, 0)", "SystemParametersInfoA(73, 8, {8, 0}, 0)"},
       false},
      // Console sequence, target maximized: as normal; it comes back maximized.
      {"maximized",
       false,
       true,
       1,
       {"GetClassNameA(console, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "GetWindowPlacement(target)",
        "GetWindowThreadProcessId(console)", "AttachThreadInput({host}, {fg}, 1)",
        "SystemParametersInfoA(72, 8, &, 2)", "SystemParametersInfoA(73, 8, {8, 0}, 0)",
        "ShowWindow(target, 6)", "BringWindowToTop(target)", "ShowWindow(target, 9)",
        "SetActiveWindow(target)", "SetForegroundWindow(target)",
        "AttachThreadInput({host}, {fg}, 0)", "SystemParametersInfoA(73, 8, {8, 1}, 0)"},
       false},
      // Console sequence, and the detach leaves no foreground window: the
      // target is set once more.
      {"normal, foreground lost at the detach",
       false,
       false,
       1,
       {"GetClassNameA(console, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "GetWindowPlacement(target)",
        "GetWindowThreadProcessId(console)", "AttachThreadInput({host}, {fg}, 1)",
        "SystemParametersInfoA(72, 8, &, 2)", "SystemParametersInfoA(73, 8, {8, 0}, 0)",
        "ShowWindow(target, 6)", "BringWindowToTop(target)", "ShowWindow(target, 9)",
        "SetActiveWindow(target)", "SetForegroundWindow(target)",
        "AttachThreadInput({host}, {fg}, 0)", "SystemParametersInfoA(73, 8, {8, 1}, 0)",
        "SetForegroundWindow(target)"},
       true},
  };
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    sim::StrictForeground(true);
    HWND console = sim::Window("ConsoleWindowClass").Name("console").Add();
    sim::Window target = sim::Window("Notepad").Name("target");
    if (c.minimized) target.Minimized();
    if (c.maximized) target.Maximized();
    HWND t = target.Add();
    sim::SetForeground(console);
    sim::SetMinAnimate(c.minAnimate);
    sim::LoseForegroundOnDetach(c.loseOnDetach);
    Roles roles{sim::HostThread(), GetWindowThreadProcessId(console, nullptr), 0};
    sim::ClearLog();

    ActivateWindow(t);

    EXPECT_EQ(sim::LogOf(kActs), Fill(c.expected, roles));
    EXPECT_EQ(sim::MinAnimate(), c.minAnimate);
    EXPECT_FALSE(sim::Attached(roles.host, roles.foreground));
    EXPECT_EQ(GetForegroundWindow(), t);
    EXPECT_FALSE(IsIconic(t));
    EXPECT_EQ(IsZoomed(t) != FALSE, c.maximized);
  }
}

// A target whose thread does not answer would hold the host's thread in the
// synchronous ShowWindow and BringWindowToTop of the console sequence: it is
// brought forward with the restore posted instead, within the probe's bound.
TEST_F(Activation, ConsoleForegroundWithHungTargetStaysBounded) {
  const struct {
    const char* name;
    bool minimized;
    Calls expected;
  } cases[] = {
      {"normal",
       false,
       {"GetClassNameA(console, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)",
        "IsIconic(target)", "GetWindowThreadProcessId(console)",
        "AttachThreadInput({host}, {fg}, 1)", "SetForegroundWindow(target)",
        "AttachThreadInput({host}, {fg}, 0)"}},
      {"minimized",
       true,
       {"GetClassNameA(console, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)",
        "IsIconic(target)", "ShowWindowAsync(target, 9)", "GetWindowThreadProcessId(console)",
        "AttachThreadInput({host}, {fg}, 1)", "SetForegroundWindow(target)",
        "AttachThreadInput({host}, {fg}, 0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    HWND console = sim::Window("ConsoleWindowClass").Name("console").Add();
    sim::Window target = sim::Window("Notepad").Name("target");
    if (c.minimized) target.Minimized();
    HWND t = target.Add();
    sim::SetHung(t, true);
    sim::SetForeground(console);
    sim::SetMinAnimate(1);
    Roles roles{sim::HostThread(), GetWindowThreadProcessId(console, nullptr), 0};
    DWORD started = sim::Now();
    sim::ClearLog();

    ActivateWindow(t);

    EXPECT_EQ(sim::UnboundedWaits(), 0);
    EXPECT_LE(sim::Now() - started, (DWORD)TARGET_PROBE_TIMEOUT_MS);
    EXPECT_EQ(sim::LogOf(kActs), Fill(c.expected, roles));
    EXPECT_EQ(sim::MinAnimate(), 1);
    EXPECT_FALSE(sim::Attached(roles.host, roles.foreground));
    EXPECT_EQ(GetForegroundWindow(), t);
  }
}

// Only the exact class name, case and length included, counts as a console;
// every other foreground window gets the request.
TEST_F(Activation, OnlyTheExactConsoleClassNameIsAConsole) {
  const struct {
    std::string className;
    bool console;
  } cases[] = {
      {"ConsoleWindowClass", true},
      {"consolewindowclass", false},
      {"CONSOLEWINDOWCLASS", false},
      {"ConsoleWindowclass", false},
      {"ConsoleWindowClass2", false},
      {"ConsoleWindowClassX", false},
      {"ConsoleWindowClas", false},
      {"ConsoleWindowClass" + std::string(1100, 'x'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className.substr(0, 24));
    sim::Reset();
    InstallHook();
    HWND fg = sim::Window(c.className).Name("fg").Add();
    HWND target = sim::Window("Notepad").Name("target").Add();
    sim::SetForeground(fg);
    EXPECT_EQ(IsConsoleForeground() != FALSE, c.console);
    sim::ClearLog();

    ActivateWindow(target);

    Calls sent = sim::LogOf({"SendMessageTimeoutA", "SendMessageA", "AttachThreadInput"});
    if (c.console) {
      // Console path: only the target is probed, then input is shared.
      ASSERT_GE(sent.size(), 2u);
      EXPECT_EQ(sent[0], "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)");
      EXPECT_EQ(sent[1].rfind("AttachThreadInput(", 0), 0u) << sent[1];
    } else {
      // Request path: the target is probed, the foreground window is asked,
      // and only the hook in its thread attaches, the target's thread to its own.
      Roles roles{sim::HostThread(), GetWindowThreadProcessId(fg, nullptr),
                  GetWindowThreadProcessId(target, nullptr), target};
      const Calls expected = {"SendMessageTimeoutA(target, 0, 0, 1, 2, 100)",
                              "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
                              "AttachThreadInput({target}, {fg}, 1)",
                              "AttachThreadInput({target}, {fg}, 0)"};
      EXPECT_EQ(sent, Fill(expected, roles));
    }
  }
}

// ---- The request, carried out by the hook in the foreground thread ------------

struct RequestCase {
  const char* name;
  bool minimized;         // target minimized
  bool sameThread;        // target belongs to the foreground window's thread
  bool attachFails;
  bool activated;         // target is the foreground window afterwards
  Calls expected;
  bool loseOnDetach = false;  // the detach leaves no foreground window, as under Wine
};

TEST_F(Activation, RequestIsCarriedOutByTheForegroundThread) {
  const RequestCase cases[] = {
      // Request, target of another thread: attach, lock timeout 0 around the
      // two calls, put back, detach.
      {"other thread",
       false,
       false,
       false,
       true,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
        "IsIconic(target)", "GetWindowThreadProcessId(fg)", "GetWindowThreadProcessId(target)",
        "AttachThreadInput({target}, {fg}, 1)", "SetActiveWindow(target)",
        "SystemParametersInfoA(8192, 0, &, 0)", "SystemParametersInfoA(8193, 0, 0, 0)",
        "SetActiveWindow(target)", "SetForegroundWindow(target)",
        "SystemParametersInfoA(8193, 0, 12345, 0)", "AttachThreadInput({target}, {fg}, 0)"}},
      // Request, target of the foreground thread itself: set directly, no attach.
      {"own thread",
       false,
       true,
       false,
       true,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
        "IsIconic(target)", "GetWindowThreadProcessId(fg)", "GetWindowThreadProcessId(target)",
        "SetForegroundWindow(target)"}},
      // Request, target minimized: restored asynchronously and nothing else.
      {"minimized",
       true,
       false,
       false,
       false,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
        "IsIconic(target)", "ShowWindowAsync(target, 9)"}},
      // Request, attach refused in the hook: the request changed nothing, so
      // the host's thread tries once itself (its attach is refused too here).
      {"attach fails",
       false,
       false,
       true,
       false,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
        "IsIconic(target)", "GetWindowThreadProcessId(fg)", "GetWindowThreadProcessId(target)",
        "AttachThreadInput({target}, {fg}, 1)", "GetWindowThreadProcessId(fg)",
        "AttachThreadInput({host}, {fg}, 1)", "SetForegroundWindow(target)"}},
      // Request, and the detach leaves no foreground window: set once more.
      {"other thread, foreground lost at the detach",
       false,
       false,
       false,
       true,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "IsIconic(target)", "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
        "IsIconic(target)", "GetWindowThreadProcessId(fg)", "GetWindowThreadProcessId(target)",
        "AttachThreadInput({target}, {fg}, 1)", "SetActiveWindow(target)",
        "SystemParametersInfoA(8192, 0, &, 0)", "SystemParametersInfoA(8193, 0, 0, 0)",
        "SetActiveWindow(target)", "SetForegroundWindow(target)",
        "SystemParametersInfoA(8193, 0, 12345, 0)", "AttachThreadInput({target}, {fg}, 0)",
        "SetForegroundWindow(target)"},
       true},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    InstallHook();
    HWND fg = sim::Window("Chrome_WidgetWin_1").Name("fg").Add();
    DWORD fgThread = GetWindowThreadProcessId(fg, nullptr);
    sim::Window target = sim::Window("Notepad").Name("target");
    if (c.sameThread) target.Thread(fgThread);
    if (c.minimized) target.Minimized();
    HWND t = target.Add();
    sim::SetForeground(fg);
    sim::SetForegroundLockTimeout(12345);
    sim::FailAttach(c.attachFails);
    sim::LoseForegroundOnDetach(c.loseOnDetach);
    Roles roles{sim::HostThread(), fgThread, GetWindowThreadProcessId(t, nullptr), t};
    sim::ClearLog();

    ActivateWindow(t);

    EXPECT_EQ(sim::LogOf(kActs), Fill(c.expected, roles));
    EXPECT_EQ(sim::ForegroundLockTimeout(), 12345u);
    EXPECT_FALSE(sim::Attached(roles.target, roles.foreground));
    EXPECT_EQ(GetForegroundWindow(), c.activated ? t : fg);
    // The asynchronous restore waits for the target's thread.
    EXPECT_EQ(sim::QueuedShowCommands(t), c.minimized ? std::vector<int>{SW_RESTORE}
                                                      : std::vector<int>{});
    sim::PumpThread(roles.target);
    EXPECT_FALSE(IsIconic(t));
    EXPECT_EQ(sim::UnboundedWaits(), 0);
  }
}

// The hook takes any message whose number equals its lParam as a request and
// passes every message on to the next hook.
TEST_F(Activation, HookRecognisesRequestsAndAlwaysPassesOn) {
  const struct {
    const char* name;
    UINT message;
    LPARAM lParam;
    bool request;
  } cases[] = {
      {"WM_NULL, lParam 0", WM_NULL, 0, true},
      {"WM_USER, lParam WM_USER", WM_USER, WM_USER, true},
      {"WM_NULL, lParam 1", WM_NULL, 1, false},
      {"WM_USER, lParam 0", WM_USER, 0, false},
      {"WM_ACTIVATE, lParam WM_NULL", WM_ACTIVATE, 0, false},
  };
  static int nextSeen;
  static UINT nextMessage;
  struct Next {
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
      ++nextSeen;
      nextMessage = ((const CWPSTRUCT*)lParam)->message;
      return CallNextHookEx(nullptr, code, wParam, lParam);
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Installed first, so it is the next hook after the activation hook.
    ASSERT_NE(SetWindowsHookExA(WH_CALLWNDPROC, Next::Proc, sim::PluginModule(), 0), nullptr);
    InstallHook();
    HWND fg = sim::Window("Chrome_WidgetWin_1").Name("fg").Add();
    HWND target = sim::Window("Notepad").Name("target").Add();
    sim::SetForeground(fg);
    DWORD other = sim::AddThread(sim::AddProcess("C:\\Tools\\sender.exe"));
    nextSeen = 0;
    nextMessage = 0xFFFF;
    sim::ClearLog();

    sim::SetCurrentThread(other);
    SendMessageA(fg, c.message, (WPARAM)target, c.lParam);
    sim::SetCurrentThread(sim::HostThread());

    EXPECT_EQ(nextSeen, 1);
    EXPECT_EQ(nextMessage, c.message);
    EXPECT_EQ(sim::LogOf({"SetForegroundWindow"}).size(), c.request ? 1u : 0u);
    EXPECT_EQ(GetForegroundWindow(), c.request ? target : fg);
  }
}

// A negative code is only passed on, even when the message has the form of a
// request, and the code goes on unchanged.
TEST_F(Activation, NegativeCodeOnlyPassesOn) {
  InstallHook();
  HWND fg = sim::Window("Chrome_WidgetWin_1").Name("fg").Add();
  HWND target = sim::Window("Notepad").Name("target").Add();
  sim::SetForeground(fg);
  CWPSTRUCT request = {0, (WPARAM)target, WM_NULL, fg};
  sim::ClearLog();

  ActivationHookProc(-1, 0, (LPARAM)&request);

  EXPECT_EQ(sim::LogOf(kActs), Calls());
  Calls passed = sim::LogOf({"CallNextHookEx"});
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_EQ(passed[0].rfind("CallNextHookEx(hook1, -1, 0, ", 0), 0u) << passed[0];
  EXPECT_EQ(GetForegroundWindow(), fg);
}

// Another program's WM_NULL with wParam 0 and lParam 0 looks like a request
// for no window: the attach to thread 0 fails and nothing changes.
TEST_F(Activation, StrayWmNullFromAnotherProgramActivatesNothing) {
  InstallHook();
  HWND fg = sim::Window("Chrome_WidgetWin_1").Name("fg").Add();
  sim::Window("Notepad").Name("other").Add();
  sim::SetForeground(fg);
  sim::SetForegroundLockTimeout(12345);
  DWORD fgThread = GetWindowThreadProcessId(fg, nullptr);
  DWORD sender = sim::AddThread(sim::AddProcess("C:\\Tools\\sender.exe"));
  sim::ClearLog();

  sim::SetCurrentThread(sender);
  SendMessageA(fg, WM_NULL, 0, 0);
  sim::SetCurrentThread(sim::HostThread());

  // Stray WM_NULL: an attach attempt for thread 0 and nothing after it.
  const Calls expected = {"SendMessageA(fg, 0, 0, 0)", "IsIconic(0)",
                          "GetWindowThreadProcessId(fg)", "GetWindowThreadProcessId(0)",
                          "AttachThreadInput(0, " + std::to_string(fgThread) + ", 1)"};
  EXPECT_EQ(sim::LogOf(kActs), expected);
  EXPECT_EQ(GetForegroundWindow(), fg);
  EXPECT_EQ(sim::ForegroundLockTimeout(), 12345u);
}

// ---- A foreground window that never answers ----------------------------------

TEST_F(Activation, UnansweredRequestFallsBackWithinTheTimeout) {
  const struct {
    const char* name;
    bool hung;        // else the foreground window refuses the message at once
    bool minimized;
    bool attachFails;
    bool activated;
    Calls expected;
    bool loseOnDetach = false;  // the detach leaves no foreground window, as under Wine
  } cases[] = {
      // Fallback after a timeout: no shared input with the thread that does
      // not answer; the foreground lock may then refuse the switch.
      {"hung, normal target",
       true,
       false,
       false,
       false,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
        "IsIconic(target)", "SetForegroundWindow(target)"}},
      // Fallback after a timeout, target minimized: restored without waiting.
      {"hung, minimized target",
       true,
       true,
       false,
       false,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
        "IsIconic(target)", "ShowWindowAsync(target, 9)", "SetForegroundWindow(target)"}},
      // Fallback after a refusal: the host's thread attaches to the foreground thread itself.
      {"refused",
       false,
       false,
       false,
       true,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
        "IsIconic(target)", "GetWindowThreadProcessId(fg)", "AttachThreadInput({host}, {fg}, 1)",
        "SetForegroundWindow(target)", "AttachThreadInput({host}, {fg}, 0)"}},
      // Fallback after a refusal, and the detach leaves no foreground window:
      // the target is set once more.
      {"refused, foreground lost at the detach",
       false,
       false,
       false,
       true,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "IsIconic(target)", "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
        "IsIconic(target)", "GetWindowThreadProcessId(fg)", "AttachThreadInput({host}, {fg}, 1)",
        "SetForegroundWindow(target)", "AttachThreadInput({host}, {fg}, 0)",
        "SetForegroundWindow(target)"},
       true},
      // Fallback after a refusal, attach refused too: one plain try, no more.
      {"refused, attach fails",
       false,
       false,
       true,
       false,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)",
        "IsIconic(target)", "GetWindowThreadProcessId(fg)", "AttachThreadInput({host}, {fg}, 1)",
        "SetForegroundWindow(target)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    InstallHook();
    HWND fg = sim::Window("Chrome_WidgetWin_1").Name("fg").Add();
    if (c.hung) {
      sim::SetHung(fg, true);
    } else {
      sim::RefuseSends(fg, 5);  // ERROR_ACCESS_DENIED: a window of a higher integrity level
    }
    sim::Window target = sim::Window("Notepad").Name("target");
    if (c.minimized) target.Minimized();
    HWND t = target.Add();
    sim::SetForeground(fg);
    sim::FailAttach(c.attachFails);
    sim::LoseForegroundOnDetach(c.loseOnDetach);
    Roles roles{sim::HostThread(), GetWindowThreadProcessId(fg, nullptr), 0, t};
    DWORD started = sim::Now();
    sim::ClearLog();

    ActivateWindow(t);

    EXPECT_EQ(sim::UnboundedWaits(), 0);
    EXPECT_LE(sim::Now() - started, (DWORD)ACTIVATION_REQUEST_TIMEOUT_MS);
    EXPECT_EQ(sim::LogOf(kActs), Fill(c.expected, roles));
    EXPECT_EQ(GetForegroundWindow(), c.activated ? t : fg);
    EXPECT_FALSE(sim::Attached(roles.host, roles.foreground));
    // The asynchronous restore waits for the target's thread.
    EXPECT_EQ(sim::QueuedShowCommands(t), c.minimized ? std::vector<int>{SW_RESTORE}
                                                      : std::vector<int>{});
    sim::PumpThread(GetWindowThreadProcessId(t, nullptr));
    EXPECT_FALSE(IsIconic(t));
  }
}

// ---- A target that never answers ---------------------------------------------

// A request would make the foreground thread attach to the target's thread and
// activate it there, waiting on it without a limit: the program in front would
// freeze, and the target would take the foreground whenever it answered again.
// A target that does not answer the probe gets no request; the host's thread
// brings it forward, sharing input only with a foreground thread that answers.
TEST_F(Activation, TargetThatDoesNotAnswerGetsNoRequest) {
  const struct {
    const char* name;
    DWORD hangMs;        // 0: the target never answers again
    bool minimized;
    bool foregroundHung;
    bool activated;
    Calls expected;
  } cases[] = {
      {"hung target",
       0,
       false,
       false,
       true,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)",
        "SendMessageTimeoutA(fg, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "GetWindowThreadProcessId(fg)", "AttachThreadInput({host}, {fg}, 1)",
        "SetForegroundWindow(target)", "AttachThreadInput({host}, {fg}, 0)"}},
      // Minimized: the restore is posted for when its thread answers.
      {"hung minimized target",
       0,
       true,
       false,
       true,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)",
        "SendMessageTimeoutA(fg, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "ShowWindowAsync(target, 9)", "GetWindowThreadProcessId(fg)",
        "AttachThreadInput({host}, {fg}, 1)", "SetForegroundWindow(target)",
        "AttachThreadInput({host}, {fg}, 0)"}},
      // Both hung: no shared input with either; the foreground lock refuses.
      {"hung target behind a hung foreground window",
       0,
       false,
       true,
       false,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)",
        "SendMessageTimeoutA(fg, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "SetForegroundWindow(target)"}},
      // A target that answers again after 8 s: nothing waits for it, and the
      // switch does not happen late.
      {"target busy for 8 s",
       8000,
       false,
       false,
       true,
       {"GetClassNameA(fg, 1024)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)",
        "SendMessageTimeoutA(fg, 0, 0, 1, 2, 100)", "IsIconic(target)",
        "GetWindowThreadProcessId(fg)", "AttachThreadInput({host}, {fg}, 1)",
        "SetForegroundWindow(target)", "AttachThreadInput({host}, {fg}, 0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    InstallHook();
    HWND fg = sim::Window("Chrome_WidgetWin_1").Name("fg").Add();
    sim::Window target = sim::Window("Notepad").Name("target");
    if (c.minimized) target.Minimized();
    HWND t = target.Add();
    HWND later = sim::Window("Explorer").Name("later").Add();
    if (c.hangMs) {
      sim::HangFor(t, c.hangMs);
    } else {
      sim::SetHung(t, true);
    }
    sim::SetHung(fg, c.foregroundHung);
    sim::SetForeground(fg);
    sim::SetForegroundLockTimeout(12345);
    Roles roles{sim::HostThread(), GetWindowThreadProcessId(fg, nullptr),
                GetWindowThreadProcessId(t, nullptr), t};
    DWORD started = sim::Now();
    sim::ClearLog();

    ActivateWindow(t);

    EXPECT_EQ(sim::UnboundedWaits(), 0);
    EXPECT_LE(sim::Now() - started, (DWORD)(2 * TARGET_PROBE_TIMEOUT_MS));
    EXPECT_EQ(sim::LogOf(kActs), Fill(c.expected, roles));
    EXPECT_EQ(GetForegroundWindow(), c.activated ? t : fg);
    EXPECT_FALSE(sim::Attached(roles.target, roles.foreground));
    EXPECT_FALSE(sim::Attached(roles.host, roles.foreground));
    EXPECT_EQ(sim::ForegroundLockTimeout(), 12345u);

    // The user moves on; the target answering again changes nothing.
    sim::SetForeground(later);
    sim::Advance(c.hangMs);
    sim::PumpThread(roles.target);
    sim::PumpThread(roles.foreground);
    EXPECT_EQ(GetForegroundWindow(), later);
    EXPECT_EQ(sim::UnboundedWaits(), 0);
  }
}

// ---- Click activation --------------------------------------------------------

TEST_F(Activation, RestoreAndForegroundRestoresThenSets) {
  const struct {
    const char* name;
    bool minimized;
    Calls expected;
  } cases[] = {
      // Click on a minimized window: synchronous restore, then the foreground.
      {"minimized",
       true,
       {"IsIconic(target)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)", "ShowWindow(target, 9)",
        "SetForegroundWindow(target)"}},
      // Click on a window that is not minimized: the foreground only.
      {"normal", false, {"IsIconic(target)", "SetForegroundWindow(target)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    // With a console in front, still no console handling and no request.
    HWND console = sim::Window("ConsoleWindowClass").Name("console").Add();
    sim::Window target = sim::Window("Notepad").Name("target");
    if (c.minimized) target.Minimized();
    HWND t = target.Add();
    sim::SetForeground(console);
    sim::ClearLog();

    RestoreAndForeground(t);

    EXPECT_EQ(sim::LogOf(kActs), c.expected);
    EXPECT_FALSE(IsIconic(t));
    EXPECT_EQ(GetForegroundWindow(), t);
  }
}

// A click on a minimized window whose thread does not answer: the restore is
// posted, so the host's thread is not held by the synchronous one.
TEST_F(Activation, RestoreAndForegroundPostsTheRestoreForAHungTarget) {
  HWND console = sim::Window("ConsoleWindowClass").Name("console").Add();
  HWND t = sim::Window("Notepad").Name("target").Minimized().Add();
  sim::SetHung(t, true);
  sim::SetForeground(console);
  DWORD started = sim::Now();
  sim::ClearLog();

  RestoreAndForeground(t);

  const Calls expected = {"IsIconic(target)", "SendMessageTimeoutA(target, 0, 0, 1, 2, 100)",
                          "ShowWindowAsync(target, 9)", "SetForegroundWindow(target)"};
  EXPECT_EQ(sim::LogOf(kActs), expected);
  EXPECT_EQ(sim::UnboundedWaits(), 0);
  EXPECT_LE(sim::Now() - started, (DWORD)TARGET_PROBE_TIMEOUT_MS);
}

}  // namespace
