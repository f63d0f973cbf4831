// Shared machinery of the simulated desktop's parts: handles, log names, the
// call log and the reset of every part. Not for tests; tests use sim.h.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace sim {
namespace internal {

// A fresh handle value, distinct from every other handle of any kind and
// below 4 GiB, so it fits the 32-bit cells that window longs, class longs and
// the host's records use. Never 0.
void* NewHandle();

// The name a handle is printed with in the call log; unnamed handles print in
// decimal, null as 0.
void SetName(const void* handle, const std::string& name);
std::string NameOf(const void* handle);

// Argument formatting for the log.
std::string Arg(const void* handle);
std::string Arg(long long number);
std::string Str(const char* text);  // quoted, or 0 for a null pointer

// The ANSI code page (titles.cpp): UTF-16 to ANSI, '?' for each unit
// without a byte, and back; UTF-8 for the log, half a surrogate pair as \uD83D.
std::string ToAnsi(const std::u16string& text);
std::u16string FromAnsi(const std::string& text);
std::string Utf8(const std::u16string& text);

// KERNEL32 exports LCMapStringEx (text.cpp).
bool LCMapStringExPresent();

// Appends "name(a, b, ...)" to the call log.
void LogCall(const std::string& name, const std::vector<std::string>& args);

// Each part of the simulation registers how it returns to the state after
// sim::Reset(); registration happens from a static initializer in that part.
struct ResetHook {
  explicit ResetHook(void (*reset)());
};

// ---- Between the parts (windows.cpp/messages.cpp/system.cpp on one side,
// gdi.cpp/files.cpp/heap.cpp on the other) ----

// Implemented by the window part.
bool WindowExists(HWND window);
// PrintWindow's request: WM_PRINT to the window, sent on its thread.
void SendPrint(HWND window, HDC dc, UINT printWindowFlags);
bool WindowRect(HWND window, RECT* rect);   // false when the window does not exist
bool IsInvalid(HWND window);                // has an update region
void Validate(HWND window);                 // BeginPaint/EndPaint empty it
bool IsHung(HWND window);                   // does not answer now
void CountUnboundedWait();                  // a wait that would never end
// A wait without a bound for the window's thread (state::WaitForThreadOf):
// false when it would never end.
bool WaitForWindowThread(HWND window);

// Implemented by the message part: the window is being destroyed, and
// requests to it that it has not answered will never be answered.
void RequestsOfGoneWindow(HWND window);
// Implemented by the icon part (icons.cpp): a live icon, as far as known
// (false for a destroyed one and for none).
bool IconDrawable(HICON icon);
void RegisterIcon(HICON icon, int size, bool shared);
// Where a registered icon was loaded from, as GetIconInfoExW gives it.
void SetIconSource(HICON icon, const std::u16string& module, WORD id);
// LoadIconA and LoadImageA of a module's icon group: 0 with
// ERROR_RESOURCE_NAME_NOT_FOUND when it has none; size 0 is the group's
// first image's; shared ones (LoadIcon, LR_SHARED) are one handle per
// module and resource.
HICON LoadIconResource(HINSTANCE instance, LPCSTR name, int size, bool shared);
// LoadLibraryExA with LOAD_LIBRARY_AS_DATAFILE: a module for the file's
// resources, or null (ERROR_FILE_NOT_FOUND) when there is no such file;
// FreeDataFile is false for a module that is not one of them.
HMODULE LoadDataFile(const char* path);
bool FreeDataFile(HMODULE module);

// Implemented by the GDI part: a new live bitmap, as GetIconInfo makes.
HBITMAP NewBitmap(int width, int height, int bits);
// A live bitmap's size; false for none or a deleted one.
bool BitmapSize(HBITMAP bitmap, int* width, int* height);

// Implemented by the thread part (threads.cpp): threads made by CreateThread,
// each on a real thread of its own, one running at a time.
bool ThreadBusy(DWORD thread);       // sim::SetBusy
DWORD LowLevelHooksTimeout();
bool IsRunnerThread(DWORD thread);   // made by CreateThread and not ended
// Runs a low-level hook on that thread, which takes the call only while it
// waits for messages; false when it does not.
bool CallOnThread(DWORD thread, HOOKPROC proc, int code, WPARAM wParam, LPARAM lParam,
                  LRESULT* result);
// GetMessageA of a CreateThread thread with nothing to retrieve: the turn
// goes back until something may have arrived (true) or the simulation is
// reset (false: the wait ends with WM_QUIT). False at once on the test's own
// thread, which never waits.
bool WaitForMessages();
bool CloseSyncHandle(HANDLE handle); // an event or thread handle
// A message was posted to that thread (sim::RunReceiverFirst): when the mode
// is on and the thread waits for messages, it retrieves them now.
void Posted(DWORD thread);
// Implemented by the message part: a Pump of that thread runs now.
bool PumpingThread(DWORD thread);
// Implemented by system.cpp: WaitForSingleObject on an OpenProcess handle;
// false when the handle is none.
bool WaitOnProcess(HANDLE handle, DWORD milliseconds, DWORD* result);
bool OnOwnThread();                  // the running code is a CreateThread thread's
void StopThreads();                  // Reset: every such thread ends

// Implemented by the input part: a keyboard event the low-level chain did not
// swallow updates the key state and reaches the program in front.
void KeyPassed(UINT message, DWORD vkCode, DWORD flags);
// Implemented by the message part: one keyboard event through the low-level
// chain, then KeyPassed when no hook swallowed it.
LRESULT KeyChain(UINT message, DWORD vkCode, DWORD flags, int code, DWORD scanCode = 0);

// Implemented by the library part (libraries.cpp): the modules other than
// PSAPI. LoadOtherLibrary sets known when the name is one of them and returns
// the module, or null when it is missing; FreeOtherLibrary is false for a
// module that is not one of them; OtherExport sets the error when it fails.
HMODULE LoadOtherLibrary(const char* name, bool* known);
// A library by its bare name (system.cpp), or by a name that may carry the
// system folder (libraries.cpp); both set ERROR_MOD_NOT_FOUND for any other.
HMODULE LoadBareLibrary(const char* name);
HMODULE LoadSystemLibrary(const char* name);
bool FreeOtherLibrary(HMODULE module);
FARPROC OtherExport(HMODULE module, const char* name);
int OtherLibrariesLoaded();
// Implemented by access.cpp: oleacc.dll, ole32.dll and oleaut32.dll, as the
// library part's functions above (AccessExport false for another module),
// and the plug-in's own module loaded again by its path.
HMODULE LoadAccessLibrary(const char* name, bool* known);
bool FreeAccessLibrary(HMODULE module);
bool AccessExport(HMODULE module, const char* name, FARPROC* proc);
int AccessLibrariesLoaded();
bool LoadPluginItself(const char* name, HMODULE* module);
bool FreePluginItself(HMODULE module);
// Implemented by dwm.cpp: dwmapi's thumbnail and composition functions, or
// null when the desktop has none or that one is left out.
FARPROC DwmExport(const char* name);
// Implemented by libraries.cpp: USER32 exports GetIconInfoExW.
bool GetIconInfoExPresent();
// Implemented by the monitor part: USER32 has the DPI functions of 1607.
bool DpiFunctionsPresent();

// Implemented by winevents.cpp: the accessibility events waiting for that
// thread reach their callbacks (a message retrieval on it).
void DeliverWinEvents(DWORD thread);
// NotifyWinEvent's event, from the current thread, to the out-of-context hooks.
void RaiseWinEvent(DWORD event, HWND window, LONG object, LONG child);

// Implemented by the GDI part: a DC for BeginPaint, GetDC and GetWindowDC.
HDC NewWindowDC(HWND window, const char* how);

// ---- 64-bit Windows (wow64.cpp) ----

// Whether a process (a thread's process) is a native 64-bit one; 0 is none.
bool Native64Process(DWORD process);
bool Native64Thread(DWORD thread);
// KERNEL32 as LoadLibraryA, FreeLibrary and GetProcAddress see it: each
// returns false when the name or module is not KERNEL32's, and the caller
// goes on with the other modules.
bool LoadKernel(LPCSTR name, HMODULE* module);
bool FreeKernel(HMODULE module, BOOL* result);
bool KernelExport(HMODULE module, LPCSTR name, FARPROC* proc);
int KernelLoads();  // LoadLibraryA("KERNEL32.DLL") calls not yet freed

// Implemented by system.cpp: the process an OpenProcess handle stands for,
// 0 when the handle is none.
DWORD ProcessOfHandle(HANDLE handle);

}  // namespace internal
}  // namespace sim
