// The simulated desktop's monitors, the pointer's position, and DPI
// awareness: thread and window contexts, and the USER32 functions of
// Windows 10 1607 that answer by them.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/sim/state.h"

namespace sim {

using internal::Arg;
using internal::LogCall;
using state::W;

namespace {

// Index 0 is the primary monitor throughout: system DPI, the primary flag and the default for
// unknown windows all come from it. The handle list may be longer than the monitor list, because
// handles stay when monitors are taken away, so loops and bounds go by the monitor list.
struct Monitors {
  std::vector<Monitor> list;
  std::vector<HMONITOR> handles;  // index for index with list; handles never reused
  POINT cursor{0, 0};
  bool dpiFunctions = false;
  bool refuseV2 = false;
};

// Built on the first call, so it is ready for other static objects whatever order they are
// initialised in.
Monitors& M() {
  static Monitors monitors;
  return monitors;
}

HMONITOR NewMonitorHandle() {
  HMONITOR handle = static_cast<HMONITOR>(internal::NewHandle());
  // The size is read before the caller appends the handle, so the first one is named monitor1.
  internal::SetName(handle, "monitor" + std::to_string(M().handles.size() + 1));
  return handle;
}

// A handle belongs to a position, not to a particular monitor: replacing the list keeps the
// handles already made and only adds those lacking. Going from three monitors to one leaves three
// handles, of which IndexOf still finds just the first.
void Install(const std::vector<Monitor>& list) {
  M().list = list;
  while (M().handles.size() < list.size()) M().handles.push_back(NewMonitorHandle());
}

void ResetMonitors() {
  // This also drops the handles, so Install must come after it; the one default monitor then gets
  // a fresh handle, and the numbering of names starts again.
  M() = Monitors();
  Install({Monitor{{0, 0, 1024, 768}, {0, 0, 1024, 768}, 96}});
}

internal::ResetHook resetMonitors(ResetMonitors);

// The low four bits hold the awareness level, which AwarenessOf masks out: 0x10 gives 0, 0x11
// gives 1, and both 0x12 and 0x22 give 2.
const UINT CONTEXT_UNAWARE = 0x10;
const UINT CONTEXT_SYSTEM = 0x11;
const UINT CONTEXT_PER_MONITOR = 0x12;
const UINT CONTEXT_PER_MONITOR_V2 = 0x22;

// The context a value names, or 0 when it names none.
DWORD ContextOf(DPI_AWARENESS_CONTEXT value) {
  intptr_t v = reinterpret_cast<intptr_t>(value);
  switch (v) {
    case -1:
    case -5:  // unaware, GDI-scaled: unaware as far as sizes go
      return CONTEXT_UNAWARE;
    case -2:
      return CONTEXT_SYSTEM;
    case -3:
      return CONTEXT_PER_MONITOR;
    case -4:
      return CONTEXT_PER_MONITOR_V2;
    default:
      break;
  }
  // The values AsHandle gives out are accepted too, so a context returned by a getter or by a
  // previous switch can be passed back in.
  if (v == CONTEXT_UNAWARE || v == CONTEXT_SYSTEM || v == CONTEXT_PER_MONITOR ||
      v == CONTEXT_PER_MONITOR_V2)
    return static_cast<DWORD>(v);
  return 0;
}

int AwarenessOf(DWORD context) { return context ? static_cast<int>(context & 0xF) : -1; }

DPI_AWARENESS_CONTEXT AsHandle(DWORD context) {
  return reinterpret_cast<DPI_AWARENESS_CONTEXT>(static_cast<uintptr_t>(context));
}

// The primary monitor's DPI stands for the whole system; 96 keeps ToContext from dividing by zero
// when there are no monitors.
UINT SystemDpi() { return M().list.empty() ? 96 : M().list[0].dpi; }

long long Overlap(const RECT& a, const RECT& b) {
  // Widened before subtracting, so far-apart coordinates can't overflow a 32-bit LONG.
  long long w = (long long)std::min(a.right, b.right) - std::max(a.left, b.left);
  long long h = (long long)std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both sides must be tested: two negative extents would multiply to a positive area.
  return w > 0 && h > 0 ? w * h : 0;
}

// The distance between two rectangles, 0 when they touch or overlap.
long long Distance(const RECT& a, const RECT& b) {
  // The result is squared, which is enough for comparing. Right and bottom edges are exclusive,
  // hence the + 1: a cell starting at x = 1030 is 7 pixels past the last column, 1023, of a
  // monitor ending at 1024, and gives 49.
  long long dx = 0, dy = 0;
  if (a.right <= b.left) dx = (long long)b.left - a.right + 1;
  if (b.right <= a.left) dx = (long long)a.left - b.right + 1;
  if (a.bottom <= b.top) dy = (long long)b.top - a.bottom + 1;
  if (b.bottom <= a.top) dy = (long long)a.top - b.bottom + 1;
  return dx * dx + dy * dy;
}

int NearestTo(const RECT& rect) {
  int best = -1;
  long long bestDistance = LLONG_MAX;
  for (size_t i = 0; i < M().list.size(); i++) {
    long long d = Distance(rect, M().list[i].rect);
    // Strictly less, so on a tie the lower index wins. With no monitors the result stays -1, and
    // callers must rule that out before indexing.
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The fallback for a rectangle that meets no monitor. MONITOR_DEFAULTTONULL and unknown flags both
// end in null.
HMONITOR ByFlag(const RECT& rect, DWORD flags) {
  if (M().list.empty()) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return M().handles[0];
  if (flags == MONITOR_DEFAULTTONEAREST) return M().handles[NearestTo(rect)];
  return nullptr;
}

HMONITOR FromRect(const RECT& rect, DWORD flags) {
  int best = -1;
  long long bestShare = 0;
  for (size_t i = 0; i < M().list.size(); i++) {
    long long share = Overlap(rect, M().list[i].rect);
    // The largest shared area wins and a tie goes to the lower index. With monitors side by side
    // meeting at x = 1024, a rectangle from 900 to 1200 shares 124 columns with the first and 176
    // with the second, so the second is chosen. An empty rectangle shares nothing and is left to
    // the flags.
    if (share > bestShare) {
      bestShare = share;
      best = static_cast<int>(i);
    }
  }
  if (best >= 0) return M().handles[best];
  return ByFlag(rect, flags);
}

int IndexOf(HMONITOR monitor) {
  // Bounded by the monitor list, so the handle of a removed monitor is not found, and neither is
  // null.
  for (size_t i = 0; i < M().list.size(); i++)
    if (M().handles[i] == monitor) return static_cast<int>(i);
  return -1;
}

RECT ToContextRect(const RECT& r) {
  return RECT{state::ToContext(r.left), state::ToContext(r.top), state::ToContext(r.right),
              state::ToContext(r.bottom)};
}

std::string PointArg(POINT p) { return "{" + Arg(p.x) + ", " + Arg(p.y) + "}"; }

std::string FlagArg(DWORD flags) {
  switch (flags) {
    case MONITOR_DEFAULTTONULL: return "MONITOR_DEFAULTTONULL";
    case MONITOR_DEFAULTTOPRIMARY: return "MONITOR_DEFAULTTOPRIMARY";
    case MONITOR_DEFAULTTONEAREST: return "MONITOR_DEFAULTTONEAREST";
    default: return Arg(flags);
  }
}

std::string ContextArg(DPI_AWARENESS_CONTEXT context) {
  intptr_t v = reinterpret_cast<intptr_t>(context);
  switch (v) {
    case -1: return "UNAWARE";
    case -2: return "SYSTEM_AWARE";
    case -3: return "PER_MONITOR_AWARE";
    case -4: return "PER_MONITOR_AWARE_V2";
    case -5: return "UNAWARE_GDISCALED";
    default: return Arg(static_cast<long long>(v));
  }
}

}  // namespace

void SetMonitors(const std::vector<Monitor>& monitors) { Install(monitors); }

int MonitorCount() { return static_cast<int>(M().list.size()); }

HMONITOR MonitorHandle(int index) {
  if (index < 0 || index >= MonitorCount()) return nullptr;
  return M().handles[index];
}

int ScaleForDpi(int length, UINT dpi) {
  long long product = (long long)length * dpi;
  // Rounds to nearest, halves away from zero, by working on the magnitude: 17 at 144 DPI is 25.5
  // and gives 26, and -17 gives -26.
  long long scaled = product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96);
  return static_cast<int>(scaled);
}

void SetScreen(int width, int height) {
  // A monitor must exist before its rectangles are set. One already there keeps its DPI, and its
  // work area becomes the whole screen.
  if (M().list.empty()) Install({Monitor{{0, 0, 0, 0}, {0, 0, 0, 0}, 96}});
  M().list[0].rect = RECT{0, 0, width, height};
  M().list[0].work = RECT{0, 0, width, height};
}

// Kept to be asked for: the DPI functions below answer the same whether it is set or not.
void SetDpiFunctions(bool present) { M().dpiFunctions = present; }
bool DpiFunctions() { return M().dpiFunctions; }
void RefusePerMonitorV2(bool refuse) { M().refuseV2 = refuse; }

int ThreadDpiAwareness(DWORD threadId) {
  // Looked up with find, so asking about an unknown thread gives -1 and adds no entry.
  auto it = W().threads.find(threadId);
  return it == W().threads.end() ? -1 : AwarenessOf(it->second.dpiContext);
}

int WindowDpiAwareness(HWND window) {
  state::Win* w = state::Find(window);
  return w ? AwarenessOf(w->dpiContext) : -1;
}

bool internal::DpiFunctionsPresent() { return M().dpiFunctions; }

namespace state {

int ThreadAwareness() { return AwarenessOf(W().threads[W().currentThread].dpiContext); }

UINT ContextDpi() { return ThreadAwareness() == 0 ? 96 : SystemDpi(); }

int ToContext(int length) {
  // Only an unaware thread sees scaled lengths. The system DPI is used for every monitor, whatever
  // its own: at 144, a length of 1920 becomes 1280.
  if (ThreadAwareness() != 0) return length;
  long long product = (long long)length * 96;
  long long dpi = SystemDpi();
  return static_cast<int>(product >= 0 ? (product + dpi / 2) / dpi : -((-product + dpi / 2) / dpi));
}

void PrimarySize(int* width, int* height) {
  *width = *height = 0;
  if (M().list.empty()) return;
  RECT r = ToContextRect(M().list[0].rect);
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

// Lends the window's context to the current thread until the scope ends. Nested scopes must end in
// reverse order for the first context to come back.
WindowDpiScope::WindowDpiScope(const Win& w) : thread(W().currentThread) {
  DWORD& context = W().threads[thread].dpiContext;
  saved = context;
  context = w.dpiContext;
}

// Goes by the thread noted at the start, so the right one is restored even if the current thread
// has changed since. A context set inside the scope is undone.
WindowDpiScope::~WindowDpiScope() { W().threads[thread].dpiContext = saved; }

}  // namespace state
}  // namespace sim

using sim::M;
using sim::internal::Arg;
using sim::internal::LogCall;
using sim::state::W;

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
  LogCall("MonitorFromWindow", {Arg(window), sim::FlagArg(flags)});
  sim::state::Win* w = sim::state::Find(window);
  // For an unknown window every flag but MONITOR_DEFAULTTONULL means the primary monitor (1), as
  // there is no rectangle to be nearest to.
  if (!w) return sim::ByFlag(RECT{0, 0, 0, 0}, flags == MONITOR_DEFAULTTONULL ? flags : 1);
  // A minimized window keeps its normal rectangle in rect.
  return sim::FromRect(w->rect, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  LogCall("MonitorFromRect",
          {rect ? "{" + Arg(rect->left) + ", " + Arg(rect->top) + ", " + Arg(rect->right) + ", " +
                      Arg(rect->bottom) + "}"
                : "0",
           sim::FlagArg(flags)});
  if (!rect) return nullptr;
  return sim::FromRect(*rect, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  LogCall("MonitorFromPoint", {sim::PointArg(point), sim::FlagArg(flags)});
  // A one-pixel cell, since an empty rectangle would overlap nothing. A point at x = 1024 thus
  // belongs to the monitor starting there, not to the one ending there.
  RECT cell{point.x, point.y, point.x + 1, point.y + 1};
  return sim::FromRect(cell, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  LogCall("GetMonitorInfoA", {Arg(monitor)});
  int index = sim::IndexOf(monitor);
  // The size field tells which of the two structures the caller passed, so it must be filled in
  // beforehand.
  if (index < 0 || !info ||
      (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const sim::Monitor& m = M().list[index];
  info->rcMonitor = sim::ToContextRect(m.rect);
  info->rcWork = sim::ToContextRect(m.work);
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXA)) {
    MONITORINFOEXA* ex = reinterpret_cast<MONITORINFOEXA*>(info);
    std::string name = "\\\\.\\DISPLAY" + std::to_string(index + 1);
    std::strncpy(ex->szDevice, name.c_str(), CCHDEVICENAME - 1);
    // strncpy writes no terminator when it cuts a name short.
    ex->szDevice[CCHDEVICENAME - 1] = 0;
  }
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
  LogCall("EnumDisplayMonitors", {Arg(dc), clip ? "&" : "0", Arg(static_cast<long long>(data))});
  if (!proc) return FALSE;
  // Only the whole desktop is modelled: no DC, no clipping rectangle.
  std::vector<HMONITOR> handles(M().handles.begin(), M().handles.begin() + M().list.size());
  for (size_t i = 0; i < handles.size(); i++) {
    // The callback may change the monitors, so the loop runs over a copy of the handles and looks
    // up each index afresh, skipping a monitor that has gone.
    int index = sim::IndexOf(handles[i]);
    if (index < 0) continue;
    RECT r = sim::ToContextRect(M().list[index].rect);
    if (!proc(handles[i], nullptr, &r, data)) break;
  }
  return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
  LogCall("GetCursorPos", {});
  if (!point) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *point = M().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  LogCall("SetCursorPos", {Arg(x), Arg(y)});
  RECT cell{x, y, x + 1, y + 1};
  HMONITOR on = sim::FromRect(cell, MONITOR_DEFAULTTONULL);
  // With no monitors there is nothing to clamp to, and the position is stored as given.
  if (!on && !M().list.empty()) {
    // Off every monitor: onto the nearest one's edge.
    const RECT& r = M().list[sim::NearestTo(cell)].rect;
    // The right and bottom edges are exclusive: x = 2000 beside a monitor ending at 1024 becomes
    // 1023.
    x = std::max<int>(r.left, std::min<int>(x, r.right - 1));
    y = std::max<int>(r.top, std::min<int>(y, r.bottom - 1));
  }
  M().cursor = POINT{x, y};
  return TRUE;
}

DPI_AWARENESS_CONTEXT SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) {
  LogCall("SetThreadDpiAwarenessContext", {sim::ContextArg(context)});
  DWORD wanted = sim::ContextOf(context);
  // A refused context leaves the thread's present one unchanged. Refusing V2 still lets a caller
  // fall back to plain per-monitor awareness.
  if (!wanted || (M().refuseV2 && wanted == sim::CONTEXT_PER_MONITOR_V2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD& current = W().threads[W().currentThread].dpiContext;
  DWORD previous = current;
  current = wanted;
  return sim::AsHandle(previous);
}

DPI_AWARENESS_CONTEXT GetThreadDpiAwarenessContext(void) {
  LogCall("GetThreadDpiAwarenessContext", {});
  return sim::AsHandle(W().threads[W().currentThread].dpiContext);
}

DPI_AWARENESS_CONTEXT GetWindowDpiAwarenessContext(HWND window) {
  LogCall("GetWindowDpiAwarenessContext", {Arg(window)});
  sim::state::Win* w = sim::state::Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return sim::AsHandle(w->dpiContext);
}

int GetAwarenessFromDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) {
  LogCall("GetAwarenessFromDpiAwarenessContext", {sim::ContextArg(context)});
  return sim::AwarenessOf(sim::ContextOf(context));
}

UINT GetDpiForWindow(HWND window) {
  LogCall("GetDpiForWindow", {Arg(window)});
  sim::state::Win* w = sim::state::Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (sim::AwarenessOf(w->dpiContext)) {
    case 0:
      return 96;
    case 1:
      return sim::SystemDpi();
    default: {
      // The monitor holding most of the window decides, or the nearest if it is off them all. The
      // index is -1 only when there are no monitors.
      int index = sim::IndexOf(sim::FromRect(w->rect, MONITOR_DEFAULTTONEAREST));
      return index < 0 ? sim::SystemDpi() : M().list[index].dpi;
    }
  }
}

BOOL SystemParametersInfoForDpi(UINT action, UINT uiParam, PVOID pvParam, UINT winIni, UINT dpi) {
  LogCall("SystemParametersInfoForDpi",
          {Arg(action), Arg(uiParam), pvParam ? "&" : "0", Arg(winIni), Arg(dpi)});
  NONCLIENTMETRICSW* metrics = static_cast<NONCLIENTMETRICSW*>(pvParam);
  // The structure without its last field, iPaddedBorderWidth, is accepted as well, as older
  // callers pass that size.
  UINT oldSize = static_cast<UINT>(sizeof(NONCLIENTMETRICSW) - sizeof(int));
  if (action != SPI_GETNONCLIENTMETRICS || !metrics ||
      (metrics->cbSize != oldSize && metrics->cbSize != sizeof(NONCLIENTMETRICSW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Saved because the clearing wipes it. Only this many bytes may be touched, as the caller's
  // buffer can be the shorter form.
  UINT cb = metrics->cbSize;
  std::memset(metrics, 0, cb);
  metrics->cbSize = cb;
  metrics->iBorderWidth = 1;
  // Sizes are given for 96 DPI and scaled by the dpi argument, not by the thread's or a monitor's:
  // a caption of 22 becomes 33 at 144.
  metrics->iScrollWidth = metrics->iScrollHeight = sim::ScaleForDpi(17, dpi);
  metrics->iCaptionWidth = metrics->iCaptionHeight = sim::ScaleForDpi(22, dpi);
  metrics->iSmCaptionWidth = metrics->iSmCaptionHeight = sim::ScaleForDpi(22, dpi);
  metrics->iMenuWidth = metrics->iMenuHeight = sim::ScaleForDpi(19, dpi);
  sim::state::SetNonClientFonts(metrics, -sim::ScaleForDpi(12, dpi));
  // Written only when the caller's structure has room for it.
  if (cb == sizeof(NONCLIENTMETRICSW)) metrics->iPaddedBorderWidth = 4;
  return TRUE;
}
