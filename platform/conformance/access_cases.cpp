// Conformance cases of Active Accessibility as the switcher relies on it:
// a window's standard objects need no COM, LresultFromObject needs an
// apartment on the calling thread (CO_E_NOTINITIALIZED otherwise) and hands
// the object back through ObjectFromLresult, CoInitializeEx counts again in
// the same kind and refuses the other, CoDisconnectObject gives back the
// references a marshaled object holds, DefWindowProcA answers WM_GETOBJECT
// with 0, a popup without a frame has its client area at its corner, and
// BSTRs keep their length. A thread in the multithreaded apartment (a host
// whose thread is there refuses the switcher's single-threaded one with
// RPC_E_CHANGED_MODE) hands objects out as well.
#define CINTERFACE  // before any header that declares a COM interface
#include "platform/conformance/check.h"

#ifdef _WIN32
#include <ole2.h>
#include <oleacc.h>
#endif

namespace {

const char ACCESS_CLASS[] = "NuvConformanceAccess";

HWND MakeAccessWindow(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = ConformanceInstance();
  wc.lpszClassName = ACCESS_CLASS;
  RegisterClassA(&wc);
  return CreateWindowExA(WS_EX_TOOLWINDOW, ACCESS_CLASS, "access", WS_POPUP, 120, 80, 200, 100, 0,
                         0, ConformanceInstance(), 0);
}

LONG RoleOf(IAccessible* object) {
  VARIANT self;
  memset(&self, 0, sizeof self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role;
  memset(&role, 0, sizeof role);
  if (object->lpVtbl->get_accRole(object, self, &role) != S_OK || role.vt != VT_I4) return -1;
  return role.lVal;
}

void StandardObjectsAndMarshaling(HWND window) {
  // No apartment on this thread yet.
  IAccessible* client = NULL;
  HRESULT made = CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible, (void**)&client);
  CHECK(made == S_OK && client, "CreateStdAccessibleObject(OBJID_CLIENT) without COM: 0x%lx",
        (unsigned long)made);
  if (!client) return;
  CHECK_INT(ROLE_SYSTEM_CLIENT, RoleOf(client));
  IAccessible* frame = NULL;
  made = CreateStdAccessibleObject(window, OBJID_WINDOW, IID_IAccessible, (void**)&frame);
  CHECK(made == S_OK && frame, "CreateStdAccessibleObject(OBJID_WINDOW): 0x%lx",
        (unsigned long)made);
  if (frame) {
    // Wine 8's window object answers get_accRole with E_NOTIMPL; Windows
    // and the simulated desktop with the window's role.
    if (!ConformanceOnWine()) CHECK_INT(ROLE_SYSTEM_WINDOW, RoleOf(frame));
    frame->lpVtbl->Release(frame);
  }

  CHECK_INT(CO_E_NOTINITIALIZED, LresultFromObject(IID_IAccessible, 0, (LPUNKNOWN)client));

  CHECK_INT(S_OK, CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
  CHECK_INT(S_FALSE, CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
  CHECK_INT(RPC_E_CHANGED_MODE, CoInitializeEx(NULL, COINIT_MULTITHREADED));

  LRESULT result = LresultFromObject(IID_IAccessible, 0, (LPUNKNOWN)client);
  CHECK(result > 0, "LresultFromObject in an apartment: %ld", (long)result);
  IAccessible* back = NULL;
  HRESULT taken = ObjectFromLresult(result, IID_IAccessible, 0, (void**)&back);
  CHECK(taken == S_OK && back, "ObjectFromLresult: 0x%lx", (unsigned long)taken);
  if (back) {
    CHECK_INT(ROLE_SYSTEM_CLIENT, RoleOf(back));
    back->lpVtbl->Release(back);
  }

  // Marshaled and never taken: the marshaling holds references until the
  // object is disconnected, and then it is no longer handed out.
  client->lpVtbl->AddRef(client);
  ULONG alone = client->lpVtbl->Release(client);
  result = LresultFromObject(IID_IAccessible, 0, (LPUNKNOWN)client);
  CHECK(result > 0, "LresultFromObject again: %ld", (long)result);
  client->lpVtbl->AddRef(client);
  ULONG marshaled = client->lpVtbl->Release(client);
  CHECK(marshaled > alone, "marshaling took no reference: %lu then %lu", (unsigned long)alone,
        (unsigned long)marshaled);
  CHECK_INT(S_OK, CoDisconnectObject((LPUNKNOWN)client, 0));
  client->lpVtbl->AddRef(client);
  CHECK_INT(alone, client->lpVtbl->Release(client));
  back = NULL;
  taken = ObjectFromLresult(result, IID_IAccessible, 0, (void**)&back);
  CHECK(FAILED(taken) || !back, "a disconnected object was handed out: 0x%lx",
        (unsigned long)taken);
  if (back) back->lpVtbl->Release(back);

  // Leaving as often as entered leaves the apartment.
  CoUninitialize();
  CoUninitialize();
  CHECK_INT(CO_E_NOTINITIALIZED, LresultFromObject(IID_IAccessible, 0, (LPUNKNOWN)client));
  CHECK_INT(0, client->lpVtbl->Release(client));
}

struct MtaCase {
  HWND window;
  HRESULT entered, again;
  LRESULT result;
  LONG role;
};

DWORD WINAPI MtaThreadMain(LPVOID parameter) {
  MtaCase* c = (MtaCase*)parameter;
  c->entered = CoInitializeEx(NULL, COINIT_MULTITHREADED);
  c->again = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  IAccessible* client = NULL;
  CreateStdAccessibleObject(c->window, OBJID_CLIENT, IID_IAccessible, (void**)&client);
  if (client) {
    c->result = LresultFromObject(IID_IAccessible, 0, (LPUNKNOWN)client);
    IAccessible* back = NULL;
    if (c->result > 0 && ObjectFromLresult(c->result, IID_IAccessible, 0, (void**)&back) == S_OK &&
        back) {
      c->role = RoleOf(back);
      back->lpVtbl->Release(back);
    }
    client->lpVtbl->Release(client);
  }
  if (SUCCEEDED(c->entered)) CoUninitialize();
  return 0;
}

void MultithreadedApartmentHandsObjectsOut(HWND window) {
  // Static: a thread that outlives the wait still finds it.
  static MtaCase c;
  c = {window, E_FAIL, E_FAIL, 0, -1};
  HANDLE thread = CreateThread(NULL, 0, MtaThreadMain, &c, 0, NULL);
  CHECK(thread != NULL, "CreateThread failed");
  if (!thread) return;
#ifdef _WIN32
  // The window's thread answers what the other thread sends it meanwhile.
  DWORD waited = WAIT_TIMEOUT;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000;) {
    waited = MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_ALLINPUT);
    if (waited == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
#else
  DWORD waited = WaitForSingleObject(thread, 10000);
#endif
  CHECK_INT(WAIT_OBJECT_0, waited);
  CloseHandle(thread);
  CHECK_INT(S_OK, c.entered);
  CHECK_INT(RPC_E_CHANGED_MODE, c.again);
  CHECK(c.result > 0, "LresultFromObject in the multithreaded apartment: %ld", (long)c.result);
  CHECK_INT(ROLE_SYSTEM_CLIENT, c.role);
}

void DefaultAnswerAndClientOrigin(HWND window) {
  CHECK_INT(0, SendMessageA(window, WM_GETOBJECT, 0, (LPARAM)(DWORD)OBJID_CLIENT));
  CHECK_INT(0, SendMessageA(window, WM_GETOBJECT, 0, (LPARAM)(DWORD)OBJID_WINDOW));
  POINT corner = {0, 0};
  CHECK(ClientToScreen(window, &corner), "ClientToScreen failed");
  CHECK(corner.x == 120 && corner.y == 80, "client origin %ld,%ld", (long)corner.x,
        (long)corner.y);
  POINT inside = {150, 90};
  CHECK(ScreenToClient(window, &inside), "ScreenToClient failed");
  CHECK(inside.x == 30 && inside.y == 10, "client point %ld,%ld", (long)inside.x, (long)inside.y);
  // Nobody listens: the event costs nothing and changes nothing.
  NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, 1);
}

void StringsKeepTheirLength(void) {
  const WCHAR text[] = {'S', 'w', 0, 'x', 0};
  BSTR string = SysAllocStringLen(text, 4);
  CHECK(string != NULL, "SysAllocStringLen failed");
  if (!string) return;
  CHECK_INT(4, SysStringLen(string));
  CHECK(string[3] == 'x' && string[4] == 0, "the characters were not copied");
  SysFreeString(string);
  BSTR none = SysAllocStringLen(NULL, 3);
  CHECK(none != NULL && SysStringLen(none) == 3, "SysAllocStringLen(NULL, 3)");
  SysFreeString(none);
}

}  // namespace

void RunAccessConformanceCases(void) {
  HWND window = MakeAccessWindow();
  CHECK(window != NULL, "the case's window was not created");
  if (!window) return;
  StandardObjectsAndMarshaling(window);
  MultithreadedApartmentHandsObjectsOut(window);
  DefaultAnswerAndClientOrigin(window);
  StringsKeepTheirLength();
  DestroyWindow(window);
  UnregisterClassA(ACCESS_CLASS, ConformanceInstance());
}
