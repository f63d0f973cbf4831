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

DWORD AddProcess(const std::string& exePath, bool openable = true);
DWORD AddThread(DWORD processId);    // a new thread of that process
DWORD ThreadProcess(DWORD threadId);
void SetCurrentThread(DWORD threadId);

// GetModuleFileNameA for the plug-in module: the path it reports, or a failure.
void SetPluginPath(const std::string& path);
void FailModuleFileName(bool fail);

// LoadLibraryA("PSAPI.DLL") and its two exports.
void SetPsapi(bool library, bool enumProcessModules = true, bool getModuleFileNameEx = true);
int LoadedLibraries();               // LoadLibraryA calls not yet matched by FreeLibrary
int OpenProcessHandles();            // OpenProcess results not yet closed

// ---- Windows ---------------------------------------------------------------

HICON NewIcon(const std::string& name); // a distinct icon handle, named in the log

// Describes a top-level window of another program. Windows made by Add() are
// placed below every window already there (topmost ones stay in the topmost
// band), so a test lists its desktop from the top of the z-order down.
struct Window {
  explicit Window(const std::string& className);
  Window& Name(const std::string& logName); // how the call log prints it
  Window& Title(const std::string& text);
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
  Window& Rect(int left, int top, int right, int bottom); // default 100,100,500,400
  Window& Icons(HICON small, HICON big);    // WM_GETICON answers
  Window& ClassIcons(HICON small, HICON big); // GCL_HICONSM / GCL_HICON
  Window& Hung();                           // never answers a sent message
  Window& Proc(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> proc);
  HWND Add() const;

  struct Spec;
  std::shared_ptr<Spec> spec;
};

std::vector<HWND> ZOrder();          // every top-level window, top first
void SetHung(HWND window, bool hung);
void SetForeground(HWND window);     // 0 = no foreground window
// Strict: SetForegroundWindow succeeds only from the foreground thread, a
// thread attached to it, or when there is no foreground window or the
// foreground lock timeout is 0. Default: every call succeeds.
void StrictForeground(bool strict);
bool Attached(DWORD threadA, DWORD threadB);
void FailAttach(bool fail);          // AttachThreadInput fails from now on

// ---- Messages, timers, hooks -----------------------------------------------

struct Message {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Messages posted to windows that have no window procedure (other programs'
// windows), in the order posted.
std::vector<Message> PostedTo(HWND window);
// Delivers the queued messages of the current thread to their window
// procedures, until the queue is empty; due timers are delivered as WM_TIMER.
// Returns the number of messages dispatched.
int Pump();
bool QuitPosted(int* exitCode = nullptr);

DWORD Now();                          // the clock in milliseconds
void Advance(DWORD milliseconds);     // moves the clock; due timers become WM_TIMER
bool TimerRunning(HWND window, UINT_PTR id);

// Sent messages that would have waited for ever (SendMessageA to a hung
// window). Every test of the logic expects 0.
int UnboundedWaits();

int HookCount(int type);
// Calls the installed chain as the window system would and returns its result.
LRESULT KeyEvent(UINT message, DWORD vkCode, DWORD flags);
LRESULT MouseEvent(UINT message, DWORD mouseData);

// ---- System parameters, screen ---------------------------------------------

void SetScreen(int width, int height);
int MinAnimate();
void SetMinAnimate(int value);
DWORD ForegroundLockTimeout();
void SetForegroundLockTimeout(DWORD value);

// ---- GDI -------------------------------------------------------------------

int LiveGdiObjects();                 // fonts, pens and bitmaps not yet deleted
int LiveDCs();                        // DCs not yet released or deleted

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

// ---- The call log ----------------------------------------------------------

// Every Win32 call the logic made, in order, as "Name(arg, arg, ...)": windows
// and icons by their log names, other handles and numbers in decimal, strings
// quoted.
const std::vector<std::string>& Log();
std::vector<std::string> LogOf(const std::vector<std::string>& names); // only these calls
void ClearLog();

}  // namespace sim
