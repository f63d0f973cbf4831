// A started plug-in on a small simulated desktop, for the switcher's tests
// and benchmarks: the switcher and preview windows exist, the settings are
// the defaults, and the desktop is laid out from a short description.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/plugin_info.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tests/tables.h"

namespace desk {

// Resets the desktop, the module state and the tables, and starts the
// plug-in as the host does; desktop, when given, shapes the desktop (its
// monitors, the system's functions) before the start.
inline void Start(const std::function<void()>& desktop = {}) {
  sim::Reset();
  if (desktop) desktop();
  ClearAllTables();
  selection = previousSelection = painted = grouped = previewReady = mouseTracking = moveCount = 0;
  firstShownRow = shownRows = 0;
  showPending = 0;
  SwitcherWindow = PreviewWindow = nullptr;
  DllMain(sim::PluginModule(), DLL_PROCESS_ATTACH, nullptr);
  StartPlugin();
}

inline void Stop() { StopPlugin(); }

// The plug-in has seen the desktop's windows before, as at its start-up:
// their icons are known and their answers in when the list opens.
inline void Seen() {
  PrimeTaskCaches();
  sim::Pump();
}

// Top of the z-order first, words separated by spaces: "A* B ^T C@Edit".
// A word is the window's title (and log name); '^' before it makes it
// topmost, '*' after it the foreground window, "@Class" gives its class and
// with it its program (windows of one class share a module path).
inline std::vector<HWND> Lay(const std::string& description) {
  std::vector<HWND> made;
  std::istringstream words(description);
  std::string word;
  HWND foreground = nullptr;
  while (words >> word) {
    bool topmost = word[0] == '^';
    if (topmost) word = word.substr(1);
    std::string className = "App" + std::to_string(made.size());
    size_t at = word.find('@');
    bool isForeground = false;
    if (at != std::string::npos) {
      className = word.substr(at + 1);
      word = word.substr(0, at);
    }
    if (!word.empty() && word.back() == '*') {
      isForeground = true;
      word.pop_back();
    }
    if (!className.empty() && className.back() == '*') {
      isForeground = true;
      className.pop_back();
    }
    sim::Window w(className);
    w.Title(word).Name(word);
    if (topmost) w.Topmost();
    HWND h = w.Add();
    if (isForeground) foreground = h;
    made.push_back(h);
  }
  sim::SetForeground(foreground);
  Seen();
  return made;
}

inline LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageA(SwitcherWindow, message, wParam, lParam);
}

// Mouse messages carry the client y in the high word of lParam.
inline LPARAM AtY(int y) { return MAKELPARAM(10, y); }

// The call log prints HWND_TOPMOST as whatever name its value has (it is
// also the current-process pseudo handle); tables write it as "TOPMOST".
inline std::vector<std::string> WithTopmostNamed(const std::vector<std::string>& lines) {
  IsWindow(HWND_TOPMOST);
  std::string logged = sim::Log().back();
  logged = logged.substr(logged.find('(') + 1);
  logged = ", " + logged.substr(0, logged.size() - 1) + ", ";
  std::vector<std::string> out;
  for (std::string line : lines) {
    size_t at = line.find(logged);
    if (at != std::string::npos) line.replace(at, logged.size(), ", TOPMOST, ");
    out.push_back(line);
  }
  return out;
}

inline std::string NameOf(HWND window) {
  if (!window) return "none";
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  return title;
}

inline RECT RectOf(HWND window) {
  RECT r = {0, 0, 0, 0};
  GetWindowRect(window, &r);
  return r;
}

// Time passes and the messages it brings (the preview delay's timer among
// them) are handled.
inline void Wait(DWORD milliseconds) {
  sim::Advance(milliseconds);
  sim::Pump();
}

// The preview tests' desktop, started with desktop shaping it: A in front
// with a small icon, B a wide window with a big icon, C a tall one without
// icons, all seen by the plug-in.
struct PreviewWindows {
  HWND a, b, c;
};

inline PreviewWindows StartWithPreviewWindows(const std::function<void()>& desktop = {}) {
  Start(desktop);
  PreviewWindows w;
  w.a = sim::Window("Alpha").Title("A").Name("A").Icons(nullptr, sim::NewIcon("iconA")).Add();
  w.b = sim::Window("Beta").Title("B").Name("B").Rect(0, 0, 1000, 500)
            .Icons(nullptr, sim::NewIcon("bigB")).Add();
  w.c = sim::Window("Gamma").Title("C").Name("C").Rect(0, 0, 100, 600).Add();
  sim::SetForeground(w.a);
  Seen();
  return w;
}

}  // namespace desk
