// State of the simulated window system shared by windows.cpp, messages.cpp and
// system.cpp: processes, threads, windows in z-order, classes, the clock.
#pragma once

#include <deque>
#include <functional>
#include <list>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/sim/internal.h"

namespace sim {
namespace state {

struct Process {
  std::string exePath;
  bool openable = true;
  HMODULE exeModule = nullptr;
  bool failEnumModules = false;   // FailModuleQueries
  bool failModuleFileName = false;
  bool ended = false;             // EndProcess; the id stays taken while handles are open
};

struct Thread {
  DWORD process = 0;
  std::deque<MSG> queue;  // posted messages, oldest first
  HWND active = nullptr;  // the thread's active window
  bool quit = false;      // PostQuitMessage was called and WM_QUIT not yet retrieved
  int quitCode = 0;
  DWORD dpiContext = 0x10;  // DPI awareness context (monitors.cpp); unaware
};

struct Class {
  std::string name;
  HINSTANCE instance = nullptr;
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  UINT style = 0;
  HBRUSH background = nullptr;  // GCL_HBRBACKGROUND
};

struct Win {
  HWND handle = nullptr;
  std::string className;
  std::u16string title;          // UTF-16, as the window system keeps it
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND owner = nullptr;
  HWND parent = nullptr;
  RECT rect{};
  DWORD thread = 0;
  bool topLevel = true;          // stands in the z-order lists
  bool builder = false;          // described by a test, not created by CreateWindowExA
  bool hung = false;
  bool hangEnds = false;         // HangFor: the thread answers again at hungUntil
  DWORD hungUntil = 0;
  DWORD refuseSends = 0;         // error with which sends from other threads fail at once
  bool invalid = false;          // has an update region
  bool restoreToMaximized = false;
  HICON smallIcon = nullptr;     // WM_GETICON / WM_SETICON answers
  HICON bigIcon = nullptr;
  HICON madeUpSmallIcon = nullptr;  // ICON_SMALL2's answer made from bigIcon
  HICON madeUpFrom = nullptr;       // the big icon it was made from
  HICON classSmallIcon = nullptr;
  HICON classBigIcon = nullptr;
  WNDPROC wndProc = nullptr;     // registered classes
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> proc;  // builder windows
  std::list<HWND>::iterator place;  // position in its band, when linked
  bool linked = false;
  bool destroying = false;
  UINT classStyle = 0;           // CS_HREDRAW, CS_VREDRAW of a registered class
  int paintsRetrieved = 0;       // WM_PAINT retrieved since it was last validated
  DWORD dpiContext = 0x10;       // the creating thread's DPI awareness context
};

struct Timer {
  UINT period = 0;
  DWORD due = 0;
  DWORD thread = 0;
  TIMERPROC proc = nullptr;
};

struct Hook {
  HHOOK handle = nullptr;
  int type = 0;
  HOOKPROC proc = nullptr;
  HINSTANCE module = nullptr;
  DWORD thread = 0;   // 0 = every thread
  DWORD owner = 0;    // the installing thread
};

struct TimerKey {
  HWND window;
  UINT_PTR id;
  bool operator==(const TimerKey& other) const {
    return window == other.window && id == other.id;
  }
};
struct TimerKeyHash {
  size_t operator()(const TimerKey& key) const {
    return std::hash<const void*>()(key.window) * 31 + std::hash<UINT_PTR>()(key.id);
  }
};

struct World {
  DWORD nextId = 100;
  DWORD hostProcess = 0;
  DWORD hostThread = 0;
  DWORD currentThread = 0;
  HINSTANCE pluginModule = nullptr;
  std::unordered_map<DWORD, Process> processes;
  std::unordered_map<DWORD, Thread> threads;

  std::unordered_map<const void*, Win> windows;
  std::list<HWND> topmost;  // topmost band, top first
  std::list<HWND> normal;   // the other top-level windows, top first
  std::vector<Class> classes;
  std::vector<HWND> invalid;  // windows with an update region
  // Every message posted to a window, in order; kept after the window is gone.
  std::unordered_map<const void*, std::vector<Message>> posted;

  HWND foreground = nullptr;
  bool strictForeground = false;
  bool failAttach = false;
  int failHookType = -1;         // SetWindowsHookExA of this type fails
  std::vector<std::pair<DWORD, DWORD>> attachments;
  // LoseForegroundOnDetach: the foreground window when each attachment was
  // made; detaching after the foreground moved leaves no foreground window.
  bool loseForegroundOnDetach = false;
  bool refuseIconQueriesBetweenProcesses = false;
  std::vector<HWND> foregroundAtAttach;  // parallel to attachments

  DWORD now = 0;
  std::unordered_map<TimerKey, Timer, TimerKeyHash> timers;
  std::vector<Hook> hooks;  // oldest first
  UINT_PTR nextTimerId = 0x8000;  // ids of timers without a window
  int hookCount = 0;        // hooks installed since reset, for their names
  int unboundedWaits = 0;
  int hooksTimedOut = 0;    // low-level hook calls skipped for a thread that did not take them
  bool quitPosted = false;
  int quitCode = 0;

  std::unordered_map<std::string, HICON> systemIcons;  // LoadIconA/LoadCursorA(NULL, ...)
  bool failDefer = false;
  std::vector<std::string> refusedClasses;  // FailWindowCreation
  int minAnimate = 1;
  DWORD foregroundLockTimeout = 200000;
  int paintSpins = 0;       // windows that kept being given WM_PAINT without validating
  bool highContrast = false;
};

World& W();

// GetWindowRect's answer: the rectangle, or the iconic one while minimized.
RECT CurrentRect(const Win& w);

// Null when the handle is no window.
Win* Find(HWND window);
DWORD NewId();
DWORD ProcessOfThread(DWORD thread);
void CreateThread(DWORD thread, DWORD process);

// Z-order moves within and between the two bands.
void Unlink(Win& w);
void LinkTop(Win& w);     // top of its band (by WS_EX_TOPMOST)
void LinkBottom(Win& w);  // bottom of its band
void LinkAfter(Win& w, HWND after);

// Delivery of a sent message on the receiver's thread: hooks of type
// WH_CALLWNDPROC first, then the procedure. Not logged; does not look at hung.
// wide: sent as SendMessageW sends it (text messages carry UTF-16).
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide = false);
// The answer of a window without procedure, and DefWindowProcA.
LRESULT DefaultAnswer(Win& w, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the procedure of a window directly (DispatchMessageA), no hooks.
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide = false);

// ---- Titles (titles.cpp) ----

// A window without a procedure of its own answers a "W" message as
// DefWindowProcW: WM_GETTEXT and WM_GETTEXTLENGTH in UTF-16 units.
LRESULT DefaultWideAnswer(Win& w, UINT message, WPARAM wParam, LPARAM lParam);
// Every procedure of the simulation is an ANSI one: a "W" WM_GETTEXT reaches
// it with an ANSI buffer, and the answer is converted, as Windows converts it.
LRESULT AnsiProcForWide(const std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>& proc,
                        HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void DestroyTree(HWND window);
// ShowWindow without the log line; returns the previous visibility.
bool ShowState(Win& w, int command);
void SetInvalid(Win& w, bool invalid);
void KillTimersOf(HWND window);

// Whether the window's thread does not answer now; a hang of HangFor is over
// once the clock has reached its end.
bool NotAnswering(Win& w);
// A wait without a bound for the window's thread, from the current thread:
// true at once for the current thread and for a thread that answers. For one
// that does not answer it counts an unbounded wait; the wait ends when the
// hang does (the clock moves to its end, true) or never (false).
bool WaitForThreadOf(Win& w);

// The foreground rule of StrictForeground for the current thread.
bool MayTakeForeground();
bool AttachedThreads(DWORD a, DWORD b);
void DeactivateForeground(HWND next);
// SetActiveWindow and SetForegroundWindow on a window of another thread that
// shares the caller's input: the activation is sent to that thread and waited
// for (WaitForThreadOf).
bool WaitForActivation(Win& w);
// Makes the window the foreground window when the rules allow; brings it to the top.
bool Activate(HWND window);
// The foreground window was hidden or minimized: pass the foreground on.
void ForegroundGone(HWND window);
// After every change of W().foreground (winevents.cpp): a foreground that
// moved to a window raises EVENT_SYSTEM_FOREGROUND.
void ForegroundMoved();

// ---- Painting (paint.cpp) ----

// Whether the window can be painted: it and each parent it has are visible.
bool Drawable(const Win& w);
// After the window was shown, hidden, moved or sized: a window that has just
// become visible is invalid, one whose size changed as its class styles or
// its growth ask; one that cannot be drawn has no update region.
void Reshaped(Win& w, bool wasVisible, const RECT& before);
// A message retrieval takes the window's WM_PAINT. False when the window has
// been given WM_PAINT so often without validating that the simulation counts
// a paint spin and validates it: the message is then not given.
bool PaintRetrieved(Win& w);
// DefWindowProcA's WM_PRINT: WM_ERASEBKGND and WM_PRINTCLIENT as its flags ask.
LRESULT DefaultPrint(Win& w, WPARAM dc, LPARAM flags);

// ---- Monitors and DPI (monitors.cpp) ----

// The current thread's DPI awareness: 0 unaware, 1 system, 2 per monitor.
int ThreadAwareness();
// The DPI at which the current thread sees the system's metrics: 96 when it
// is unaware, the system DPI (the primary monitor's) otherwise.
UINT ContextDpi();
// The primary monitor's size as the current thread sees it.
void PrimarySize(int* width, int* height);
// A length of the physical desktop as an unaware thread sees it.
int ToContext(int length);

// While it lives, the current thread runs in the window's awareness, as the
// window system runs a window's procedure; registered classes only.
struct WindowDpiScope {
  explicit WindowDpiScope(const Win& w);
  ~WindowDpiScope();
  DWORD thread;
  DWORD saved;
};

// ---- Commands carried out by a window's thread (async.cpp) ----

// The thread retrieves messages: it first carries out the ShowWindowAsync
// commands queued for its windows that answer, in the order given.
void CarryOutShowCommands(DWORD thread);

// Switches the current thread for the lifetime of the object.
struct OnThread {
  explicit OnThread(DWORD thread) : saved(W().currentThread) {
    if (thread) W().currentThread = thread;
  }
  ~OnThread() { W().currentThread = saved; }
  DWORD saved;
};

// The five fonts of a NONCLIENTMETRICSA or NONCLIENTMETRICSW: Segoe UI of
// the given (negative) height, normal weight, the caption's bold.
template <typename Metrics>
void SetNonClientFonts(Metrics* metrics, LONG height) {
  decltype(metrics->lfCaptionFont) font{};
  font.lfHeight = height;
  font.lfWeight = 400;
  font.lfCharSet = 1;  // DEFAULT_CHARSET
  const char face[] = "Segoe UI";
  for (size_t i = 0; i < sizeof face; i++)
    font.lfFaceName[i] = static_cast<std::remove_reference_t<decltype(font.lfFaceName[0])>>(face[i]);
  metrics->lfCaptionFont = font;
  metrics->lfSmCaptionFont = font;
  metrics->lfMenuFont = font;
  metrics->lfStatusFont = font;
  metrics->lfMessageFont = font;
  metrics->lfCaptionFont.lfWeight = 700;
}

}  // namespace state
}  // namespace sim
