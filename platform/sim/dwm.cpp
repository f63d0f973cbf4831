// The simulated window manager's thumbnails and composition state: the
// registrations a program holds, the properties it gave each, the source
// sizes, and failures on request. dwmapi.dll hands these functions out only
// when SetDwmThumbnails says it has them (libraries.cpp asks DwmExport).
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/sim/state.h"

namespace sim {
namespace {

// Keeps the thumbnail registrations in one state object and answers the dwmapi calls from it. A
// test sets the exports, composition and failures; a caller then obtains the functions through
// DwmExport, registers a thumbnail, and updates, queries or unregisters it by the handle it got.
// Each of these calls is logged first, and a requested failure returns before arguments are
// checked or state changes. Windows are kept as handles and looked up again when needed, because a
// source can vanish while its registration stays.
struct Registration {
  HWND destination = nullptr;
  HWND source = nullptr;
  DWORD process = 0;  // the registering process
  DWM_THUMBNAIL_PROPERTIES properties{};
  int updates = 0;
};

// The initial values are what a test starts from: no functions exported, composition on, no
// failure requested.
struct Dwm {
  bool thumbnails = false;             // the five functions exported
  std::set<std::string> missing;       // exports left out even so
  BOOL composition = TRUE;
  std::map<std::string, HRESULT> failing;
  std::map<HTHUMBNAIL, Registration> registrations;
  int made = 0;                        // registrations ever made, for the log names
};

Dwm& D() {
  static Dwm dwm;
  return dwm;
}

// Assigning a fresh object drops registrations and settings together and restarts the log names at
// thumb1.
internal::ResetHook resetDwm([] { D() = Dwm(); });

// DwmExport picks the functions by index, so a change of order here must be made there too.
const char* const kExports[] = {"DwmIsCompositionEnabled", "DwmRegisterThumbnail",
                                "DwmUnregisterThumbnail", "DwmUpdateThumbnailProperties",
                                "DwmQueryThumbnailSourceSize"};

// S_OK means that no failure was requested; FailDwmCall never stores it as a result.
HRESULT Failure(const char* call) {
  auto it = D().failing.find(call);
  return it == D().failing.end() ? S_OK : it->second;
}

// The pointer leads into the map and holds until that registration is erased. An unknown or
// already unregistered handle gives nullptr.
Registration* Find(HTHUMBNAIL thumbnail) {
  auto it = D().registrations.find(thumbnail);
  return it == D().registrations.end() ? nullptr : &it->second;
}

// Follows the simulated current thread, so switching threads can change which process a
// registration belongs to.
DWORD CurrentProcess() { return state::ProcessOfThread(state::W().currentThread); }

}  // namespace

// Consulted only when an export is looked up; a function pointer obtained earlier goes on working.
void SetDwmThumbnails(bool present) { D().thumbnails = present; }

void RemoveDwmExport(const std::string& name) { D().missing.insert(name); }

void SetComposition(bool enabled) { D().composition = enabled ? TRUE : FALSE; }

// The failure is not used up by a call: it lasts until S_OK is set for the same name or the
// desktop is reset.
void FailDwmCall(const std::string& call, HRESULT result) {
  if (result == S_OK)
    D().failing.erase(call);
  else
    D().failing[call] = result;
}

// Gives copies, so later updates do not show in them. Registrations whose source window is gone
// are included, since only unregistering or a reset removes one.
std::vector<ThumbnailInfo> Thumbnails() {
  std::vector<ThumbnailInfo> out;
  for (const auto& entry : D().registrations) {
    ThumbnailInfo info;
    info.thumbnail = entry.first;
    info.destination = entry.second.destination;
    info.source = entry.second.source;
    info.properties = entry.second.properties;
    info.updates = entry.second.updates;
    out.push_back(info);
  }
  return out;
}

namespace internal {

FARPROC DwmExport(const char* name) {
  if (!D().thumbnails || D().missing.count(name)) return nullptr;
  if (std::strcmp(name, kExports[0]) == 0)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DwmIsCompositionEnabled));
  if (std::strcmp(name, kExports[1]) == 0)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DwmRegisterThumbnail));
  if (std::strcmp(name, kExports[2]) == 0)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DwmUnregisterThumbnail));
  if (std::strcmp(name, kExports[3]) == 0)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DwmUpdateThumbnailProperties));
  if (std::strcmp(name, kExports[4]) == 0)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DwmQueryThumbnailSourceSize));
  return nullptr;
}

}  // namespace internal
}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

HRESULT DwmIsCompositionEnabled(BOOL* enabled) {
  LogCall("DwmIsCompositionEnabled", {});
  HRESULT failure = sim::Failure("DwmIsCompositionEnabled");
  if (failure != S_OK) return failure;
  if (!enabled) return E_INVALIDARG;
  *enabled = sim::D().composition;
  return S_OK;
}

HRESULT DwmRegisterThumbnail(HWND destination, HWND source, PHTHUMBNAIL thumbnail) {
  LogCall("DwmRegisterThumbnail", {Arg(destination), Arg(source)});
  HRESULT failure = sim::Failure("DwmRegisterThumbnail");
  if (failure != S_OK) return failure;
  // Once this check passes the caller's handle is cleared, so the refusals below leave it null; a
  // requested failure leaves it untouched.
  if (!thumbnail) return E_INVALIDARG;
  *thumbnail = nullptr;
  if (!sim::D().composition) return DWM_E_COMPOSITIONDISABLED;
  // The destination is a top-level window of the calling process; the source
  // any other top-level window.
  const sim::state::Win* to = sim::state::Find(destination);
  const sim::state::Win* from = sim::state::Find(source);
  if (!to || !from || !to->topLevel || !from->topLevel || to->parent || from->parent ||
      destination == source)
    return E_INVALIDARG;
  // The owner of the destination's thread decides: a window of another process is refused even
  // though it exists and is top-level.
  if (sim::state::ProcessOfThread(to->thread) != sim::CurrentProcess()) return E_INVALIDARG;
  HTHUMBNAIL made = static_cast<HTHUMBNAIL>(sim::internal::NewHandle());
  // The name makes later log lines readable, as in DwmUnregisterThumbnail(thumb1). The count never
  // goes down, so after thumb1 is unregistered the next is thumb2.
  sim::internal::SetName(made, "thumb" + std::to_string(++sim::D().made));
  sim::Registration registration;
  registration.destination = destination;
  registration.source = source;
  registration.process = sim::CurrentProcess();
  sim::D().registrations[made] = registration;
  *thumbnail = made;
  return S_OK;
}

HRESULT DwmUnregisterThumbnail(HTHUMBNAIL thumbnail) {
  LogCall("DwmUnregisterThumbnail", {Arg(thumbnail)});
  HRESULT failure = sim::Failure("DwmUnregisterThumbnail");
  if (failure != S_OK) return failure;
  if (!sim::Find(thumbnail)) return E_INVALIDARG;
  // From here the handle is unknown, and unregistering it a second time gives E_INVALIDARG.
  sim::D().registrations.erase(thumbnail);
  return S_OK;
}

HRESULT DwmUpdateThumbnailProperties(HTHUMBNAIL thumbnail,
                                     const DWM_THUMBNAIL_PROPERTIES* properties) {
  std::vector<std::string> args = {Arg(thumbnail)};
  if (properties) {
    // The values are logged as passed, whether or not dwFlags selects them; a null pointer is
    // logged as a single 0.
    const RECT& d = properties->rcDestination;
    args.push_back(Arg((long long)properties->dwFlags));
    args.push_back("{" + Arg(d.left) + ", " + Arg(d.top) + ", " + Arg(d.right) + ", " +
                   Arg(d.bottom) + "}");
    args.push_back(Arg((long long)properties->opacity));
    args.push_back(Arg(properties->fVisible));
    args.push_back(Arg(properties->fSourceClientAreaOnly));
  } else {
    args.push_back("0");
  }
  LogCall("DwmUpdateThumbnailProperties", args);
  HRESULT failure = sim::Failure("DwmUpdateThumbnailProperties");
  if (failure != S_OK) return failure;
  sim::Registration* registration = sim::Find(thumbnail);
  if (!registration || !properties) return E_INVALIDARG;
  // A source that is gone leaves the registration, but it can no longer be
  // changed.
  if (!sim::state::Find(registration->source)) return E_INVALIDARG;
  // Only the members selected by the flags are copied; the rest keep what earlier updates gave
  // them, so hiding a thumbnail does not lose its rectangle.
  DWM_THUMBNAIL_PROPERTIES& kept = registration->properties;
  DWORD flags = properties->dwFlags;
  if (flags & DWM_TNP_RECTDESTINATION) kept.rcDestination = properties->rcDestination;
  if (flags & DWM_TNP_RECTSOURCE) kept.rcSource = properties->rcSource;
  if (flags & DWM_TNP_OPACITY) kept.opacity = properties->opacity;
  if (flags & DWM_TNP_VISIBLE) kept.fVisible = properties->fVisible;
  if (flags & DWM_TNP_SOURCECLIENTAREAONLY)
    kept.fSourceClientAreaOnly = properties->fSourceClientAreaOnly;
  // Flags add up over the updates: DWM_TNP_RECTDESTINATION (1) followed by DWM_TNP_VISIBLE (8)
  // leaves 9, showing which members were ever set.
  kept.dwFlags |= flags;
  // Refused updates returned earlier, so this counts only those that took effect.
  ++registration->updates;
  return S_OK;
}

HRESULT DwmQueryThumbnailSourceSize(HTHUMBNAIL thumbnail, PSIZE size) {
  LogCall("DwmQueryThumbnailSourceSize", {Arg(thumbnail)});
  HRESULT failure = sim::Failure("DwmQueryThumbnailSourceSize");
  if (failure != S_OK) return failure;
  sim::Registration* registration = sim::Find(thumbnail);
  if (!registration || !size) return E_INVALIDARG;
  RECT rect;
  // Measured at each call, so a resized source reports its new size: left 10 and right 130 give a
  // width of 120. On failure the caller's size stays unchanged.
  if (!sim::internal::WindowRect(registration->source, &rect)) return E_INVALIDARG;
  size->cx = rect.right - rect.left;
  size->cy = rect.bottom - rect.top;
  return S_OK;
}
