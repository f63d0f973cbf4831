// Activation on 64-bit Windows, where the plug-in runs under WoW64 and its
// hook never enters a native 64-bit program: which foreground programs get
// the request, and when the host's thread brings the target forward itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activation/activation.h"
#include "host/host.h"
#include "platform/sim/sim.h"

namespace {

using Calls = std::vector<std::string>;

const Calls kActs = {"IsWow64Process",      "OpenProcess",         "CloseHandle",
                     "GetClassNameA",       "GetWindowThreadProcessId", "AttachThreadInput",
                     "IsIconic",            "ShowWindow",          "ShowWindowAsync",
                     "SetActiveWindow",     "SetForegroundWindow", "SendMessageA",
                     "SendMessageTimeoutA"};

enum Foreground { FG_32, FG_64, FG_64_CLOSED, FG_32_NO_WOW64 };

struct Case {
  const char* name;
  Foreground foreground;
  bool isWow64Export;    // KERNEL32 has IsWow64Process
  bool minimized;        // the target
  bool targetHung;
  bool foregroundHung;
  bool activated;        // the target is the foreground window afterwards
  bool restored;         // the target is not minimized afterwards
  Calls expected;
};

// Thread ids, the foreground process and the target's handle by role.
std::string Fill(std::string line, DWORD host, DWORD fg, DWORD target, DWORD fgProcess,
                 HWND targetWindow) {
  const struct {
    const char* token;
    uintptr_t value;
  } roles[] = {{"{host}", host},         {"{fg}", fg},
               {"{target}", target},     {"{fgProcess}", fgProcess},
               {"{targetWindow}", reinterpret_cast<uintptr_t>(targetWindow)}};
  for (const auto& role : roles) {
    for (size_t at = line.find(role.token); at != std::string::npos; at = line.find(role.token))
      line.replace(at, std::string(role.token).size(), std::to_string(role.value));
  }
  return line;
}

// The checks before the request: is the plug-in under WoW64, and is the
// foreground process a native 64-bit one.
#define OWN_CHECK "GetClassNameA(fg, 1024)", "IsWow64Process(currentProcess)"
#define FG_CHECK(exe)                                                                \
  "GetWindowThreadProcessId(fg)", "OpenProcess(4096, 0, {fgProcess})",               \
      "IsWow64Process(process:" exe ")", "CloseHandle(process:" exe ")"
#define REQUEST \
  PROBE("target"), "IsIconic(target)", "SendMessageTimeoutA(fg, 0, {targetWindow}, 0, 2, 200)"
// ForceForeground in the foreground thread, target of another thread.
#define HOOK_CARRIES_OUT                                                             \
  "IsIconic(target)", "GetWindowThreadProcessId(fg)", "GetWindowThreadProcessId(target)", \
      "AttachThreadInput({target}, {fg}, 1)", "SetActiveWindow(target)",             \
      "SetActiveWindow(target)", "SetForegroundWindow(target)",                      \
      "AttachThreadInput({target}, {fg}, 0)"
// The host's own thread shares the foreground thread's input.
#define OWN_THREAD                                                                   \
  "GetWindowThreadProcessId(fg)", "AttachThreadInput({host}, {fg}, 1)",              \
      "SetForegroundWindow(target)", "AttachThreadInput({host}, {fg}, 0)"
#define PROBE(window) "SendMessageTimeoutA(" window ", 0, 0, 1, 2, 100)"

const Case kCases[] = {
    // A 32-bit program in front runs the hook: the request, carried out
    // there, and no attach of the host's own thread.
    {"32-bit foreground", FG_32, true, false, false, false, true, true,
     {OWN_CHECK, FG_CHECK("editor.exe"), REQUEST, HOOK_CARRIES_OUT}},
    // A 64-bit program in front: no request; the host's thread attaches to
    // the foreground thread and sets the target itself.
    {"64-bit foreground", FG_64, true, false, false, false, true, true,
     {OWN_CHECK, FG_CHECK("browser.exe"), PROBE("fg"), "IsIconic(target)", OWN_THREAD}},
    // A minimized target behind a 64-bit program: restored, waited for, and
    // brought forward.
    {"64-bit foreground, minimized target", FG_64, true, true, false, false, true, true,
     {OWN_CHECK, FG_CHECK("browser.exe"), PROBE("fg"), "IsIconic(target)", PROBE("target"),
      "ShowWindow(target, 9)", OWN_THREAD}},
    // A minimized target that does not answer: the restore is posted, never
    // waited for.
    {"64-bit foreground, hung minimized target", FG_64, true, true, true, false, true, false,
     {OWN_CHECK, FG_CHECK("browser.exe"), PROBE("fg"), "IsIconic(target)", PROBE("target"),
      "ShowWindowAsync(target, 9)", OWN_THREAD}},
    // A 64-bit program in front that does not answer: no shared input with
    // it, one plain try (which the foreground lock refuses here).
    {"hung 64-bit foreground", FG_64, true, false, false, true, false, true,
     {OWN_CHECK, FG_CHECK("browser.exe"), PROBE("fg"), "IsIconic(target)",
      "SetForegroundWindow(target)"}},
    // Without IsWow64Process the request goes out as before; a 64-bit
    // program answers it without carrying it out, and the foreground stays:
    // the host's thread then brings the target forward once.
    {"no IsWow64Process, 64-bit foreground", FG_64, false, false, false, false, true, true,
     {"GetClassNameA(fg, 1024)", REQUEST, OWN_THREAD}},
    // A foreground process that cannot be opened gets the request as before,
    // and the fallback follows as above.
    {"64-bit foreground that cannot be opened", FG_64_CLOSED, true, false, false, false, true,
     true,
     {OWN_CHECK, "GetWindowThreadProcessId(fg)", "OpenProcess(4096, 0, {fgProcess})", REQUEST,
      OWN_THREAD}},
    // A minimized target's request only posts the restore: no fallback
    // follows, whatever the foreground did.
    {"no IsWow64Process, 64-bit foreground, minimized target", FG_64, false, true, false, false,
     false, false, {"GetClassNameA(fg, 1024)", REQUEST}},
    // A 32-bit Windows: only the plug-in's own process is asked, and the
    // request is carried out exactly as before.
    {"no WoW64", FG_32_NO_WOW64, true, false, false, false, true, true,
     {OWN_CHECK, REQUEST, HOOK_CARRIES_OUT}},
};

class Wow64Activation : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(true); }
  void TearDown() override {
    UnloadOptionalLibrary(LIBRARY_KERNEL32);
    activationHook = nullptr;
  }

  // A desktop with the hook and the KERNEL32 queries as start-up leaves them.
  void Fresh(bool isWow64Export) {
    sim::Reset();
    sim::StrictForeground(true);
    sim::SetKernelExports(isWow64Export, true);
    kernelModule = nullptr;
    kernelIsWow64Process = nullptr;
    kernelQueryFullProcessImageNameA = nullptr;
    LoadOptionalLibrary(LIBRARY_KERNEL32);
    activationHook = SetWindowsHookExA(WH_CALLWNDPROC, ActivationHookProc, sim::PluginModule(), 0);
    ASSERT_NE(activationHook, nullptr);
  }
};

TEST_F(Wow64Activation, CallSequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    UnloadOptionalLibrary(LIBRARY_KERNEL32);
    Fresh(c.isWow64Export);
    DWORD fgProcess = 0;
    switch (c.foreground) {
      case FG_32:
        sim::SetWow64(true);
        fgProcess = sim::AddProcess("C:\\Programs\\editor.exe");
        break;
      case FG_64:
        fgProcess = sim::Add64BitProcess("C:\\Program Files\\Browser\\browser.exe");
        break;
      case FG_64_CLOSED:
        fgProcess = sim::Add64BitProcess("C:\\Program Files\\Browser\\browser.exe", false);
        break;
      case FG_32_NO_WOW64:
        fgProcess = sim::AddProcess("C:\\Programs\\editor.exe");
        break;
    }
    HWND fg = sim::Window("Chrome_WidgetWin_1").Name("fg").Process(fgProcess).Add();
    sim::Window builder = sim::Window("Notepad").Name("target");
    if (c.minimized) builder.Minimized();
    HWND target = builder.Add();
    if (c.targetHung) sim::SetHung(target, true);
    if (c.foregroundHung) sim::SetHung(fg, true);
    sim::SetForeground(fg);
    DWORD host = sim::HostThread();
    DWORD fgThread = GetWindowThreadProcessId(fg, nullptr);
    DWORD targetThread = GetWindowThreadProcessId(target, nullptr);
    DWORD started = sim::Now();
    sim::ClearLog();

    ActivateWindow(target);

    Calls expected;
    for (const std::string& line : c.expected)
      expected.push_back(Fill(line, host, fgThread, targetThread, fgProcess, target));
    EXPECT_EQ(sim::LogOf(kActs), expected);
    EXPECT_EQ(GetForegroundWindow(), c.activated ? target : fg);
    EXPECT_EQ(IsIconic(target) == FALSE, c.restored);
    EXPECT_FALSE(sim::Attached(host, fgThread));
    EXPECT_FALSE(sim::Attached(targetThread, fgThread));
    EXPECT_EQ(sim::OpenProcessHandles(), 0);
    EXPECT_EQ(sim::UnboundedWaits(), 0);
    // At most the two probes' bounds.
    EXPECT_LE(sim::Now() - started, (DWORD)(2 * TARGET_PROBE_TIMEOUT_MS));
  }
}

// A request the foreground thread carried out is not followed by another
// activation, also when the target is a window of the foreground thread.
TEST_F(Wow64Activation, CarriedOutRequestIsNotRepeated) {
  sim::SetWow64(true);
  HWND fg = sim::Window("Editor").Name("fg").Add();
  HWND sibling = sim::Window("Editor").Name("sibling").Thread(GetWindowThreadProcessId(fg, nullptr)).Add();
  sim::SetForeground(fg);
  sim::ClearLog();

  ActivateWindow(sibling);

  EXPECT_EQ(GetForegroundWindow(), sibling);
  EXPECT_EQ(sim::LogOf({"SetForegroundWindow"}), Calls{"SetForegroundWindow(sibling)"});
  EXPECT_TRUE(sim::LogOf({"AttachThreadInput"}).empty());
}

// Activating the window that is already in front sends the request and
// nothing more: the foreground did not move, but it is where it should be.
TEST_F(Wow64Activation, TargetInFrontIsNotActivatedTwice) {
  HWND fg = sim::Window("Browser").Name("fg").Process(sim::AddProcess("C:\\Programs\\b.exe")).Add();
  sim::SetWow64(true);
  sim::SetForeground(fg);
  sim::ClearLog();

  ActivateWindow(fg);

  EXPECT_EQ(GetForegroundWindow(), fg);
  EXPECT_EQ(sim::LogOf({"SetForegroundWindow"}), Calls{"SetForegroundWindow(fg)"});
  EXPECT_TRUE(sim::LogOf({"AttachThreadInput"}).empty());
}

}  // namespace
