// The simulated desktop: what native tests use to lay out a desktop, drive it,
// and check what the logic did to it. The Win32 functions of winapi.h are
// implemented on top of this state.
//
// A test starts from sim::Reset(): one host process with one thread (the
// current thread), the plug-in module loaded in it, a 1024x768 screen, no
// windows, no files, the clock at 0 and an empty call log.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/winapi.h"

namespace sim {

void Reset();

// ---- Processes, threads, modules -------------------------------------------

DWORD HostProcess();                 // the host's process id
DWORD HostThread();                  // the host's thread, the current one after Reset
HINSTANCE PluginModule();            // the plug-in's instance, loaded in the host
const char* PluginPath();            // "C:\\TTBase\\Plugins\\nuv.dll"

// The host's executable is "C:\\TTBase\\TTBase.exe". A process's only module
// (EnumProcessModules) is its executable. OpenProcess fails (0) for an unknown
// or not openable process; ids of processes and threads never coincide.
// A builder window without Thread()/Process() gets a new process
// "C:\\Programs\\<class>.exe" with one thread.
DWORD AddProcess(const std::string& exePath, bool openable = true);
DWORD AddThread(DWORD processId);    // a new thread of that process
// The process ends: its windows are destroyed and its threads are gone.
// Handles opened on it stay valid (WaitForSingleObject gives WAIT_OBJECT_0 at
// once) and keep its id taken, as on Windows; the last CloseHandle frees it.
// Without an open handle the id is free at once.
void EndProcess(DWORD processId);
// A new process with the id of one that ended, as the system hands out ids
// again; 0 while the id is taken (a process, a thread, or an open handle).
DWORD ReuseProcessId(DWORD processId, const std::string& exePath, bool openable = true);
bool ProcessEnded(DWORD processId);  // also for an id no process has
// WaitForSingleObject on an OpenProcess handle needs SYNCHRONIZE access
// (WAIT_FAILED, ERROR_ACCESS_DENIED otherwise): WAIT_OBJECT_0 once the
// process ended, else WAIT_TIMEOUT after the clock moved by the timeout
// (INFINITE counts an unbounded wait). By default OpenProcess knows
// PROCESS_QUERY_LIMITED_INFORMATION; false makes it refuse that right with
// ERROR_ACCESS_DENIED, as Windows XP does.
void SetLimitedAccessKnown(bool known);
DWORD ThreadProcess(DWORD threadId);
void SetCurrentThread(DWORD threadId);

// GetModuleFileNameA for the plug-in module: the path it reports, or a failure.
void SetPluginPath(const std::string& path);
void FailModuleFileName(bool fail);

// LoadLibraryA("PSAPI.DLL") and its two exports.
void SetPsapi(bool library, bool enumProcessModules = true, bool getModuleFileNameEx = true);
int LoadedLibraries();               // LoadLibraryA calls not yet matched by FreeLibrary
// Every library lives in the system folder "C:\\windows\\system32"
// (GetSystemDirectoryA); LoadLibraryA and LoadLibraryExA take its bare name
// or its full path there, and any other folder has none (ERROR_MOD_NOT_FOUND).
// LoadLibraryExA accepts the flags 0 and LOAD_LIBRARY_SEARCH_SYSTEM32 and no
// file handle; SetLibrarySearchFlags(false) makes it refuse the flag with
// ERROR_INVALID_PARAMETER, as Windows before KB2533623 does.
void SetLibrarySearchFlags(bool supported);
// USER32 (GetModuleHandleA, or LoadLibraryA, which LoadedLibraries counts)
// exports InternalGetWindowText, unless this says
// it is missing. GetWindowTextA/W and GetWindowTextLengthA/W send WM_GETTEXT
// and WM_GETTEXTLENGTH to windows of the caller's own process (to a hung
// window of another thread: a wait that never ends) and read other
// processes' titles without a message; InternalGetWindowText never sends.
// Titles are UTF-16; the "A" calls convert through the ANSI code page, 1252
// ('?' for each unit it lacks; titles.cpp). Every window procedure is an
// ANSI one (Proc(), registered classes), so a "W" query of one passes
// through the code page; a builder window without Proc() answers as
// DefWindowProcW, with its exact title.
void SetInternalGetWindowText(bool present);
// LoadLibraryA("dwmapi.dll") and its DwmGetWindowAttribute (both present by
// default). The attribute DWMWA_CLOAKED (14, a DWORD) is 0 for every window
// unless SetCloaked gave another value; other attributes and sizes give
// E_INVALIDARG. FailDwmAttribute makes every call return that result without
// writing (S_OK: answer again).
void SetDwmapi(bool library, bool getWindowAttribute = true);
void SetCloaked(HWND window, DWORD value);
// What ntdll.dll's RtlGetVersion answers (LoadLibraryA("ntdll.dll"));
// by default 6.2.9200, Windows 8. PrintWindow takes PW_RENDERFULLCONTENT
// from 6.3 (Windows 8.1) on.
void SetWindowsVersion(DWORD major, DWORD minor, DWORD build);
bool WindowsAtLeast(DWORD major, DWORD minor);
void FailDwmAttribute(HRESULT result);
// The window manager's thumbnails. By default dwmapi.dll has none of
// DwmIsCompositionEnabled, DwmRegisterThumbnail, DwmUnregisterThumbnail,
// DwmUpdateThumbnailProperties and DwmQueryThumbnailSourceSize (a system
// without them, as far as a caller can tell); SetDwmThumbnails(true) gives
// all five, RemoveDwmExport leaves one out again. Composition is on unless
// SetComposition says otherwise; while it is off, registering fails with
// DWM_E_COMPOSITIONDISABLED. A registration needs a top-level destination of
// the calling process and another top-level source, else E_INVALIDARG; it
// lives until it is unregistered (destroying either window does not end it),
// and once its source is gone, updating its properties and asking the
// source size fail with E_INVALIDARG. The source size is the source's window
// rectangle's. Handles print as thumb1, thumb2, ...; properties print as
// (thumb, flags, {destination}, opacity, visible, client area only).
// FailDwmCall makes every call of that name return the result without doing
// anything (S_OK: work again).
void SetDwmThumbnails(bool present);
void RemoveDwmExport(const std::string& name);
void SetComposition(bool enabled);
void FailDwmCall(const std::string& call, HRESULT result);
struct ThumbnailInfo {
  HTHUMBNAIL thumbnail;
  HWND destination, source;
  DWM_THUMBNAIL_PROPERTIES properties;  // every field given so far; dwFlags: all flags given
  int updates;                          // DwmUpdateThumbnailProperties calls that took effect
};
std::vector<ThumbnailInfo> Thumbnails();  // the live registrations, oldest first
int OpenProcessHandles();            // OpenProcess results not yet closed
// EnumProcessModules and GetModuleFileNameExA need a handle opened with
// PROCESS_QUERY_INFORMATION and PROCESS_VM_READ (ERROR_ACCESS_DENIED
// otherwise). On request they fail for one process on an open handle, as for
// a process whose memory cannot be read (ERROR_PARTIAL_COPY).
void FailModuleQueries(DWORD processId, bool enumProcessModules, bool getModuleFileNameEx);

// ---- 64-bit Windows (WoW64) -------------------------------------------------

// By default the desktop is a 32-bit Windows: IsWow64Process gives FALSE for
// every process. SetWow64(true) makes it a 64-bit Windows on which the host
// and every process of AddProcess are 32-bit ones under WoW64 (TRUE).
// Add64BitProcess adds a native 64-bit process (IsWow64Process FALSE) and
// makes the desktop a 64-bit one. On a 64-bit process's threads the 32-bit
// call-window-procedure hooks do not run (the system never loads a 32-bit
// module there), so a request sent to one of its windows is answered by the
// window's procedure alone (for a builder window without Proc(), the default
// answer, at once). EnumProcessModules on it fails with ERROR_PARTIAL_COPY,
// as for every 32-bit caller; OpenProcess works as for any process.
// LoadLibraryA("KERNEL32.DLL") (also "KERNEL32", any case) gives the module
// that exports IsWow64Process and QueryFullProcessImageNameA, each of which a
// test can take away (as on Windows before XP SP2 and Vista); FreeLibrary
// releases it, LoadedLibraries() counts it. Both functions accept an
// OpenProcess handle or the current-process pseudo handle (HANDLE)-1, logged
// as currentProcess. QueryFullProcessImageNameA models flags 0 only: it
// copies the executable's path and sets *size to its length, or fails with
// ERROR_INSUFFICIENT_BUFFER, writing nothing, when *size has no room for the
// path and its NUL; it is logged with *size as given.
void SetWow64(bool wow64);
DWORD Add64BitProcess(const std::string& exePath, bool openable = true);
void SetKernelExports(bool isWow64Process, bool queryFullProcessImageName);

// ---- Windows ---------------------------------------------------------------

HICON NewIcon(const std::string& name); // a distinct icon handle, named in the log
// DestroyIcon (as the icon's program does) makes drawing it fail: DrawIconEx
// returns FALSE and draws nothing. Destroying an icon again, or one that is
// no icon, fails with ERROR_INVALID_CURSOR_HANDLE; the system's icons
// (LoadIconA(NULL, ...)) are shared and stay.
bool IconDestroyed(HICON icon);
// An icon of that width and height (NewIcon's are 32, SM_CXICON at 96 DPI).
HICON NewIcon(const std::string& name, int size);
int IconSize(HICON icon);            // 0 for a destroyed icon or none
// GetIconInfo gives copies of the icon's colour bitmap (32-bit) and mask
// (1-bit), of its size, which the caller deletes (LiveGdiObjects counts
// them); a destroyed icon or none fails (ERROR_INVALID_CURSOR_HANDLE).
//
// The executable's icon group RT_GROUP_ICON #1, its only one (groups added
// before are dropped), with one 32-bit image of each width (RT_ICON #1, #2,
// ... in that order). LoadLibraryExA with
// LOAD_LIBRARY_AS_DATAFILE opens a file that exists or has such a group
// (ERROR_FILE_NOT_FOUND otherwise), and FreeLibrary closes it;
// EnumResourceNamesA, FindResourceA, LoadResource, LockResource and
// SizeofResource give the group's directory (GRPICONDIR) and the images'
// bytes (a BITMAPINFOHEADER of twice the height, colours, mask).
// CreateIconFromResourceEx takes such an image (version 0x00030000) and makes
// an icon of cx (0: the image's width) named "image<width>", with
// "@<cx>" when scaled; the caller owns it and destroys it with DestroyIcon.
void SetIconGroup(const std::string& exePath, const std::vector<int>& widths);
// Another icon group of a file ("#7" is the id 7, any other text a name),
// replacing one of that name. EnumResourceNamesA gives the names first, in
// alphabetical order, then the ids in ascending order (a name as text lives
// only during the call, as Windows frees its ANSI copy); the images are
// RT_ICON #1, #2, ... across the groups in that order. LoadIconA (shared,
// 32 pixels) and LoadImageA (IMAGE_ICON; LR_SHARED, LR_DEFAULTSIZE) take a
// group of the plug-in's module (its path, PluginPath(), stands for the
// program's own file); FindResourceW and LoadLibraryExW as a data file
// read them as the A forms do.
void AddIconGroup(const std::string& path, const std::string& resource,
                  const std::vector<int>& widths);
// Made by this process and not destroyed: CreateIconFromResourceEx,
// CreateIconIndirect and LoadImageA without LR_SHARED.
int LiveMadeIcons();
// GetIconInfoExW gives GetIconInfo's bitmaps and where the icon was loaded
// from: the module's path and the group's id, or its name with id 0 (the
// system's icons: "USER32" and their id, as Windows 10 gives them); nothing
// for an icon made from bits (NewIcon, CreateIconIndirect,
// CreateIconFromResourceEx). USER32 exports it unless a test takes it away
// (as before Vista).
void SetGetIconInfoEx(bool present);
// An icon another program loaded from a group of the module at modulePath
// ("#7" or a name), of that size.
HICON NewResourceIcon(const std::string& name, int size, const std::string& modulePath,
                      const std::string& resource);
// As under Wine, where another process's icon handle is of no use here:
// GetIconInfo and GetIconInfoExW fail (ERROR_INVALID_CURSOR_HANDLE) and
// DrawIconEx draws nothing.
void MakeIconUnreadable(HICON icon);

// Describes a top-level window of another program. Windows made by Add() are
// placed below every window already there (topmost ones stay in the topmost
// band), so a test lists its desktop from the top of the z-order down.
// CreateWindowExA instead puts a new window at the top of its band, as Windows
// does. In the log a builder window is printed by its Name(), else its title,
// else its class; a created window by its title, else its class.
//
// A window without Proc() answers sent messages as DefWindowProcA does:
// WM_GETICON gives the Icons() (ICON_SMALL2 the small one or, when there is
// none, a small icon made from the big one, as Windows does), WM_GETTEXT the
// title; posted messages are only recorded (PostedTo). A window with Proc()
// runs it on the window's thread: sent messages call it at once, posted ones
// wait in its thread's queue. Parent() also sets WS_CHILD (GetParent reports
// a child's parent and a WS_POPUP window's owner, 0 otherwise, as documented);
// such a window is still enumerated with the top-level ones.
struct Window {
  explicit Window(const std::string& className);
  Window& Name(const std::string& logName); // how the call log prints it
  Window& Title(const std::string& text);     // ANSI, through the code page
  Window& Title(const std::u16string& text);  // UTF-16, as CreateWindowExW sets it
  Window& Thread(DWORD threadId);           // default: a new process and thread
  Window& Process(DWORD processId);         // a new thread of that process
  Window& Owner(HWND owner);
  Window& Parent(HWND parent);
  Window& Style(DWORD style);               // default WS_OVERLAPPEDWINDOW | WS_VISIBLE
  Window& ExStyle(DWORD exStyle);
  Window& Hidden();                         // clears WS_VISIBLE
  Window& Disabled();                       // sets WS_DISABLED
  Window& Tool();                           // sets WS_EX_TOOLWINDOW
  Window& Topmost();                        // sets WS_EX_TOPMOST
  Window& Minimized();
  Window& Maximized();
  // Default 100,100,500,400. While the window is minimized GetWindowRect
  // gives the iconic {-32000, -32000, -31840, -31972} as Windows does, and
  // this rectangle is its normal position (GetWindowPlacement).
  Window& Rect(int left, int top, int right, int bottom);
  Window& Icons(HICON small, HICON big);    // WM_GETICON answers
  Window& ClassIcons(HICON small, HICON big); // GCL_HICONSM / GCL_HICON
  Window& Hung();                           // never answers a sent message
  // A child window of parent (WS_CHILD): not top-level, so EnumWindows does
  // not meet it; EnumChildWindows of its parent or an ancestor does.
  Window& Child(HWND parent);
  // Takes this handle value when no window has it now, as the system hands
  // out the handle of a destroyed window again.
  Window& Handle(HWND reuse);
  Window& Proc(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> proc);
  HWND Add() const;

  struct Layout;
  std::shared_ptr<Layout> layout;
};

// SetWindowLongA/SetWindowLongPtrA with GWL_HWNDPARENT give a top-level
// window another owner (0: none) and return the previous one; an owner chain
// that leads back to the window is not refused.
std::vector<HWND> ZOrder();          // every top-level window, top first
// The window's own program gives it a new title, as SetWindowTextW does.
void SetTitle(HWND window, const std::u16string& title);
void SetHung(HWND window, bool hung);
// The window's thread stops answering now and answers again when the clock
// has moved on by that much: a wait without a bound on it still counts as an
// unbounded wait, and ends there (the clock moves to the end of the hang); a
// bounded one that the hang outlasts times out.
void HangFor(HWND window, DWORD milliseconds);
// Sends from other threads fail at once with this error (0: accepted again),
// as messages to a window of a higher integrity level do; kRefuseSilently
// fails them leaving the last error as it was, as Wine refuses a message it
// does not pass to that window.
constexpr DWORD kRefuseSilently = 0xFFFFFFFF;
void RefuseSends(HWND window, DWORD error);
// As under Wine: SendMessageTimeoutA with WM_GETICON to a window of another
// process fails at once and leaves the last error as it was. Default, as on
// Windows: the window answers it.
void RefuseIconQueriesBetweenProcesses(bool refuse);
// As under Wine: a SendMessageCallbackA request whose window is destroyed
// before it answered is called back once, with 0, when the caller next
// retrieves messages. Default: dropped without a callback.
void CallBackGoneWindows(bool callBack);
// The window's own program destroys it (and its owned windows), on its thread.
void Destroy(HWND window);
void SetForeground(HWND window);     // 0 = no foreground window; no rules, no z-order change
// Strict: SetForegroundWindow succeeds only from the foreground thread, a
// thread attached to it, or when there is no foreground window or the
// foreground lock timeout is 0. Default: every call succeeds.
// Activation as modelled: SetForegroundWindow, and ShowWindow with an
// activating command (SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWMAXIMIZED,
// SW_SHOWMINIMIZED) make the window the foreground window when the rules allow
// and bring it to the top of its band; SetWindowPos without SWP_NOACTIVATE
// makes it the foreground window (rules allowing) at the z-order asked for.
// SetActiveWindow works only for a window of the calling thread's input queue
// (its own thread or one attached) and also moves the foreground when the
// caller's queue holds the foreground. Hiding or minimizing the foreground
// window passes the foreground to the highest visible, enabled, unowned,
// non-minimized window, or to none. SW_MINIMIZE and SW_SHOWMINNOACTIVE also
// move the window to the bottom of its band, as Windows does. BringWindowToTop is SetWindowPos to
// HWND_TOP with SWP_NOMOVE | SWP_NOSIZE, so it activates as well.
// ShowWindowAsync only queues its command for the window's thread, whichever
// thread calls (Wine acts at once for the caller's own window; Windows posts
// it): the window changes when its thread next retrieves messages (Pump,
// PeekMessageA, GetMessageA on that thread; PumpThread), and never while the
// window is hung. QueuedShowCommands shows what is still waiting.
// Moving the activation away from a hung foreground window whose input queue
// the caller shares (attached, not its own thread) counts an unbounded wait:
// the deactivation is sent to that window's thread, which never answers.
// Likewise SetActiveWindow and SetForegroundWindow of a hung window of another
// thread that shares the caller's input: the activation is sent to its thread
// and waited for. Without shared input SetForegroundWindow only notifies the
// window's thread and does not wait.
// No notifications (WM_SHOWWINDOW, WM_WINDOWPOSCHANGED, WM_ACTIVATE...) are sent.
void StrictForeground(bool strict);
// ShowWindowAsync commands not yet carried out for the window, oldest first.
std::vector<int> QueuedShowCommands(HWND window);
// Pump on that thread, as if it retrieved its messages; the current thread
// stays as it was.
int PumpThread(DWORD threadId);
// Whether the two threads were attached with AttachThreadInput (either direction).
bool Attached(DWORD threadA, DWORD threadB);
void FailHook(int type);             // SetWindowsHookExA of that type fails (-1: none)
void FailAttach(bool fail);          // AttachThreadInput fails from now on
// As under Wine: detaching two threads after the foreground moved while
// they were attached (SetForegroundWindow, an activating ShowWindow...)
// leaves no foreground window at all. Default, as on Windows: the foreground
// stays where it was set.
void LoseForegroundOnDetach(bool lose);
void FailDeferWindowPos(bool fail);  // BeginDeferWindowPos returns 0 from now on
// CreateWindowExA of windows of that class ("" = any class) returns 0 from now on.
void FailWindowCreation(const std::string& className);

// ---- Messages, timers, hooks -----------------------------------------------

// Window procedures of registered classes: CreateWindowExA sends WM_NCCREATE
// (FALSE ends the creation) and WM_CREATE (-1 ends it), both with lParam 0,
// and then returns; a failed creation sends WM_DESTROY and WM_NCDESTROY.
// DestroyWindow works only on the window's own thread; it destroys the owned
// windows and children first, each getting WM_DESTROY and WM_NCDESTROY, and
// kills the window's timers. DefWindowProcA answers WM_NCCREATE with TRUE,
// WM_GETICON/WM_SETICON from the window's icons (0 until set), WM_GETTEXT,
// WM_GETTEXTLENGTH and WM_SETTEXT from the title, validates on WM_PAINT,
// sends WM_ERASEBKGND and WM_PRINTCLIENT with the DC on WM_PRINT as its
// PRF_ERASEBKGND and PRF_CLIENT flags ask (none to a hidden window with
// PRF_CHECKVISIBLE),
// destroys the window on WM_CLOSE, carries out WM_SYSCOMMAND SC_MINIMIZE,
// SC_MAXIMIZE, SC_RESTORE (as ShowWindow) and SC_CLOSE (WM_CLOSE), and gives
// 0 for everything else. SetTimer works only for windows of the calling
// thread; periods below 10 ms count as 10 ms, as in Windows.

struct Message {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Sending: SendMessageA (and SendMessageTimeoutA, UpdateWindow's WM_PAINT,
// creation's WM_NCCREATE/WM_CREATE, destruction's WM_DESTROY/WM_NCDESTROY)
// runs on the receiver's thread: the current thread switches to it for the
// duration, so GetCurrentThreadId/GetCurrentProcessId inside see the
// receiver. First the WH_CALLWNDPROC hooks (global ones and those of that
// thread, newest first, wParam 1 when sender and receiver are one thread),
// then the procedure. A hung window of another thread runs nothing:
// SendMessageA counts an unbounded wait and returns 0; SendMessageTimeoutA
// returns 0 with ERROR_TIMEOUT after advancing the clock by the timeout, also
// with SMTO_ABORTIFHUNG (a window that has just stopped answering does not
// count as hung yet: the worst case). A receiver of another thread that takes
// the message in time but whose handling moves the clock past the timeout (a
// procedure that sleeps, or waits on a thread that does not answer) still
// handles it to its end, as on Windows, where the sender only stops waiting:
// SendMessageTimeoutA then returns 0 with ERROR_TIMEOUT, after the handling.
// A send that timed out before the receiver took it is dropped, never delivered.
//
// Every message posted to a window, in the order posted, also after the window
// is destroyed (windows with a procedure also get it in their thread's queue).
std::vector<Message> PostedTo(HWND window);
// Delivers the queued messages of the current thread to their window
// procedures, until the queue is empty, in the order the real queue yields
// them: posted messages, WM_PAINT for invalid windows, due timers as WM_TIMER
// (one per due timer; its next period starts when it is delivered). A window
// that stays invalid after its WM_PAINT gets WM_PAINT again, as on the real
// window system; Pump still ends, through the paint spin bound (PaintSpins).
// Returns the number of messages dispatched. GetMessageA waits by advancing
// the clock to the thread's next timer; with nothing to wait for it counts an
// unbounded wait and returns 0 (WM_QUIT).
int Pump();
bool QuitPosted(int* exitCode = nullptr);  // PostQuitMessage was called (on any thread)

DWORD Now();                          // the clock in milliseconds (GetTickCount)
void Advance(DWORD milliseconds);     // moves the clock; due timers become WM_TIMER
                                      // at the next Pump/PeekMessageA/GetMessageA
bool TimerRunning(HWND window, UINT_PTR id);
std::vector<UINT_PTR> TimersOf(HWND window);  // the ids of its running timers, ascending

// Sent messages that would have waited for ever (SendMessageA to a hung
// window). Every test of the logic expects 0.
int UnboundedWaits();

// Installed hooks of that type. Hook handles print as hook1, hook2, ... in
// the order of installation. CallNextHookEx ignores its handle (null works)
// and continues after the hook that is running, as Windows does; outside a
// chain it returns 0. In the log, an lParam pointing to the event of the
// running chain prints as &CWPSTRUCT, &KBDLLHOOKSTRUCT or &MSLLHOOKSTRUCT.
int HookCount(int type);
// Calls the installed chain as the window system would and returns its result:
// newest hook first, each low-level hook on the thread that installed it (see
// Threads below: a hook whose thread does not take the call is skipped).
// The structure's time is Now(); mouseData as in MSLLHOOKSTRUCT (wheel delta
// in the high word). The window system itself only ever passes HC_ACTION.
// A key event whose chain result is 0 (no hook swallowed it; also with no
// hook at all) goes on as the key input below says; a mouse event goes nowhere.
// Key events are taken one at a time: KeyEvent called while an event is in
// the chain (from a hook) waits behind it and returns 0.
// scanCode is the event's scanCode as the keyboard reported it (0: none).
LRESULT KeyEvent(UINT message, DWORD vkCode, DWORD flags, int code = HC_ACTION,
                 DWORD scanCode = 0);
LRESULT MouseEvent(UINT message, DWORD mouseData, int code = HC_ACTION);
// Low-level hook calls that were skipped because their thread did not take
// them within the timeout.
int HooksTimedOut();
DWORD HookOwner(HHOOK hook);         // the thread that installed it; 0 for no hook

// ---- Threads (threads.cpp) ---------------------------------------------------
//
// CreateThread makes a thread of the caller's process whose start routine
// runs on a real thread of its own; still, exactly one piece of code runs at
// any time, so the simulation stays single-threaded. The new thread runs at
// once, until it first waits or ends; then the creator goes on. A
// CreateThread thread waits only in GetMessageA with nothing to retrieve, and
// runs again when:
//   - a low-level hook it installed is called (KeyEvent, SendInput,
//     MouseEvent): the hook runs on it and the event goes on with its result;
//   - another thread waits on an object (WaitForSingleObject): every such
//     thread retrieves what was posted to it (PostThreadMessageA, WM_QUIT
//     included) until it waits again or ends.
// The test's own thread (the host's, or whichever SetCurrentThread chose)
// never waits: its queue is retrieved only by Pump, PumpThread, PeekMessageA
// and GetMessageA, as before.
//
// A busy thread (SetBusy) stands for one that runs long code and retrieves no
// messages until the test clears it: Pump and PeekMessageA on it retrieve
// nothing, and every low-level hook it installed is skipped: the event waits
// for the thread up to the low-level hooks timeout (the clock advances by it,
// 1000 ms unless set: the bound of Windows 10), goes on to the next hook
// without it, and the hook is removed, as on Windows 7 and later (Wine 8
// waits 2 s, also skips every hook after it in the chain, and keeps the
// hook; the conformance case records it). A CreateThread thread that is not
// waiting in GetMessageA when its hook is called is treated the same way.
//
// WaitForSingleObject takes, besides process handles, events (CreateEventA, auto- or manual-reset) and
// thread handles (signaled once the start routine returned). When the object
// is not signaled after the other threads ran, the wait times out: the clock
// advances by the timeout; an INFINITE one counts an unbounded wait and fails.
// CloseHandle closes either. CreateThread logs its stack size, parameter and
// flags. Reset ends every such thread first: its
// GetMessageA returns WM_QUIT and its own code runs to the end.
void SetBusy(DWORD thread, bool busy);
void SetLowLevelHooksTimeout(DWORD milliseconds);
void FailThreadCreation(bool fail);  // CreateThread fails (ERROR_NOT_ENOUGH_MEMORY)
int RunningThreads();                // CreateThread threads not yet ended
int OpenEventHandles();              // CreateEventA results not yet closed
// The scheduling of a busy or single-core machine, where a thread woken by
// a message may run before the one that posted it goes on: from now on (until
// Reset) a message posted (PostMessageA, PostThreadMessageA) by one thread to
// another that waits for messages makes that thread retrieve its queue before
// the post returns. A CreateThread thread waits in GetMessageA; the test's
// own thread counts as waiting whenever no Pump of it runs and it is not
// busy (it stands for the host's idle message loop), and is pumped then.
// Default: the poster goes on, and the receiver runs at its next retrieval.
void RunReceiverFirst(bool on);

// ---- Key input after the hooks (input.cpp) ---------------------------------

// A key event that passes the low-level chain (KeyEvent or SendInput) updates
// the key state and is posted to the foreground window, in its thread's queue
// when it has a procedure, as the window message of the event's kind (the
// kind is not changed) with wParam the key without its side (VK_LMENU and
// VK_RMENU as VK_MENU, likewise Shift and Control) and lParam repeat count 1,
// bit 24 for LLKHF_EXTENDED, bit 29 for LLKHF_ALTDOWN, bits 30 and 31 for a
// key-up. No character messages are made. A swallowed event changes nothing.
// With no foreground window the event only changes the key state.
//
// SendInput queues its keyboard inputs behind the input already waiting and
// returns the number of inputs: called while no event is in the chain, it
// takes them (each through the chain, on the hooks' threads) before it
// returns, as Wine does; called from a hook, they are taken after the event
// in the chain and those before them (Wine runs them inside the call
// instead); a size other than sizeof(INPUT) or no array fails with
// ERROR_INVALID_PARAMETER. Mouse and hardware inputs are counted and do
// nothing; KEYEVENTF_UNICODE and KEYEVENTF_SCANCODE are not modelled (wVk is
// used). The hook sees the code and the scan code (wScan) as given (VK_MENU stays VK_MENU, as under
// Wine; send VK_LMENU for the left Alt), flags LLKHF_INJECTED, LLKHF_UP for a key-up,
// LLKHF_EXTENDED, and LLKHF_ALTDOWN when Alt is down (for Alt's own press,
// not its release), as Windows reports them. The kind follows the key state
// as the window system decides it: Alt's press is WM_SYSKEYDOWN (WM_KEYDOWN
// with Control down); Alt's release is WM_SYSKEYUP when no other key went
// down since Alt's press and Control is up, else WM_KEYUP; F10, and any key while Alt is down
// and Control is not, gives WM_SYSKEYDOWN / WM_SYSKEYUP; everything else
// WM_KEYDOWN / WM_KEYUP.
std::vector<Message> KeyMessages(HWND window); // the keyboard messages of PostedTo
bool KeyDown(DWORD vkCode);          // the key state: sided and sideless codes
// GetAsyncKeyState gives 0x8000 for a key that is down in this state (the
// keys the chain let through, and KeyUnseen's), and the low bit at the first
// query of that code after a key-down of it (a repeat too), then not again
// until the next key-down, as Windows does; a sided and its sideless code each have a
// bit of their own.
// The key goes down or up where no hook of this desktop sees it (the secure
// desktop, a program running as administrator in front): only the key state
// changes.
void KeyUnseen(DWORD vkCode, bool down);

// ---- Keys to text (text.cpp) --------------------------------------------------

// GetKeyState gives what GetAsyncKeyState gives (the thread's own view of
// the keys is not kept apart); GetKeyboardState 0x80 for each key down.
// GetKeyboardLayout gives the one layout of the desktop, for every thread:
// "en-US" (0x04090409, the default) or "de-DE" (0x04070407). ToUnicodeEx
// types, in that layout, the letters (Shift for capitals, Ctrl alone for
// control characters, Alt alone nothing), the digits and a few punctuation
// keys with and without Shift, AltGr (Ctrl+Alt) characters of the German
// layout (@ on Q, the euro sign on E), its umlauts and its Y and Z, Space,
// and Backspace, Tab, Enter and Escape as their control characters; every
// other key types nothing (0). The German acute accent (VK_OEM_6) is a dead
// key: -1 with its spacing form; the composition with the next key is not
// modelled, and the flags are ignored. CapsLock is not modelled.
void SetKeyboardLayout(const std::string& name);
// CharLowerBuffW and LCMapStringEx with LCMAP_LOWERCASE lower the capitals
// of ASCII, Latin-1, Greek and Cyrillic (one to one, as the system does for
// them). LCMapStringEx takes LCMAP_LOWERCASE, optionally with
// LCMAP_LINGUISTIC_CASING (else ERROR_INVALID_FLAGS), a source length of
// -1 (to its NUL, which it maps too) or more, and no version, reserved or
// sort handle; it gives the mapped length, or the length needed for a
// destination length of 0; a destination too small is 0 with
// ERROR_INSUFFICIENT_BUFFER. Source and destination may be one buffer.
// KERNEL32 exports it unless this says otherwise (Windows XP).
void SetLCMapStringEx(bool present);
char16_t FoldCase(char16_t c);

// ---- Painting ----------------------------------------------------------------

// IsWindowVisible: the window has WS_VISIBLE and so has each parent of a
// child window (an owner is no parent).
//
// A window has an update region (WM_PAINT at the next UpdateWindow or message
// retrieval) after InvalidateRect, and when it becomes visible: by ShowWindow,
// SetWindowPos or DeferWindowPos with SWP_SHOWWINDOW, or by being created with
// WS_VISIBLE. A size change invalidates all of a window whose class has
// CS_HREDRAW (width) or CS_VREDRAW (height), and a window of another class
// when it grows; the same geometry again and a move alone invalidate nothing
// (nothing else is overlapped or exposed: windows do not cover each other).
// Windows of the builder start valid, as if already painted.
// SWP_NOREDRAW is not modelled. A hidden window (or a child of a hidden
// parent) is never painted: InvalidateRect leaves it valid, and hiding a
// window empties its update region.
//
// BeginPaint, ValidateRect and DefWindowProcA's WM_PAINT validate. The update
// region is all or nothing: ValidateRect with a rectangle validates only when
// the rectangle covers the whole client area. A window whose WM_PAINT does
// not validate is given WM_PAINT again at every message retrieval
// (PeekMessageA with PM_REMOVE, GetMessageA, Pump); on the real window system
// its thread would spin for ever. Where the window would get its 100th
// WM_PAINT in a row without validating, the simulation instead counts a
// paint spin and validates it, so that message loops under test end.
// UpdateWindow sends WM_PAINT once per call.
int PaintSpins();  // every test of the logic expects 0

// ---- System parameters, screen ---------------------------------------------

// The primary monitor's rectangle and work area become (0, 0, width, height).
void SetScreen(int width, int height);
int MinAnimate();
void SetMinAnimate(int value);
DWORD ForegroundLockTimeout();
void SetForegroundLockTimeout(DWORD value);

// ---- Monitors and DPI (monitors.cpp) ---------------------------------------

// The desktop's monitors, the primary one first, in physical pixels. Reset
// gives one: (0, 0, 1024, 768), the work area the same, 96 DPI. The system
// DPI is the primary monitor's.
struct Monitor {
  RECT rect;
  RECT work;
  UINT dpi;
};
void SetMonitors(const std::vector<Monitor>& monitors);
int MonitorCount();
HMONITOR MonitorHandle(int index);   // printed as monitor1, monitor2, ... in the log
// MulDiv(length, dpi, 96): rounded to nearest, halves away from zero.
int ScaleForDpi(int length, UINT dpi);
//
// MonitorFromWindow, MonitorFromRect and MonitorFromPoint: the monitor with
// the largest share of the rectangle (the first of equals), the one holding
// the point (right and bottom edges outside); on none, as the flag says
// (NULL, the primary, or the nearest). A minimized window counts by its
// normal position, as on Windows (Wine 8 gives no monitor for a minimized
// window of another process). An unknown window goes by the flag too.
// GetCursorPos gives what SetCursorPos set (moved onto the nearest monitor;
// Reset puts it at 0, 0).
//
// DPI awareness: every thread starts DPI-unaware, as in a host without a
// manifest. SetThreadDpiAwarenessContext takes the pseudo contexts -1 ... -5
// and the values it and GetThreadDpiAwarenessContext hand back (0x10
// unaware, 0x11 system, 0x12 per monitor, 0x22 per monitor v2); anything
// else fails with ERROR_INVALID_PARAMETER. A window keeps the context of the
// thread that created it, and its procedure (registered classes) runs in it,
// as on Windows. A per-monitor aware thread sees physical pixels; an unaware
// one sees GetSystemMetrics' screen size, GetMonitorInfoA's rectangles and
// SystemParametersInfoA's fonts at 96 DPI, scaled by 96 / system DPI and
// rounded (as
// Wine does with one DPI for every monitor); window rectangles, positions and
// points are never virtualized, so geometry above 96 DPI is only faithful on
// a per-monitor aware thread. GetDpiForWindow: 96 for an unaware window,
// the system DPI for a system-aware one, its monitor's for a per-monitor one.
// SystemParametersInfoForDpi answers SPI_GETNONCLIENTMETRICS (both sizes)
// with the fonts at the DPI asked for. The fonts are "Segoe UI" of -12 at 96.
//
// The DPI functions are USER32's of Windows 10 1607 and are missing until
// SetDpiFunctions(true) (GetProcAddress fails, as on older systems).
void SetDpiFunctions(bool present);
bool DpiFunctions();
// As Wine 8: SetThreadDpiAwarenessContext refuses PER_MONITOR_AWARE_V2 (87).
void RefusePerMonitorV2(bool refuse);
// 0 unaware, 1 system, 2 per monitor, as GetAwarenessFromDpiAwarenessContext.
int ThreadDpiAwareness(DWORD threadId);
int WindowDpiAwareness(HWND window);

// ---- GDI -------------------------------------------------------------------

// DCs start with the system font, the black pen, the white brush, black text,
// OPAQUE background and, for memory DCs, a stock 1x1 bitmap. Fonts print in
// the log as font1, font2, ..., pens as pen1, ..., bitmaps as bitmap1, ...,
// system-colour brushes as menuBrush, highlightBrush, ...; DCs as paintDC,
// clientDC (GetDC), windowDC (GetWindowDC), screenDC (either for no window)
// and memDC (a second one alive at the same time as memDC2, and so on). Stock objects and system-colour
// brushes are never counted and must not be deleted.
int LiveGdiObjects();                 // fonts, pens and bitmaps not yet deleted
int LiveDCs();                        // DCs not yet released or deleted

// Misuse that Windows punishes with a leak or an error: deleting an object
// still selected into a DC (it stays alive), deleting a stock object, deleting
// or selecting what is not live, releasing a DC the wrong way (ReleaseDC of a
// memory DC, DeleteDC of a window DC, EndPaint without its paint DC), drawing
// on a DC that is not live. Every test of the logic expects none.
const std::vector<std::string>& GdiFaults();

// Makes every call of that name fail until cleared: "BeginPaint", "GetDC",
// "GetWindowDC", "CreateCompatibleDC", "CreateCompatibleBitmap",
// "CreateFontIndirectA" or "CreatePen". Reset clears them all.
void FailGdiCall(const std::string& call, bool fail = true);

// Every drawing call (Rectangle, DrawIconEx, DrawTextA, DrawTextW,
// PrintWindow, StretchBlt) with the state of its DC at that moment; call is
// its line in the call log (DrawTextW's text in UTF-8), text the UTF-16 text
// a DrawText call was given (DrawTextA's through the code page).
struct Drawing {
  std::string call;
  std::u16string text;
  std::string dc;
  HGDIOBJ font, pen, brush, bitmap;
  COLORREF textColor;
  int bkMode;
  int stretchMode;
};
const std::vector<Drawing>& Drawings();
// PrintWindow sends the window WM_PRINT with the DC, on the window's thread,
// flags PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED and also
// PRF_NONCLIENT without PW_CLIENTONLY; a window whose procedure answers
// WM_PRINTCLIENT draws into the caller's DC (its calls are in Drawings()).
// It returns TRUE for a memory DC. Nothing checks that the window is of the
// caller's process: on the real system another process cannot draw into the
// DC, and Wine's thumbnail of it stays black. A hung window counts an
// unbounded wait and gets nothing. PW_RENDERFULLCONTENT is refused
// (FALSE, ERROR_INVALID_PARAMETER, no WM_PRINT) before Windows 8.1 (see
// SetWindowsVersion) and for a window RefuseFullContentPrint names; taken, it
// asks the window as the flags without it do.
void RefuseFullContentPrint(HWND window, bool refuse = true);

void SetSysColor(int index, COLORREF color);  // what GetSysColor answers
// The colour a system-colour brush (its colour now) or a live brush of
// CreateSolidBrush paints with; false for anything else. Solid brushes print
// as brush1, brush2, ... and count as live GDI objects.
bool BrushColor(HGDIOBJ brush, COLORREF* color);
// High contrast (SystemParametersInfoA SPI_GETHIGHCONTRAST with a
// HIGHCONTRASTA of its size: HCF_HIGHCONTRASTON while on), off by default.
void SetHighContrast(bool on);
bool BitmapSize(HBITMAP bitmap, int* width, int* height); // false unless a live bitmap
// Bits per pixel of a live bitmap (0 for anything else). The display has 32.
// CreateCompatibleBitmap on the screen's or a window's DC gives 32; on a
// memory DC, the depth of the bitmap selected into it: 1 for a new memory
// DC, whose first bitmap is the system's 1x1 monochrome one (stockBitmap),
// which is also what a width or height of 0 gives (deleting that one counts
// as deleting a stock object: a caller skips empty sizes). GetObjectA describes
// bitmaps only; GetDeviceCaps answers BITSPIXEL and PLANES.
int BitmapBits(HBITMAP bitmap);

// ---- Accessibility events (winevents.cpp) -------------------------------------

// SetWinEventHook models out-of-context hooks (WINEVENT_OUTOFCONTEXT, with
// WINEVENT_SKIPOWNTHREAD and WINEVENT_SKIPOWNPROCESS), for every process and
// thread (0, 0) or one; WINEVENT_INCONTEXT is not modelled and fails with
// ERROR_INVALID_PARAMETER. Only the installing thread removes a hook
// (UnhookWinEvent is FALSE on any other, as documented). The window system
// raises EVENT_SYSTEM_FOREGROUND (OBJID_WINDOW, CHILDID_SELF, the thread of
// the new foreground window) whenever the foreground moves to another window
// by any path: activation, SetForeground, the foreground passed on when its
// window is hidden, minimized or destroyed. NotifyWinEvent (access.cpp)
// raises any event
// from the calling thread. An event waits for the hook's thread: the
// callback runs when that thread retrieves messages (Pump, PeekMessageA,
// GetMessageA), at once for a CreateThread thread waiting in GetMessageA.
int WinEventHookCount();
// As Wine 8: false makes the window system raise no EVENT_SYSTEM_FOREGROUND
// (NotifyWinEvent's events still arrive).
void RaiseForegroundEvents(bool raise);

// ---- Registry (registry.cpp) ----------------------------------------------------

// ADVAPI32.DLL (LoadLibraryA, any case, ".DLL" optional) exports
// RegOpenKeyExA, RegQueryValueExA and RegCloseKey; SetAdvapi(false) takes the
// library away (ERROR_MOD_NOT_FOUND). HKEY_CURRENT_USER holds the keys a test
// made: setting a value makes its key and every key above it; paths and
// names compare without case. RegOpenKeyExA of a missing key gives
// ERROR_FILE_NOT_FOUND; opened keys print as key1, key2, ... RegQueryValueExA
// gives ERROR_FILE_NOT_FOUND for a missing value, the type when asked, the
// size alone without a buffer, ERROR_MORE_DATA with the size needed when the
// buffer is too small. RegCloseKey of a key not open: ERROR_INVALID_HANDLE.
void SetAdvapi(bool present);
void SetRegistryValue(const std::string& key, const std::string& name, DWORD type,
                      const std::string& bytes);
void SetRegistryDword(const std::string& key, const std::string& name, DWORD value);
void RemoveRegistryValue(const std::string& key, const std::string& name);
int OpenRegistryKeys();

// dwmapi's DwmSetWindowAttribute models DWMWA_WINDOW_CORNER_PREFERENCE (33)
// alone: a DWORD of 0 to 3 for a window of the caller's process, taken from
// Windows 11 (SetWindowsVersion 10.0.22000 and later), E_INVALIDARG before
// and for anything else. The preference a window was given, -1 for none.
int CornerPreference(HWND window);

// The class background brush (GetClassLongA / SetClassLongA with
// GCL_HBRBACKGROUND): what RegisterClassA was given, until set anew.

// ---- Files, version resources, heap ----------------------------------------

// Paths compare case-insensitively, '/' and '\\' alike, and are taken as
// given (a bare name is not looked up in a Windows directory). Profile calls
// read these files with the window system's rules.
void WriteFile(const std::string& path, const std::string& content);
void RemoveFile(const std::string& path);
bool FileExists(const std::string& path);
void SetFileVersion(const std::string& path, DWORD ms, DWORD ls); // adds a version resource
                                                                  // (and the file if absent)
// The process heap: blocks lie below 4 GiB; new blocks without
// HEAP_ZERO_MEMORY are filled with 0xCD. A double free, a foreign pointer or a
// write past the end of a block aborts the process with a message.
void FailHeapAfter(int allocations);  // that many succeed, then all fail; -1: never fail (default)
void FailHeapAllocation(int index);   // only the allocation of that index from now (0 = next) fails
int LiveHeapBlocks();                 // blocks allocated since Reset and not yet freed
bool IsHeapBlock(const void* memory, size_t* size = nullptr); // a live block, and its size

// ---- Accessibility (access.cpp) --------------------------------------------

// NotifyWinEvent records every event, in order (not in the call log).
// WM_GETOBJECT reaches DefWindowProcA as any message and gets 0 there.
struct WinEvent {
  DWORD event;
  HWND window;
  LONG object;
  LONG child;
};
std::vector<WinEvent> WinEvents();
void ClearWinEvents();
// An in-context event hook (SetWinEventHook with WINEVENT_INCONTEXT, as a
// screen reader's DLL in the host's process): called at each NotifyWinEvent,
// on the raising thread, before NotifyWinEvent returns. Empty: none.
void SetInContextWinEventHook(std::function<void(const WinEvent&)> hook);
// oleacc.dll (LresultFromObject, ObjectFromLresult, CreateStdAccessibleObject),
// ole32.dll (CoInitializeEx, CoUninitialize, CoDisconnectObject) and
// oleaut32.dll (SysAllocString, SysAllocStringLen, SysFreeString,
// SysStringLen), each present unless this says otherwise.
void SetAccessLibraries(bool oleacc, bool ole32, bool oleaut32);
// Each thread's COM apartment, none at the start. CoInitializeEx enters one
// (S_OK), counts again in the same kind (S_FALSE) and refuses the other kind
// (RPC_E_CHANGED_MODE, counting nothing); CoUninitialize undoes one count
// and, at the last, leaves the apartment and releases what it had
// marshaled. SetApartment puts a thread in one as its own program did (one
// count). LresultFromObject needs an apartment on the calling thread, or a
// multithreaded one anywhere in its process (CO_E_NOTINITIALIZED otherwise,
// as measured under Wine); it takes one reference (QueryInterface of riid)
// and gives a positive result that ObjectFromLresult turns back into the
// object itself (in-process, as in the same apartment), releasing the one it
// held. CoDisconnectObject releases every reference still held for the
// object. CreateStdAccessibleObject gives, for a window and OBJID_WINDOW or
// OBJID_CLIENT, an object whose get_accRole of CHILDID_SELF is
// ROLE_SYSTEM_WINDOW or ROLE_SYSTEM_CLIENT (everything else E_NOTIMPL); it
// needs no apartment.
enum { APARTMENT_NONE, APARTMENT_STA, APARTMENT_MTA };
void SetApartment(DWORD thread, int kind);
int ApartmentOf(DWORD thread);
int ComInitCount(DWORD thread);
int MarshaledObjects();     // LresultFromObject results not taken or released yet
int LiveStandardObjects();  // CreateStdAccessibleObject objects not yet released
int LiveBstrs();            // SysAlloc* strings not yet freed
const std::vector<std::string>& AccessFaults();  // freeing what is not a live BSTR
// ClientToScreen and ScreenToClient: the client area starts at the window's
// corner (no frame is modelled, as for GetClientRect).
// LoadLibraryA of the plug-in's own path (PluginPath) gives its module and
// one more reference to it; FreeLibrary of the module drops one.
int PluginSelfReferences();

// ---- The call log ----------------------------------------------------------

// Every Win32 call the logic made, in order, as "Name(arg, arg, ...)": windows
// and icons by their log names, other handles and numbers in decimal, strings
// quoted. Output buffers are left out (GetWindowTextA(w, 256) shows the size
// only); rectangles print as {l, t, r, b}; LoadIconA/LoadCursorA print
// IDI_WINLOGO, IDI_APPLICATION, IDC_ARROW; process handles print as
// process:<exe name>, modules by their file name (PSAPI.DLL, nuv.dll, the
// exe's name); SystemParametersInfoA prints a value that is set
// ({cbSize, iMinAnimate} for SPI_SETANIMATION, the number for
// SPI_SETFOREGROUNDLOCKTIMEOUT) and & for a structure to fill.
const std::vector<std::string>& Log();
std::vector<std::string> LogOf(const std::vector<std::string>& names); // only these calls
void ClearLog();

}  // namespace sim
