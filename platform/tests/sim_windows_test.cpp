// Tests of the simulated window system's own logic: z-order bands, sends to
// hung windows and the clock, sends across threads with their hooks, timers,
// queues, the foreground rules and thread attachment.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

// Reset runs before each test, so literal values below, such as a clock reading of 300 after one
// timeout, count from a fresh desktop. The vectors and the hook handle at namespace scope lie
// outside the simulation; a test that reads one of those vectors clears it first.
class SimWindows : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

// Turns handles into titles so that a failed order comparison prints readable names. The buffer
// holds 63 characters and the terminator, so test titles must stay shorter than that to compare
// whole.
std::vector<std::string> Names(const std::vector<HWND>& windows) {
  std::vector<std::string> out;
  for (HWND w : windows) {
    char title[64];
    GetWindowTextA(w, title, sizeof title);
    out.push_back(title);
  }
  return out;
}

// The parameter carries the address of the caller's vector. Returning TRUE keeps the enumeration
// going; FALSE would end it after the first window and make EnumWindows itself return FALSE.
BOOL CollectWindow(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

// Windows are added in the order a, t1, b, t2, and each one lands below the earlier ones of its
// band, which gives t1, t2, a, b.
TEST_F(SimWindows, EnumerationRunsTopmostBandFirstAndPlacementKeepsBands) {
  HWND a = sim::Window("A").Title("a").Add();
  HWND t1 = sim::Window("T").Title("t1").Topmost().Add();
  HWND b = sim::Window("B").Title("b").Add();
  sim::Window("T").Title("t2").Topmost().Add();
  EXPECT_EQ(Names(sim::ZOrder()), (std::vector<std::string>{"t1", "t2", "a", "b"}));

  std::vector<HWND> seen;
  EXPECT_TRUE(EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&seen)));
  // Compares handles rather than titles: EnumWindows must visit the same windows in the same order
  // as the simulation's own list.
  EXPECT_EQ(seen, sim::ZOrder());

  // HWND_TOPMOST moves a window to the top of the topmost band, HWND_TOP
  // within its own band, HWND_NOTOPMOST to the top of the others.
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // b rises from the very bottom to above t1, and the style bit checked next must follow the band
  // it is now in.
  EXPECT_EQ(Names(sim::ZOrder()), (std::vector<std::string>{"b", "t1", "t2", "a"}));
  EXPECT_TRUE(GetWindowLongA(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // a already leads the lower band, so the order must stay as it is: raising a window does not
  // carry it past the topmost ones.
  BringWindowToTop(a);
  EXPECT_EQ(Names(sim::ZOrder()), (std::vector<std::string>{"b", "t1", "t2", "a"}));
  // Leaving the topmost band puts t1 directly above a, not at the bottom of the desktop.
  SetWindowPos(t1, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(Names(sim::ZOrder()), (std::vector<std::string>{"b", "t2", "t1", "a"}));
  // b is topmost at this point. HWND_BOTTOM sends it below a and also takes it out of the topmost
  // band, so the style bit is gone afterwards.
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(Names(sim::ZOrder()), (std::vector<std::string>{"t2", "t1", "a", "b"}));
  EXPECT_FALSE(GetWindowLongA(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// Passes everything to DefWindowProcA, whose nonzero answer to WM_NCCREATE lets a creation go on.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Unlike windows added through the builder, which go to the bottom of their band, those from
// CreateWindowExA go to the top: "plain" lands above "a", and "top" above "t".
TEST_F(SimWindows, CreatedWindowGoesOnTopOfItsBandAndClassesAreCaseBlind) {
  sim::Window("T").Title("t").Topmost().Add();
  sim::Window("A").Title("a").Add();
  WNDCLASSA wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = sim::PluginModule();
  wc.lpszClassName = "Mine";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // Differs from the registered name in case alone, so it counts as a duplicate and the
  // registration returns 0.
  wc.lpszClassName = "MINE";
  EXPECT_EQ(RegisterClassA(&wc), 0);

  CreateWindowExA(0, "mine", "plain", WS_POPUP, 0, 0, 10, 10, 0, 0, sim::PluginModule(), 0);
  CreateWindowExA(WS_EX_TOPMOST, "Mine", "top", WS_POPUP, 0, 0, 10, 10, 0, 0,
                  sim::PluginModule(), 0);
  EXPECT_EQ(Names(sim::ZOrder()), (std::vector<std::string>{"top", "t", "plain", "a"}));
}

TEST_F(SimWindows, SendToHungWindowNeverAnswersAndTimeoutAdvancesTheClock) {
  HICON icon = sim::NewIcon("icon");
  HWND hung = sim::Window("A").Icons(icon, icon).Hung().Add();
  HWND fine = sim::Window("B").Icons(icon, icon).Add();

  EXPECT_EQ(SendMessageA(fine, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
  EXPECT_EQ(sim::UnboundedWaits(), 0);
  // A plain send has no time limit. Instead of blocking the test, the simulation returns 0 and
  // counts the wait.
  EXPECT_EQ(SendMessageA(hung, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(sim::UnboundedWaits(), 1);

  DWORD_PTR result = 7;
  // The limit of 300 ms passes in full on the simulated clock, which started at 0, so the clock
  // then reads 300.
  EXPECT_EQ(SendMessageTimeoutA(hung, WM_GETICON, ICON_BIG, 0, SMTO_BLOCK, 300, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(sim::Now(), 300u);
  // A window that answers costs no simulated time, so the clock stays at 300 although the same
  // limit was given.
  EXPECT_EQ(SendMessageTimeoutA(fine, WM_GETICON, ICON_BIG, 0, SMTO_BLOCK, 300, &result), 1);
  EXPECT_EQ(result, reinterpret_cast<DWORD_PTR>(icon));
  EXPECT_EQ(sim::Now(), 300u);
  // Still the one plain send: a wait with a time limit ends by itself and is not counted as
  // unbounded.
  EXPECT_EQ(sim::UnboundedWaits(), 1);
}

// One hook call as it was seen from inside. FirstHook fills all the fields, SecondHook the thread
// alone.
struct HookSeen {
  DWORD thread;
  DWORD process;
  UINT message;
  HWND window;
};
std::vector<HookSeen> hookSeen;
// The handle from installing FirstHook, the second installation of the test. SecondHook passes it
// to CallNextHookEx, and the test later removes that hook with it.
HHOOK secondHook;

// For WH_CALLWNDPROC, lParam points to a CWPSTRUCT describing the message about to reach the
// procedure. The hook observes it; the sender still gets the procedure's 42.
LRESULT CALLBACK FirstHook(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
  hookSeen.push_back({GetCurrentThreadId(), GetCurrentProcessId(), cwp->message, cwp->hwnd});
  // A null handle continues the chain as well as the own one.
  return CallNextHookEx(0, code, wParam, lParam);
}
LRESULT CALLBACK SecondHook(int code, WPARAM wParam, LPARAM lParam) {
  hookSeen.push_back({GetCurrentThreadId(), 0, 0, 0});
  return CallNextHookEx(secondHook, code, wParam, lParam);
}

// The target belongs to a thread of another process, so the recorded ids show whether the
// simulation switches to the receiver for the hooks and the procedure, and back to the host's
// thread when the send returns.
TEST_F(SimWindows, SendRunsHooksNewestFirstThenProcedureOnReceiverThread) {
  hookSeen.clear();
  DWORD process = sim::AddProcess("C:\\Apps\\other.exe");
  DWORD thread = sim::AddThread(process);
  DWORD procThread = 0;
  HWND target = sim::Window("Other")
                    .Thread(thread)
                    .Proc([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
                      procThread = GetCurrentThreadId();
                      return message == WM_USER ? 42 : 0;
                    })
                    .Add();
  ASSERT_NE(SetWindowsHookExA(WH_CALLWNDPROC, SecondHook, sim::PluginModule(), 0), nullptr);
  secondHook = SetWindowsHookExA(WH_CALLWNDPROC, FirstHook, sim::PluginModule(), 0);
  ASSERT_NE(secondHook, nullptr);
  // Installation order: SecondHook, FirstHook; the newest, FirstHook, runs first.

  EXPECT_EQ(SendMessageA(target, WM_USER, 0, 0), 42);
  // Exactly two entries: one send passes through each hook once. Entry 0 is FirstHook's, the one
  // that also records process, message and window.
  ASSERT_EQ(hookSeen.size(), 2u);
  EXPECT_EQ(hookSeen[0].thread, thread);
  EXPECT_EQ(hookSeen[0].process, process);
  EXPECT_EQ(hookSeen[0].message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(hookSeen[0].window, target);
  EXPECT_EQ(hookSeen[1].thread, thread);
  EXPECT_EQ(procThread, thread);
  EXPECT_EQ(GetCurrentThreadId(), sim::HostThread());

  EXPECT_EQ(UnhookWindowsHookEx(secondHook), TRUE);
  // The handle died with the first removal, so using it again fails, as a null handle does.
  // SecondHook is untouched, which leaves a count of 1.
  EXPECT_EQ(UnhookWindowsHookEx(secondHook), FALSE);
  EXPECT_EQ(UnhookWindowsHookEx(0), FALSE);
  EXPECT_EQ(sim::HookCount(WH_CALLWNDPROC), 1);
}

std::vector<std::pair<UINT, WPARAM>> delivered;
// Records only the two kinds the timer test compares; the messages of window creation would
// otherwise stand at the front of the list.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER || message == WM_TIMER) delivered.push_back({message, wParam});
  return DefWindowProcA(window, message, wParam, lParam);
}

// Creates the window on the calling thread, so that thread's own retrievals deliver its posted
// messages and timers to RecordingProc.
HWND MakeOwnWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = sim::PluginModule();
  wc.lpszClassName = "Rec";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "Rec", "rec", WS_POPUP, 0, 0, 10, 10, 0, 0, sim::PluginModule(), 0);
}

// The clock runs from 0 to 400, 800 and 900. The timer set at 0 would be due at 500; setting the
// same id again at 400 replaces it and moves that to 900.
TEST_F(SimWindows, PostedMessagesArriveInOrderBeforeTimersAndRestartedTimerWaitsAgain) {
  delivered.clear();
  HWND own = MakeOwnWindow();
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(SetTimer(own, 1, 500, nullptr), 1u);
  sim::Advance(400);
  SetTimer(own, 1, 500, nullptr);  // restarts the period: due at 900
  sim::Advance(400);
  // At 800 the first setting would have fired long ago, so retrieving nothing shows that the
  // second one replaced it.
  EXPECT_EQ(sim::Pump(), 0);
  sim::Advance(100);
  PostMessageA(own, WM_USER, 1, 0);
  PostMessageA(own, WM_USER, 2, 0);
  // The timer was due before either message was posted, yet it comes last: WM_TIMER is given out
  // only once the posted messages are gone.
  EXPECT_EQ(sim::Pump(), 3);
  EXPECT_EQ(delivered, (std::vector<std::pair<UINT, WPARAM>>{
                           {WM_USER, 1}, {WM_USER, 2}, {WM_TIMER, 1}}));
  // Fired once; due again a full period later, and never after KillTimer.
  EXPECT_EQ(sim::Pump(), 0);
  // From 900 to 1400, one full period after the last firing.
  sim::Advance(500);
  EXPECT_EQ(sim::Pump(), 1);
  EXPECT_TRUE(KillTimer(own, 1));
  EXPECT_FALSE(sim::TimerRunning(own, 1));
  sim::Advance(5000);
  EXPECT_EQ(sim::Pump(), 0);

  // Other programs' windows record what is posted to them; a bad window fails.
  HWND other = sim::Window("Other").Add();
  EXPECT_TRUE(PostMessageA(other, WM_CLOSE, 0, 0));
  ASSERT_EQ(sim::PostedTo(other).size(), 1u);
  EXPECT_EQ(sim::PostedTo(other)[0].message, static_cast<UINT>(WM_CLOSE));
  EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_CLOSE, 0, 0));
}

// A new window starts with nothing to paint here, so UpdateWindow sends no WM_PAINT until a part
// has been invalidated.
TEST_F(SimWindows, UpdateWindowPaintsOnlyAnInvalidWindow) {
  int paints = 0;
  HWND w = sim::Window("P").Proc([&](HWND h, UINT message, WPARAM wp, LPARAM lp) -> LRESULT {
             if (message == WM_PAINT) ++paints;
             // DefWindowProcA validates the window while handling WM_PAINT. If the procedure
             // returned without that, the last UpdateWindow would paint a second time.
             return DefWindowProcA(h, message, wp, lp);
           }).Thread(sim::HostThread()).Add();
  UpdateWindow(w);
  EXPECT_EQ(paints, 0);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(paints, 1);
  UpdateWindow(w);
  EXPECT_EQ(paints, 1);
}

// The host's thread tries to bring windows forward under the strict rule, and each successful
// attempt follows the change of a single condition.
TEST_F(SimWindows, StrictForegroundAllowsOnlyTheForegroundQueueOrAnUnlockedSystem) {
  HWND fg = sim::Window("Fg").Add();
  HWND target = sim::Window("Target").Add();
  DWORD fgThread = GetWindowThreadProcessId(fg, nullptr);
  sim::StrictForeground(true);
  // The simulation's own call sets the foreground directly, without the rule that
  // SetForegroundWindow has to pass.
  sim::SetForeground(fg);

  EXPECT_FALSE(SetForegroundWindow(target));  // from the host thread
  EXPECT_EQ(GetForegroundWindow(), fg);

  // Attaching makes the host share the input queue of the thread in front, which is what the rule
  // asks for.
  ASSERT_TRUE(AttachThreadInput(sim::HostThread(), fgThread, TRUE));
  EXPECT_TRUE(sim::Attached(fgThread, sim::HostThread()));
  EXPECT_TRUE(SetForegroundWindow(target));
  EXPECT_EQ(GetForegroundWindow(), target);
  // Activation also raises the window in the z-order, above the one that was in front.
  EXPECT_EQ(sim::ZOrder().front(), target);
  ASSERT_TRUE(AttachThreadInput(sim::HostThread(), fgThread, FALSE));
  EXPECT_FALSE(sim::Attached(fgThread, sim::HostThread()));

  // Now target is in the foreground; the host is not attached to it.
  EXPECT_FALSE(SetForegroundWindow(fg));
  // A lock timeout of 0 lifts the rule for callers outside the foreground queue.
  sim::SetForegroundLockTimeout(0);
  EXPECT_TRUE(SetForegroundWindow(fg));
  // Locks the system again, so that the next success can come only from there being no foreground
  // window.
  sim::SetForegroundLockTimeout(200000);
  sim::SetForeground(nullptr);
  EXPECT_TRUE(SetForegroundWindow(target));
}

// The pairs are a thread with itself, a zero id on either side, and an id that no thread has.
TEST_F(SimWindows, AttachFailsForSameZeroUnknownThreadsOrOnRequest) {
  DWORD other = sim::AddThread(sim::AddProcess("C:\\x.exe"));
  DWORD host = sim::HostThread();
  struct Case {
    DWORD a, b;
  } cases[] = {{host, host}, {0, other}, {host, 0}, {host, 99999}};
  for (const Case& c : cases) EXPECT_FALSE(AttachThreadInput(c.a, c.b, TRUE)) << c.a << " " << c.b;
  // The pair is valid, so only the switch makes it fail; once the switch is off the same call
  // succeeds.
  sim::FailAttach(true);
  EXPECT_FALSE(AttachThreadInput(host, other, TRUE));
  EXPECT_FALSE(sim::Attached(host, other));
  sim::FailAttach(false);
  EXPECT_TRUE(AttachThreadInput(host, other, TRUE));
}

TEST_F(SimWindows, TextAndClassNameAreCutToTheBuffer) {
  HWND w = sim::Window("LongClass").Title("Hello").Add();
  // Room for three characters and the terminator. The filling "zzz" makes a call that wrote
  // nothing show up in the comparison.
  char buffer[4] = "zzz";
  EXPECT_EQ(GetWindowTextA(w, buffer, 4), 3);
  EXPECT_STREQ(buffer, "Hel");
  EXPECT_EQ(GetClassNameA(w, buffer, 4), 3);
  EXPECT_STREQ(buffer, "Lon");
  // The length call reports the whole title, 5, regardless of how much an earlier read could hold.
  EXPECT_EQ(GetWindowTextLengthA(w), 5);
  EXPECT_EQ(GetWindowTextLengthA(reinterpret_cast<HWND>(0x4)), 0);
}

// Ownership shows through GetParent only for a window with WS_POPUP. An owned overlapped window
// gives null there, and its owner is found with GW_OWNER; a child has a parent but no owner.
TEST_F(SimWindows, ParentIsAChildsParentOrAPopupsOwner) {
  HWND owner = sim::Window("O").Add();
  HWND overlapped = sim::Window("A").Owner(owner).Add();
  HWND popup = sim::Window("B").Owner(owner).Style(WS_POPUP | WS_VISIBLE).Add();
  HWND child = sim::Window("C").Parent(owner).Add();
  EXPECT_EQ(GetParent(overlapped), nullptr);
  EXPECT_EQ(GetWindow(overlapped, GW_OWNER), owner);
  EXPECT_EQ(GetParent(popup), owner);
  EXPECT_EQ(GetParent(child), owner);
  EXPECT_EQ(GetWindow(child, GW_OWNER), nullptr);
}

// The log shows a window by its title, or by the name given to it. GWL_EXSTYLE appears as its
// number, -20, while the system icon appears by its constant's name.
TEST_F(SimWindows, LogNamesWindowsAndKeepsCallOrder) {
  HWND w = sim::Window("Cls").Title("Doc").Add();
  HWND n = sim::Window("Cls").Name("named").Add();
  IsWindowVisible(w);
  GetWindowLongA(n, GWL_EXSTYLE);
  LoadIconA(nullptr, IDI_WINLOGO);
  EXPECT_EQ(sim::LogOf({"IsWindowVisible", "GetWindowLongA", "LoadIconA"}),
            (std::vector<std::string>{"IsWindowVisible(Doc)", "GetWindowLongA(named, -20)",
                                      "LoadIconA(0, IDI_WINLOGO)"}));
}

}  // namespace

namespace {

std::vector<std::string> lowLevelCalls;
// Writes down the thread it runs on, so the test can tell the installing thread from the one that
// raised the key event.
LRESULT CALLBACK OlderKeyHook(int code, WPARAM wParam, LPARAM lParam) {
  lowLevelCalls.push_back("older on " + std::to_string(GetCurrentThreadId()));
  return CallNextHookEx(0, code, wParam, lParam);
}
LRESULT CALLBACK NewerKeyHook(int code, WPARAM wParam, LPARAM lParam) {
  const KBDLLHOOKSTRUCT* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  lowLevelCalls.push_back("newer");
  // A nonzero return without CallNextHookEx ends the chain here, so the older hook never learns of
  // Alt+Tab.
  if (wParam == WM_SYSKEYDOWN && key->vkCode == VK_TAB) return 1;  // swallowed
  return CallNextHookEx(0, code, wParam, lParam);
}

TEST_F(SimWindows, LowLevelChainRunsNewestFirstOnInstallingThreadAndStopsWhenSwallowed) {
  lowLevelCalls.clear();
  ASSERT_NE(SetWindowsHookExA(WH_KEYBOARD_LL, OlderKeyHook, sim::PluginModule(), 0), nullptr);
  ASSERT_NE(SetWindowsHookExA(WH_KEYBOARD_LL, NewerKeyHook, sim::PluginModule(), 0), nullptr);
  EXPECT_EQ(SetWindowsHookExA(WH_KEYBOARD_LL, NewerKeyHook, sim::PluginModule(),
                              sim::HostThread()),
            nullptr);  // low-level hooks are desktop-wide only
  DWORD other = sim::AddThread(sim::AddProcess("C:\\x.exe"));
  // Raises the keys from a foreign thread, so an "older on" entry with the host's id can come only
  // from a switch to the installing thread.
  sim::SetCurrentThread(other);

  EXPECT_EQ(sim::KeyEvent(WM_SYSKEYDOWN, VK_TAB, LLKHF_ALTDOWN), 1);
  EXPECT_EQ(sim::KeyEvent(WM_KEYDOWN, 'A', 0), 0);
  std::string host = "older on " + std::to_string(sim::HostThread());
  // Alt+Tab leaves one entry, since the newer hook swallows it; 'A' passes through both hooks and
  // leaves two.
  EXPECT_EQ(lowLevelCalls, (std::vector<std::string>{"newer", "newer", host}));
  EXPECT_EQ(GetCurrentThreadId(), other);
  // Both lines belong to 'A': 256 is WM_KEYDOWN, and the swallowed key made no such call.
  EXPECT_EQ(sim::LogOf({"CallNextHookEx"}),
            (std::vector<std::string>{"CallNextHookEx(0, 0, 256, &KBDLLHOOKSTRUCT)",
                                      "CallNextHookEx(0, 0, 256, &KBDLLHOOKSTRUCT)"}));
}

TEST_F(SimWindows, ProcessHandlesAndPsapiAreCountedAndPathsCutToTheBuffer) {
  DWORD open = sim::AddProcess("C:\\Apps\\editor.exe");
  // The false makes this process refuse to be opened, with the same null result as an id that does
  // not exist.
  DWORD closed = sim::AddProcess("C:\\Apps\\system.exe", false);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, closed), nullptr);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 12345), nullptr);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, open);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(sim::OpenProcessHandles(), 1);

  HMODULE psapi = LoadLibraryA("psapi.dll");
  ASSERT_NE(psapi, nullptr);
  EXPECT_EQ(sim::LoadedLibraries(), 1);
  // The detour through void (*)() keeps GCC from warning about a cast between unlike function
  // types; the address stays the same.
  auto enumModules =
      reinterpret_cast<EnumProcessModulesProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(psapi, "EnumProcessModules")));
  auto moduleName =
      reinterpret_cast<GetModuleFileNameExAProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(psapi, "GetModuleFileNameExA")));
  ASSERT_TRUE(enumModules && moduleName);
  HMODULE first = nullptr;
  DWORD needed = 0;
  // With room for one handle the call yields the first module, which is the program's executable.
  ASSERT_TRUE(enumModules(process, &first, sizeof first, &needed));

  // The path has 18 characters. Size 19 just holds it with its terminator; size 18 keeps 17
  // characters and returns 18. A result equal to the size therefore means the path was cut, as
  // with 4, which leaves "C:\".
  struct Case {
    DWORD size;
    DWORD result;
    const char* text;
  } cases[] = {{260, 18, "C:\\Apps\\editor.exe"}, {19, 18, "C:\\Apps\\editor.exe"},
               {18, 18, "C:\\Apps\\editor.ex"}, {4, 4, "C:\\"}};
  for (const Case& c : cases) {
    char buffer[300];
    memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(moduleName(process, first, buffer, c.size), c.result) << c.size;
    EXPECT_STREQ(buffer, c.text) << c.size;
    // The first byte past the size passed in must keep its filling. The buffer's 300 bytes leave
    // room for this check at the largest size, 260.
    EXPECT_EQ(buffer[c.size], 'X') << c.size;
  }
  EXPECT_TRUE(CloseHandle(process));
  // A second close fails and must not lower the count again, which the next check would show.
  EXPECT_FALSE(CloseHandle(process));
  EXPECT_EQ(sim::OpenProcessHandles(), 0);
  EXPECT_TRUE(FreeLibrary(psapi));
  EXPECT_EQ(sim::LoadedLibraries(), 0);

  // The library still loads, but this one function is not found in it; the shorter call further
  // down makes loading itself fail.
  sim::SetPsapi(true, true, false);
  psapi = LoadLibraryA("PSAPI.DLL");
  EXPECT_EQ(GetProcAddress(psapi, "GetModuleFileNameExA"), nullptr);
  FreeLibrary(psapi);
  sim::SetPsapi(false);
  EXPECT_EQ(LoadLibraryA("PSAPI.DLL"), nullptr);
}

}  // namespace

namespace {

std::vector<UINT> creationMessages;
// WM_NCCREATE goes through to DefWindowProcA and succeeds, so creation gets as far as WM_CREATE,
// where -1 refuses it.
LRESULT CALLBACK RefusingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  creationMessages.push_back(message);
  if (message == WM_CREATE) return -1;
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(SimWindows, CreationRefusedInWmCreateDestroysTheWindowAgain) {
  creationMessages.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = RefusingProc;
  wc.hInstance = sim::PluginModule();
  wc.lpszClassName = "Refusing";
  ASSERT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(CreateWindowExA(0, "Refusing", "", WS_POPUP, 0, 0, 10, 10, 0, 0, sim::PluginModule(),
                            0),
            nullptr);
  // The two destruction messages arrive inside the CreateWindowExA call, before it returns null,
  // so a procedure must cope with WM_DESTROY after its own refusal.
  EXPECT_EQ(creationMessages, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY,
                                                 WM_NCDESTROY}));
  EXPECT_TRUE(sim::ZOrder().empty());
  EXPECT_FALSE(UnregisterClassA("NoSuchClass", sim::PluginModule()));
  // Succeeds because the refused window is gone and no other uses the class; the name matches
  // without regard to case.
  EXPECT_TRUE(UnregisterClassA("refusing", sim::PluginModule()));
}

struct Answer {
  HWND window;
  ULONG_PTR data;
  LRESULT result;
};
std::vector<Answer> answers;

// Keeps the handle, the caller's data value and the result. The data, 7 for the first request and
// 8 for the second, tells which request an entry answers.
void Answered(HWND window, UINT, ULONG_PTR data, LRESULT result) {
  answers.push_back({window, data, result});
}

// A request to a hung window that is destroyed before it answered: dropped,
// or as under Wine called back once with 0, with the handle it was sent to,
// also when a new window has that handle by then; the new window is not
// asked.
TEST_F(SimWindows, CallbackOfAWindowGoneBeforeItAnswered) {
  for (bool wine : {false, true}) {
    SCOPED_TRACE(wine ? "as Wine" : "dropped");
    // The fixture resets once for the whole test, so the second round has to clear away the first
    // one's windows itself.
    sim::Reset();
    answers.clear();
    sim::CallBackGoneWindows(wine);
    HICON icon = sim::NewIcon("icon");
    HWND a = sim::Window("A").Title("a").Icons(nullptr, icon).Hung().Add();
    ASSERT_TRUE(SendMessageCallbackA(a, WM_GETICON, ICON_BIG, 0, Answered, 7));
    sim::Pump();
    EXPECT_TRUE(answers.empty());
    sim::Destroy(a);
    // Gives the new window the destroyed one's handle, so a pending request looked up by handle
    // alone would reach the wrong window.
    HWND c = sim::Window("C").Title("c").Icons(nullptr, icon).Handle(a).Add();
    ASSERT_EQ(c, a);
    sim::Pump();
    // Had the new window been asked, its icon would arrive as the result; the single late answer
    // carries 0 instead.
    ASSERT_EQ(answers.size(), wine ? 1u : 0u);
    if (wine) {
      EXPECT_EQ(answers[0].window, a);
      EXPECT_EQ(answers[0].data, 7u);
      EXPECT_EQ(answers[0].result, 0);
    }
    // The new window's own request is answered as ever.
    ASSERT_TRUE(SendMessageCallbackA(c, WM_GETICON, ICON_BIG, 0, Answered, 8));
    sim::Pump();
    // One answer more than before in either mode: the late callback, where there is one, does not
    // use up the new request.
    ASSERT_EQ(answers.size(), wine ? 2u : 1u);
    EXPECT_EQ(answers.back().result, reinterpret_cast<LRESULT>(icon));
  }
}

// kRefuseSilently: sends from other threads fail at once and the last error
// stays as it was.
TEST_F(SimWindows, SilentRefusalKeepsTheLastError) {
  HWND w = sim::Window("A").Title("a").Add();
  sim::RefuseSends(w, sim::kRefuseSilently);
  // Sets a known value first; a refusal that touched the last error would replace it.
  SetLastError(ERROR_TIMEOUT);
  DWORD_PTR result = 0;
  EXPECT_EQ(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_FALSE(SendMessageCallbackA(w, WM_NULL, 0, 0, Answered, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  // Given an error code instead, the same refusal does set the last error, here to 5.
  sim::RefuseSends(w, 5);
  EXPECT_EQ(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &result), 0);
  EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace
