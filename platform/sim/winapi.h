// The subset of the Win32 API that Nuv's logic calls, declared for the native
// build. Types, constants and signatures follow the documented Win32 ones;
// the simulated desktop (platform/sim) implements every function declared here.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define WINAPI
#define CALLBACK
#define APIENTRY
// Pastes the name into a struct tag that is never defined, so HWND is HWND__* and HDC is HDC__*:
// the compiler rejects one where the other is expected, and neither can be dereferenced. Handles
// typedefed as void* below give up that check.
#define DECLARE_HANDLE(name) typedef struct name##__* name

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// A fixed 32-bit type rather than unsigned long, which is 64 bits wide on many native targets.
// Structure sizes, packed colours and wrap-around all rest on this width, and the same holds for
// LONG.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
typedef short SHORT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
// Signed, so a window procedure can answer a negative number; titles.cpp checks for that before it
// treats an answer to WM_GETTEXT as a count of characters.
typedef LONG_PTR LRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
typedef BOOL* PBOOL;
typedef int* LPINT;
typedef DWORD* PDWORD;
typedef void* HANDLE;
// In C++ this is a different type from both char16_t and wchar_t, and wchar_t is 32 bits wide on
// many native targets. Text therefore moves between a std::u16string and a WCHAR buffer unit by
// unit, as CopyTitle does, and an L"" literal does not fit an LPCWSTR.
typedef unsigned short WCHAR;  // a UTF-16 code unit, as on Windows
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HHOOK);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HDWP);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HMONITOR);
DECLARE_HANDLE(DPI_AWARENESS_CONTEXT);
DECLARE_HANDLE(HWINEVENTHOOK);
DECLARE_HANDLE(HKEY);
// The same type as HINSTANCE, so the two mix without a cast and cannot be told apart by
// overloading. HICON and HCURSOR are paired in the same way.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// Any pen, font, brush or bitmap handle converts to this without a cast, but C++ needs a cast on
// the way back, for instance for the old object that SelectObject returns.
typedef void* HGDIOBJ;

// A placeholder signature. Cast the address from GetProcAddress to the function's real type before
// calling it, as a call through a mismatched type is undefined behaviour.
typedef INT_PTR (*FARPROC)();
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT (*HOOKPROC)(int, WPARAM, LPARAM);
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef void (*SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

// The result is unsigned, so a packed negative number has to go through SHORT: -5 is stored as
// 0xFFFB, which LOWORD gives as 65531 and (SHORT) turns back into -5. HIWORD needs the same for a
// wheel delta, where -120 reads as 65416.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// Puts a number where a name pointer is expected; the result must not be dereferenced. The WORD
// cast keeps 16 bits, so 65537 would become 1.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
// True when nothing is set above the low 16 bits: 32512 >> 16 is 0, while 65536 >> 16 is 1. A null
// pointer passes too, so check for null first where it has a meaning of its own.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
// Each half is cut to 16 bits first, so a negative low half cannot spill into the high one:
// MAKELPARAM(-1, 2) is 0x0002FFFF. The outer DWORD keeps the upper half of a 64-bit LPARAM zero
// even when the top bit of h is set.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)((WORD)(l) | ((DWORD)(WORD)(h) << 16)))
// Red ends up in the lowest byte: RGB(1, 2, 3) is 0x00030201, the reverse of the usual 0xRRGGBB
// notation. The BYTE casts drop anything above 255 instead of letting it leak into the next
// channel.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
// wParam is the buffer size in characters including the NUL and lParam the buffer. Whether a
// character is a byte or a UTF-16 unit depends on the A or W route, so AnsiProcForWide in
// titles.cpp hands an ANSI procedure a byte buffer of its own and converts the answer.
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define WM_USER 0x0400
#define WM_APP 0x8000

#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2

// Windows uses the low four bits of the wParam of WM_SYSCOMMAND itself, so mask them before
// comparing: 0xF022 & 0xFFF0 is SC_MINIMIZE.
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// Test this bit with &, not with == against a LONG. GetWindowLongA returns a signed 32-bit value,
// in which this bit alone reads as -2147483648, while the constant is +2147483648 where long has
// 64 bits.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME (0x00800000 + 0x00400000). A nonzero result of style &
// WS_CAPTION may mean just a border; a caption needs (style & WS_CAPTION) == WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// The sum of WS_CAPTION, WS_SYSMENU, WS_THICKFRAME and the minimize and maximize boxes: 0x00C00000
// + 0x00080000 + 0x00040000 + 0x00020000 + 0x00010000. WS_OVERLAPPED is zero and adds nothing, so
// no test for that bit can succeed.
#define WS_OVERLAPPEDWINDOW 0x00CF0000L

#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_NOACTIVATE 0x08000000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_DROPSHADOW 0x00020000

// The smallest int, a marker and not a position: recognise it before doing arithmetic, since
// subtracting even 1 from it overflows.
#define CW_USEDEFAULT ((int)0x80000000)

#define GWL_HWNDPARENT (-8)
// The same index as GWL_HWNDPARENT; what differs is the width of the value. SetWindowLongPtrA
// takes a LONG_PTR, which holds a whole handle, while the LONG of SetWindowLongA holds 32 bits of
// it.
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GCL_HICON (-14)
#define GCL_HICONSM (-34)

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// Equal to a null handle, so a lookup that found no window and is passed on as insertAfter means
// "to the top" rather than an error. The other HWND_ values here are markers as well, and none of
// them is a window to query.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)

// Most SWP_ flags switch something off, so zero flags means move, size, reorder and activate. With
// SWP_NOSIZE | SWP_NOMOVE (0x0003) the four coordinates are ignored.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_ASYNCWINDOWPOS 0x4000

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
// Shares the value 1 with SW_SHOWNORMAL, as SW_MAXIMIZE shares 3 with SW_SHOWMAXIMIZED; a switch
// that has both names of a pair as cases does not compile.
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CMONITORS 80

#define COLOR_MENU 4
// An index for GetSysColor. In a class's hbrBackground Windows expects the index plus one, so that
// index 0 is not mistaken for no brush: COLOR_WINDOW is given there as (HBRUSH)6.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14

#define IDC_ARROW MAKEINTRESOURCEA(32512)
// The same number as IDC_ARROW. The function called decides what it means: LoadIconA looks among
// icons, LoadCursorA among cursors.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)

// Hooks.
#define WH_CALLWNDPROC 4
#define WH_KEYBOARD_LL 13
#define WH_MOUSE_LL 14
#define HC_ACTION 0

#define LLKHF_EXTENDED 0x01
// Set for keys that come from SendInput and not from a keyboard. A low-level hook that itself
// sends keys needs this bit, or a mark in dwExtraInfo, to avoid reacting to its own input.
#define LLKHF_INJECTED 0x10
#define LLKHF_ALTDOWN 0x20
#define LLKHF_UP 0x80

// Virtual keys.
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_UP 0x26
#define VK_DOWN 0x28
// Low-level keyboard hooks report the left and right codes, while WM_KEYDOWN carries the common
// VK_SHIFT, VK_CONTROL or VK_MENU. Code that serves both has to compare with all three forms of a
// modifier.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_3 0xC0

// SendMessageTimeout.
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

// PeekMessage.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// System parameters.
#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETANIMATION 0x0048
#define SPI_GETHIGHCONTRAST 0x0042
#define SPI_SETANIMATION 0x0049
#define SPI_GETFOREGROUNDLOCKTIMEOUT 0x2000
// Here pvParam is the new timeout itself, cast to a pointer, whereas SPI_GETFOREGROUNDLOCKTIMEOUT
// takes the address of a DWORD to fill.
#define SPI_SETFOREGROUNDLOCKTIMEOUT 0x2001
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

// Drawing.
#define TRANSPARENT 1
#define OPAQUE 2
#define PS_SOLID 0
#define PS_NULL 5
#define HALFTONE 4
#define SRCCOPY ((DWORD)0x00CC0020)
#define DI_NORMAL 0x0003
#define DT_LEFT 0x00000000
// Takes effect only together with DT_SINGLELINE; without it the text stays at the top of the
// rectangle.
#define DT_VCENTER 0x00000004
#define DT_SINGLELINE 0x00000020
// Needed for text that is not a menu label, such as window titles: otherwise & marks an access
// key, and "R&D" is drawn as "RD" with the D underlined.
#define DT_NOPREFIX 0x00000800
#define DT_PATH_ELLIPSIS 0x00004000
#define PW_CLIENTONLY 0x00000001
#define PW_RENDERFULLCONTENT 0x00000002
#define PRF_CHECKVISIBLE 0x00000001
#define PRF_NONCLIENT 0x00000002
#define PRF_CLIENT 0x00000004
#define PRF_ERASEBKGND 0x00000008
#define PRF_CHILDREN 0x00000010
#define PRF_OWNED 0x00000020
#define BITSPIXEL 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PLANES 14
#define LF_FACESIZE 32

// Processes and memory.
#define PROCESS_VM_READ 0x0010
#define PROCESS_QUERY_INFORMATION 0x0400
#define SYNCHRONIZE 0x00100000L
#define WAIT_OBJECT_0 0L
#define WAIT_TIMEOUT 258L
// The same bits as INFINITE, but this is a result of a wait and INFINITE is a timeout. Both are
// unsigned, so they compare equal to a DWORD of all ones whether long has 32 or 64 bits.
#define WAIT_FAILED 0xFFFFFFFFUL
#define INFINITE 0xFFFFFFFFUL
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define HEAP_ZERO_MEMORY 0x00000008
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define MB_OK 0x00000000L

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_PARTIAL_COPY 299L
#define ERROR_NOACCESS 998L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_TIMEOUT 1460L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L

// The right and bottom edges lie outside the rectangle: left 100 and right 300 give a width of
// 200, with 299 as the last column. The edges may be negative on monitors left of or above the
// primary one.
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *LPMSG;

typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA;

typedef struct tagWNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// The members run in the reverse of the usual window, message, wParam, lParam order, so fill and
// read them by name.
typedef struct tagCWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
} CWPSTRUCT;

typedef struct tagKBDLLHOOKSTRUCT {
  DWORD vkCode;
  DWORD scanCode;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} KBDLLHOOKSTRUCT;

typedef struct tagMSLLHOOKSTRUCT {
  POINT pt;
  DWORD mouseData;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} MSLLHOOKSTRUCT;

// Set length to the structure's size before the call. rcNormalPosition is in workspace
// coordinates, which for top-level windows are shifted against GetWindowRect when a taskbar sits
// at the top or left of the screen.
typedef struct tagWINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
} WINDOWPLACEMENT;

typedef struct tagANIMATIONINFO {
  UINT cbSize;
  int iMinAnimate;
} ANIMATIONINFO;

typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA;

// cbSize tells the system which layout the caller has. With LONG at 32 bits a LOGFONTA takes 60
// bytes and this structure 344.
typedef struct tagNONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
  // Added with Windows Vista. Older systems accept only the size without this last member, 340
  // bytes instead of 344, or 500 instead of 504 in the wide structure.
  int iPaddedBorderWidth;
} NONCLIENTMETRICSA;

typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW;

typedef struct tagNONCLIENTMETRICSW {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
  int iPaddedBorderWidth;
} NONCLIENTMETRICSW;

typedef struct tagMONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

#define CCHDEVICENAME 32
// Starts with the same members as MONITORINFO, so its address can be cast to the LPMONITORINFO
// that GetMonitorInfoA takes. cbSize then shows whether there is room for szDevice: 72 bytes here
// against 40 there.
typedef struct tagMONITORINFOEXA {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
  CHAR szDevice[CCHDEVICENAME];
} MONITORINFOEXA;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes per row including padding to a 16-bit boundary: 5 pixels of 24 bits need 15 bytes and
  // take 16. Step from row to row with this and not with the width.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP;

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  // The major number is in the high word and the minor in the low one: 0x00060002 is 6.2. Compare
  // the MS half first and the LS half only when the MS halves are equal.
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// Window queries.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
HWND GetParent(HWND window);
HWND GetWindow(HWND window, UINT command);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);           // GWL_HWNDPARENT only
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value); // GWLP_HWNDPARENT only
// Returns the characters written without the NUL, at most maxCount - 1: a title of 10 with
// maxCount 5 gives 4 and a NUL. With a buffer and a positive maxCount the text is emptied first,
// so it is a valid string even if the window is gone or its thread never answers.
int GetWindowTextA(HWND window, LPSTR text, int maxCount);
// 0 stands for an empty title, an unknown window and an own window whose thread never answers
// alike. For a window of the caller's process the number is whatever its procedure returns for
// WM_GETTEXTLENGTH.
int GetWindowTextLengthA(HWND window);
int GetWindowTextW(HWND window, LPWSTR text, int maxCount);
int GetWindowTextLengthW(HWND window);
int GetClassNameA(HWND window, LPSTR name, int maxCount);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
HWND GetForegroundWindow(void);

// Icons and classes.
DWORD GetClassLongA(HWND window, int index);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
BOOL DestroyIcon(HICON icon);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);

// Window control.
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL SetWindowTextA(HWND window, LPCSTR text);
BOOL ShowWindow(HWND window, int command);
BOOL ShowWindowAsync(HWND window, int command);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
HDWP BeginDeferWindowPos(int count);
// Continue with the handle this returns, as it may differ from the one passed in. Null means that
// the batch is lost, and EndDeferWindowPos must not be called for it.
HDWP DeferWindowPos(HDWP info, HWND window, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags);
BOOL EndDeferWindowPos(HDWP info);
BOOL BringWindowToTop(HWND window);
HWND SetActiveWindow(HWND window);
BOOL SetForegroundWindow(HWND window);
BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach);
BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);

// Messages and timers.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The return value tells only whether the window answered; the answer itself goes to *result. An
// answer of 0 and a timeout are told apart by the return value alone.
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, DWORD_PTR* result);
BOOL SendMessageCallbackA(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          SENDASYNCPROC callback, ULONG_PTR data);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// A BOOL with three outcomes: 0 for WM_QUIT, -1 for an error and another nonzero value for a
// message. A bare while (GetMessageA(...)) would keep looping on an error.
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);
void PostQuitMessage(int exitCode);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Hooks.
HHOOK SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE module, DWORD threadId);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL UnhookWindowsHookEx(HHOOK hook);

// Drawing.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontIndirectW(const LOGFONTW* font);
HPEN CreatePen(int style, int width, COLORREF color);
// Returns the object that was selected before. Put it back before deleting the new one, because a
// GDI object must not be deleted while a device context holds it.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
BOOL DeleteDC(HDC dc);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker,
                UINT flags);
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
HDC CreateCompatibleDC(HDC dc);
// Pass the window's or screen's device context and not a fresh one from CreateCompatibleDC: that
// one holds a single monochrome pixel, so a bitmap compatible with it is monochrome too.
HBITMAP CreateCompatibleBitmap(HDC dc, int cx, int cy);
BOOL PrintWindow(HWND window, HDC dc, UINT flags);
int SetStretchBltMode(HDC dc, int mode);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL StretchBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy,
                DWORD rop);
int GetSystemMetrics(int index);
// validate.cpp reads nothing from the rectangle and only logs whether one was given. A null or
// nonexistent window gives FALSE and nothing is validated.
BOOL ValidateRect(HWND window, const RECT* rect);
int GetObjectA(HANDLE object, int size, LPVOID buffer);
int GetDeviceCaps(HDC dc, int index);

// Processes, modules, files and memory.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD GetCurrentThreadId(void);
DWORD GetCurrentProcessId(void);
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);
HANDLE GetProcessHeap(void);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
DWORD GetLastError(void);
void SetLastError(DWORD error);
DWORD GetTickCount(void);
void Sleep(DWORD milliseconds);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

// PSAPI, reached only through GetProcAddress on the module LoadLibraryA("PSAPI.DLL")
// returns; declared here so that the simulated desktop can hand out their addresses.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size, LPDWORD needed);
DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size);

// Titles without the window's thread, and the ANSI code page. USER32's
// InternalGetWindowText is reached only through GetProcAddress on the module
// GetModuleHandleA("USER32.DLL") returns.
#define CP_ACP 0
HMODULE GetModuleHandleA(LPCSTR name);
// Copies the stored title without entering the window procedure, so it cannot wait on a hung
// thread; for an own window that answers WM_GETTEXT itself the result may differ from
// GetWindowTextW. The text is emptied before the window is looked up.
int InternalGetWindowText(HWND window, LPWSTR text, int maxCount);
// A wideCount of -1 counts the NUL, an explicit count adds none. For "ab" and -1 a multiSize of 0
// returns 3, a multiSize of 2 returns 0 with ERROR_INSUFFICIENT_BUFFER, and 3 converts. Code pages
// other than CP_ACP are refused, flags are only logged, and usedDefault tells something only after
// a real conversion.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multi,
                        int multiSize, LPCSTR defaultChar, LPBOOL usedDefault);
// Counts and sizes work as in WideCharToMultiByte, but there is no fallback, as each byte has a
// unit: 0x80 becomes 0x20AC. One byte always gives one unit, so the count needed is known without
// converting.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int multiCount, LPWSTR wide,
                        int wideSize);

// The window manager's attributes (dwmapi.dll), reached only through
// GetProcAddress on the module LoadLibraryA("dwmapi.dll") returns.
typedef LONG HRESULT;
typedef void* PVOID;
#define S_OK ((HRESULT)0)
// The cast to the 32-bit HRESULT makes the value negative. Where long has 64 bits the bare
// constant is positive and would never equal a returned HRESULT.
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_HANDLE ((HRESULT)0x80070006L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, PVOID value, DWORD size);
// The window manager's thumbnails and its composition state (dwmapi.dll),
// reached the same way. The properties structure is byte-packed, as in the
// system's header.
typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;
typedef HANDLE HTHUMBNAIL;
typedef HTHUMBNAIL* PHTHUMBNAIL;
// Each flag in dwFlags announces one member of the properties structure; a member whose flag is
// missing is ignored, whatever it holds.
#define DWM_TNP_RECTDESTINATION 0x1
#define DWM_TNP_RECTSOURCE 0x2
#define DWM_TNP_OPACITY 0x4
#define DWM_TNP_VISIBLE 0x8
#define DWM_TNP_SOURCECLIENTAREAONLY 0x10
#pragma pack(push, 1)
// Packing puts fVisible right after the single opacity byte, at offset 37, and makes the size 45
// bytes. With normal alignment they would be 40 and 48, and the system would read the last two
// members from the wrong place.
typedef struct _DWM_THUMBNAIL_PROPERTIES {
  DWORD dwFlags;
  RECT rcDestination;
  RECT rcSource;
  BYTE opacity;
  BOOL fVisible;
  BOOL fSourceClientAreaOnly;
} DWM_THUMBNAIL_PROPERTIES, *PDWM_THUMBNAIL_PROPERTIES;
#pragma pack(pop)
#define DWM_E_COMPOSITIONDISABLED ((HRESULT)0x80263001L)
HRESULT DwmIsCompositionEnabled(BOOL* enabled);
HRESULT DwmRegisterThumbnail(HWND destination, HWND source, PHTHUMBNAIL thumbnail);
HRESULT DwmUnregisterThumbnail(HTHUMBNAIL thumbnail);
HRESULT DwmUpdateThumbnailProperties(HTHUMBNAIL thumbnail,
                                     const DWM_THUMBNAIL_PROPERTIES* properties);
HRESULT DwmQueryThumbnailSourceSize(HTHUMBNAIL thumbnail, PSIZE size);
// The system's true version (GetVersionExA answers what the program's
// manifest allows), from ntdll.dll through GetProcAddress.
typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, RTL_OSVERSIONINFOW, *PRTL_OSVERSIONINFOW;
// Returns a status in which 0 is success, the opposite of a BOOL. Set dwOSVersionInfoSize first;
// the structure takes 276 bytes, 20 for the numbers and 256 for the text.
LONG RtlGetVersion(PRTL_OSVERSIONINFOW version);


// Loading from the system folder: LoadLibraryExA models the flags 0 and
// LOAD_LIBRARY_SEARCH_SYSTEM32; LoadLibraryA and LoadLibraryExA take a bare
// name or a full path in the system folder "C:\windows\system32".
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
// LOAD_LIBRARY_AS_DATAFILE: a file's resources alone (see sim::SetIconGroup).
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
// The wide form models LOAD_LIBRARY_AS_DATAFILE alone and with
// LOAD_LIBRARY_SEARCH_SYSTEM32 (a bare name from the system folder only).
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
// Returns the length without the NUL when the path fits, and the size needed with the NUL when it
// does not: a path of 19 units gives 19 for a buffer of 20 but 20 for a buffer of 19. A result not
// below size therefore means failure.
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

// Resources of a data file, and icons made from them.
DECLARE_HANDLE(HRSRC);
typedef void* HGLOBAL;
typedef BYTE* PBYTE;
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define LR_DEFAULTCOLOR 0x00000000
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
// The name may be a number made by MAKEINTRESOURCEA, so check IS_INTRESOURCE before reading it as
// a string. Copy a real string if it is needed after the callback returns.
typedef BOOL(CALLBACK* ENUMRESNAMEPROCA)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy,
                               UINT flags);
// GetIconInfo makes new bitmaps for hbmMask and hbmColor, and the caller has to delete both. For a
// black and white icon hbmColor is null and the mask holds two images one above the other, so a 16
// by 16 icon has a mask 32 high.
typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;
BOOL GetIconInfo(HICON icon, PICONINFO info);
// USER32 of Vista and later, reached through GetProcAddress only.
typedef struct _ICONINFOEXW {
  DWORD cbSize;
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
  WORD wResID;
  WCHAR szModName[MAX_PATH];
  WCHAR szResName[MAX_PATH];
} ICONINFOEXW, *PICONINFOEXW;
BOOL GetIconInfoExW(HICON icon, PICONINFOEXW info);
HICON CreateIconIndirect(PICONINFO info);
#define IMAGE_ICON 1
#define LR_DEFAULTSIZE 0x00000040
// The system keeps a shared icon and hands it out again, so do not pass it to DestroyIcon; without
// this flag the caller owns the icon and destroys it.
#define LR_SHARED 0x00008000
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HBITMAP CreateBitmap(int cx, int cy, UINT planes, UINT bits, const void* data);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
// KERNEL32 functions of Windows XP SP2 and Vista, reached only through
// GetProcAddress on the module LoadLibraryA("KERNEL32.DLL") returns; declared
// here so that the simulated desktop can hand out their addresses. Both take
// the current-process pseudo handle, (HANDLE)-1, as Windows does.
BOOL IsWow64Process(HANDLE process, PBOOL wow64);
// size goes both ways: the capacity of the buffer on entry, the length without the NUL on success.
// Set it again before each call.
BOOL QueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR name, PDWORD size);

// ---- Threads and events (platform/sim/threads.cpp) ----

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// INFINITE and the WAIT_ results are with the process functions above.
#define STILL_ACTIVE 0x00000103L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_INVALID_THREAD_ID 1444L

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, LPDWORD threadId);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
BOOL SetEvent(HANDLE event);
// WaitForSingleObject (declared with the process functions) also takes
// events and thread handles.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// The top bit means that the key is down now, which makes the SHORT negative: test for < 0 rather
// than for nonzero, as the lowest bit may be set on its own.
SHORT GetAsyncKeyState(int vk);

// ---- Monitors and DPI (platform/sim/monitors.cpp) ----

#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001

typedef BOOL (*MONITORENUMPROC)(HMONITOR, HDC, LPRECT, LPARAM);
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);

// Awareness contexts as the system takes them; what it hands back are other
// values that stand for the same awareness, accepted as well.
#define DPI_AWARENESS_CONTEXT_UNAWARE ((DPI_AWARENESS_CONTEXT)-1)
#define DPI_AWARENESS_CONTEXT_SYSTEM_AWARE ((DPI_AWARENESS_CONTEXT)-2)
#define DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE ((DPI_AWARENESS_CONTEXT)-3)
#define DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 ((DPI_AWARENESS_CONTEXT)-4)
#define DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED ((DPI_AWARENESS_CONTEXT)-5)
#define USER_DEFAULT_SCREEN_DPI 96
// USER32 functions of Windows 10 1607, reached only through GetProcAddress on
// the module GetModuleHandleA/LoadLibraryA("USER32.DLL") gives; declared here
// so that the simulated desktop can hand out their addresses.
DPI_AWARENESS_CONTEXT SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT context);
DPI_AWARENESS_CONTEXT GetThreadDpiAwarenessContext(void);
DPI_AWARENESS_CONTEXT GetWindowDpiAwarenessContext(HWND window);
int GetAwarenessFromDpiAwarenessContext(DPI_AWARENESS_CONTEXT context);
// Divide by USER_DEFAULT_SCREEN_DPI for the scale: 144 / 96 is 1.5, so 16 pixels become 24. An
// invalid window gives 0, which must not be used as a divisor.
UINT GetDpiForWindow(HWND window);
BOOL SystemParametersInfoForDpi(UINT action, UINT uiParam, PVOID pvParam, UINT winIni, UINT dpi);

// ---- Synthesized input (platform/sim/input.cpp) ----

#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define INPUT_HARDWARE 2

#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
// wScan then holds a UTF-16 unit and wVk is 0. A character outside the basic plane takes two
// units, each with its own press and release.
#define KEYEVENTF_UNICODE 0x0004
#define KEYEVENTF_SCANCODE 0x0008

#define VK_F10 0x79
#define WM_CHAR 0x0102
#define WM_SYSCHAR 0x0106
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define SC_KEYMENU 0xF100
#define ERROR_INVALID_PARAMETER 87L

typedef struct tagMOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} MOUSEINPUT;

typedef struct tagKEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} KEYBDINPUT;

typedef struct tagHARDWAREINPUT {
  DWORD uMsg;
  WORD wParamL;
  WORD wParamH;
} HARDWAREINPUT;

// type says which member of the union is read. The union is as large as MOUSEINPUT, so in a 64-bit
// build the structure takes 40 bytes even for a key: 4 for type, 4 of padding and 32. SendInput is
// given this size and not that of KEYBDINPUT.
typedef struct tagINPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
    HARDWAREINPUT hi;
  };
} INPUT, *LPINPUT;

UINT SendInput(UINT count, LPINPUT inputs, int size);

// ---- Keys to text, and text compared as the system compares it (text.cpp) ----

#define VK_BACK 0x08
#define VK_SPACE 0x20
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_RIGHT 0x27
#define WM_DEADCHAR 0x0103

DECLARE_HANDLE(HKL);
#define LCMAP_LOWERCASE 0x00000100
#define LCMAP_LINGUISTIC_CASING 0x01000000
SHORT GetKeyState(int vk);
BOOL GetKeyboardState(BYTE* keys);
HKL GetKeyboardLayout(DWORD threadId);
// A negative result means a dead key. On Windows the call itself can change the pending dead-key
// state, so a lookup made only to see the text may disturb what the user types next.
int ToUnicodeEx(UINT vk, UINT scanCode, const BYTE* keys, LPWSTR text, int size, UINT flags,
                HKL layout);
DWORD CharLowerBuffW(LPWSTR text, DWORD length);
// Reached only through GetProcAddress on KERNEL32 (LCMapStringExProc).
int LCMapStringEx(LPCWSTR localeName, DWORD flags, LPCWSTR source, int sourceLength,
                  LPWSTR destination, int destinationLength, LPVOID version, LPVOID reserved,
                  LPARAM sortHandle);
#include "platform/sim/access.h"
// ---- Accessibility events (platform/sim/winevents.cpp) ----

typedef void (*WINEVENTPROC)(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                             LONG child, DWORD thread, DWORD time);
#define EVENT_SYSTEM_FOREGROUND 0x0003
// Zero, so it cannot be tested with &: a hook is out of context when WINEVENT_INCONTEXT is not
// set. Such events arrive through the message loop of the thread that set the hook, which has to
// keep running.
#define WINEVENT_OUTOFCONTEXT 0x0000
#define WINEVENT_SKIPOWNTHREAD 0x0001
#define WINEVENT_SKIPOWNPROCESS 0x0002
#define WINEVENT_INCONTEXT 0x0004
// OBJID_WINDOW, CHILDID_SELF and NotifyWinEvent are with Active
// Accessibility (access.h).
HWINEVENTHOOK SetWinEventHook(DWORD eventMin, DWORD eventMax, HMODULE module, WINEVENTPROC proc,
                              DWORD processId, DWORD threadId, DWORD flags);
BOOL UnhookWinEvent(HWINEVENTHOOK hook);

// ---- High contrast, class backgrounds, solid brushes, corners ----

#define HCF_HIGHCONTRASTON 0x00000001
typedef struct tagHIGHCONTRASTA {
  UINT cbSize;
  DWORD dwFlags;
  LPSTR lpszDefaultScheme;
} HIGHCONTRASTA;
#define GCL_HBRBACKGROUND (-10)
DWORD SetClassLongA(HWND window, int index, LONG value);
HBRUSH CreateSolidBrush(COLORREF color);
// dwmapi's, reached through GetProcAddress as DwmGetWindowAttribute is.
HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size);

// ---- The registry (ADVAPI32, platform/sim/registry.cpp) ----
// Reached only through GetProcAddress on the module
// LoadLibraryA("ADVAPI32.DLL") gives.
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef BYTE* LPBYTE;
// The LONG step makes the value negative, so it is sign-extended to 0xFFFFFFFF80000001 in a 64-bit
// build, as Windows defines it. Without that step the upper half would be zero and the key would
// not compare equal.
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define KEY_QUERY_VALUE 0x0001
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4
#define ERROR_MORE_DATA 234L
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Returns the error code itself, 0 for success, and not a BOOL. size is in bytes both ways, and a
// REG_SZ value may have been stored without its NUL, so end the string before using it.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
LONG RegCloseKey(HKEY key);
