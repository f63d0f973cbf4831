// Active Accessibility as the native build sees it: the COM types of the C
// interface (a struct whose first member points to its table of functions,
// as the system's headers give them with CINTERFACE), the events USER32
// raises, and the functions of oleacc.dll, ole32.dll and oleaut32.dll, which
// the logic reaches only through GetProcAddress. Included by winapi.h.
#pragma once

#define STDMETHODCALLTYPE
#define STDAPICALLTYPE

// Declares COM in its C form, where a method call goes through the table:
// object->lpVtbl->Release(object), with the object itself passed as first argument. The larger
// tables begin with the slots of the smaller ones, so one pointer can be used as IAccessible,
// IDispatch or IUnknown. Calls answer with an HRESULT and hand results back through out
// parameters, often as a VARIANT or a BSTR. The base types such as DWORD, LONG and HRESULT must be
// defined before this point.
typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID, IID, CLSID;
#ifdef __cplusplus
// C++ passes an interface id by reference and C by pointer, so the same call takes IID_IAccessible
// in one language and &IID_IAccessible in the other.
#define REFIID const IID&
#define REFGUID const GUID&
#else
#define REFIID const IID*
#define REFGUID const GUID*
#endif

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
// To the compiler a BSTR is any OLECHAR pointer, so passing a plain string where an allocated one
// is required goes unnoticed. A real BSTR comes from the SysAllocString family and goes back
// through SysFreeString.
typedef OLECHAR* BSTR;
typedef DWORD LCID;
typedef LONG DISPID;
typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;

// Positive, so SUCCEEDED holds for it; a caller that must tell it from S_OK has to compare the
// value.
#define S_FALSE ((HRESULT)1L)
// The error codes have their top bit set and count as failures only when the cast makes them
// negative: in a 32-bit signed HRESULT, 0x80004002 is -2147467262.
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define CO_E_OBJNOTCONNECTED ((HRESULT)0x800401FDL)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Zero is the absence of a flag, so this mode cannot be tested for with a bitwise and.
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

// These tags go into VARIANT.vt and say which union member holds the value; with VT_EMPTY none
// does.
#define VT_EMPTY 0
#define VT_I4 3
#define VT_BSTR 8
#define VT_DISPATCH 9

typedef struct IUnknown IUnknown;
typedef IUnknown* LPUNKNOWN;
typedef struct IDispatch IDispatch;
typedef struct IAccessible IAccessible;
typedef struct ITypeInfo ITypeInfo;  // never made here

// The tag and the three reserved words take 8 bytes, which puts the union at offset 8, where a
// double or a 64-bit pointer is aligned. Set vt together with the member it names: VT_I4 goes with
// lVal, VT_BSTR with bstrVal, VT_DISPATCH with pdispVal.
typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    double dblVal;
  };
} VARIANT;

// By the rules of IDispatch the arguments stand in reverse order: rgvarg[0] is the last one.
typedef struct tagDISPPARAMS {
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  PVOID pfnDeferredFillIn;
  HRESULT scode;
} EXCEPINFO;

// Slot order is the binary contract: a caller picks a function by its position. A successful
// QueryInterface hands out a reference that the caller must Release.
typedef struct IUnknownVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IUnknown* This, REFIID riid, void** object);
  ULONG(STDMETHODCALLTYPE* AddRef)(IUnknown* This);
  ULONG(STDMETHODCALLTYPE* Release)(IUnknown* This);
} IUnknownVtbl;
struct IUnknown {
  const IUnknownVtbl* lpVtbl;
};

// The first three slots must stay in the order of IUnknownVtbl; only the type of This differs.
typedef struct IDispatchVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IDispatch* This, REFIID riid, void** object);
  ULONG(STDMETHODCALLTYPE* AddRef)(IDispatch* This);
  ULONG(STDMETHODCALLTYPE* Release)(IDispatch* This);
  HRESULT(STDMETHODCALLTYPE* GetTypeInfoCount)(IDispatch* This, UINT* count);
  HRESULT(STDMETHODCALLTYPE* GetTypeInfo)(IDispatch* This, UINT index, LCID lcid,
                                          ITypeInfo** info);
  HRESULT(STDMETHODCALLTYPE* GetIDsOfNames)(IDispatch* This, REFIID riid, LPOLESTR* names,
                                            UINT count, LCID lcid, DISPID* ids);
  HRESULT(STDMETHODCALLTYPE* Invoke)(IDispatch* This, DISPID member, REFIID riid, LCID lcid,
                                     WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError);
} IDispatchVtbl;
struct IDispatch {
  const IDispatchVtbl* lpVtbl;
};

// The first seven slots repeat IDispatchVtbl. Inserting or moving a slot would make callers built
// against the system's layout reach the wrong function.
typedef struct IAccessibleVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IAccessible* This, REFIID riid, void** object);
  ULONG(STDMETHODCALLTYPE* AddRef)(IAccessible* This);
  ULONG(STDMETHODCALLTYPE* Release)(IAccessible* This);
  HRESULT(STDMETHODCALLTYPE* GetTypeInfoCount)(IAccessible* This, UINT* count);
  HRESULT(STDMETHODCALLTYPE* GetTypeInfo)(IAccessible* This, UINT index, LCID lcid,
                                          ITypeInfo** info);
  HRESULT(STDMETHODCALLTYPE* GetIDsOfNames)(IAccessible* This, REFIID riid, LPOLESTR* names,
                                            UINT count, LCID lcid, DISPID* ids);
  HRESULT(STDMETHODCALLTYPE* Invoke)(IAccessible* This, DISPID member, REFIID riid, LCID lcid,
                                     WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError);
  // The parent arrives as IDispatch; a caller that wants IAccessible has to ask for it with
  // QueryInterface.
  HRESULT(STDMETHODCALLTYPE* get_accParent)(IAccessible* This, IDispatch** parent);
  HRESULT(STDMETHODCALLTYPE* get_accChildCount)(IAccessible* This, LONG* count);
  HRESULT(STDMETHODCALLTYPE* get_accChild)(IAccessible* This, VARIANT child, IDispatch** object);
  HRESULT(STDMETHODCALLTYPE* get_accName)(IAccessible* This, VARIANT child, BSTR* name);
  HRESULT(STDMETHODCALLTYPE* get_accValue)(IAccessible* This, VARIANT child, BSTR* value);
  HRESULT(STDMETHODCALLTYPE* get_accDescription)(IAccessible* This, VARIANT child,
                                                 BSTR* description);
  HRESULT(STDMETHODCALLTYPE* get_accRole)(IAccessible* This, VARIANT child, VARIANT* role);
  HRESULT(STDMETHODCALLTYPE* get_accState)(IAccessible* This, VARIANT child, VARIANT* state);
  HRESULT(STDMETHODCALLTYPE* get_accHelp)(IAccessible* This, VARIANT child, BSTR* help);
  // Here the file comes out before the child is named, unlike in the neighbouring getters.
  HRESULT(STDMETHODCALLTYPE* get_accHelpTopic)(IAccessible* This, BSTR* file, VARIANT child,
                                               LONG* topic);
  HRESULT(STDMETHODCALLTYPE* get_accKeyboardShortcut)(IAccessible* This, VARIANT child,
                                                      BSTR* shortcut);
  // The answer's vt tells its form: VT_EMPTY for no focus, VT_I4 for a child id, VT_DISPATCH for
  // an object.
  HRESULT(STDMETHODCALLTYPE* get_accFocus)(IAccessible* This, VARIANT* child);
  HRESULT(STDMETHODCALLTYPE* get_accSelection)(IAccessible* This, VARIANT* children);
  HRESULT(STDMETHODCALLTYPE* get_accDefaultAction)(IAccessible* This, VARIANT child,
                                                   BSTR* action);
  HRESULT(STDMETHODCALLTYPE* accSelect)(IAccessible* This, LONG flags, VARIANT child);
  // Gives a width and a height, not a right and bottom edge, in screen coordinates; the child
  // comes last.
  HRESULT(STDMETHODCALLTYPE* accLocation)(IAccessible* This, LONG* left, LONG* top, LONG* width,
                                          LONG* height, VARIANT child);
  HRESULT(STDMETHODCALLTYPE* accNavigate)(IAccessible* This, LONG direction, VARIANT start,
                                          VARIANT* end);
  HRESULT(STDMETHODCALLTYPE* accHitTest)(IAccessible* This, LONG x, LONG y, VARIANT* child);
  HRESULT(STDMETHODCALLTYPE* accDoDefaultAction)(IAccessible* This, VARIANT child);
  HRESULT(STDMETHODCALLTYPE* put_accName)(IAccessible* This, VARIANT child, BSTR name);
  HRESULT(STDMETHODCALLTYPE* put_accValue)(IAccessible* This, VARIANT child, BSTR value);
} IAccessibleVtbl;
struct IAccessible {
  const IAccessibleVtbl* lpVtbl;
};

// Without extern, a const in C++ would be private to each source file; these refer to one shared
// definition.
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IAccessible;

// Messages and events of USER32.
#define WM_GETOBJECT 0x003D
#define OBJID_WINDOW ((LONG)0x00000000)
// As a 32-bit LONG this is -4. Cast a message parameter to LONG before comparing, since a 64-bit
// one may hold the id without its sign extended.
#define OBJID_CLIENT ((LONG)0xFFFFFFFC)
// Zero stands for the object itself, so ids of simple children start at 1.
#define CHILDID_SELF 0
#define EVENT_SYSTEM_SWITCHSTART 0x0014
#define EVENT_SYSTEM_SWITCHEND 0x0015
#define EVENT_OBJECT_FOCUS 0x8005
#define EVENT_OBJECT_SELECTION 0x8006
#define EVENT_OBJECT_NAMECHANGE 0x800C
// The event carries only ids; a listener that wants the object asks the window for it afterwards.
void NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child);
// Converts the point in place.
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);

// Roles, states and directions of oleacc.h.
#define ROLE_SYSTEM_WINDOW 0x09
#define ROLE_SYSTEM_CLIENT 0x0A
#define ROLE_SYSTEM_LIST 0x21
#define ROLE_SYSTEM_LISTITEM 0x22
// States are bits joined in one value: selected and focused together are 0x6. The roles above are
// plain numbers and do not combine.
#define STATE_SYSTEM_SELECTED 0x00000002
#define STATE_SYSTEM_FOCUSED 0x00000004
#define STATE_SYSTEM_INVISIBLE 0x00008000
#define STATE_SYSTEM_OFFSCREEN 0x00010000
#define STATE_SYSTEM_FOCUSABLE 0x00100000
#define STATE_SYSTEM_SELECTABLE 0x00200000
// Plain numbers, not bits: 0x3 is left, not up and down together.
#define NAVDIR_UP 0x1
#define NAVDIR_DOWN 0x2
#define NAVDIR_LEFT 0x3
#define NAVDIR_RIGHT 0x4
#define NAVDIR_NEXT 0x5
#define NAVDIR_PREVIOUS 0x6
#define NAVDIR_FIRSTCHILD 0x7
#define NAVDIR_LASTCHILD 0x8

// oleacc.dll.
LRESULT LresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN object);
// The wParam must be the one that came with the WM_GETOBJECT message that produced the result.
HRESULT ObjectFromLresult(LRESULT result, REFIID riid, WPARAM wParam, void** object);
HRESULT CreateStdAccessibleObject(HWND window, LONG objectId, REFIID riid, void** object);
// ole32.dll.
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
// Balances one successful CoInitializeEx, and S_FALSE counts as success there.
void CoUninitialize(void);
HRESULT CoDisconnectObject(LPUNKNOWN object, DWORD reserved);
// oleaut32.dll.
BSTR SysAllocString(const OLECHAR* text);
// The length counts characters, not bytes, and the text may contain null characters.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
