// Conformance cases of titles outside the ANSI code page: the window system
// keeps a title in UTF-16. GetWindowTextW and InternalGetWindowText give it
// as written, from a window of this thread (a Unicode window, which
// DefWindowProcW answers) and of another process (read from the window
// structure); both cut a long title after the buffer's size - 1 units, also
// between the two halves of a surrogate pair. The "A" calls convert through
// the code page (1252 here and under Wine): '?' for each unit it lacks. A
// window with an ANSI procedure answers GetWindowTextW through the code page.
// Windows and Wine replace some characters by a look-alike (Greek alpha
// gives 'a'); the title avoids them, and the simulated desktop does not
// model them.
#include "platform/conformance/check.h"
#include "platform/conformance/helper_program.h"
#include "platform/conformance/wide_title.h"

namespace {

const char kAnsiTitleClass[] = "NuvConformanceAnsiTitle";

// Answers WM_GETTEXT with "mark", the euro sign in code page 1252, "r", and
// WM_GETTEXTLENGTH with 6, whatever the window structure holds.
LRESULT CALLBACK AnsiTitleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const char answer[] = "mark\x80r";
  if (message == WM_GETTEXTLENGTH) return 6;
  if (message == WM_GETTEXT) {
    char* buffer = (char*)lParam;
    int n = 0;
    for (; n < 6 && n + 1 < (int)wParam; ++n) buffer[n] = answer[n];
    if (wParam > 0) buffer[n] = 0;
    return n;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool SameUnits(const WCHAR* a, const WCHAR* b, int count) {
  for (int i = 0; i < count; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

typedef int(WINAPI* CopyTitleCall)(HWND window, LPWSTR text, int maxCount);

CopyTitleCall FindCopyTitle() {
  HMODULE user32 = GetModuleHandleA("USER32.DLL");
  return user32 ? (CopyTitleCall)(void (*)(void))GetProcAddress(user32, "InternalGetWindowText")
                : NULL;
}

// A Unicode window of this thread titled kWideTitle.
HWND MakeWideWindow() {
#ifdef _WIN32
  WNDCLASSW wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = L"NuvConformanceWideTitle";
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"NuvConformanceWideTitle", kWideTitle, WS_OVERLAPPEDWINDOW, 10, 10,
                         120, 80, NULL, NULL, ConformanceInstance(), NULL);
#else
  std::u16string title(kWideTitle, kWideTitle + WIDE_TITLE_UNITS);
  return sim::Window("NuvConformanceWideTitle").Title(title).Thread(sim::HostThread()).Add();
#endif
}

void DestroyWideWindow(HWND window) {
#ifdef _WIN32
  if (window) DestroyWindow(window);
  UnregisterClassW(L"NuvConformanceWideTitle", ConformanceInstance());
#else
  if (window) sim::Destroy(window);
#endif
}

// A Unicode window of a helper process titled kWideTitle.
struct WideHelper {
  HWND window;
#ifdef _WIN32
  HANDLE process;
  DWORD processId;
#endif
};

bool StartWideHelper(WideHelper* helper) {
  memset(helper, 0, sizeof *helper);
#ifdef _WIN32
  if (!ConformanceStartHelper("0 30000 wide", WIDE_TITLE_CLASS, NULL, &helper->process,
                              &helper->processId, &helper->window))
    return false;
#else
  std::u16string title(kWideTitle, kWideTitle + WIDE_TITLE_UNITS);
  helper->window = sim::Window(WIDE_TITLE_CLASS).Title(title).Style(WS_POPUP).Add();
#endif
  return helper->window != NULL;
}

void StopWideHelper(WideHelper* helper) {
#ifdef _WIN32
  ConformanceStopProgram(helper->window, helper->process, 10000);
#else
  if (helper->window) sim::Destroy(helper->window);
#endif
}

// The title of a Unicode window as each call gives it.
void ReadWideTitle(HWND window, CopyTitleCall copyTitle, const char* what) {
  WCHAR wide[64];
  char ansi[64];
  CHECK(GetWindowTextLengthW(window) == WIDE_TITLE_UNITS, "%s: length %d", what,
        GetWindowTextLengthW(window));
  memset(wide, 0, sizeof wide);
  int units = GetWindowTextW(window, wide, 64);
  CHECK(units == WIDE_TITLE_UNITS && SameUnits(wide, kWideTitle, WIDE_TITLE_UNITS + 1),
        "%s: GetWindowTextW gave %d units, the first %04x", what, units, wide[0]);
  // Cut after 13 units: between the halves of the pair, the high half last.
  units = GetWindowTextW(window, wide, WIDE_TITLE_UNITS);
  CHECK(units == WIDE_TITLE_UNITS - 1 && wide[units - 1] == 0xD83D && wide[units] == 0,
        "%s: GetWindowTextW cut to %d units, the last %04x", what, units,
        units > 0 ? wide[units - 1] : 0);
  if (copyTitle) {
    memset(wide, 0, sizeof wide);
    units = copyTitle(window, wide, 64);
    CHECK(units == WIDE_TITLE_UNITS && SameUnits(wide, kWideTitle, WIDE_TITLE_UNITS + 1),
          "%s: InternalGetWindowText gave %d units, the first %04x", what, units, wide[0]);
    units = copyTitle(window, wide, WIDE_TITLE_UNITS);
    CHECK(units == WIDE_TITLE_UNITS - 1 && wide[units - 1] == 0xD83D && wide[units] == 0,
          "%s: InternalGetWindowText cut to %d units, the last %04x", what, units,
          units > 0 ? wide[units - 1] : 0);
  }
  CHECK_INT(WIDE_TITLE_UNITS, GetWindowTextLengthA(window));
  memset(ansi, 0, sizeof ansi);
  CHECK_INT(WIDE_TITLE_UNITS, GetWindowTextA(window, ansi, sizeof ansi));
  CHECK_STR(kWideTitleAnsi, ansi);
  CHECK_INT(4, GetWindowTextA(window, ansi, 5));
  CHECK_STR("????", ansi);
}

void TitlesOutsideTheCodePage() {
  CopyTitleCall copyTitle = FindCopyTitle();
  CHECK(copyTitle != NULL, "no InternalGetWindowText");

  HWND own = MakeWideWindow();
  CHECK(own != NULL, "the Unicode window of this thread was not made");
  if (own) {
    ReadWideTitle(own, copyTitle, "this thread");
    // SetWindowTextA converts through the code page: e acute and the euro sign.
    CHECK(SetWindowTextA(own, "Caf\xE9 \x80"), "SetWindowTextA failed");
    WCHAR wide[16];
    int units = GetWindowTextW(own, wide, 16);
    CHECK(units == 6 && wide[3] == 0x00E9 && wide[5] == 0x20AC, "%d units: %04x %04x", units,
          wide[3], wide[5]);
  }
  DestroyWideWindow(own);

  WideHelper helper;
  bool started = StartWideHelper(&helper);
  CHECK(started, "the helper's Unicode window did not appear");
  if (started) ReadWideTitle(helper.window, copyTitle, "another process");
  StopWideHelper(&helper);

  // An ANSI procedure's answer to GetWindowTextW, through the code page.
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = AnsiTitleProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kAnsiTitleClass;
  CHECK(RegisterClassA(&wc) != 0, "RegisterClassA failed");
  HWND ansiWindow = CreateWindowExA(0, kAnsiTitleClass, "structure", WS_OVERLAPPEDWINDOW, 10, 10,
                                    120, 80, NULL, NULL, ConformanceInstance(), NULL);
  CHECK(ansiWindow != NULL, "the ANSI window was not made");
  if (ansiWindow) {
    WCHAR wide[16];
    memset(wide, 0, sizeof wide);
    int units = GetWindowTextW(ansiWindow, wide, 16);
    const WCHAR expected[] = {'m', 'a', 'r', 'k', 0x20AC, 'r', 0};
    CHECK(units == 6 && SameUnits(wide, expected, 7), "%d units: %04x", units, wide[4]);
    CHECK_INT(6, GetWindowTextLengthW(ansiWindow));
    DestroyWindow(ansiWindow);
  }
  UnregisterClassA(kAnsiTitleClass, ConformanceInstance());

  // The conversions themselves.
  char ansi[32];
  memset(ansi, 'X', sizeof ansi);
  CHECK_INT(WIDE_TITLE_UNITS, WideCharToMultiByte(CP_ACP, 0, kWideTitle, WIDE_TITLE_UNITS, ansi,
                                                  sizeof ansi, NULL, NULL));
  CHECK(memcmp(ansi, kWideTitleAnsi, WIDE_TITLE_UNITS) == 0 && ansi[WIDE_TITLE_UNITS] == 'X',
        "converted \"%.14s\"", ansi);
  WCHAR back[4] = {0, 0, 0, 0};
  CHECK_INT(3, MultiByteToWideChar(CP_ACP, 0, "\x80\xE9\x81", 3, back, 4));
  CHECK(back[0] == 0x20AC && back[1] == 0x00E9 && back[2] == 0x0081, "%04x %04x %04x", back[0],
        back[1], back[2]);
}

}  // namespace

void RunTitlesConformanceCases(void) { TitlesOutsideTheCodePage(); }
