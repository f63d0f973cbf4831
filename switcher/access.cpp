// Screen readers and magnifiers: the switch events, and the list as an
// Active Accessibility object that answers for its rows.
//
// The object is a COM object of the headers' C interface: a struct whose
// first member points to a static table of functions. Objects live in a
// static table, never on the heap; one is made for each showing of the list
// at its first WM_GETOBJECT and answers while that showing lasts. After the
// list hides, an object a client still holds answers CO_E_OBJNOTCONNECTED
// and reads nothing but its own slot. At shut-down every object is
// disconnected from COM (its clients in other processes lose it); should one
// still be held inside the host's process, the module takes a reference of
// itself that it never gives back, so the functions such a holder may still
// call stay loaded until the process ends. A reference that the last
// Release gave back could not be dropped safely: FreeLibrary from inside the
// module would unmap the code it returns to.
#define CINTERFACE  // before any header that declares a COM interface
#include "switcher/access.h"

#ifdef _WIN32
#include <ole2.h>
#include <oleacc.h>
#endif

#include "host/host.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// The opening announced by EVENT_SYSTEM_SWITCHSTART and not yet closed.
static int switchAnnounced;

static void DropListObject(void);

void NotifyListOpened(void) {
  if (switchAnnounced || !SwitcherWindow) return;
  switchAnnounced = 1;
  NotifyWinEvent(EVENT_SYSTEM_SWITCHSTART, SwitcherWindow, OBJID_CLIENT, CHILDID_SELF);
}

// A search that leaves no row has nothing selected: the focus is on the list
// itself (the object says so too).
static int NoRowSelected(void) { return selection < 0 || selection >= CountTasks(); }

void NotifySelection(void) {
  // A list held back by the show delay has no row on screen to announce.
  if (!switchAnnounced || showPending) return;
  if (NoRowSelected()) {
    if (CountTasks() == 0)
      NotifyWinEvent(EVENT_OBJECT_FOCUS, SwitcherWindow, OBJID_CLIENT, CHILDID_SELF);
    return;
  }
  // Selection first: a reader that follows the focus then finds the row
  // already selected.
  NotifyWinEvent(EVENT_OBJECT_SELECTION, SwitcherWindow, OBJID_CLIENT, selection + 1);
  NotifyWinEvent(EVENT_OBJECT_FOCUS, SwitcherWindow, OBJID_CLIENT, selection + 1);
}

void NotifyRowChanged(int row) {
  if (!switchAnnounced || showPending || row < 0 || row >= CountTasks()) return;
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, SwitcherWindow, OBJID_CLIENT, row + 1);
}

void NotifyListClosed(void) {
  if (switchAnnounced) {
    switchAnnounced = 0;
    NotifyWinEvent(EVENT_SYSTEM_SWITCHEND, SwitcherWindow, OBJID_CLIENT, CHILDID_SELF);
  }
  // However the list was shown, its object stops answering as it hides;
  // also one that a hook called in this thread asked for at the event.
  DropListObject();
}

// ---- The list as an accessible object -------------------------------------

// Objects held at once, by the list and its clients. A client that keeps
// every object it was given fills the table; WM_GETOBJECT is then answered
// as without this module's object.
#define MAX_LIST_OBJECTS 64

static const GUID UNKNOWN_IID = {0x00000000, 0x0000, 0x0000,
                                 {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const GUID DISPATCH_IID = {0x00020400, 0x0000, 0x0000,
                                  {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const GUID ACCESSIBLE_IID = {0x618736E0, 0x3C3D, 0x11CF,
                                    {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

struct ListObject {
  const IAccessibleVtbl* lpVtbl;
  ULONG references;  // 0: the slot is free
  int live;          // answers for the list on screen
};

static ListObject listObjects[MAX_LIST_OBJECTS];
// The object of the list on screen, with the reference the list holds.
static ListObject* shownObject;
// COM on the host's thread: asked for once per start, at the first request;
// entered (S_OK or S_FALSE, undone at shut-down) or found multithreaded.
static int comAsked;
static int comEntered;
static int comUsable;
static int modulePinned;

static ListObject* ObjectOf(IAccessible* self) { return (ListObject*)self; }

static int SameGuid(const GUID& a, const GUID& b) {
  const unsigned char* x = (const unsigned char*)&a;
  const unsigned char* y = (const unsigned char*)&b;
  for (unsigned i = 0; i < sizeof(GUID); i++)
    if (x[i] != y[i]) return 0;
  return 1;
}

// Every function the object needs; without one of them the window answers
// as it always did.
static int AccessFunctionsLoaded(void) {
  return oleaccLresultFromObject && oleaccCreateStdAccessibleObject && ole32CoInitializeEx &&
         ole32CoUninitialize && oleaut32SysAllocStringLen;
}

static int EnterCom(void) {
  if (comAsked) return comUsable;
  comAsked = 1;
  HRESULT result = ole32CoInitializeEx(0, COINIT_APARTMENTTHREADED);
  comEntered = result == S_OK || result == S_FALSE;
  // A host thread in the multithreaded apartment keeps it; objects can be
  // handed out from there too.
  comUsable = comEntered || result == RPC_E_CHANGED_MODE;
  return comUsable;
}

// The child a VARIANT names: 1 with *row -1 for the list itself, 1 with the
// row's index for a listed row, 0 for anything else.
static int ReadChild(VARIANT child, int* row) {
  if (child.vt != VT_I4) return 0;
  if (child.lVal == CHILDID_SELF) {
    *row = -1;
    return 1;
  }
  if (child.lVal < 1 || child.lVal > CountTasks()) return 0;
  *row = (int)child.lVal - 1;
  return 1;
}

static void SetEmpty(VARIANT* value) {
  value->vt = VT_EMPTY;
  value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
  value->lVal = 0;
}

static void SetInteger(VARIANT* value, LONG number) {
  SetEmpty(value);
  value->vt = VT_I4;
  value->lVal = number;
}

static HRESULT MakeString(const WCHAR* text, int length, BSTR* out) {
  *out = (BSTR)oleaut32SysAllocStringLen(text, (UINT)length);
  return *out ? S_OK : E_OUTOFMEMORY;
}

static HRESULT MakeAsciiString(const char* text, BSTR* out) {
  WCHAR wide[64];
  int length = 0;
  while (text[length] && length < 63) {
    wide[length] = (WCHAR)(unsigned char)text[length];
    length++;
  }
  wide[length] = 0;
  return MakeString(wide, length, out);
}

// The coordinates clients get are the screen's pixels: a list drawn per
// monitor is measured in its own awareness. The previous context, or 0.
static DPI_AWARENESS_CONTEXT EnterListDpi(void) {
  if (!popupsPerMonitor || !user32SetThreadDpiAwarenessContext) return 0;
  DPI_AWARENESS_CONTEXT previous =
      user32SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (!previous)
    previous = user32SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  return previous;
}

static void LeaveListDpi(DPI_AWARENESS_CONTEXT previous) {
  if (previous && user32SetThreadDpiAwarenessContext) user32SetThreadDpiAwarenessContext(previous);
}

// ---- IUnknown and IDispatch

static HRESULT STDMETHODCALLTYPE ListQueryInterface(IAccessible* self, REFIID riid,
                                                    void** object) {
  if (!object) return E_POINTER;
  *object = 0;
  if (!SameGuid(riid, UNKNOWN_IID) && !SameGuid(riid, DISPATCH_IID) &&
      !SameGuid(riid, ACCESSIBLE_IID))
    return E_NOINTERFACE;
  self->lpVtbl->AddRef(self);
  *object = self;
  return S_OK;
}

static ULONG STDMETHODCALLTYPE ListAddRef(IAccessible* self) {
  return ++ObjectOf(self)->references;
}

static ULONG STDMETHODCALLTYPE ListRelease(IAccessible* self) {
  ListObject* object = ObjectOf(self);
  if (object->references == 0) return 0;  // released once too often: nothing to free
  if (--object->references == 0) object->live = 0;
  return object->references;
}

static HRESULT STDMETHODCALLTYPE ListGetTypeInfoCount(IAccessible* self, UINT* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}

static HRESULT STDMETHODCALLTYPE ListGetTypeInfo(IAccessible* self, UINT index, LCID lcid,
                                                 ITypeInfo** info) {
  if (info) *info = 0;
  return E_NOTIMPL;
}

static HRESULT STDMETHODCALLTYPE ListGetIDsOfNames(IAccessible* self, REFIID riid,
                                                   LPOLESTR* names, UINT count, LCID lcid,
                                                   DISPID* ids) {
  return E_NOTIMPL;
}

static HRESULT STDMETHODCALLTYPE ListInvoke(IAccessible* self, DISPID member, REFIID riid,
                                            LCID lcid, WORD flags, DISPPARAMS* params,
                                            VARIANT* result, EXCEPINFO* exception,
                                            UINT* argumentError) {
  return E_NOTIMPL;
}

// ---- IAccessible

static HRESULT STDMETHODCALLTYPE ListGetParent(IAccessible* self, IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = 0;
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  return oleaccCreateStdAccessibleObject(SwitcherWindow, OBJID_WINDOW, DISPATCH_IID,
                                         (void**)parent);
}

static HRESULT STDMETHODCALLTYPE ListGetChildCount(IAccessible* self, LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  *count = CountTasks();
  return S_OK;
}

// Rows are simple elements: they have no object of their own.
static HRESULT STDMETHODCALLTYPE ListGetChild(IAccessible* self, VARIANT child,
                                              IDispatch** object) {
  if (!object) return E_POINTER;
  *object = 0;
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  int row;
  if (!ReadChild(child, &row) || row < 0) return E_INVALIDARG;
  return S_FALSE;
}

static HRESULT STDMETHODCALLTYPE ListGetName(IAccessible* self, VARIANT child, BSTR* name) {
  if (!name) return E_POINTER;
  *name = 0;
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  int row;
  if (!ReadChild(child, &row)) return E_INVALIDARG;
  if (row < 0) return MakeAsciiString("Switch windows", name);
  WCHAR text[ROW_TEXT_CHARS];
  int length = BuildRowText(&TaskList[row], text);
  return MakeString(text, length, name);
}

static HRESULT STDMETHODCALLTYPE ListNotSupportedText(IAccessible* self, VARIANT child,
                                                      BSTR* text) {
  if (!text) return E_POINTER;
  *text = 0;
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  return DISP_E_MEMBERNOTFOUND;
}

// A row's description is its program's file name.
static HRESULT STDMETHODCALLTYPE ListGetDescription(IAccessible* self, VARIANT child,
                                                    BSTR* description) {
  if (!description) return E_POINTER;
  *description = 0;
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  int row;
  if (!ReadChild(child, &row)) return E_INVALIDARG;
  if (row < 0) return S_FALSE;
  const char* path = TaskList[row].modulePath;
  const char* name = path;
  for (int i = 0; i < MAX_PATH && path[i]; i++)
    if (path[i] == '\\' || path[i] == '/') name = path + i + 1;
  if (!name[0]) return S_FALSE;
  WCHAR wide[MAX_PATH];
  int length = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
  if (length <= 1) return S_FALSE;
  return MakeString(wide, length - 1, description);
}

static HRESULT STDMETHODCALLTYPE ListGetRole(IAccessible* self, VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  SetEmpty(role);
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  int row;
  if (!ReadChild(child, &row)) return E_INVALIDARG;
  SetInteger(role, row < 0 ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE ListGetState(IAccessible* self, VARIANT child,
                                              VARIANT* state) {
  if (!state) return E_POINTER;
  SetEmpty(state);
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  int row;
  if (!ReadChild(child, &row)) return E_INVALIDARG;
  LONG flags = STATE_SYSTEM_FOCUSABLE;
  if (row < 0 && CountTasks() == 0) flags |= STATE_SYSTEM_FOCUSED;
  if (row >= 0) {
    flags |= STATE_SYSTEM_SELECTABLE;
    if (row == selection) flags |= STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED;
    if (!IsShownRow(row)) flags |= STATE_SYSTEM_OFFSCREEN;
  }
  SetInteger(state, flags);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE ListGetHelpTopic(IAccessible* self, BSTR* file, VARIANT child,
                                                  LONG* topic) {
  if (file) *file = 0;
  if (topic) *topic = 0;
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  return DISP_E_MEMBERNOTFOUND;
}

static HRESULT SelectedChild(IAccessible* self, VARIANT* child) {
  if (!child) return E_POINTER;
  SetEmpty(child);
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  if (NoRowSelected()) return S_FALSE;
  SetInteger(child, selection + 1);
  return S_OK;
}

// With no row left, the list itself has the focus.
static HRESULT STDMETHODCALLTYPE ListGetFocus(IAccessible* self, VARIANT* child) {
  HRESULT result = SelectedChild(self, child);
  if (result == S_FALSE && CountTasks() == 0) {
    SetInteger(child, CHILDID_SELF);
    return S_OK;
  }
  return result;
}

static HRESULT STDMETHODCALLTYPE ListGetSelection(IAccessible* self, VARIANT* children) {
  return SelectedChild(self, children);
}

// The list's value is the text typed to find a window, while it is the list
// that stays open.
static HRESULT STDMETHODCALLTYPE ListGetValue(IAccessible* self, VARIANT child, BSTR* value) {
  if (!value) return E_POINTER;
  *value = 0;
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  int row;
  if (!ReadChild(child, &row)) return E_INVALIDARG;
  if (row >= 0 || !stickyList) return DISP_E_MEMBERNOTFOUND;
  int length = searchLength < 0 ? 0 : searchLength > MAX_SEARCH ? MAX_SEARCH : searchLength;
  return MakeString(searchText, length, value);
}

static HRESULT STDMETHODCALLTYPE ListGetDefaultAction(IAccessible* self, VARIANT child,
                                                      BSTR* action) {
  if (!action) return E_POINTER;
  *action = 0;
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  int row;
  if (!ReadChild(child, &row)) return E_INVALIDARG;
  if (row < 0) return DISP_E_MEMBERNOTFOUND;
  return MakeAsciiString("Switch", action);
}

static HRESULT STDMETHODCALLTYPE ListSelect(IAccessible* self, LONG flags, VARIANT child) {
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  return DISP_E_MEMBERNOTFOUND;
}

// The list's client area, and a row's band across it: its place in the run
// shown, so a row outside the run lies above or below the window.
static HRESULT STDMETHODCALLTYPE ListLocation(IAccessible* self, LONG* left, LONG* top,
                                              LONG* width, LONG* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  int row;
  if (!ReadChild(child, &row)) return E_INVALIDARG;
  DPI_AWARENESS_CONTEXT previous = EnterListDpi();
  RECT client = {0, 0, 0, 0};
  POINT origin = {0, 0};
  int measured = GetClientRect(SwitcherWindow, &client) && ClientToScreen(SwitcherWindow, &origin);
  LeaveListDpi(previous);
  if (!measured) return E_FAIL;
  long long y = origin.y;
  long long h = client.bottom;
  if (row >= 0) {
    y += (long long)ShownRowOffset(row) * RowPitch();
    h = RowPitch();
  }
  *left = origin.x;
  *top = ClampToInt(y);
  *width = client.right;
  *height = ClampToInt(h);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE ListNavigate(IAccessible* self, LONG direction, VARIANT start,
                                              VARIANT* end) {
  if (!end) return E_POINTER;
  SetEmpty(end);
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  int row;
  if (!ReadChild(start, &row)) return E_INVALIDARG;
  int count = CountTasks();
  int to = -1;
  if (row < 0) {
    if (direction == NAVDIR_FIRSTCHILD && count > 0) to = 0;
    if (direction == NAVDIR_LASTCHILD && count > 0) to = count - 1;
  } else if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) {
    if (row + 1 < count) to = row + 1;
  } else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) {
    if (row > 0) to = row - 1;
  }
  if (to < 0) return S_FALSE;
  SetInteger(end, to + 1);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE ListHitTest(IAccessible* self, LONG x, LONG y, VARIANT* child) {
  if (!child) return E_POINTER;
  SetEmpty(child);
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  DPI_AWARENESS_CONTEXT previous = EnterListDpi();
  RECT client = {0, 0, 0, 0};
  POINT point = {x, y};
  int measured = GetClientRect(SwitcherWindow, &client) && ScreenToClient(SwitcherWindow, &point);
  LeaveListDpi(previous);
  if (!measured) return E_FAIL;
  if (point.x < 0 || point.y < 0 || point.x >= client.right || point.y >= client.bottom)
    return S_FALSE;
  int row = point.y <= 65535 ? RowFromY((int)point.y) : -1;
  SetInteger(child, IsShownRow(row) ? row + 1 : CHILDID_SELF);
  return S_OK;
}

// A click on the row.
static HRESULT STDMETHODCALLTYPE ListDoDefaultAction(IAccessible* self, VARIANT child) {
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  int row;
  if (!ReadChild(child, &row)) return E_INVALIDARG;
  if (row < 0) return DISP_E_MEMBERNOTFOUND;
  SwitchToRow(row);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE ListPutText(IAccessible* self, VARIANT child, BSTR text) {
  if (!ObjectOf(self)->live) return CO_E_OBJNOTCONNECTED;
  return DISP_E_MEMBERNOTFOUND;
}

static const IAccessibleVtbl LIST_VTBL = {
    ListQueryInterface,   ListAddRef,           ListRelease,          ListGetTypeInfoCount,
    ListGetTypeInfo,      ListGetIDsOfNames,    ListInvoke,           ListGetParent,
    ListGetChildCount,    ListGetChild,         ListGetName,          ListGetValue,
    ListGetDescription,   ListGetRole,          ListGetState,         ListNotSupportedText,
    ListGetHelpTopic,     ListNotSupportedText, ListGetFocus,         ListGetSelection,
    ListGetDefaultAction, ListSelect,           ListLocation,         ListNavigate,
    ListHitTest,          ListDoDefaultAction,  ListPutText,          ListPutText,
};

static ListObject* MakeListObject(void) {
  for (int i = 0; i < MAX_LIST_OBJECTS; i++) {
    ListObject* object = &listObjects[i];
    if (object->references) continue;
    object->lpVtbl = &LIST_VTBL;
    object->references = 1;
    object->live = 1;
    return object;
  }
  return 0;
}

static void DropListObject(void) {
  ListObject* object = shownObject;
  if (!object) return;
  shownObject = 0;
  object->live = 0;
  ListRelease((IAccessible*)object);
}

LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam) {
  // The object id travels as a DWORD, also in a 64-bit lParam.
  if ((DWORD)lParam != (DWORD)OBJID_CLIENT || window != SwitcherWindow ||
      !IsWindowVisible(window) || (CountTasks() == 0 && !stickyList) || !AccessFunctionsLoaded() ||
      !EnterCom())
    return DefWindowProcA(window, WM_GETOBJECT, wParam, lParam);
  if (!shownObject) shownObject = MakeListObject();
  if (!shownObject) return DefWindowProcA(window, WM_GETOBJECT, wParam, lParam);
  LRESULT result = oleaccLresultFromObject(ACCESSIBLE_IID, wParam, shownObject);
  if (result < 0) return DefWindowProcA(window, WM_GETOBJECT, wParam, lParam);
  return result;
}

// The module stays loaded for good: see the top of the file.
static void PinModule(void) {
  if (modulePinned || !moduleInstance) return;
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(moduleInstance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  if (LoadLibraryA(path)) modulePinned = 1;
}

void StopAccess(void) {
  NotifyListClosed();
  int held = 0;
  for (int i = 0; i < MAX_LIST_OBJECTS; i++) {
    ListObject* object = &listObjects[i];
    if (!object->references) continue;
    object->live = 0;
    // Clients in other processes reach the object through COM only: cut off,
    // they release it here.
    if (comUsable && ole32CoDisconnectObject) ole32CoDisconnectObject((IUnknown*)object, 0);
    if (object->references) held = 1;
  }
  if (held) PinModule();
  if (comEntered && ole32CoUninitialize) ole32CoUninitialize();
  comAsked = comEntered = comUsable = 0;
}
