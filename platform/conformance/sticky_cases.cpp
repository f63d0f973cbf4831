// Conformance cases of the list that stays open and its search: how
// Ctrl+Alt+Tab reaches a low-level hook, a popup of the process whose hook
// took the input taking the foreground and its keys, ToUnicodeEx, and the
// system's lower case.
#include "platform/conformance/check.h"

namespace {

// What the recording hook saw of Ctrl, Alt and Tab, in order.
struct StRecord {
  WPARAM kinds[16];
  DWORD keys[16];
  DWORD flags[16];
  int count;
};
StRecord stRecord;
HHOOK stHook;
HANDLE stReady;
DWORD stHookThreadId;

bool StIsCaseKey(DWORD vk) {
  return vk == VK_LCONTROL || vk == VK_LMENU || vk == VK_TAB || vk == 0x7C;
}

// Passes every key on; swallows Tab, as the plug-in's hook does, so that
// nothing of the case reaches a program.
LRESULT CALLBACK StRecordingHook(int code, WPARAM wParam, LPARAM lParam) {
  const KBDLLHOOKSTRUCT* e = (const KBDLLHOOKSTRUCT*)lParam;
  if (code == HC_ACTION && StIsCaseKey(e->vkCode) && e->vkCode != 0x7C && stRecord.count < 16) {
    stRecord.kinds[stRecord.count] = wParam;
    stRecord.keys[stRecord.count] = e->vkCode;
    stRecord.flags[stRecord.count] = e->flags;
    stRecord.count++;
  }
  if (code == HC_ACTION && e->vkCode == VK_TAB) return 1;
  return CallNextHookEx(stHook, code, wParam, lParam);
}

DWORD WINAPI StHookThread(LPVOID) {
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
  stHook = SetWindowsHookExA(WH_KEYBOARD_LL, StRecordingHook, ConformanceInstance(), 0);
  SetEvent(stReady);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
  }
  if (stHook) UnhookWindowsHookEx(stHook);
  stHook = NULL;
  return 0;
}

void StKey(WORD vk, bool up) {
  INPUT input;
  memset(&input, 0, sizeof input);
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  CHECK_INT(1, SendInput(1, &input, sizeof(INPUT)));
}

void StSettle() {
#ifdef _WIN32
  Sleep(50);
#endif
}

// With Ctrl held, Alt+Tab reaches the hook as a plain key press, in either
// order of Ctrl and Alt; Alt's release after it is a plain key-up when Ctrl
// went down first. Wine 8 sets no LLKHF_ALTDOWN; Windows (and the simulated
// desktop) set it on the Tab press while Alt is held. With Alt first, Wine 8
// reports Ctrl's press as a plain key press and Alt's release as a system
// key-up; the simulated desktop keeps the documented rule (a key pressed
// while Alt is held is a system key press) and, as Ctrl is held, a plain
// key-up. The hooks take Alt's release of either kind.
void StCtrlAltTabIsAPlainKeyPress() {
  const bool wine = ConformanceOnWine();
  const struct {
    const char* name;
    WORD first, second;
    WPARAM firstKind, secondKind, altRelease;
  } orders[] = {
      {"Ctrl, then Alt", VK_LCONTROL, VK_LMENU, WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP},
      {"Alt, then Ctrl", VK_LMENU, VK_LCONTROL, WM_SYSKEYDOWN,
       (WPARAM)(wine ? WM_KEYDOWN : WM_SYSKEYDOWN), (WPARAM)(wine ? WM_SYSKEYUP : WM_KEYUP)},
  };
  for (const auto& order : orders) {
    memset(&stRecord, 0, sizeof stRecord);
    StKey(order.first, false);
    StKey(order.second, false);
    StKey(VK_TAB, false);
    StKey(VK_TAB, true);
    StKey(VK_LMENU, true);
    StKey(VK_LCONTROL, true);
    StSettle();
    CHECK(stRecord.count == 6, "%s: the hook saw %d events", order.name, stRecord.count);
    if (stRecord.count != 6) continue;
    CHECK_INT(order.firstKind, stRecord.kinds[0]);
    CHECK_INT(order.secondKind, stRecord.kinds[1]);
    CHECK_INT(VK_TAB, stRecord.keys[2]);
    CHECK(stRecord.kinds[2] == WM_KEYDOWN, "%s: Tab came as %#x", order.name,
          (unsigned)stRecord.kinds[2]);
    CHECK_INT(ConformanceOnWine() ? 0 : LLKHF_ALTDOWN, stRecord.flags[2] & LLKHF_ALTDOWN);
    CHECK_INT(VK_LMENU, stRecord.keys[4]);
    CHECK(stRecord.kinds[4] == order.altRelease, "%s: Alt's release came as %#x", order.name,
          (unsigned)stRecord.kinds[4]);
    CHECK((GetAsyncKeyState(VK_TAB) & 0x8000) == 0, "%s: the swallowed Tab is down", order.name);
  }
}

LRESULT CALLBACK StPopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A topmost popup of the process, shown and sized without the activation,
// then made the foreground window by the thread that owns it, after input
// that this process's low-level hook took: it is in front, and the keys
// typed next reach it as window messages. It gives the foreground back
// before it hides.
void StPopupTakesTheForeground() {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = StPopupProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = "NuvStickyCase";
  RegisterClassA(&wc);
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "NuvStickyCase", "NuvStickyCase",
                               WS_POPUP | WS_DLGFRAME, 100, 100, 200, 100, NULL, NULL,
                               ConformanceInstance(), NULL);
  CHECK(popup != NULL, "the popup was not made");
  if (!popup) return;
  HWND before = GetForegroundWindow();
  SetWindowPos(popup, HWND_TOPMOST, 120, 110, 240, 150, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  CHECK(GetForegroundWindow() == before, "showing without the activation moved the foreground");
  StKey(0x7C, false);
  StKey(0x7C, true);
  StSettle();
  CHECK(SetForegroundWindow(popup), "SetForegroundWindow of the popup failed");
  CHECK(GetForegroundWindow() == popup, "the foreground is %p, not the popup",
        (void*)GetForegroundWindow());
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  StKey('Q', false);
  StKey('Q', true);
  StSettle();
  int keyDowns = 0;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    if (msg.hwnd == popup && msg.message == WM_KEYDOWN && msg.wParam == 'Q') keyDowns++;
    DispatchMessageA(&msg);
  }
  CHECK_INT(1, keyDowns);
  if (before && IsWindow(before)) {
    CHECK(SetForegroundWindow(before), "the foreground could not be given back");
    CHECK(GetForegroundWindow() == before, "the foreground went to %p",
          (void*)GetForegroundWindow());
  }
  ShowWindow(popup, SW_HIDE);
  if (before) CHECK(GetForegroundWindow() == before, "hiding moved the foreground");
  DestroyWindow(popup);
  UnregisterClassA("NuvStickyCase", ConformanceInstance());
}

// ToUnicodeEx in the US layout: letters with and without Shift, a digit
// with Shift, Ctrl with a letter, Backspace, and a key that types nothing.
// Flag 4 (keep the keyboard's state) is taken. A desktop with another
// layout says so and checks nothing.
void StToUnicodeEx() {
  HKL layout = GetKeyboardLayout(0);
  if (((UINT_PTR)layout & 0xFFFF) != 0x0409) {
    printf("sticky cases: keyboard layout %p, not US: ToUnicodeEx not checked\n", (void*)layout);
    return;
  }
  const struct {
    UINT vk;
    bool shift, control;
    int count;
    WCHAR c;
  } cases[] = {
      {'A', false, false, 1, 'a'}, {'A', true, false, 1, 'A'}, {'1', true, false, 1, '!'},
      {'A', false, true, 1, 0x01}, {VK_BACK, false, false, 1, 0x08}, {VK_SPACE, false, false, 1, ' '},
      {0x7C, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    BYTE keys[256];
    memset(keys, 0, sizeof keys);
    if (c.shift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    if (c.control) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    WCHAR text[8] = {0};
    int count = ToUnicodeEx(c.vk, 0, keys, text, 8, 4, layout);
    CHECK(count == c.count && (count == 0 || text[0] == c.c),
          "key %#x shift %d control %d: %d characters, first %#x", c.vk, c.shift, c.control, count,
          (unsigned)text[0]);
  }
}

// LCMapStringEx with LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING (where
// KERNEL32 has it) and CharLowerBuffW lower the capitals of Latin, Latin-1,
// Greek and Cyrillic one unit for one, in place for CharLowerBuffW; the
// length LCMapStringEx gives is the source's.
void StLowerCase() {
  static const WCHAR title[] = {'N', 'o', 't', 'e', ' ', 0xDC, 'b', 'e', 'r', ' ',
                                0x041F, 0x0420, 0x0418, ' ', 0x0391, 0x0392, 0};
  static const WCHAR expected[] = {'n', 'o', 't', 'e', ' ', 0xFC, 'b', 'e', 'r', ' ',
                                   0x043F, 0x0440, 0x0438, ' ', 0x03B1, 0x03B2};
  const int length = 16;
  HMODULE kernel = LoadLibraryExA("KERNEL32.DLL", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
  LCMapStringExProc map =
      kernel ? (LCMapStringExProc)(void*)GetProcAddress(kernel, "LCMapStringEx") : NULL;
  if (!map) printf("sticky cases: no LCMapStringEx\n");
  if (map) {
    WCHAR lowered[32];
    memset(lowered, 0, sizeof lowered);
    int mapped = map(NULL, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, title, length, lowered, 32,
                     NULL, NULL, 0);
    CHECK_INT(length, mapped);
    CHECK(memcmp(lowered, expected, sizeof expected) == 0, "LCMapStringEx gave %#x %#x %#x",
          (unsigned)lowered[5], (unsigned)lowered[10], (unsigned)lowered[14]);
    // Already lower case, a text maps to itself.
    mapped = map(NULL, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, expected, length, lowered, 32,
                 NULL, NULL, 0);
    CHECK(mapped == length && memcmp(lowered, expected, sizeof expected) == 0,
          "lower case mapped again gave %d units", mapped);
  }
  if (kernel) FreeLibrary(kernel);
  WCHAR inPlace[16];
  memcpy(inPlace, title, sizeof inPlace);
  CHECK_INT(length, CharLowerBuffW(inPlace, length));
  CHECK(memcmp(inPlace, expected, sizeof inPlace) == 0, "CharLowerBuffW gave %#x %#x %#x",
        (unsigned)inPlace[5], (unsigned)inPlace[10], (unsigned)inPlace[14]);
}

}  // namespace

void RunStickyConformanceCases(void) {
  stReady = CreateEventA(NULL, FALSE, FALSE, NULL);
  HANDLE thread = CreateThread(NULL, 0, StHookThread, NULL, 0, &stHookThreadId);
  bool started = thread && WaitForSingleObject(stReady, 5000) == WAIT_OBJECT_0 && stHook;
  CHECK(started, "the hook thread did not start");
  if (started) {
    // A freshly installed hook may miss its first event under Wine 8.
    StKey(0x7C, false);
    StKey(0x7C, true);
    StSettle();
    StCtrlAltTabIsAPlainKeyPress();
    StPopupTakesTheForeground();
  }
  if (thread) {
    PostThreadMessageA(stHookThreadId, WM_QUIT, 0, 0);
    CHECK(WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0, "the hook thread did not end");
    CloseHandle(thread);
  }
  CloseHandle(stReady);
  StToUnicodeEx();
  StLowerCase();
}
