// Conformance cases: the window-system behaviour the logic relies on, checked
// through the Win32 calls alone, so that the same cases pin the simulated
// desktop (native build) and run against the real window system (Wine).
// Each case looks only at windows it created itself: the desktop may be busy.
#include "platform/conformance/check.h"

namespace {

const char kClassName[] = "NuvConformanceCase";

// The same procedure with CS_HREDRAW | CS_VREDRAW.
const char kRedrawClassName[] = "NuvConformanceRedraw";

// The window whose WM_PAINT messages are counted, and the count. With
// paintValidates 0 the procedure answers WM_PAINT without validating.
HWND paintWatched = NULL;
int paintCount = 0;
int paintValidates = 1;

// What the procedure saw of WM_PRINT and WM_PRINTCLIENT. On WM_PRINTCLIENT it
// draws its client area into the DC given, filled with the highlight colour.
int printCount = 0;
DWORD printFlags = 0;
int printClientCount = 0;
HDC printClientDC = NULL;

LRESULT CALLBACK CaseWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    if (paintValidates) {
      PAINTSTRUCT ps;
      if (BeginPaint(window, &ps)) EndPaint(window, &ps);
    }
    if (window == paintWatched) ++paintCount;
    return 0;
  }
  if (message == WM_PRINT && window == paintWatched) {
    ++printCount;
    printFlags = (DWORD)lParam;
  }
  if (message == WM_PRINTCLIENT && window == paintWatched) {
    ++printClientCount;
    printClientDC = (HDC)wParam;
    HGDIOBJ oldBrush = SelectObject(printClientDC, GetSysColorBrush(COLOR_HIGHLIGHT));
    RECT client;
    GetClientRect(window, &client);
    Rectangle(printClientDC, 0, 0, client.right, client.bottom);
    SelectObject(printClientDC, oldBrush);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterCaseClass() {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = CaseWindowProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) return false;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpszClassName = kRedrawClassName;
  return RegisterClassA(&wc) != 0;
}

void UnregisterCaseClass() {
  UnregisterClassA(kClassName, ConformanceInstance());
  UnregisterClassA(kRedrawClassName, ConformanceInstance());
}

HWND CreateCaseWindow(DWORD exStyle, DWORD style, HWND parent, const char* title) {
  return CreateWindowExA(exStyle, kClassName, title, style, 10, 10, 120, 80, parent, NULL,
                         ConformanceInstance(), NULL);
}

// ---- Enumeration order ------------------------------------------------------

struct Collected {
  HWND wanted[8];
  int wantedCount;
  HWND seen[8];
  int seenCount;
};

BOOL CALLBACK CollectOwnWindows(HWND window, LPARAM param) {
  Collected* collected = (Collected*)param;
  for (int i = 0; i < collected->wantedCount; ++i)
    if (collected->wanted[i] == window && collected->seenCount < 8)
      collected->seen[collected->seenCount++] = window;
  return TRUE;
}

// EnumWindows lists top-level windows from the top of the z-order down:
// topmost windows first, and a newly created window on top of the older
// windows of its band. Child windows are not listed.
void EnumerationOrder() {
  HWND a = CreateCaseWindow(0, WS_POPUP, NULL, "a");
  HWND t1 = CreateCaseWindow(WS_EX_TOPMOST, WS_POPUP, NULL, "t1");
  HWND b = CreateCaseWindow(0, WS_POPUP, NULL, "b");
  HWND t2 = CreateCaseWindow(WS_EX_TOPMOST, WS_POPUP, NULL, "t2");
  HWND c = CreateCaseWindow(0, WS_OVERLAPPEDWINDOW, NULL, "c");
  HWND child = CreateCaseWindow(0, WS_CHILD, c, "child");
  CHECK(a && t1 && b && t2 && c && child, "a %p t1 %p b %p t2 %p c %p child %p", (void*)a,
        (void*)t1, (void*)b, (void*)t2, (void*)c, (void*)child);

  Collected collected;
  memset(&collected, 0, sizeof(collected));
  HWND expected[] = {t2, t1, c, b, a};
  for (int i = 0; i < 5; ++i) collected.wanted[i] = expected[i];
  collected.wanted[5] = child;
  collected.wantedCount = 6;
  CHECK(EnumWindows(CollectOwnWindows, (LPARAM)&collected), "EnumWindows failed");
  CHECK_INT(5, collected.seenCount);
  const char* names[] = {"t2", "t1", "c", "b", "a"};
  for (int i = 0; i < 5 && i < collected.seenCount; ++i)
    CHECK(collected.seen[i] == expected[i], "position %d: expected %s", i, names[i]);

  DestroyWindow(c);  // also destroys the child
  DestroyWindow(t2);
  DestroyWindow(b);
  DestroyWindow(t1);
  DestroyWindow(a);
}

// ---- Owner and parent links -------------------------------------------------

// GW_OWNER gives the owner of an owned top-level window and 0 otherwise;
// GetParent gives the owner of an owned popup, the parent of a child, and 0
// for an owned overlapped window and for an unowned top-level window.
void OwnerAndParentLinks() {
  HWND owner = CreateCaseWindow(0, WS_OVERLAPPEDWINDOW, NULL, "owner");
  HWND popup = CreateCaseWindow(0, WS_POPUP, owner, "owned popup");
  HWND overlapped = CreateCaseWindow(0, WS_OVERLAPPEDWINDOW, owner, "owned overlapped");
  HWND child = CreateCaseWindow(0, WS_CHILD, owner, "child");
  CHECK(owner && popup && overlapped && child, "creation failed");

  CHECK(GetWindow(owner, GW_OWNER) == NULL, "owner's owner %p", (void*)GetWindow(owner, GW_OWNER));
  CHECK(GetParent(owner) == NULL, "owner's parent %p", (void*)GetParent(owner));
  CHECK(GetWindow(popup, GW_OWNER) == owner, "popup's owner %p", (void*)GetWindow(popup, GW_OWNER));
  CHECK(GetParent(popup) == owner, "popup's parent %p", (void*)GetParent(popup));
  CHECK(GetWindow(overlapped, GW_OWNER) == owner, "overlapped's owner %p",
        (void*)GetWindow(overlapped, GW_OWNER));
  CHECK(GetParent(overlapped) == NULL, "overlapped's parent %p", (void*)GetParent(overlapped));
  CHECK(GetWindow(child, GW_OWNER) == NULL, "child's owner %p", (void*)GetWindow(child, GW_OWNER));
  CHECK(GetParent(child) == owner, "child's parent %p", (void*)GetParent(child));

  DestroyWindow(owner);  // destroys the owned windows and the child too
  CHECK(!IsWindow(popup) && !IsWindow(overlapped) && !IsWindow(child),
        "owned or child window outlived its owner");
}

// ---- Class registration -----------------------------------------------------

// Registering a class name that the module has registered already fails with
// ERROR_CLASS_ALREADY_EXISTS; after UnregisterClassA it registers again.
void ClassRegistration() {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = CaseWindowProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = "NuvConformanceTwice";
  CHECK(RegisterClassA(&wc) != 0, "first registration failed");
  SetLastError(0);
  CHECK_INT(0, RegisterClassA(&wc));
  CHECK_INT(ERROR_CLASS_ALREADY_EXISTS, GetLastError());
  CHECK(UnregisterClassA("NuvConformanceTwice", ConformanceInstance()), "unregister failed");
  CHECK(RegisterClassA(&wc) != 0, "registration after unregistering failed");
  UnregisterClassA("NuvConformanceTwice", ConformanceInstance());
}

// ---- Profile files ----------------------------------------------------------

struct ProfileIntCase {
  const char* key;
  INT defaultValue;
  int expected;
};

struct ProfileStringCase {
  const char* key;
  DWORD size;
  const char* expected;
  DWORD result;
};

void ProfileReading() {
  char path[MAX_PATH];
  TestFilePath("nuv_conformance.ini", path, MAX_PATH);
  WriteTestFile(path,
                "[Numbers]\r\n"
                "Blank= 12\r\n"
                "Trailing=12abc\r\n"
                "Negative=-5\r\n"
                "Empty=\r\n"
                "Hex=0x10\r\n"
                "Wraps=4294967297\r\n"
                "Text=abc\r\n"
                "[Texts]\r\n"
                "Spaces=   two  words   \r\n"
                "Quoted=\"  inside quotes  \"\r\n"
                "Unbalanced=\"open\r\n"
                "Long=abcdefghij\r\n"
                "Empty=\r\n"
                "[Numbers]\r\n"
                "Late=3\r\n"
                "Blank=99\r\n");

  // Documented: a missing key gives the default. Not documented, and taken
  // from the window system under test (Wine) and its tests: blanks around a
  // value are dropped, digits are read up to the first other character, a
  // sign is honoured, "0x" reads hexadecimal, the value wraps modulo 2^32,
  // a value without digits reads 0, an empty value gives the default, and
  // only the first of two sections of one name is read.
  const ProfileIntCase ints[] = {
      {"Blank", 7, 12},  {"Trailing", 7, 12}, {"Negative", 7, -5}, {"Empty", 7, 7},
      {"Hex", 7, 16},    {"Wraps", 7, 1},     {"Text", 7, 0},      {"Missing", 7, 7},
      {"Missing", -2, -2}, {"Late", 7, 7},
  };
  for (unsigned i = 0; i < sizeof(ints) / sizeof(ints[0]); ++i) {
    int got = (int)GetPrivateProfileIntA("numbers", ints[i].key, ints[i].defaultValue, path);
    CHECK(got == ints[i].expected, "key %s: expected %d, got %d", ints[i].key, ints[i].expected,
          got);
  }

  // Documented: surrounding quotes are removed, a value longer than the
  // buffer is truncated and terminated and the result is the size minus one.
  const ProfileStringCase strings[] = {
      {"Spaces", 64, "two  words", 10},      {"Quoted", 64, "  inside quotes  ", 17},
      {"Unbalanced", 64, "\"open", 5},       {"Long", 5, "abcd", 4},
      {"Long", 11, "abcdefghij", 10},        {"Long", 10, "abcdefghi", 9},
      {"Empty", 64, "", 0},                  {"Missing", 64, "fallback", 8},
  };
  for (unsigned i = 0; i < sizeof(strings) / sizeof(strings[0]); ++i) {
    char buffer[64];
    memset(buffer, 'X', sizeof(buffer));
    DWORD got = GetPrivateProfileStringA("TEXTS", strings[i].key, "fallback", buffer,
                                         strings[i].size, path);
    CHECK(got == strings[i].result && strcmp(buffer, strings[i].expected) == 0,
          "key %s size %u: expected %u \"%s\", got %u \"%.63s\"", strings[i].key,
          (unsigned)strings[i].size, (unsigned)strings[i].result, strings[i].expected,
          (unsigned)got, buffer);
  }

  // Documented: a missing file gives the defaults; a default's trailing
  // blanks are removed.
  RemoveTestFile(path);
  CHECK_INT(33, GetPrivateProfileIntA("Numbers", "Blank", 33, path));
  char buffer[32];
  DWORD got = GetPrivateProfileStringA("Texts", "Spaces", "dflt  ", buffer, 32, path);
  CHECK(got == 4 && strcmp(buffer, "dflt") == 0, "got %u \"%s\"", (unsigned)got, buffer);
}

// ---- Timers -------------------------------------------------------------------

// Waits up to limit milliseconds after start for WM_TIMER of the window and
// gives the tick count at which it came, or 0.
DWORD WaitForTimer(HWND window, DWORD start, DWORD limit, UINT_PTR* id) {
  for (int round = 0; round < 2000; ++round) {
    MSG msg;
    if (PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      *id = msg.wParam;
      DWORD now = GetTickCount();
      return now ? now : 1;
    }
    if (GetTickCount() - start >= limit) return 0;
    Sleep(10);
  }
  return 0;
}

// SetTimer with the identifier of a running timer replaces it and starts the
// period again. The margins are wide because the real window system runs in
// real time: period 600 ms, restarted after 300 ms; a timer that kept its
// first start would fire 300 ms after the restart, a restarted one 600 ms.
void TimerRestart() {
  HWND window = CreateCaseWindow(0, WS_POPUP, NULL, "timer");
  CHECK(window != NULL, "creation failed");
  DWORD first = GetTickCount();
  CHECK(SetTimer(window, 7, 600, NULL) != 0, "SetTimer failed");
  UINT_PTR id = 0;
  DWORD early = WaitForTimer(window, first, 300, &id);
  CHECK(early == 0, "fired %u ms after the start", (unsigned)(early - first));
  DWORD restart = GetTickCount();
  CHECK(SetTimer(window, 7, 600, NULL) != 0, "second SetTimer failed");
  DWORD fired = WaitForTimer(window, restart, 3000, &id);
  CHECK(fired != 0, "no WM_TIMER within 3 s");
  if (fired) {
    CHECK(fired - restart >= 450, "fired %u ms after the restart", (unsigned)(fired - restart));
    CHECK_INT(7, id);
  }
  CHECK(KillTimer(window, 7), "KillTimer failed");
  DestroyWindow(window);
}

// ---- Posted messages ----------------------------------------------------------

// Messages posted to the windows of one thread arrive in the order posted.
void PostedMessageOrder() {
  HWND first = CreateCaseWindow(0, WS_POPUP, NULL, "first");
  HWND second = CreateCaseWindow(0, WS_POPUP, NULL, "second");
  CHECK(first && second, "creation failed");
  const UINT base = WM_APP + 0x100;
  for (int i = 0; i < 6; ++i) PostMessageA((i % 2) ? second : first, base + i, i * 10, i);
  int received = 0;
  MSG msg;
  while (received < 6 && PeekMessageA(&msg, NULL, base, base + 5, PM_REMOVE)) {
    CHECK(msg.message == base + (UINT)received, "message %d: got %u", received,
          (unsigned)(msg.message - base));
    CHECK(msg.hwnd == ((received % 2) ? second : first), "message %d to the wrong window",
          received);
    CHECK_INT(received * 10, msg.wParam);
    CHECK_INT(received, msg.lParam);
    ++received;
  }
  CHECK_INT(6, received);
  DestroyWindow(first);
  DestroyWindow(second);
}

// ---- Painting -----------------------------------------------------------------

// UpdateWindow sends WM_PAINT before it returns when the window has an update
// region, and sends none when it has none.
void UpdateWindowPaintsAtOnce() {
  HWND window = CreateCaseWindow(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, NULL, "paint");
  CHECK(window != NULL, "creation failed");
  ShowWindow(window, SW_SHOWNOACTIVATE);
  paintWatched = window;
  UpdateWindow(window);  // the paint that showing asked for
  paintCount = 0;
  CHECK(UpdateWindow(window), "UpdateWindow failed");
  CHECK_INT(0, paintCount);
  InvalidateRect(window, NULL, FALSE);
  CHECK_INT(0, paintCount);
  UpdateWindow(window);
  CHECK_INT(1, paintCount);
  UpdateWindow(window);
  CHECK_INT(1, paintCount);
  paintWatched = NULL;
  DestroyWindow(window);
}

// ---- Bounded sends ----------------------------------------------------------

// A bounded send to a window of the caller's own thread runs its procedure
// and succeeds; one to a window that no longer exists fails at once, not
// with ERROR_TIMEOUT, so the caller does not take its thread for one that
// stopped answering.
void BoundedSends() {
  HWND window = CreateCaseWindow(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, NULL, "batch");
  CHECK(window != NULL, "creation failed");
  if (!window) return;
  DWORD_PTR answer = 7;
  SetLastError(0);
  CHECK(SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 100, &answer) != 0,
        "a bounded send to this thread's window failed: %lu", (unsigned long)GetLastError());
  CHECK_INT(5, answer);  // "batch"

  DestroyWindow(window);
  SetLastError(0);
  CHECK(SendMessageTimeoutA(window, WM_NULL, 0, 1, SMTO_ABORTIFHUNG, 100, &answer) == 0,
        "a send to a destroyed window succeeded");
  CHECK(GetLastError() != ERROR_TIMEOUT, "a send to a destroyed window timed out");
}

// The device-context behaviour that row painting and the preview rely on:
// a new DC draws black text in OPAQUE mode with stretch mode BLACKONWHITE and
// brush origin (0, 0); SelectObject gives back the object of the same kind
// that was selected before; a bitmap goes only into a memory DC; the
// system-colour brush of an index is one handle; DrawIconEx without an icon
// fails; ReleaseDC of a DC from GetDC gives 1.
void DeviceContextDefaults() {
  HDC screen = GetDC(NULL);
  CHECK(screen != NULL, "GetDC(NULL) failed");
  HDC memory = CreateCompatibleDC(screen);
  CHECK(memory != NULL, "CreateCompatibleDC failed");
  if (!screen || !memory) return;

  CHECK_INT(RGB(0, 0, 0), SetTextColor(memory, RGB(255, 255, 255)));
  CHECK_INT(RGB(255, 255, 255), SetTextColor(memory, RGB(0, 0, 0)));
  CHECK_INT(OPAQUE, SetBkMode(memory, TRANSPARENT));
  CHECK_INT(TRANSPARENT, SetBkMode(memory, OPAQUE));
  CHECK_INT(1, SetStretchBltMode(memory, HALFTONE));  // BLACKONWHITE
  CHECK_INT(HALFTONE, SetStretchBltMode(memory, 1));
  POINT origin = {-1, -1};
  CHECK(SetBrushOrgEx(memory, 0, 0, &origin), "SetBrushOrgEx failed");
  CHECK(origin.x == 0 && origin.y == 0, "origin %d,%d", (int)origin.x, (int)origin.y);

  LOGFONTA lf;
  memset(&lf, 0, sizeof(lf));
  lf.lfHeight = -12;
  memcpy(lf.lfFaceName, "Tahoma", 7);
  HFONT font = CreateFontIndirectA(&lf);
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HBITMAP other = CreateCompatibleBitmap(screen, 8, 8);
  CHECK(font && pen && bitmap && other, "font %p pen %p bitmaps %p %p", (void*)font, (void*)pen,
        (void*)bitmap, (void*)other);

  HGDIOBJ oldFont = SelectObject(memory, font);
  HGDIOBJ oldPen = SelectObject(memory, pen);
  HGDIOBJ oldBrush = SelectObject(memory, GetSysColorBrush(COLOR_HIGHLIGHT));
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  CHECK(oldFont && oldPen && oldBrush && oldBitmap, "previous objects %p %p %p %p", oldFont,
        oldPen, oldBrush, oldBitmap);
  CHECK(SelectObject(screen, other) == NULL, "a bitmap went into a screen DC");
  CHECK(GetSysColorBrush(COLOR_HIGHLIGHT) == GetSysColorBrush(COLOR_HIGHLIGHT),
        "two brushes for one colour");
  CHECK(!DrawIconEx(memory, 0, 0, NULL, 16, 16, 0, NULL, DI_NORMAL), "drew a null icon");

  CHECK(SelectObject(memory, oldBitmap) == bitmap, "bitmap not given back");
  CHECK(SelectObject(memory, oldBrush) == GetSysColorBrush(COLOR_HIGHLIGHT), "brush not given back");
  CHECK(SelectObject(memory, oldPen) == pen, "pen not given back");
  CHECK(SelectObject(memory, oldFont) == font, "font not given back");

  CHECK(DeleteDC(memory), "DeleteDC failed");
  CHECK(DeleteObject(font) && DeleteObject(pen) && DeleteObject(bitmap) && DeleteObject(other),
        "DeleteObject failed");
  CHECK_INT(1, ReleaseDC(NULL, screen));
}

// Documented: DeleteObject of an object still selected into a DC fails (0).
// Wine differs: it answers TRUE and deletes the object once it is selected
// out. The simulated desktop follows the documentation and also reports the
// call as a fault. Either way the object outlives the call, so the logic
// selects its objects out before deleting them.
void DeletingASelectedObject() {
#ifndef _WIN32
  size_t faultsBefore = sim::GdiFaults().size();
#endif
  HDC screen = GetDC(NULL);
  HDC memory = CreateCompatibleDC(screen);
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  CHECK(screen && memory && pen, "setup failed");
  if (!screen || !memory || !pen) return;
  HGDIOBJ old = SelectObject(memory, pen);
  BOOL deleted = DeleteObject(pen);
  CHECK_INT(ConformanceOnWine() ? TRUE : FALSE, deleted);
  CHECK(SelectObject(memory, old) == pen, "the pen was not selected any more");
  if (!deleted) CHECK(DeleteObject(pen), "DeleteObject after selecting out failed");
  DeleteDC(memory);
  ReleaseDC(NULL, screen);
#ifndef _WIN32
  // Counted as a fault by the simulation; the case expects exactly that one.
  CHECK_INT(faultsBefore + 1, sim::GdiFaults().size());
#endif
}

// ---- Module file name ---------------------------------------------------------

// Documented (Windows Vista and later): a buffer too small for the path gets
// the path truncated to size - 1 characters and a terminator, the result is
// the buffer size and the last error ERROR_INSUFFICIENT_BUFFER. Wine differs:
// like Windows XP it fills all size characters with the path and writes no
// terminator; result and error are the same. The simulated desktop follows
// the documented behaviour; the logic never relies on either.
void ModuleFileNameTruncation() {
  char full[MAX_PATH];
  DWORD length = GetModuleFileNameA(NULL, full, MAX_PATH);
  CHECK(length > 4 && length < MAX_PATH, "length %u", (unsigned)length);
  if (length <= 4 || length >= MAX_PATH) return;
  bool terminates = !ConformanceOnWine();

  char buffer[MAX_PATH + 1];
  memset(buffer, 'X', sizeof(buffer));
  SetLastError(0);
  CHECK_INT(length, GetModuleFileNameA(NULL, buffer, length + 1));
  CHECK_STR(full, buffer);
  CHECK_INT(0, GetLastError());

  const DWORD sizes[] = {length, 4};
  for (unsigned i = 0; i < 2; ++i) {
    DWORD size = sizes[i];
    memset(buffer, 'X', sizeof(buffer));
    SetLastError(0);
    CHECK_INT(size, GetModuleFileNameA(NULL, buffer, size));
    CHECK_INT(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    DWORD copied = terminates ? size - 1 : size;
    CHECK(strncmp(buffer, full, copied) == 0, "size %u: got \"%.*s\"", (unsigned)size,
          (int)copied, buffer);
    if (terminates)
      CHECK(buffer[size - 1] == '\0', "size %u: byte %d before the end", (unsigned)size,
            buffer[size - 1]);
    CHECK(buffer[size] == 'X', "size %u: wrote past the buffer", (unsigned)size);
  }
}

// ---- Painting as the window system asks for it --------------------------------

// Retrieves and dispatches the window's queued messages as a message loop
// does, until none is left (at most 64); gives how many there were.
int PumpWindow(HWND window) {
  int count = 0;
  MSG msg;
  while (count < 64 && PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
    DispatchMessageA(&msg);
    ++count;
  }
  return count;
}

// Showing a hidden window invalidates it. SetWindowPos with SWP_SHOWWINDOW |
// SWP_NOACTIVATE and HWND_TOPMOST shows a popup topmost without activating
// it; the next UpdateWindow, or else the message loop, paints it once.
void ShowingInvalidates() {
  for (int byLoop = 0; byLoop < 2; ++byLoop) {
    HWND window = CreateCaseWindow(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, NULL, "shown");
    CHECK(window != NULL, "creation failed");
    if (!window) return;
    paintWatched = window;
    paintCount = 0;
    UpdateWindow(window);
    PumpWindow(window);
    CHECK_INT(0, paintCount);  // hidden: nothing to paint

    HWND foreground = GetForegroundWindow();
    CHECK(SetWindowPos(window, HWND_TOPMOST, 30, 40, 200, 100, SWP_SHOWWINDOW | SWP_NOACTIVATE),
          "SetWindowPos failed");
    CHECK(IsWindowVisible(window), "not shown");
    CHECK(GetForegroundWindow() == foreground, "the foreground changed to %p",
          (void*)GetForegroundWindow());
    CHECK((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, "not topmost");
    if (byLoop)
      PumpWindow(window);
    else
      UpdateWindow(window);
    CHECK(paintCount == 1, "%s: %d paints after showing", byLoop ? "loop" : "UpdateWindow",
          paintCount);
    UpdateWindow(window);
    PumpWindow(window);
    CHECK(paintCount == 1, "%s: %d paints in all", byLoop ? "loop" : "UpdateWindow", paintCount);
    paintWatched = NULL;
    DestroyWindow(window);
  }
}

// A hidden window is never painted: InvalidateRect on it, UpdateWindow and
// the message loop give no WM_PAINT; one that is invalid when it is hidden
// has nothing left to paint. Shown again, it is painted once.
void HiddenWindowIsNotPainted() {
  for (int invalidBeforeHiding = 0; invalidBeforeHiding < 2; ++invalidBeforeHiding) {
    HWND window = CreateCaseWindow(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, NULL, "hidden");
    CHECK(window != NULL, "creation failed");
    if (!window) return;
    paintWatched = window;
    paintCount = 0;
    if (invalidBeforeHiding) {
      ShowWindow(window, SW_SHOWNOACTIVATE);
      UpdateWindow(window);
      InvalidateRect(window, NULL, TRUE);
      ShowWindow(window, SW_HIDE);
      paintCount = 0;
    } else {
      CHECK(InvalidateRect(window, NULL, TRUE), "InvalidateRect failed");
    }
    CHECK(UpdateWindow(window), "UpdateWindow failed");
    PumpWindow(window);
    CHECK(paintCount == 0, "case %d: %d paints while hidden", invalidBeforeHiding, paintCount);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    PumpWindow(window);
    CHECK(paintCount == 1, "case %d: %d paints once shown", invalidBeforeHiding, paintCount);
    paintWatched = NULL;
    DestroyWindow(window);
  }
}

// A size change invalidates a window whose class has CS_HREDRAW | CS_VREDRAW
// (CS_HREDRAW for the width, CS_VREDRAW for the height); a window of a class
// without them is invalidated only where it grows. The same geometry again,
// also with SWP_SHOWWINDOW and HWND_TOPMOST on a shown topmost window, and a
// move alone paint nothing.
struct GeometryCase {
  const char* name;
  int redrawClass;
  HWND insertAfter;  // HWND_TOP: SWP_NOZORDER
  int x, y, cx, cy;
  UINT flags;
  int paints;
};

void SizeChangeInvalidates() {
  const int left = 10, top = 10, width = 120, height = 80;
  const GeometryCase cases[] = {
      {"same geometry", 1, HWND_TOP, left, top, width, height, 0, 0},
      {"same geometry, shown topmost again", 1, HWND_TOPMOST, left, top, width, height,
       SWP_SHOWWINDOW, 0},
      {"moved", 1, HWND_TOP, left + 40, top + 30, width, height, 0, 0},
      {"moved, SWP_NOSIZE", 1, HWND_TOP, left + 40, top + 30, 0, 0, SWP_NOSIZE, 0},
      {"moved, plain class", 0, HWND_TOP, left + 40, top + 30, width, height, 0, 0},
      {"wider", 1, HWND_TOP, left, top, width + 40, height, 0, 1},
      {"narrower", 1, HWND_TOP, left, top, width - 40, height, 0, 1},
      {"taller", 1, HWND_TOP, left, top, width, height + 40, 0, 1},
      {"shorter", 1, HWND_TOP, left, top, width, height - 40, 0, 1},
      {"moved and sized", 1, HWND_TOPMOST, left + 5, top + 5, width + 20, height + 20,
       SWP_SHOWWINDOW, 1},
      {"narrower, plain class", 0, HWND_TOP, left, top, width - 40, height, 0, 0},
      {"shorter, plain class", 0, HWND_TOP, left, top, width, height - 40, 0, 0},
      {"wider, plain class", 0, HWND_TOP, left, top, width + 40, height, 0, 1},
      {"taller, plain class", 0, HWND_TOP, left, top, width, height + 40, 0, 1},
  };
  for (unsigned i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const GeometryCase& c = cases[i];
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST,
                                  c.redrawClass ? kRedrawClassName : kClassName, c.name, WS_POPUP,
                                  left, top, width, height, NULL, NULL, ConformanceInstance(),
                                  NULL);
    CHECK(window != NULL, "%s: creation failed", c.name);
    if (!window) continue;
    paintWatched = window;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    PumpWindow(window);
    paintCount = 0;
    UINT flags = c.flags | SWP_NOACTIVATE;
    if (c.insertAfter == HWND_TOP) flags |= SWP_NOZORDER;
    CHECK(SetWindowPos(window, c.insertAfter, c.x, c.y, c.cx, c.cy, flags), "%s: SetWindowPos failed",
          c.name);
    UpdateWindow(window);
    PumpWindow(window);
    CHECK(paintCount == c.paints, "%s: %d paints, expected %d", c.name, paintCount, c.paints);
    paintWatched = NULL;
    DestroyWindow(window);
  }
}

// Retrieves WM_PAINT of the window up to `times` times, dispatching each;
// gives how many there were.
int RetrievePaints(HWND window, int times) {
  int count = 0;
  MSG msg;
  for (int i = 0; i < times; ++i) {
    if (!PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE)) break;
    DispatchMessageA(&msg);
    ++count;
  }
  return count;
}

// A WM_PAINT that neither paints (BeginPaint/EndPaint) nor validates leaves
// the window invalid: UpdateWindow sends it once and returns, and every
// message retrieval gives WM_PAINT again. ValidateRect with no rectangle, or
// with the whole client area, ends it; with a part of it, it does not.
// DefWindowProcA validates.
void UnvalidatedPaintRepeats() {
  HWND window = CreateCaseWindow(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, NULL, "repeats");
  CHECK(window != NULL, "creation failed");
  if (!window) return;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  PumpWindow(window);
  paintWatched = window;
  paintValidates = 0;
  paintCount = 0;
  InvalidateRect(window, NULL, FALSE);
  UpdateWindow(window);
  CHECK_INT(1, paintCount);
  CHECK_INT(5, RetrievePaints(window, 5));
  CHECK_INT(6, paintCount);

  RECT part = {0, 0, 10, 10};
  CHECK(ValidateRect(window, &part), "ValidateRect of a part failed");
  CHECK_INT(1, RetrievePaints(window, 1));
  CHECK(ValidateRect(window, NULL), "ValidateRect failed");
  CHECK_INT(0, RetrievePaints(window, 1));

  InvalidateRect(window, NULL, FALSE);
  RECT client;
  GetClientRect(window, &client);
  CHECK(ValidateRect(window, &client), "ValidateRect of the client area failed");
  CHECK_INT(0, RetrievePaints(window, 1));

  InvalidateRect(window, NULL, FALSE);
  MSG msg;
  CHECK(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE), "no WM_PAINT");
  DefWindowProcA(window, WM_PAINT, 0, 0);
  CHECK_INT(0, RetrievePaints(window, 1));
  paintValidates = 1;
  paintWatched = NULL;
  DestroyWindow(window);
}

// ---- Bitmap formats -------------------------------------------------------------

// Gives the bitmap's width, height and bits per pixel through GetObjectA.
bool BitmapFormat(HGDIOBJ bitmap, int* width, int* height, int* bits) {
  BITMAP bm;
  memset(&bm, 0, sizeof(bm));
  if (GetObjectA(bitmap, sizeof(bm), &bm) != (int)sizeof(bm)) return false;
  *width = (int)bm.bmWidth;
  *height = (int)bm.bmHeight;
  *bits = (int)bm.bmBitsPixel * (int)bm.bmPlanes;
  return true;
}

// CreateCompatibleBitmap makes a bitmap of the DC's format: on the screen's
// DC or a window's, the display's colour depth; on a memory DC, the format of
// the bitmap selected into it, which for a new memory DC is its 1x1
// monochrome one. A colour bitmap for a memory DC is made from the DC the
// memory DC was made from. Width or height 0 gives the 1x1 monochrome bitmap.
void CompatibleBitmapFormats() {
  HWND window = CreateCaseWindow(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, NULL, "bitmaps");
  HDC screen = GetDC(NULL);
  HDC windowDC = window ? GetDC(window) : NULL;
  HDC memory = screen ? CreateCompatibleDC(screen) : NULL;
  CHECK(window && screen && windowDC && memory, "setup failed");
  if (!window || !screen || !windowDC || !memory) return;
  int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  CHECK(depth >= 15, "display depth %d", depth);
  CHECK_INT(depth, GetDeviceCaps(memory, BITSPIXEL) * GetDeviceCaps(memory, PLANES));

  struct {
    const char* name;
    HDC dc;
    int cx, cy;
    int bits;
  } cases[] = {
      {"screen DC", screen, 16, 8, depth},
      {"window DC", windowDC, 16, 8, depth},
      {"new memory DC", memory, 16, 8, 1},
  };
  HBITMAP made[3];
  for (int i = 0; i < 3; ++i) {
    made[i] = CreateCompatibleBitmap(cases[i].dc, cases[i].cx, cases[i].cy);
    int width = 0, height = 0, bits = 0;
    CHECK(made[i] && BitmapFormat(made[i], &width, &height, &bits), "%s: no bitmap",
          cases[i].name);
    CHECK(width == cases[i].cx && height == cases[i].cy && bits == cases[i].bits,
          "%s: %dx%d with %d bits, expected %dx%d with %d", cases[i].name, width, height, bits,
          cases[i].cx, cases[i].cy, cases[i].bits);
  }

  // The memory DC's own bitmap, and a bitmap for it once a colour one is in it.
  HGDIOBJ initial = SelectObject(memory, made[0]);
  int width = 0, height = 0, bits = 0;
  CHECK(initial && BitmapFormat(initial, &width, &height, &bits), "no initial bitmap");
  CHECK(width == 1 && height == 1 && bits == 1, "initial bitmap %dx%d with %d bits", width,
        height, bits);
  HBITMAP colour = CreateCompatibleBitmap(memory, 4, 4);
  CHECK(colour && BitmapFormat(colour, &width, &height, &bits) && bits == depth,
        "with a colour bitmap selected: %d bits", bits);
  SelectObject(memory, initial);

  HBITMAP empty = CreateCompatibleBitmap(screen, 0, 0);
  CHECK(empty && BitmapFormat(empty, &width, &height, &bits), "no bitmap for 0x0");
  CHECK(width == 1 && height == 1 && bits == 1, "0x0 gives %dx%d with %d bits", width, height,
        bits);
  CHECK(empty == CreateCompatibleBitmap(screen, 0, 5), "0x0 and 0x5 give two bitmaps");

  DeleteObject(colour);
  for (int i = 0; i < 3; ++i) DeleteObject(made[i]);
  DeleteDC(memory);
  ReleaseDC(window, windowDC);
  ReleaseDC(NULL, screen);
  DestroyWindow(window);
}

// ---- A window of another thread ---------------------------------------------------

// A second thread of the process that does nothing, not even retrieve its
// messages, except the steps it is given one at a time: between two steps it
// is a thread that does not answer.
typedef void (*ThreadStep)(void);

#ifdef _WIN32
HANDLE otherThread = NULL;
HANDLE stepReady = NULL;
HANDLE stepDone = NULL;
ThreadStep volatile otherStep = NULL;

DWORD WINAPI OtherThreadMain(LPVOID) {
  for (;;) {
    WaitForSingleObject(stepReady, INFINITE);
    ThreadStep step = otherStep;
    if (!step) return 0;
    step();
    SetEvent(stepDone);
  }
}
#else
DWORD otherThreadId = 0;
#endif

bool StartOtherThread() {
#ifdef _WIN32
  stepReady = CreateEventA(NULL, FALSE, FALSE, NULL);
  stepDone = CreateEventA(NULL, FALSE, FALSE, NULL);
  if (!stepReady || !stepDone) return false;
  otherThread = CreateThread(NULL, 0, OtherThreadMain, NULL, 0, NULL);
  return otherThread != NULL;
#else
  otherThreadId = sim::AddThread(sim::HostProcess());
  return true;
#endif
}

// Runs the step on the other thread and waits (at most 5 s) until it is done.
bool RunOnOtherThread(ThreadStep step) {
#ifdef _WIN32
  otherStep = step;
  SetEvent(stepReady);
  return WaitForSingleObject(stepDone, 5000) == WAIT_OBJECT_0;
#else
  DWORD me = GetCurrentThreadId();
  sim::SetCurrentThread(otherThreadId);
  step();
  sim::SetCurrentThread(me);
  return true;
#endif
}

void StopOtherThread() {
#ifdef _WIN32
  otherStep = NULL;
  SetEvent(stepReady);
  WaitForSingleObject(otherThread, 5000);
  CloseHandle(otherThread);
  CloseHandle(stepReady);
  CloseHandle(stepDone);
  otherThread = stepReady = stepDone = NULL;
#endif
}

HWND otherWindow = NULL;

void CreateOtherWindow() {
  otherWindow = CreateCaseWindow(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, NULL, "other");
}

void RetrieveOtherMessages() {
  MSG msg;
  for (int i = 0; i < 64 && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
}

void DestroyOtherWindow() { DestroyWindow(otherWindow); }

// ShowWindowAsync on a window of another thread returns before the window
// changes: the command is carried out by the window's thread when it next
// retrieves messages, and not while it does not. (Wine carries it out at once
// for a window of the calling thread; Windows posts it to the window's
// thread whichever thread calls, and so does the simulated desktop.)
void ShowWindowAsyncLeavesItToTheWindowsThread() {
  CHECK(StartOtherThread(), "no second thread");
  CHECK(RunOnOtherThread(CreateOtherWindow), "the second thread did not answer");
  CHECK(otherWindow != NULL, "creation failed");
  if (!otherWindow) return;
  const struct {
    int command;
    int visibleAfter;
  } steps[] = {{SW_SHOWNA, 1}, {SW_HIDE, 0}, {SW_SHOWNOACTIVATE, 1}};
  for (unsigned i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
    int before = IsWindowVisible(otherWindow) ? 1 : 0;
    CHECK(ShowWindowAsync(otherWindow, steps[i].command), "ShowWindowAsync %d failed",
          steps[i].command);
    Sleep(50);
    CHECK((IsWindowVisible(otherWindow) ? 1 : 0) == before,
          "command %d carried out before the window's thread retrieved messages",
          steps[i].command);
    CHECK(RunOnOtherThread(RetrieveOtherMessages), "the second thread did not answer");
    CHECK((IsWindowVisible(otherWindow) ? 1 : 0) == steps[i].visibleAfter,
          "command %d not carried out by the window's thread", steps[i].command);
  }
  RunOnOtherThread(DestroyOtherWindow);
  CHECK(!IsWindow(otherWindow), "not destroyed");
  otherWindow = NULL;
  StopOtherThread();
}

// ---- What the switcher's list and preview rely on -------------------------------

// A timer fires again every period until KillTimer; after KillTimer no
// WM_TIMER comes. Real time: period 200 ms, wide margins.
void TimerRepeatsUntilKilled() {
  HWND window = CreateCaseWindow(0, WS_POPUP, NULL, "repeating timer");
  CHECK(window != NULL, "creation failed");
  if (!window) return;
  DWORD start = GetTickCount();
  CHECK(SetTimer(window, 9, 200, NULL) != 0, "SetTimer failed");
  UINT_PTR id = 0;
  DWORD first = WaitForTimer(window, start, 3000, &id);
  CHECK(first != 0 && id == 9, "no first WM_TIMER");
  DWORD second = first ? WaitForTimer(window, first, 3000, &id) : 0;
  CHECK(second != 0 && id == 9, "no second WM_TIMER");
  if (first && second)
    CHECK(second - first >= 150, "second WM_TIMER %u ms after the first",
          (unsigned)(second - first));
  CHECK(KillTimer(window, 9), "KillTimer failed");
  DWORD after = GetTickCount();
  DWORD late = WaitForTimer(window, after, 500, &id);
  CHECK(late == 0, "WM_TIMER %u ms after KillTimer", (unsigned)(late - after));
  CHECK(!KillTimer(window, 9), "KillTimer of a killed timer succeeded");
  DestroyWindow(window);
}

// One deferred batch moves, sizes and shows a hidden popup with
// SWP_SHOWWINDOW | SWP_NOACTIVATE and HWND_TOPMOST: it is visible where the
// batch put it, topmost, painted at the next UpdateWindow, and the foreground
// does not change. A later batch moves and sizes it and keeps it topmost;
// one with SWP_HIDEWINDOW hides it.
void DeferredBatchShowsWithoutActivating() {
  HWND window = CreateCaseWindow(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, NULL, "deferred");
  CHECK(window != NULL, "creation failed");
  if (!window) return;
  paintWatched = window;
  paintCount = 0;
  HWND foreground = GetForegroundWindow();
  const struct {
    int x, y, cx, cy;
    UINT flags;
    int visible;
    int paints;  // in all, after the batch and UpdateWindow
  } batches[] = {
      {40, 50, 160, 90, SWP_SHOWWINDOW, 1, 1},
      {60, 70, 200, 100, 0, 1, 2},
      {60, 70, 200, 100, SWP_HIDEWINDOW, 0, 2},
  };
  for (int i = 0; i < 3; ++i) {
    HDWP batch = BeginDeferWindowPos(1);
    CHECK(batch != NULL, "batch %d: BeginDeferWindowPos failed", i);
    if (!batch) break;
    batch = DeferWindowPos(batch, window, HWND_TOPMOST, batches[i].x, batches[i].y, batches[i].cx,
                           batches[i].cy, batches[i].flags | SWP_NOACTIVATE);
    CHECK(batch != NULL, "batch %d: DeferWindowPos failed", i);
    if (!batch) break;
    CHECK(EndDeferWindowPos(batch), "batch %d: EndDeferWindowPos failed", i);
    UpdateWindow(window);
    CHECK((IsWindowVisible(window) ? 1 : 0) == batches[i].visible, "batch %d: visible %d", i,
          IsWindowVisible(window) ? 1 : 0);
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(window, &rect);
    CHECK(rect.left == batches[i].x && rect.top == batches[i].y &&
              rect.right == batches[i].x + batches[i].cx &&
              rect.bottom == batches[i].y + batches[i].cy,
          "batch %d: at {%d, %d, %d, %d}", i, (int)rect.left, (int)rect.top, (int)rect.right,
          (int)rect.bottom);
    CHECK((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, "batch %d: not topmost", i);
    CHECK(GetForegroundWindow() == foreground, "batch %d: the foreground changed", i);
    CHECK(paintCount == batches[i].paints, "batch %d: %d paints, expected %d", i, paintCount,
          batches[i].paints);
  }
  paintWatched = NULL;
  DestroyWindow(window);
}

// PrintWindow into a memory DC sends the window WM_PRINT (PRF_CLIENT, and
// PRF_NONCLIENT unless PW_CLIENTONLY); DefWindowProcA's WM_PRINT sends
// WM_PRINTCLIENT with the same DC, so a window of the process that answers
// WM_PRINTCLIENT draws itself into the caller's bitmap.
void PrintWindowAsksTheWindowToDraw() {
  HWND window = CreateCaseWindow(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, NULL, "printed");
  HDC screen = GetDC(NULL);
  HDC memory = screen ? CreateCompatibleDC(screen) : NULL;
  HBITMAP bitmap = screen ? CreateCompatibleBitmap(screen, 120, 80) : NULL;
  CHECK(window && screen && memory && bitmap, "setup failed");
  if (!window || !screen || !memory || !bitmap) return;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const UINT flags[] = {0, PW_CLIENTONLY};
  for (int i = 0; i < 2; ++i) {
    paintWatched = window;
    printCount = printClientCount = 0;
    printFlags = 0;
    printClientDC = NULL;
    CHECK(PrintWindow(window, memory, flags[i]), "flags %u: PrintWindow failed", flags[i]);
    CHECK(printCount == 1 && printClientCount == 1, "flags %u: %d WM_PRINT, %d WM_PRINTCLIENT",
          flags[i], printCount, printClientCount);
    CHECK(printClientDC == memory, "flags %u: WM_PRINTCLIENT with another DC", flags[i]);
    CHECK((printFlags & PRF_CLIENT) != 0, "flags %u: WM_PRINT flags %#x", flags[i],
          (unsigned)printFlags);
    CHECK(((printFlags & PRF_NONCLIENT) != 0) == (flags[i] == 0), "flags %u: WM_PRINT flags %#x",
          flags[i], (unsigned)printFlags);
#ifdef _WIN32
    COLORREF pixel = GetPixel(memory, 60, 40);
    CHECK(pixel == GetSysColor(COLOR_HIGHLIGHT), "flags %u: pixel %#x, highlight %#x", flags[i],
          (unsigned)pixel, (unsigned)GetSysColor(COLOR_HIGHLIGHT));
    SetPixel(memory, 60, 40, RGB(0, 0, 0));
#endif
  }
  paintWatched = NULL;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(NULL, screen);
  DestroyWindow(window);
}

// ---- Synthesized keys ---------------------------------------------------------

// One keyboard event as the low-level hook or the window saw it.
struct SeenKey {
  UINT message;
  DWORD vk;
  DWORD flags;  // the hook's flags; 0 for the window
};

struct SeenKeys {
  SeenKey keys[16];
  int count;
};

SeenKeys hookSaw;
SeenKeys windowGot;
const DWORD kSwallowedKey = 0xE9;

void Record(SeenKeys* seen, UINT message, DWORD vk, DWORD flags) {
  if (seen->count < 16) seen->keys[seen->count++] = {message, vk, flags};
}

// Records the keys of the case and swallows one of them; everything else
// goes on, so that the key state and the window see it.
LRESULT CALLBACK RecordingKeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const KBDLLHOOKSTRUCT* event = (const KBDLLHOOKSTRUCT*)lParam;
    DWORD vk = event->vkCode;
    if (vk == VK_LMENU || vk == 0xE8 || vk == kSwallowedKey) {
      Record(&hookSaw, (UINT)wParam, vk, event->flags);
      if (vk == kSwallowedKey) return 1;
    }
  }
  return CallNextHookEx(NULL, code, wParam, lParam);
}

// Records its key messages and does not hand them to DefWindowProcA, so
// that a lone Alt opens no menu.
LRESULT CALLBACK KeyCaseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
      message == WM_SYSKEYUP) {
    Record(&windowGot, message, (DWORD)wParam, 0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void SendKey(WORD vk, bool up) {
  INPUT input;
  memset(&input, 0, sizeof(input));
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  CHECK_INT(1, SendInput(1, &input, sizeof(INPUT)));
}

void CheckSeen(const char* who, const SeenKeys& seen, const SeenKey* expected, int count) {
  CHECK(seen.count == count, "%s: %d keys, expected %d", who, seen.count, count);
  for (int i = 0; i < count && i < seen.count; ++i)
    CHECK(seen.keys[i].message == expected[i].message && seen.keys[i].vk == expected[i].vk &&
              seen.keys[i].flags == expected[i].flags,
          "%s, key %d: message %#x vk %#x flags %#x, expected %#x %#x %#x", who, i,
          seen.keys[i].message, (unsigned)seen.keys[i].vk, (unsigned)seen.keys[i].flags,
          expected[i].message, (unsigned)expected[i].vk, (unsigned)expected[i].flags);
}

// SendInput runs every keyboard input through the low-level hooks with
// LLKHF_INJECTED (LLKHF_UP for a release), the code as given, and a kind
// that follows the key state: Alt's press is
// WM_SYSKEYDOWN, its release WM_SYSKEYUP when it was alone and WM_KEYUP
// when another key went down in between, and a key pressed with Alt down is
// WM_SYSKEYDOWN / WM_SYSKEYUP. What a hook passes on reaches the window in
// front as that message with the sideless code; what it swallows does not.
// Windows also sets LLKHF_ALTDOWN while Alt is down (Alt's own press
// included, its release not); Wine 8 never sets it in a low-level event.
void SynthesizedKeys() {
  const char className[] = "NuvConformanceKeys";
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = KeyCaseProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = className;
  CHECK(RegisterClassA(&wc) != 0, "cannot register the class of the key case");
  HWND window = CreateWindowExA(0, className, "keys", WS_POPUP | WS_VISIBLE, 10, 10, 120, 80,
                                NULL, NULL, ConformanceInstance(), NULL);
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, RecordingKeyboardHook, ConformanceInstance(), 0);
  CHECK(window && hook, "window %p hook %p", (void*)window, (void*)hook);
  SetForegroundWindow(window);
  CHECK(GetForegroundWindow() == window, "the case window is not in front");
  memset(&hookSaw, 0, sizeof(hookSaw));
  memset(&windowGot, 0, sizeof(windowGot));

  SendKey(VK_LMENU, false);  // a lone Alt
  SendKey(VK_LMENU, true);
  SendKey(VK_LMENU, false);  // Alt with a key in between
  SendKey(0xE8, false);
  SendKey((WORD)kSwallowedKey, false);
  SendKey((WORD)kSwallowedKey, true);
  SendKey(0xE8, true);
  SendKey(VK_LMENU, true);
  for (DWORD start = GetTickCount(); windowGot.count < 6 && GetTickCount() - start < 2000;) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }

  const DWORD alt = ConformanceOnWine() ? 0 : LLKHF_ALTDOWN;
  const DWORD in = LLKHF_INJECTED;
  const SeenKey hookExpected[] = {
      {WM_SYSKEYDOWN, VK_LMENU, in | alt},
      {WM_SYSKEYUP, VK_LMENU, in | LLKHF_UP},
      {WM_SYSKEYDOWN, VK_LMENU, in | alt},
      {WM_SYSKEYDOWN, 0xE8, in | alt},
      {WM_SYSKEYDOWN, kSwallowedKey, in | alt},
      {WM_SYSKEYUP, kSwallowedKey, in | alt | LLKHF_UP},
      {WM_SYSKEYUP, 0xE8, in | alt | LLKHF_UP},
      {WM_KEYUP, VK_LMENU, in | LLKHF_UP},
  };
  CheckSeen("hook", hookSaw, hookExpected, 8);
  const SeenKey windowExpected[] = {
      {WM_SYSKEYDOWN, VK_MENU, 0}, {WM_SYSKEYUP, VK_MENU, 0}, {WM_SYSKEYDOWN, VK_MENU, 0},
      {WM_SYSKEYDOWN, 0xE8, 0},    {WM_SYSKEYUP, 0xE8, 0},    {WM_KEYUP, VK_MENU, 0},
  };
  CheckSeen("window", windowGot, windowExpected, 6);

  if (hook) UnhookWindowsHookEx(hook);
  if (window) DestroyWindow(window);
  UnregisterClassA(className, ConformanceInstance());
}

}  // namespace

int RunConformanceCases(void) {
  int before = ConformanceFailureCount();
  if (!RegisterCaseClass()) {
    CHECK(false, "cannot register the class of the cases");
    return ConformanceFailureCount() - before;
  }
  EnumerationOrder();
  OwnerAndParentLinks();
  ClassRegistration();
  ProfileReading();
  TimerRestart();
  PostedMessageOrder();
  UpdateWindowPaintsAtOnce();
  BoundedSends();
  DeviceContextDefaults();
  DeletingASelectedObject();
  ModuleFileNameTruncation();
  ShowingInvalidates();
  HiddenWindowIsNotPainted();
  SizeChangeInvalidates();
  CompatibleBitmapFormats();
  UnvalidatedPaintRepeats();
  ShowWindowAsyncLeavesItToTheWindowsThread();
  TimerRepeatsUntilKilled();
  DeferredBatchShowsWithoutActivating();
  PrintWindowAsksTheWindowToDraw();
  SynthesizedKeys();
  RunWow64ConformanceCases();
  RunProcessConformanceCases();
  RunCallbackConformanceCases();
  RunIconConformanceCases();
  RunCacheConformanceCases();
  RunDwmConformanceCases();
  RunMonitorConformanceCases();
  RunTitlesConformanceCases();
  RunHungConformanceCases();
  RunLibrariesConformanceCases();
  RunHookThreadConformanceCases();
  RunStickyConformanceCases();
  RunAccessConformanceCases();
  RunLookConformanceCases();
  UnregisterCaseClass();
  return ConformanceFailureCount() - before;
}
