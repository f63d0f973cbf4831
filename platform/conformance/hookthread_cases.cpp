// Conformance cases of low-level hooks on threads of their own: which thread
// runs a hook, what an event does when that thread does not take the call,
// where SendInput puts its events, and the key state that GetAsyncKeyState
// reports (its pressed-since bit, and what Wine does to held keys when a
// window appears under the pointer). Each hook here is installed by a thread
// of the case that does nothing but wait for its messages (or is kept busy
// on purpose).
#include "platform/conformance/check.h"

namespace {

// Keys that no program of the desktop uses.
const WORD kLlPassedKey = 0x7C;     // VK_F13: passed on by every hook of the cases
const WORD kLlSwallowedKey = 0x7D;  // VK_F14: swallowed by the recording hook
const WORD kLlTriggerKey = 0x7E;    // VK_F15: the recording hook injects kLlInjectedKey at its press
const WORD kLlInjectedKey = 0x7F;   // VK_F16
const UINT kLlBusyMessage = WM_APP + 40;  // wParam: how long the thread is busy (ms)

// One hook thread of the cases: it installs its hook, says so, and runs a
// message loop; kLlBusyMessage keeps it busy, as a host thread busy with long
// work is.
struct LlHookThread {
  HANDLE thread;
  DWORD id;
  HANDLE ready;
  HOOKPROC proc;
  HHOOK hook;
};

// What the recording hook saw, in order: the key codes, | 0x1000 for a
// key-up; and where each came from.
struct LlRecord {
  DWORD keys[32];
  DWORD threads[32];
  DWORD scans[32];  // the events' scan codes
  int count;
  int injectedInsideSendInput;  // kLlInjectedKey's press seen before the hook's SendInput returned
};
LlRecord llRecord;
int llTailCalls;
LlHookThread* llRecordingThread;
LlHookThread* llTailThread;

bool LlIsCaseKey(DWORD vk) {
  return vk == kLlPassedKey || vk == kLlSwallowedKey || vk == kLlTriggerKey || vk == kLlInjectedKey;
}

LRESULT CALLBACK LlRecordingHook(int code, WPARAM wParam, LPARAM lParam) {
  const KBDLLHOOKSTRUCT* e = (const KBDLLHOOKSTRUCT*)lParam;
  HHOOK self = llRecordingThread ? llRecordingThread->hook : NULL;
  if (code != HC_ACTION || !LlIsCaseKey(e->vkCode)) return CallNextHookEx(self, code, wParam, lParam);
  bool up = wParam == WM_KEYUP || wParam == WM_SYSKEYUP;
  if (llRecord.count < 32) {
    llRecord.keys[llRecord.count] = e->vkCode | (up ? 0x1000 : 0);
    llRecord.threads[llRecord.count] = GetCurrentThreadId();
    llRecord.scans[llRecord.count] = e->scanCode;
    llRecord.count++;
  }
  if (e->vkCode == kLlSwallowedKey) return 1;
  if (e->vkCode == kLlTriggerKey && !up) {
    INPUT keys[2];
    memset(keys, 0, sizeof keys);
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = kLlInjectedKey;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    int before = llRecord.count;
    SendInput(2, keys, sizeof(INPUT));
    llRecord.injectedInsideSendInput = llRecord.count > before;
  }
  return CallNextHookEx(self, code, wParam, lParam);
}

LRESULT CALLBACK LlTailHook(int code, WPARAM wParam, LPARAM lParam) {
  const KBDLLHOOKSTRUCT* e = (const KBDLLHOOKSTRUCT*)lParam;
  if (code == HC_ACTION && LlIsCaseKey(e->vkCode)) llTailCalls++;
  return CallNextHookEx(llTailThread ? llTailThread->hook : NULL, code, wParam, lParam);
}

DWORD WINAPI LlHookThreadMain(LPVOID parameter) {
  LlHookThread* t = (LlHookThread*)parameter;
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
  t->hook = SetWindowsHookExA(WH_KEYBOARD_LL, t->proc, ConformanceInstance(), 0);
  SetEvent(t->ready);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    if (!msg.hwnd && msg.message == kLlBusyMessage) Sleep((DWORD)msg.wParam);
  }
  if (t->hook) UnhookWindowsHookEx(t->hook);
  return 0;
}

bool LlStartHookThread(LlHookThread* t, HOOKPROC proc) {
  memset(t, 0, sizeof *t);
  t->proc = proc;
  t->ready = CreateEventA(NULL, FALSE, FALSE, NULL);
  t->thread = CreateThread(NULL, 0, LlHookThreadMain, t, 0, &t->id);
  if (!t->thread || WaitForSingleObject(t->ready, 5000) != WAIT_OBJECT_0) return false;
  return t->hook != NULL;
}

void LlStopHookThread(LlHookThread* t) {
  if (t->thread) {
    PostThreadMessageA(t->id, WM_QUIT, 0, 0);
    CHECK(WaitForSingleObject(t->thread, 10000) == WAIT_OBJECT_0, "a hook thread did not end");
    CloseHandle(t->thread);
  }
  if (t->ready) CloseHandle(t->ready);
  memset(t, 0, sizeof *t);
}

// The thread starts work that keeps it from its messages for ms, or ends it.
void LlMakeBusy(LlHookThread* t, DWORD ms) {
#ifdef _WIN32
  PostThreadMessageA(t->id, kLlBusyMessage, ms, 0);
  Sleep(50);  // it is inside its work now
#else
  sim::SetBusy(t->id, true);
#endif
}

void LlWaitUntilIdle(LlHookThread* t, DWORD ms) {
#ifdef _WIN32
  Sleep(ms);
#else
  sim::SetBusy(t->id, false);
#endif
}

void LlInjectCaseKey(WORD vk, bool up) {
  INPUT input;
  memset(&input, 0, sizeof input);
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  CHECK_INT(1, SendInput(1, &input, sizeof(INPUT)));
}

// A key pressed and released once, so that a freshly installed hook has
// had its first call before the case looks at anything (Wine 8 was seen to
// lose the first event after a hook thread's start).
void LlWarmUp() {
  LlInjectCaseKey(kLlPassedKey, false);
  LlInjectCaseKey(kLlPassedKey, true);
#ifdef _WIN32
  Sleep(50);
#endif
  memset(&llRecord, 0, sizeof llRecord);
  llTailCalls = 0;
}

// A low-level hook is called on the thread that installed it, whichever
// thread makes the event, and the event waits for it: when SendInput returns
// the hook has seen the key.
void LlLowLevelHookRunsOnItsThread(LlHookThread* t) {
  LlInjectCaseKey(kLlPassedKey, false);
  LlInjectCaseKey(kLlPassedKey, true);
  CHECK_INT(2, llRecord.count);
  for (int i = 0; i < llRecord.count; ++i) CHECK_INT(t->id, llRecord.threads[i]);
  CHECK_INT(kLlPassedKey, llRecord.keys[0]);
  CHECK_INT(kLlPassedKey | 0x1000, llRecord.keys[1]);
}

// GetAsyncKeyState follows the keys the chain let through: a key passed on
// is down until its release; a key a hook swallowed never is.
void LlAsyncKeyStateFollowsThePassedKeys() {
  LlInjectCaseKey(kLlPassedKey, false);
  CHECK((GetAsyncKeyState(kLlPassedKey) & 0x8000) != 0, "a passed key is not down");
  LlInjectCaseKey(kLlPassedKey, true);
  CHECK((GetAsyncKeyState(kLlPassedKey) & 0x8000) == 0, "a released key is still down");
  LlInjectCaseKey(kLlSwallowedKey, false);
  CHECK((GetAsyncKeyState(kLlSwallowedKey) & 0x8000) == 0, "a swallowed key is down");
  LlInjectCaseKey(kLlSwallowedKey, true);
}

// The low bit of GetAsyncKeyState: set at the first query after the key's
// press, clear at every query after that until the next press, while the
// key stays down. (A switcher that read Alt's state from it would find Alt
// up at its second look while Alt is held.)
void LlAsyncPressedBitOnlyAtTheFirstQuery() {
  GetAsyncKeyState(kLlPassedKey);  // an earlier press is taken
  LlInjectCaseKey(kLlPassedKey, false);
  int first = GetAsyncKeyState(kLlPassedKey) & 0xFFFF;
  int second = GetAsyncKeyState(kLlPassedKey) & 0xFFFF;
  LlInjectCaseKey(kLlPassedKey, true);
  int released = GetAsyncKeyState(kLlPassedKey) & 0xFFFF;
  CHECK_INT(0x8001, first);
  CHECK_INT(0x8000, second);
  CHECK_INT(0, released);
}

// Pumps this thread's messages for that long: Wine takes the X server's
// events of this thread's windows there.
void LlPumpFor(DWORD ms) {
#ifdef _WIN32
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  } while (GetTickCount() - start < ms);
#else
  (void)ms;
  sim::Pump();
#endif
}

void LlPointerToCorner() {
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

const char kLlPopupClass[] = "NuvLlPopup";

// Whether an injected key, held, is still down once a topmost popup has
// appeared in the middle of the screen, with the pointer resting there or
// in a corner of the screen.
bool LlHeldKeyDownAfterAPopupAppears(bool underThePointer) {
  int cx = GetSystemMetrics(SM_CXSCREEN) / 2;
  int cy = GetSystemMetrics(SM_CYSCREEN) / 2;
  if (underThePointer)
    SetCursorPos(cx, cy);
  else
    LlPointerToCorner();
  LlPumpFor(100);
  LlInjectCaseKey(kLlPassedKey, false);
  HWND popup = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kLlPopupClass, "", WS_POPUP,
                               cx - 150, cy - 100, 300, 200, NULL, NULL, ConformanceInstance(), NULL);
  CHECK(popup != NULL, "the popup was not made");
  if (popup) ShowWindow(popup, SW_SHOWNOACTIVATE);
  LlPumpFor(300);
  bool down = (GetAsyncKeyState(kLlPassedKey) & 0x8000) != 0;
  LlInjectCaseKey(kLlPassedKey, true);
  if (popup) DestroyWindow(popup);
  LlPumpFor(100);
  LlPointerToCorner();
  return down;
}

// A window that appears under the pointer, on Windows (and the simulated
// desktop, which has no pointer events), changes no key state. Under Wine
// on Xvfb the X server then reports its own keyboard state, on which no
// key is down, and Wine forgets every injected key still held: a test that
// holds Alt would see it up (and the switcher's watch close the list). With
// the pointer in a corner, off the popup, the key stays down there too;
// every Wine test that holds keys puts the pointer there first.
void LlWindowUnderThePointerAndHeldKeys() {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kLlPopupClass;
  CHECK(RegisterClassA(&wc) != 0, "the popup class was not registered");
  bool aside = LlHeldKeyDownAfterAPopupAppears(false);
  bool under = LlHeldKeyDownAfterAPopupAppears(true);
  CHECK(aside, "a held key is not down after a popup appeared off the pointer");
  CHECK(under == !ConformanceOnWine(), "a held key is %s after a popup appeared under the pointer",
        under ? "down" : "up");
  UnregisterClassA(kLlPopupClass, ConformanceInstance());
}

// SendInput called by a hook: its events come through the chain after the
// event the hook is called for and before any input sent later, in their
// own order. Windows queues them behind the input already waiting, as the
// simulated desktop does; Wine 8 runs them through the chain inside the
// call instead, nested in the hook's own call.
void LlSendInputFromAHook() {
  memset(&llRecord, 0, sizeof llRecord);
  LlInjectCaseKey(kLlTriggerKey, false);
  LlInjectCaseKey(kLlTriggerKey, true);
  CHECK_INT(4, llRecord.count);
  CHECK_INT(kLlTriggerKey, llRecord.keys[0]);
  CHECK_INT(kLlInjectedKey, llRecord.keys[1]);
  CHECK_INT(kLlInjectedKey | 0x1000, llRecord.keys[2]);
  CHECK_INT(kLlTriggerKey | 0x1000, llRecord.keys[3]);
  CHECK_INT(ConformanceOnWine() ? 1 : 0, llRecord.injectedInsideSendInput);
}

// A hook whose thread is busy: the event waits for it up to the low-level
// hooks timeout and then goes on without it. On Windows 7 and later (and the
// simulated desktop) the later hooks still see the event and the hook is
// removed; Wine 8 waits 2 s, skips every hook after it in the chain too,
// and keeps the hook.
void LlBusyThreadsHookIsSkipped(LlHookThread* t) {
  memset(&llRecord, 0, sizeof llRecord);
  llTailCalls = 0;
  LlMakeBusy(t, 3000);
  DWORD start = GetTickCount();
  LlInjectCaseKey(kLlPassedKey, false);
  DWORD waited = GetTickCount() - start;
  CHECK(waited >= 500 && waited <= 2600, "the event waited %u ms", (unsigned)waited);
  CHECK_INT(0, llRecord.count);
  CHECK_INT(ConformanceOnWine() ? 0 : 1, llTailCalls);
  LlWaitUntilIdle(t, 3000);
  LlInjectCaseKey(kLlPassedKey, true);

  memset(&llRecord, 0, sizeof llRecord);
  LlInjectCaseKey(kLlPassedKey, false);
  LlInjectCaseKey(kLlPassedKey, true);
  CHECK_INT(ConformanceOnWine() ? 2 : 0, llRecord.count);
}

// A key injected with a virtual key and a scan code (without
// KEYEVENTF_SCANCODE) reaches the hook with that scan code, so that a hook
// can tell a key by its place on the keyboard (0x29, the key above Tab).
void LlScanCodeReachesTheHook() {
  memset(&llRecord, 0, sizeof llRecord);
  INPUT keys[2];
  memset(keys, 0, sizeof keys);
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = kLlPassedKey;
  keys[0].ki.wScan = keys[1].ki.wScan = 0x29;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  CHECK_INT(2, SendInput(2, keys, sizeof(INPUT)));
#ifdef _WIN32
  for (DWORD start = GetTickCount(); llRecord.count < 2 && GetTickCount() - start < 2000;) Sleep(10);
#endif
  CHECK_INT(2, llRecord.count);
  CHECK_INT(0x29, llRecord.scans[0]);
  CHECK_INT(0x29, llRecord.scans[1]);
}

}  // namespace

void RunHookThreadConformanceCases(void) {
  static LlHookThread tail, recording;
  // The tail hook goes in first, so it is called after the recording one.
  bool started = LlStartHookThread(&tail, LlTailHook);
  llTailThread = &tail;
  started = LlStartHookThread(&recording, LlRecordingHook) && started;
  llRecordingThread = &recording;
  CHECK(started, "the hook threads did not start");
  // Off every window of the cases (LlWindowUnderThePointerAndHeldKeys); the
  // move's own pointer events are taken before any key is held.
  LlPointerToCorner();
  LlPumpFor(100);
  if (started) {
    LlWarmUp();
    LlLowLevelHookRunsOnItsThread(&recording);
    LlAsyncKeyStateFollowsThePassedKeys();
    LlAsyncPressedBitOnlyAtTheFirstQuery();
    LlWindowUnderThePointerAndHeldKeys();
    LlSendInputFromAHook();
    LlScanCodeReachesTheHook();
    LlBusyThreadsHookIsSkipped(&recording);
  }
  LlStopHookThread(&recording);
  LlStopHookThread(&tail);
  llRecordingThread = llTailThread = NULL;
}
