// Active Accessibility on the simulated desktop: the events NotifyWinEvent
// raises, each thread's COM apartment, the objects handed out through
// LresultFromObject until a client takes them, the window's standard object,
// and BSTRs. oleacc.dll, ole32.dll and oleaut32.dll are modules of their own
// (present by default), reached through LoadLibrary and GetProcAddress.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <strings.h>

#include "platform/sim/state.h"

// Simulates the COM and accessibility calls with one shared record of state, so that a test can
// set conditions beforehand and count leaks afterwards. A library is loaded first, its exports are
// looked up while its load count is above zero, and the functions found then work on that same
// record. An object travels from LresultFromObject, which needs a usable apartment, through a
// table keyed by a positive number, to the ObjectFromLresult call that removes it. Ending the
// apartment or disconnecting the object empties its entries early. BSTRs and standard objects are
// tracked from creation to release.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

namespace sim {
namespace {

// Kind and count move together: the count is zero exactly when the kind is APARTMENT_NONE.
struct ComApartment {
  int kind = APARTMENT_NONE;
  int count = 0;  // CoInitializeEx calls not yet matched by CoUninitialize
};

struct Marshaled {
  // The table owns one reference to this, taken by QueryInterface in LresultFromObject. Whoever
  // erases the entry must release it.
  IUnknown* object;
  DWORD thread;  // whose apartment holds it
};

struct Access {
  std::vector<WinEvent> events;
  std::function<void(const WinEvent&)> inContext;
  // Whether a new load succeeds. A library already loaded keeps its exports after its flag is
  // cleared.
  bool oleacc = true, ole32 = true, oleaut32 = true;
  HMODULE oleaccModule = nullptr, ole32Module = nullptr, oleaut32Module = nullptr;
  int oleaccLoaded = 0, ole32Loaded = 0, oleaut32Loaded = 0;
  std::map<DWORD, ComApartment> apartments;
  std::map<LRESULT, Marshaled> marshaled;
  // Starts at 1 because ObjectFromLresult rejects zero and below. Numbers are not reused before a
  // reset, so a spent one finds nothing.
  LRESULT nextCookie = 1;
  // Addresses of the strings allocated and not yet freed. SysFreeString consults it before it
  // touches the memory.
  std::set<const void*> bstrs;
  std::vector<std::string> faults;
  int standardObjects = 0;
  int pluginReferences = 0;
};

// A function-local static is built on first use, so it exists even if another file's static
// initializer gets here first.
Access& A() {
  static Access access;
  return access;
}

void ResetAccess() {
  // Objects a test left marshaled are dropped without being called: their
  // code may belong to a test that has ended.
  A() = Access();
  // The assignment above cleared the handles and load counts, so the modules need fresh handles
  // here, or no library could be loaded or recognized. A BSTR from before the reset is no longer
  // known, and freeing it later records a fault.
  A().oleaccModule = static_cast<HMODULE>(internal::NewHandle());
  internal::SetName(A().oleaccModule, "oleacc.dll");
  A().ole32Module = static_cast<HMODULE>(internal::NewHandle());
  internal::SetName(A().ole32Module, "ole32.dll");
  A().oleaut32Module = static_cast<HMODULE>(internal::NewHandle());
  internal::SetName(A().oleaut32Module, "oleaut32.dll");
}

internal::ResetHook resetAccess(ResetAccess);

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

DWORD Current() { return state::W().currentThread; }

// COM is usable on the current thread: an apartment of its own, or the
// process's multithreaded apartment, which every thread of the process may
// use once any thread has entered it.
bool ComUsable() {
  // Looked up with find, so that asking leaves no empty apartment behind for the thread.
  auto own = A().apartments.find(Current());
  if (own != A().apartments.end() && own->second.kind != APARTMENT_NONE) return true;
  DWORD process = state::ProcessOfThread(Current());
  // For example, if thread 1 of a process entered the multithreaded apartment, thread 2 of that
  // process passes here without an entry of its own. A single-threaded apartment on thread 1 would
  // not help it.
  for (const auto& entry : A().apartments)
    if (entry.second.kind == APARTMENT_MTA && state::ProcessOfThread(entry.first) == process)
      return true;
  return false;
}

// Accepts the bare name or the name with .DLL, in either case: "oleacc" and "OLEACC.dll" match,
// while "oleacc2" and a name with a folder do not.
bool IsName(const char* name, const char* base) {
  if (!name) return false;
  size_t n = std::strlen(base);
  if (strncasecmp(name, base, n) != 0) return false;
  return name[n] == 0 || strcasecmp(name + n, ".DLL") == 0;
}

// ---- The window's standard object (CreateStdAccessibleObject) ----

struct Standard {
  // Must stay the first member: a Standard is handed out as an IAccessible, whose lpVtbl is read
  // from this very place.
  const IAccessibleVtbl* vtbl;
  ULONG references;
  HWND window;
  LONG objectId;
};

HRESULT STDMETHODCALLTYPE StdQueryInterface(IAccessible* self, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // One pointer serves the three interfaces, since the IAccessible table begins with the IDispatch
  // methods and those begin with the IUnknown ones.
  if (!SameGuid(riid, IID_IUnknown) && !SameGuid(riid, IID_IDispatch) &&
      !SameGuid(riid, IID_IAccessible))
    return E_NOINTERFACE;
  // The reference added here belongs to the caller, who must release it.
  self->lpVtbl->AddRef(self);
  *object = self;
  return S_OK;
}
ULONG STDMETHODCALLTYPE StdAddRef(IAccessible* self) {
  return ++reinterpret_cast<Standard*>(self)->references;
}
ULONG STDMETHODCALLTYPE StdRelease(IAccessible* self) {
  Standard* standard = reinterpret_cast<Standard*>(self);
  // Kept in a local because the object may be gone by the time the count is returned.
  ULONG left = --standard->references;
  if (left == 0) {
    delete standard;
    --A().standardObjects;
  }
  return left;
}
HRESULT STDMETHODCALLTYPE StdRole(IAccessible* self, VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  // The object has no children, so just the object itself can be asked for its role.
  if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return E_INVALIDARG;
  role->vt = VT_I4;
  // CreateStdAccessibleObject admits two object ids, so whatever is not OBJID_WINDOW is
  // OBJID_CLIENT.
  role->lVal = reinterpret_cast<Standard*>(self)->objectId == OBJID_WINDOW ? ROLE_SYSTEM_WINDOW
                                                                           : ROLE_SYSTEM_CLIENT;
  return S_OK;
}

// Everything else the standard object answers is the system's business; the
// tests only ask it for its role and its reference count.
template <typename... Args>
HRESULT STDMETHODCALLTYPE StdNotImplemented(IAccessible*, Args...) {
  return E_NOTIMPL;
}

// The entries are matched by position, in the order the interface declares its methods. StdRole
// must stay the fourteenth; inserting or dropping an entry would send later calls to the wrong
// function.
const IAccessibleVtbl kStandardVtbl = {
    StdQueryInterface,
    StdAddRef,
    StdRelease,
    StdNotImplemented<UINT*>,
    StdNotImplemented<UINT, LCID, ITypeInfo**>,
    [](IAccessible*, REFIID, LPOLESTR*, UINT, LCID, DISPID*) -> HRESULT { return E_NOTIMPL; },
    [](IAccessible*, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
       UINT*) -> HRESULT { return E_NOTIMPL; },
    StdNotImplemented<IDispatch**>,
    StdNotImplemented<LONG*>,
    StdNotImplemented<VARIANT, IDispatch**>,
    StdNotImplemented<VARIANT, BSTR*>,
    StdNotImplemented<VARIANT, BSTR*>,
    StdNotImplemented<VARIANT, BSTR*>,
    StdRole,
    StdNotImplemented<VARIANT, VARIANT*>,
    StdNotImplemented<VARIANT, BSTR*>,
    StdNotImplemented<BSTR*, VARIANT, LONG*>,
    StdNotImplemented<VARIANT, BSTR*>,
    StdNotImplemented<VARIANT*>,
    StdNotImplemented<VARIANT*>,
    StdNotImplemented<VARIANT, BSTR*>,
    StdNotImplemented<LONG, VARIANT>,
    StdNotImplemented<LONG*, LONG*, LONG*, LONG*, VARIANT>,
    StdNotImplemented<LONG, VARIANT, VARIANT*>,
    StdNotImplemented<LONG, LONG, VARIANT*>,
    StdNotImplemented<VARIANT>,
    StdNotImplemented<VARIANT, BSTR>,
    StdNotImplemented<VARIANT, BSTR>,
};

// Releases what an apartment or a disconnection drops; the object's own code
// may run and marshal again, so the table is not held across the call.
void ReleaseMarshaled(const std::vector<IUnknown*>& objects) {
  for (IUnknown* object : objects) object->lpVtbl->Release(object);
}

}  // namespace

// Returns a copy, which stays valid when more events are raised or the list is cleared.
std::vector<WinEvent> WinEvents() { return A().events; }
void ClearWinEvents() { A().events.clear(); }

void SetInContextWinEventHook(std::function<void(const WinEvent&)> hook) {
  A().inContext = std::move(hook);
}

void SetAccessLibraries(bool oleacc, bool ole32, bool oleaut32) {
  A().oleacc = oleacc;
  A().ole32 = ole32;
  A().oleaut32 = oleaut32;
}

// Puts a thread straight into a state, without the checks of CoInitializeEx and without releasing
// what the thread has marshaled. The count becomes 1, so a single CoUninitialize ends an apartment
// set here.
void SetApartment(DWORD thread, int kind) {
  ComApartment& apartment = A().apartments[thread];
  apartment.kind = kind;
  apartment.count = kind == APARTMENT_NONE ? 0 : 1;
}

int ApartmentOf(DWORD thread) {
  auto it = A().apartments.find(thread);
  return it == A().apartments.end() ? APARTMENT_NONE : it->second.kind;
}

int ComInitCount(DWORD thread) {
  auto it = A().apartments.find(thread);
  return it == A().apartments.end() ? 0 : it->second.count;
}

int MarshaledObjects() { return static_cast<int>(A().marshaled.size()); }
int LiveBstrs() { return static_cast<int>(A().bstrs.size()); }
int LiveStandardObjects() { return A().standardObjects; }
const std::vector<std::string>& AccessFaults() { return A().faults; }
int PluginSelfReferences() { return A().pluginReferences; }

namespace internal {

// The known flag separates two kinds of null result: true means the name is one of these libraries
// but it is set as absent, false means the name belongs to none of them and the last error is left
// alone.
HMODULE LoadAccessLibrary(const char* name, bool* known) {
  *known = true;
  struct Entry {
    const char* base;
    bool present;
    HMODULE module;
    // A pointer, because the entries are temporary copies and the count has to change in the
    // shared state.
    int* loaded;
  };
  Entry entries[] = {{"oleacc", A().oleacc, A().oleaccModule, &A().oleaccLoaded},
                     {"ole32", A().ole32, A().ole32Module, &A().ole32Loaded},
                     {"oleaut32", A().oleaut32, A().oleaut32Module, &A().oleaut32Loaded}};
  for (Entry& entry : entries) {
    if (!IsName(name, entry.base)) continue;
    if (!entry.present) {
      SetLastError(126);  // ERROR_MOD_NOT_FOUND
      return nullptr;
    }
    ++*entry.loaded;
    return entry.module;
  }
  *known = false;
  return nullptr;
}

bool FreeAccessLibrary(HMODULE module) {
  int* loaded = module == A().oleaccModule   ? &A().oleaccLoaded
                : module == A().ole32Module  ? &A().ole32Loaded
                : module == A().oleaut32Module ? &A().oleaut32Loaded
                                             : nullptr;
  // The null test matters before the first reset, when the module handles are null themselves and
  // would compare equal. A free without a matching load is refused, so the count cannot go below
  // zero.
  if (!module || !loaded || *loaded == 0) return false;
  --*loaded;
  return true;
}

// The return value says whether the module is one of these three, not whether the export was
// found. A missing name, or a library with no load outstanding, gives true with a null proc and
// the last error set.
bool AccessExport(HMODULE module, const char* name, FARPROC* proc) {
  struct Named {
    HMODULE module;
    int loaded;
    const char* name;
    void (*address)();
  };
  if (!module || (module != A().oleaccModule && module != A().ole32Module &&
                  module != A().oleaut32Module))
    return false;
  const Named exports[] = {
      {A().oleaccModule, A().oleaccLoaded, "LresultFromObject",
       reinterpret_cast<void (*)()>(&LresultFromObject)},
      {A().oleaccModule, A().oleaccLoaded, "ObjectFromLresult",
       reinterpret_cast<void (*)()>(&ObjectFromLresult)},
      {A().oleaccModule, A().oleaccLoaded, "CreateStdAccessibleObject",
       reinterpret_cast<void (*)()>(&CreateStdAccessibleObject)},
      {A().ole32Module, A().ole32Loaded, "CoInitializeEx",
       reinterpret_cast<void (*)()>(&CoInitializeEx)},
      {A().ole32Module, A().ole32Loaded, "CoUninitialize",
       reinterpret_cast<void (*)()>(&CoUninitialize)},
      {A().ole32Module, A().ole32Loaded, "CoDisconnectObject",
       reinterpret_cast<void (*)()>(&CoDisconnectObject)},
      {A().oleaut32Module, A().oleaut32Loaded, "SysAllocString",
       reinterpret_cast<void (*)()>(&SysAllocString)},
      {A().oleaut32Module, A().oleaut32Loaded, "SysAllocStringLen",
       reinterpret_cast<void (*)()>(&SysAllocStringLen)},
      {A().oleaut32Module, A().oleaut32Loaded, "SysFreeString",
       reinterpret_cast<void (*)()>(&SysFreeString)},
      {A().oleaut32Module, A().oleaut32Loaded, "SysStringLen",
       reinterpret_cast<void (*)()>(&SysStringLen)},
  };
  *proc = nullptr;
  for (const Named& e : exports) {
    // Export names are compared with case, unlike library names.
    if (e.module == module && e.loaded > 0 && name && std::strcmp(name, e.name) == 0) {
      *proc = reinterpret_cast<FARPROC>(e.address);
      return true;
    }
  }
  SetLastError(127);  // ERROR_PROC_NOT_FOUND
  return true;
}

// Counts outstanding loads, not distinct libraries: oleacc loaded twice and ole32 once give 3.
int AccessLibrariesLoaded() { return A().oleaccLoaded + A().ole32Loaded + A().oleaut32Loaded; }

// Compares the whole path, ignoring case. On a mismatch the module argument is left untouched.
bool LoadPluginItself(const char* name, HMODULE* module) {
  if (!name || strcasecmp(name, PluginPath()) != 0) return false;
  ++A().pluginReferences;
  *module = PluginModule();
  return true;
}

bool FreePluginItself(HMODULE module) {
  if (module != PluginModule() || A().pluginReferences == 0) return false;
  --A().pluginReferences;
  return true;
}

}  // namespace internal
}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

void NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child) {
  // Not in the call log: a table of events is what tests compare.
  sim::WinEvent raised = {event, window, object, child};
  // Recorded before the hook runs, so an event the hook raises itself is listed after the one that
  // caused it.
  sim::A().events.push_back(raised);
  // A copy: the hook may set another one.
  std::function<void(const sim::WinEvent&)> hook = sim::A().inContext;
  if (hook) hook(raised);
  // Out-of-context hooks get it when their threads retrieve messages.
  sim::internal::RaiseWinEvent(event, window, object, child);
}

// With the window's corner at (100, 50), the client point (5, 7) becomes (105, 57). On failure the
// point is unchanged.
BOOL ClientToScreen(HWND window, LPPOINT point) {
  RECT rect;
  if (!point || !sim::internal::WindowRect(window, &rect)) return FALSE;
  // No frame is modelled: the client area starts at the window's corner.
  point->x += rect.left;
  point->y += rect.top;
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  RECT rect;
  if (!point || !sim::internal::WindowRect(window, &rect)) return FALSE;
  point->x -= rect.left;
  point->y -= rect.top;
  return TRUE;
}

HRESULT CoInitializeEx(LPVOID reserved, DWORD flags) {
  LogCall("CoInitializeEx", {Arg(reserved), Arg((long long)flags)});
  // The flags are compared as a whole, so a threading mode combined with another flag is refused
  // too.
  if (reserved || (flags != COINIT_APARTMENTTHREADED && flags != COINIT_MULTITHREADED))
    return E_INVALIDARG;
  int kind = flags == COINIT_APARTMENTTHREADED ? sim::APARTMENT_STA : sim::APARTMENT_MTA;
  // Creates an empty entry for a thread seen for the first time, which the next test treats as
  // having no apartment.
  sim::ComApartment& apartment = sim::A().apartments[sim::Current()];
  if (apartment.kind == sim::APARTMENT_NONE) {
    apartment.kind = kind;
    apartment.count = 1;
    return S_OK;
  }
  // Another kind than the thread has is refused and counts nothing.
  if (apartment.kind != kind) return RPC_E_CHANGED_MODE;
  // S_FALSE is a success that counts: after S_OK and S_FALSE the count is 2, and two
  // CoUninitialize calls are needed to end the apartment.
  ++apartment.count;
  return S_FALSE;
}

void CoUninitialize(void) {
  LogCall("CoUninitialize", {});
  auto it = sim::A().apartments.find(sim::Current());
  if (it == sim::A().apartments.end() || it->second.count == 0) return;
  if (--it->second.count > 0) return;
  // Set before the releases below, so code run by them already sees this thread without an
  // apartment.
  it->second.kind = sim::APARTMENT_NONE;
  // The apartment ends: every object it still had marshaled is released.
  std::vector<IUnknown*> dropped;
  // Entries are erased first and released after the loop, because a Release that changed the table
  // could invalidate the iterator.
  for (auto m = sim::A().marshaled.begin(); m != sim::A().marshaled.end();) {
    if (m->second.thread == sim::Current()) {
      dropped.push_back(m->second.object);
      m = sim::A().marshaled.erase(m);
    } else {
      ++m;
    }
  }
  sim::ReleaseMarshaled(dropped);
}

HRESULT CoDisconnectObject(LPUNKNOWN object, DWORD reserved) {
  LogCall("CoDisconnectObject", {Arg(static_cast<const void*>(object))});
  if (!object) return E_INVALIDARG;
  if (!sim::ComUsable()) return CO_E_NOTINITIALIZED;
  std::vector<IUnknown*> dropped;
  for (auto m = sim::A().marshaled.begin(); m != sim::A().marshaled.end();) {
    // Matches the exact interface pointer held in the table. An object marshaled several times
    // through that pointer loses all those entries, one reference for each; finding none is still
    // S_OK.
    if (m->second.object == object) {
      dropped.push_back(m->second.object);
      m = sim::A().marshaled.erase(m);
    } else {
      ++m;
    }
  }
  sim::ReleaseMarshaled(dropped);
  return S_OK;
}

// Success and failure share the return value and differ by sign: a cookie is 1 or more, an error
// is a negative HRESULT. The caller keeps its own reference.
LRESULT LresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN object) {
  LogCall("LresultFromObject", {Arg((long long)wParam)});
  if (!object) return E_INVALIDARG;
  // Marshaling needs an apartment (measured under Wine as on Windows).
  if (!sim::ComUsable()) return CO_E_NOTINITIALIZED;
  void* marshaled = nullptr;
  HRESULT result = object->lpVtbl->QueryInterface(object, riid, &marshaled);
  if (FAILED(result) || !marshaled) return FAILED(result) ? result : E_NOINTERFACE;
  LRESULT cookie = sim::A().nextCookie++;
  sim::A().marshaled[cookie] = {static_cast<IUnknown*>(marshaled), sim::Current()};
  return cookie;
}

HRESULT ObjectFromLresult(LRESULT result, REFIID riid, WPARAM wParam, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto it = sim::A().marshaled.find(result);
  if (result <= 0 || it == sim::A().marshaled.end()) return E_INVALIDARG;
  IUnknown* held = it->second.object;
  // Erased before the object's code runs, so a cookie works once, even when the interface asked
  // for is then refused.
  sim::A().marshaled.erase(it);
  // In the apartment that made it the client gets the object itself.
  HRESULT answer = held->lpVtbl->QueryInterface(held, riid, object);
  // Must follow QueryInterface: the table's reference may be the last one, and releasing it first
  // could destroy the object.
  held->lpVtbl->Release(held);
  return answer;
}

HRESULT CreateStdAccessibleObject(HWND window, LONG objectId, REFIID riid, void** object) {
  LogCall("CreateStdAccessibleObject", {Arg(window), Arg((long long)objectId)});
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!sim::state::Find(window)) return E_FAIL;
  if (objectId != OBJID_WINDOW && objectId != OBJID_CLIENT) return E_INVALIDARG;
  // Born with one reference. QueryInterface raises it to 2 and the Release below leaves the caller
  // 1. If the interface is refused, that Release takes it from 1 to 0 and deletes the object.
  sim::Standard* standard = new sim::Standard{&sim::kStandardVtbl, 1, window, objectId};
  ++sim::A().standardObjects;
  IAccessible* made = reinterpret_cast<IAccessible*>(standard);
  HRESULT answer = made->lpVtbl->QueryInterface(made, riid, object);
  made->lpVtbl->Release(made);
  return answer;
}

// The length counts characters, not bytes, and the text may contain NULs. With two-byte
// characters, a length of 3 takes 4 + (3 + 1) * 2 = 12 bytes and stores 6 in the prefix. A null
// text gives zeroed characters of the same length.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // A length prefix in bytes before the characters, and a terminator.
  unsigned char* block =
      static_cast<unsigned char*>(std::malloc(sizeof(DWORD) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  DWORD bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  // The caller's pointer lies just past the prefix; SysFreeString and SysStringLen step back by
  // the same amount.
  BSTR string = reinterpret_cast<BSTR>(block + sizeof(DWORD));
  if (text) std::memcpy(string, text, length * sizeof(OLECHAR));
  else std::memset(string, 0, length * sizeof(OLECHAR));
  string[length] = 0;
  sim::A().bstrs.insert(string);
  return string;
}

BSTR SysAllocString(const OLECHAR* text) {
  // Null stays null, whereas an empty text yields a live string of length 0 that must be freed.
  if (!text) return nullptr;
  UINT length = 0;
  while (text[length]) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (!text) return;
  // A second free, or a pointer not allocated here, is noted as a fault for the test to read and
  // does not reach free().
  if (!sim::A().bstrs.erase(text)) {
    sim::A().faults.push_back("SysFreeString of a string that is not live");
    return;
  }
  std::free(reinterpret_cast<unsigned char*>(text) - sizeof(DWORD));
}

// Reads the stored byte count instead of searching for a terminator, so embedded NULs are counted.
// The string must still be live, since the prefix is read without consulting the set.
UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  DWORD bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(DWORD), sizeof bytes);
  return bytes / sizeof(OLECHAR);
}
