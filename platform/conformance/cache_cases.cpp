// Conformance cases of what the task list keeps between openings relies on:
// visibility and enabling as the style tells them, a process handle opened with SYNCHRONIZE tells, without waiting, whether
// the process still runs, and one without it cannot be waited on; a child
// window that another process made inside one of ours is met by
// EnumChildWindows and belongs to that process (a store app's window inside
// its frame). The other process is conformance_helper.exe on the real
// window system, a described process natively.
#include "platform/conformance/check.h"
#include "platform/conformance/helper_program.h"

namespace {

const char kParentClass[] = "NuvConformanceFrame";

struct Helper {
  HWND window;
  DWORD processId;
#ifdef _WIN32
  HANDLE process;
#endif
};

// A helper window: a top-level one (parent 0) or a child of parent.
bool StartHelper(HWND parent, Helper* helper) {
  memset(helper, 0, sizeof *helper);
#ifdef _WIN32
  char arguments[64];
  _snprintf(arguments, sizeof arguments, "%lx 30000%s", (unsigned long)(ULONG_PTR)parent,
            parent ? " child" : "");
  arguments[sizeof arguments - 1] = 0;
  if (!ConformanceStartHelper(arguments, "NuvConformanceHelper", parent, &helper->process,
                              &helper->processId, &helper->window))
    return false;
#else
  helper->processId = sim::AddProcess("C:\\Programs\\conformance_helper.exe");
  sim::Window w("NuvConformanceHelper");
  w.Title("Helper title").Process(helper->processId);
  if (parent) w.Child(parent);
  else w.Style(WS_POPUP);
  helper->window = w.Add();
#endif
  return helper->window != NULL;
}

// The helper's window closes and its program ends.
void EndHelper(Helper* helper) {
#ifdef _WIN32
  ConformanceStopProgram(helper->window, helper->process, 10000);
  helper->process = NULL;
#else
  sim::EndProcess(helper->processId);
#endif
}

#ifndef PROCESS_QUERY_LIMITED_INFORMATION
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#endif

void ProcessHandleTellsWhetherItRuns() {
  Helper helper;
  bool started = StartHelper(NULL, &helper);
  CHECK(started, "the helper did not start");
  if (!started) {
    EndHelper(&helper);
    return;
  }
  HANDLE held = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                            helper.processId);
  CHECK(held != NULL, "OpenProcess failed, error %lu", GetLastError());
  HANDLE plain = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, helper.processId);
  CHECK(plain != NULL, "OpenProcess failed, error %lu", GetLastError());
  CHECK_INT(WAIT_TIMEOUT, WaitForSingleObject(held, 0));
  SetLastError(0);
  CHECK_INT(WAIT_FAILED, WaitForSingleObject(plain, 0));
  CHECK_INT(ERROR_ACCESS_DENIED, GetLastError());
  if (plain) CloseHandle(plain);

  EndHelper(&helper);
  DWORD result = WAIT_TIMEOUT;
  for (int i = 0; i < 500 && result == WAIT_TIMEOUT; i++) {
    result = WaitForSingleObject(held, 0);
    if (result == WAIT_TIMEOUT) Sleep(20);
  }
  CHECK_INT(WAIT_OBJECT_0, result);
  if (held) CloseHandle(held);
}

struct ChildSearch {
  DWORD ownProcess;
  HWND other;
  DWORD otherProcess;
  int count;
};

BOOL CALLBACK CountChild(HWND child, LPARAM param) {
  ChildSearch* search = (ChildSearch*)param;
  search->count++;
  DWORD process = 0;
  GetWindowThreadProcessId(child, &process);
  if (process != search->ownProcess && !search->other) {
    search->other = child;
    search->otherProcess = process;
  }
  return TRUE;
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void ChildOfAnotherProcessInsideOurWindow() {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kParentClass;
  CHECK(RegisterClassA(&wc) != 0, "cannot register the frame class");
  HWND frame = CreateWindowExA(0, kParentClass, "frame", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                               NULL, NULL, ConformanceInstance(), NULL);
  HWND own = CreateWindowExA(0, kParentClass, "own child", WS_CHILD, 0, 0, 50, 20, frame, NULL,
                             ConformanceInstance(), NULL);
  CHECK(frame && own, "creation failed");
  Helper helper;
  bool started = StartHelper(frame, &helper);
  CHECK(started, "the helper's child did not appear");
  if (started) {
    ChildSearch search = {GetCurrentProcessId(), NULL, 0, 0};
    EnumChildWindows(frame, CountChild, (LPARAM)&search);
    CHECK_INT(2, search.count);
    CHECK(search.other == helper.window, "found %p, the helper's is %p", (void*)search.other,
          (void*)helper.window);
    CHECK_INT(helper.processId, search.otherProcess);
    CHECK(GetParent(helper.window) == frame, "parent %p", (void*)GetParent(helper.window));
  }
  EndHelper(&helper);
  DestroyWindow(frame);
  UnregisterClassA(kParentClass, ConformanceInstance());
}

// For a window that is no child, IsWindowVisible and IsWindowEnabled say what
// its own style's WS_VISIBLE and WS_DISABLED say, whatever its owner (an
// owner is no parent); a child is visible only when its parent is too.
void VisibleAndEnabledFromTheStyle() {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kParentClass;
  CHECK(RegisterClassA(&wc) != 0, "cannot register the frame class");
  HWND hidden = CreateWindowExA(0, kParentClass, "hidden owner", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                100, NULL, NULL, ConformanceInstance(), NULL);
  HWND popup = CreateWindowExA(0, kParentClass, "popup", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, hidden,
                               NULL, ConformanceInstance(), NULL);
  HWND disabled = CreateWindowExA(0, kParentClass, "disabled",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_DISABLED, 0, 0, 100, 100,
                                  hidden, NULL, ConformanceInstance(), NULL);
  HWND child = CreateWindowExA(0, kParentClass, "child", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, hidden,
                               NULL, ConformanceInstance(), NULL);
  CHECK(hidden && popup && disabled && child, "creation failed");
  HWND windows[] = {hidden, popup, disabled};
  for (int i = 0; i < 3; i++) {
    DWORD style = (DWORD)GetWindowLongA(windows[i], GWL_STYLE);
    CHECK_INT((style & WS_VISIBLE) != 0, IsWindowVisible(windows[i]) != 0);
    CHECK_INT((style & WS_DISABLED) == 0, IsWindowEnabled(windows[i]) != 0);
  }
  CHECK_INT(1, IsWindowVisible(popup) != 0);
  CHECK_INT(0, IsWindowEnabled(disabled) != 0);
  CHECK((GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0, "the child lost WS_VISIBLE");
  CHECK_INT(0, IsWindowVisible(child) != 0);
  DestroyWindow(hidden);
  UnregisterClassA(kParentClass, ConformanceInstance());
}

}  // namespace

void RunCacheConformanceCases(void) {
  VisibleAndEnabledFromTheStyle();
  ProcessHandleTellsWhetherItRuns();
  ChildOfAnotherProcessInsideOurWindow();
}
