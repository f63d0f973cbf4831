// Conformance cases of the window manager's thumbnails (dwmapi.dll), of
// PrintWindow's PW_RENDERFULLCONTENT and of the system version behind it.
// Natively the simulated desktop is given the thumbnail functions and a
// Windows 10 version for these cases; Wine 8 has the thumbnail functions
// only as stubs, which the cases record.
#include "platform/conformance/check.h"

namespace {

const char kDwmCaseClass[] = "NuvConformanceDwm";

typedef HRESULT(WINAPI* DwmCaseComposition)(BOOL* enabled);
typedef HRESULT(WINAPI* DwmCaseRegister)(HWND destination, HWND source, PHTHUMBNAIL thumbnail);
typedef HRESULT(WINAPI* DwmCaseUnregister)(HTHUMBNAIL thumbnail);
typedef HRESULT(WINAPI* DwmCaseUpdate)(HTHUMBNAIL thumbnail,
                                       const DWM_THUMBNAIL_PROPERTIES* properties);
typedef HRESULT(WINAPI* DwmCaseSourceSize)(HTHUMBNAIL thumbnail, PSIZE size);
typedef LONG(WINAPI* DwmCaseVersion)(PRTL_OSVERSIONINFOW version);

// WM_PRINT messages the case window received.
int dwmCasePrints = 0;

LRESULT CALLBACK DwmCaseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINT) ++dwmCasePrints;
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND DwmCaseWindow(DWORD exStyle, DWORD style, HWND parent, int width, int height) {
  return CreateWindowExA(exStyle, kDwmCaseClass, "dwm case", style, 20, 20, width, height, parent,
                         NULL, ConformanceInstance(), NULL);
}

// Registers a thumbnail of one window of this process in another, asks its
// source size, shows it and unregisters it. Windows (and the simulated
// desktop) answer each call with S_OK while composition is on; the source
// size is the source's window size. A second unregistration and a source
// that is no window fail. Wine 8 exports the functions, says composition is
// off and fails the registration: the preview there is always the capture.
void ThumbnailOfAWindowOfThisProcess() {
  HMODULE dwmapi = LoadLibraryA("dwmapi.dll");
  CHECK(dwmapi != NULL, "no dwmapi.dll");
  if (!dwmapi) return;
  DwmCaseComposition composition =
      (DwmCaseComposition)(void (*)(void))GetProcAddress(dwmapi, "DwmIsCompositionEnabled");
  DwmCaseRegister registerThumbnail =
      (DwmCaseRegister)(void (*)(void))GetProcAddress(dwmapi, "DwmRegisterThumbnail");
  DwmCaseUnregister unregisterThumbnail =
      (DwmCaseUnregister)(void (*)(void))GetProcAddress(dwmapi, "DwmUnregisterThumbnail");
  DwmCaseUpdate update =
      (DwmCaseUpdate)(void (*)(void))GetProcAddress(dwmapi, "DwmUpdateThumbnailProperties");
  DwmCaseSourceSize sourceSize =
      (DwmCaseSourceSize)(void (*)(void))GetProcAddress(dwmapi, "DwmQueryThumbnailSourceSize");
  CHECK(composition && registerThumbnail && unregisterThumbnail && update && sourceSize,
        "exports: composition %d, register %d, unregister %d, update %d, source size %d",
        composition != NULL, registerThumbnail != NULL, unregisterThumbnail != NULL,
        update != NULL, sourceSize != NULL);
  HWND destination = DwmCaseWindow(WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, NULL, 200, 100);
  HWND source = DwmCaseWindow(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, NULL, 300, 240);
  HWND child = source ? DwmCaseWindow(0, WS_CHILD | WS_VISIBLE, source, 50, 40) : NULL;
  CHECK(destination && source && child, "creation failed");
  if (composition && registerThumbnail && unregisterThumbnail && update && sourceSize &&
      destination && source && child) {
    BOOL enabled = FALSE;
    HRESULT enabledResult = composition(&enabled);
    HTHUMBNAIL thumbnail = NULL;
    HRESULT registered = registerThumbnail(destination, source, &thumbnail);
    printf("dwm: DwmIsCompositionEnabled 0x%08lx (%d), DwmRegisterThumbnail 0x%08lx\n",
           (unsigned long)enabledResult, (int)enabled, (unsigned long)registered);
    if (ConformanceOnWine()) {
      // What makes the preview fall back to the capture there.
      CHECK(enabledResult != S_OK || !enabled || registered != S_OK,
            "Wine showed a thumbnail: composition 0x%08lx (%d), registration 0x%08lx",
            (unsigned long)enabledResult, (int)enabled, (unsigned long)registered);
      if (registered == S_OK && thumbnail) unregisterThumbnail(thumbnail);
    } else if (enabledResult == S_OK && !enabled) {
      // Vista and 7 with composition turned off.
      CHECK(registered != S_OK, "registered with composition off");
    } else {
      CHECK_INT(S_OK, enabledResult);
      CHECK_INT(S_OK, registered);
      CHECK(thumbnail != NULL, "no thumbnail handle");
      SIZE size = {0, 0};
      CHECK_INT(S_OK, sourceSize(thumbnail, &size));
      RECT rect;
      GetWindowRect(source, &rect);
      CHECK_INT(rect.right - rect.left, size.cx);
      CHECK_INT(rect.bottom - rect.top, size.cy);
      DWM_THUMBNAIL_PROPERTIES properties;
      memset(&properties, 0, sizeof properties);
      properties.dwFlags = DWM_TNP_RECTDESTINATION | DWM_TNP_OPACITY | DWM_TNP_VISIBLE |
                           DWM_TNP_SOURCECLIENTAREAONLY;
      properties.rcDestination.right = 150;
      properties.rcDestination.bottom = 120;
      properties.opacity = 255;
      properties.fVisible = TRUE;
      properties.fSourceClientAreaOnly = FALSE;
      CHECK_INT(S_OK, update(thumbnail, &properties));
      CHECK_INT(S_OK, unregisterThumbnail(thumbnail));
      CHECK(unregisterThumbnail(thumbnail) != S_OK, "unregistered twice");
      HTHUMBNAIL none = NULL;
      CHECK(registerThumbnail(destination, NULL, &none) != S_OK, "a thumbnail of no window");
      CHECK(registerThumbnail(destination, child, &none) != S_OK, "a thumbnail of a child window");
    }
  }
  if (child) DestroyWindow(child);
  if (source) DestroyWindow(source);
  if (destination) DestroyWindow(destination);
  FreeLibrary(dwmapi);
}

// ntdll's RtlGetVersion answers the system's version with the plain
// structure. Wine answers the version its prefix is set to.
bool SystemVersion(RTL_OSVERSIONINFOW* version) {
  memset(version, 0, sizeof *version);
  version->dwOSVersionInfoSize = sizeof *version;
  HMODULE ntdll = LoadLibraryA("ntdll.dll");
  CHECK(ntdll != NULL, "no ntdll.dll");
  if (!ntdll) return false;
  DwmCaseVersion getVersion = (DwmCaseVersion)(void (*)(void))GetProcAddress(ntdll, "RtlGetVersion");
  CHECK(getVersion != NULL, "no RtlGetVersion");
  LONG status = getVersion ? getVersion(version) : -1;
  CHECK_INT(0, status);
  FreeLibrary(ntdll);
  printf("dwm: RtlGetVersion %lu.%lu.%lu\n", (unsigned long)version->dwMajorVersion,
         (unsigned long)version->dwMinorVersion, (unsigned long)version->dwBuildNumber);
  CHECK(status == 0 && version->dwMajorVersion >= 5, "version %lu.%lu",
        (unsigned long)version->dwMajorVersion, (unsigned long)version->dwMinorVersion);
  return status == 0;
}

// From Windows 8.1 (6.3) PrintWindow takes PW_RENDERFULLCONTENT and, for a
// window of this process, asks it to draw as without the flag. Wine takes
// the flag whatever version it reports.
void PrintWindowWithFullContent() {
  RTL_OSVERSIONINFOW version;
  if (!SystemVersion(&version)) return;
  bool from81 = version.dwMajorVersion > 6 ||
                (version.dwMajorVersion == 6 && version.dwMinorVersion >= 3);
  HWND window = DwmCaseWindow(WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, NULL, 120, 80);
  HDC screen = GetDC(NULL);
  HDC memory = screen ? CreateCompatibleDC(screen) : NULL;
  HBITMAP bitmap = screen ? CreateCompatibleBitmap(screen, 121, 81) : NULL;
  CHECK(window && screen && memory && bitmap, "setup failed");
  if (window && memory && bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    dwmCasePrints = 0;
    BOOL printed = PrintWindow(window, memory, PW_RENDERFULLCONTENT);
    printf("dwm: PrintWindow(PW_RENDERFULLCONTENT) %d, %d WM_PRINT\n", (int)printed,
           dwmCasePrints);
    if (from81 || ConformanceOnWine()) {
      CHECK(printed, "PrintWindow with PW_RENDERFULLCONTENT failed: %lu",
            (unsigned long)GetLastError());
      CHECK_INT(1, dwmCasePrints);
    }
    // Without the flag, as ever.
    dwmCasePrints = 0;
    CHECK(PrintWindow(window, memory, 0), "PrintWindow failed");
    CHECK_INT(1, dwmCasePrints);
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  if (screen) ReleaseDC(NULL, screen);
  if (window) DestroyWindow(window);
}

}  // namespace

void RunDwmConformanceCases(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = DwmCaseProc;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = kDwmCaseClass;
  CHECK(RegisterClassA(&wc) != 0, "class not registered");
#ifndef _WIN32
  sim::SetDwmThumbnails(true);
  sim::SetWindowsVersion(10, 0, 19045);
#endif
  ThumbnailOfAWindowOfThisProcess();
  PrintWindowWithFullContent();
#ifndef _WIN32
  sim::SetDwmThumbnails(false);
  sim::SetWindowsVersion(6, 2, 9200);
#endif
  UnregisterClassA(kDwmCaseClass, ConformanceInstance());
}
