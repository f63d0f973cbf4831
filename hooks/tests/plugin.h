// The plug-in started on a fresh simulated desktop as the host starts it:
// module state as it is when the DLL is loaded, then TTBEvent_Init on the
// host's thread. Shared by the hook, mark and end-to-end tests.
#pragma once

#include <cstring>
#include <string>

#include "hooks/hooks.h"
#include "host/host.h"
#include "host/plugin_info.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tests/tables.h"

inline void ResetModuleState() {
  SwitcherWindow = PreviewWindow = nullptr;
  keyboardHook = activationHook = mouseHook = nullptr;
  psapiModule = nullptr;
  psapiEnumProcessModules = nullptr;
  psapiGetModuleFileNameExA = nullptr;
  std::memset(&Settings, 0, sizeof Settings);
  switchingActive = shiftDown = 0;
  selection = previousSelection = painted = grouped = previewReady = mouseTracking = moveCount = 0;
  firstShownRow = shownRows = 0;
  showPending = 0;
  EndLoneAltMask();
  ClearAllTables();
}

// The settings file beside the DLL ("" = none), then the start. The desktop
// keeps whatever the test laid out before.
inline bool StartPluginOnDesktop(const std::string& ini = "") {
  DllMain(sim::PluginModule(), DLL_PROCESS_ATTACH, nullptr);
  ResetModuleState();
  if (!ini.empty()) sim::WriteFile("C:\\TTBase\\Plugins\\nuv.ini", ini);
  return TTBEvent_Init(nullptr, 0) == TRUE;
}
