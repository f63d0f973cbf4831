// A stand-in dwmapi.dll that a test places beside a host program, as an
// attacker would. Loading it leaves a mark: the named event below exists in
// the process from then on, and the module exports NuvPlantedMarker.
#include <windows.h>

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  // Never closed, so the mark outlives FreeLibrary.
  if (reason == DLL_PROCESS_ATTACH) CreateEventA(NULL, TRUE, TRUE, "NuvPlantedDwmapiLoaded");
  return TRUE;
}

__declspec(dllexport) int WINAPI NuvPlantedMarker(void) { return 1; }

__declspec(dllexport) HRESULT WINAPI DwmGetWindowAttribute(HWND window, DWORD attribute,
                                                           PVOID value, DWORD size) {
  return E_NOTIMPL;
}
}
