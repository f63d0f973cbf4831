// The list as an accessible object, asked as a screen reader asks it: the
// answers for each child of a shown list, of a scrolled one and after the
// list has hidden; WM_GETOBJECT for other objects; COM on the host's thread;
// and what is left reachable after the plug-in is unloaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/plugin_info.h"
#include "switcher/tests/desk.h"

namespace {

LRESULT GetObjectMessage(LONG id) {
  // The id travels as a DWORD in lParam, as Windows sends it.
  return desk::Send(WM_GETOBJECT, 0, (LPARAM)(DWORD)id);
}

// The object a client in the host's process gets, or null.
IAccessible* Ask() {
  LRESULT result = GetObjectMessage(OBJID_CLIENT);
  if (result <= 0) return nullptr;
  IAccessible* object = nullptr;
  if (ObjectFromLresult(result, IID_IAccessible, 0, reinterpret_cast<void**>(&object)) != S_OK)
    return nullptr;
  return object;
}

VARIANT Child(LONG id) {
  VARIANT v{};
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::string Take(BSTR text) {
  std::string out;
  if (!text) return "(null)";
  for (UINT i = 0; i < SysStringLen(text); i++) out += static_cast<char>(text[i]);
  SysFreeString(text);
  return out;
}

// One child's answers in one line: role, state, name, description, place.
struct Answers {
  HRESULT nameResult = 0;
  std::string name, description, action;
  LONG role = -1, state = -1;
  RECT place{};
};

Answers AnswersOf(IAccessible* object, LONG id) {
  Answers a;
  BSTR text = nullptr;
  a.nameResult = object->lpVtbl->get_accName(object, Child(id), &text);
  a.name = Take(text);
  text = nullptr;
  object->lpVtbl->get_accDescription(object, Child(id), &text);
  a.description = Take(text);
  text = nullptr;
  object->lpVtbl->get_accDefaultAction(object, Child(id), &text);
  a.action = Take(text);
  VARIANT v{};
  if (object->lpVtbl->get_accRole(object, Child(id), &v) == S_OK && v.vt == VT_I4) a.role = v.lVal;
  if (object->lpVtbl->get_accState(object, Child(id), &v) == S_OK && v.vt == VT_I4)
    a.state = v.lVal;
  LONG x = 0, y = 0, w = 0, h = 0;
  object->lpVtbl->accLocation(object, &x, &y, &w, &h, Child(id));
  a.place = {x, y, x + w, y + h};
  return a;
}

const LONG ROW = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
const LONG SELECTED = ROW | STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED;

struct Expected {
  LONG id;
  const char* name;
  const char* description;
  const char* action;
  LONG role, state;
  RECT place;
};

void ExpectChildren(IAccessible* object, const std::vector<Expected>& table) {
  for (const Expected& e : table) {
    SCOPED_TRACE("child " + std::to_string(e.id));
    Answers a = AnswersOf(object, e.id);
    EXPECT_EQ(a.nameResult, S_OK);
    EXPECT_EQ(a.name, e.name);
    EXPECT_EQ(a.description, e.description);
    EXPECT_EQ(a.action, e.action);
    EXPECT_EQ(a.role, e.role);
    EXPECT_EQ(a.state, e.state);
    EXPECT_EQ(a.place.left, e.place.left);
    EXPECT_EQ(a.place.top, e.place.top);
    EXPECT_EQ(a.place.right, e.place.right);
    EXPECT_EQ(a.place.bottom, e.place.bottom);
  }
}

LONG Navigate(IAccessible* object, LONG from, LONG direction, HRESULT* result = nullptr) {
  VARIANT end{};
  HRESULT r = object->lpVtbl->accNavigate(object, direction, Child(from), &end);
  if (result) *result = r;
  return end.vt == VT_I4 ? end.lVal : -1;
}

LONG HitTest(IAccessible* object, LONG x, LONG y) {
  VARIANT child{};
  object->lpVtbl->accHitTest(object, x, y, &child);
  return child.vt == VT_I4 ? child.lVal : -1;
}

class AccessObjectTest : public ::testing::Test {
 protected:
  void TearDown() override {
    desk::Stop();
    EXPECT_EQ(sim::LiveBstrs(), 0);
    EXPECT_EQ(sim::LiveStandardObjects(), 0);
    EXPECT_TRUE(sim::AccessFaults().empty());
  }
};

// Three windows, 36-pixel rows in a list 300 wide at (362, 326), B selected.
TEST_F(AccessObjectTest, ShownListAnswersForItselfAndEachRow) {
  desk::Start();
  desk::Lay("A* B C");
  desk::Send(SWM_NEXT);
  IAccessible* list = Ask();
  ASSERT_NE(list, nullptr);

  LONG count = 0;
  EXPECT_EQ(list->lpVtbl->get_accChildCount(list, &count), S_OK);
  EXPECT_EQ(count, 3);
  ExpectChildren(list, {
      {CHILDID_SELF, "Switch windows", "(null)", "(null)", ROLE_SYSTEM_LIST,
       STATE_SYSTEM_FOCUSABLE, {362, 326, 662, 442}},
      {1, "A", "App0.exe", "Switch", ROLE_SYSTEM_LISTITEM, ROW, {362, 326, 662, 362}},
      {2, "B", "App1.exe", "Switch", ROLE_SYSTEM_LISTITEM, SELECTED, {362, 362, 662, 398}},
      {3, "C", "App2.exe", "Switch", ROLE_SYSTEM_LISTITEM, ROW, {362, 398, 662, 434}},
  });
  VARIANT focus{};
  EXPECT_EQ(list->lpVtbl->get_accFocus(list, &focus), S_OK);
  EXPECT_EQ(focus.vt, VT_I4);
  EXPECT_EQ(focus.lVal, 2);
  VARIANT selected{};
  EXPECT_EQ(list->lpVtbl->get_accSelection(list, &selected), S_OK);
  EXPECT_EQ(selected.lVal, 2);

  // A mark shows in the row's name; the selection has moved on.
  desk::Send(SWM_MARK_CLOSE);
  ExpectChildren(list, {
      {2, "[C] - B", "App1.exe", "Switch", ROLE_SYSTEM_LISTITEM, ROW, {362, 362, 662, 398}},
      {3, "C", "App2.exe", "Switch", ROLE_SYSTEM_LISTITEM, SELECTED, {362, 398, 662, 434}},
  });

  // Rows by point: the dead zone and the margin below the rows are the list.
  EXPECT_EQ(HitTest(list, 367, 366), 2);
  EXPECT_EQ(HitTest(list, 661, 433), 3);
  EXPECT_EQ(HitTest(list, 367, 327), CHILDID_SELF);
  EXPECT_EQ(HitTest(list, 367, 440), CHILDID_SELF);
  VARIANT outside{};
  EXPECT_EQ(list->lpVtbl->accHitTest(list, 10, 10, &outside), S_FALSE);
  EXPECT_EQ(outside.vt, VT_EMPTY);

  const struct {
    LONG from, direction, to;
    HRESULT result;
  } moves[] = {
      {1, NAVDIR_NEXT, 2, S_OK},          {2, NAVDIR_DOWN, 3, S_OK},
      {3, NAVDIR_NEXT, -1, S_FALSE},      {1, NAVDIR_PREVIOUS, -1, S_FALSE},
      {3, NAVDIR_UP, 2, S_OK},            {2, NAVDIR_LEFT, -1, S_FALSE},
      {CHILDID_SELF, NAVDIR_FIRSTCHILD, 1, S_OK}, {CHILDID_SELF, NAVDIR_LASTCHILD, 3, S_OK},
      {CHILDID_SELF, NAVDIR_NEXT, -1, S_FALSE},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE("from " + std::to_string(m.from) + " direction " + std::to_string(m.direction));
    HRESULT result = 0;
    EXPECT_EQ(Navigate(list, m.from, m.direction, &result), m.to);
    EXPECT_EQ(result, m.result);
  }

  // Children that are not there, or not named by a number.
  BSTR text = nullptr;
  EXPECT_EQ(list->lpVtbl->get_accName(list, Child(4), &text), E_INVALIDARG);
  EXPECT_EQ(text, nullptr);
  VARIANT named{};
  named.vt = VT_BSTR;
  EXPECT_EQ(list->lpVtbl->get_accName(list, named, &text), E_INVALIDARG);
  IDispatch* element = reinterpret_cast<IDispatch*>(list);
  EXPECT_EQ(list->lpVtbl->get_accChild(list, Child(1), &element), S_FALSE);
  EXPECT_EQ(element, nullptr);
  EXPECT_EQ(list->lpVtbl->get_accChild(list, Child(0), &element), E_INVALIDARG);

  // The parent is the window's standard object.
  IDispatch* parent = nullptr;
  ASSERT_EQ(list->lpVtbl->get_accParent(list, &parent), S_OK);
  ASSERT_NE(parent, nullptr);
  IAccessible* window = nullptr;
  ASSERT_EQ(parent->lpVtbl->QueryInterface(parent, IID_IAccessible,
                                           reinterpret_cast<void**>(&window)),
            S_OK);
  VARIANT role{};
  EXPECT_EQ(window->lpVtbl->get_accRole(window, Child(CHILDID_SELF), &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_WINDOW);
  window->lpVtbl->Release(window);
  parent->lpVtbl->Release(parent);

  // IDispatch is there, without a type library; nothing else is.
  UINT infos = 7;
  EXPECT_EQ(list->lpVtbl->GetTypeInfoCount(list, &infos), E_NOTIMPL);
  EXPECT_EQ(infos, 0u);
  void* other = list;
  EXPECT_EQ(list->lpVtbl->QueryInterface(list, IID_IDispatch, &other), S_OK);
  EXPECT_EQ(other, list);
  reinterpret_cast<IUnknown*>(other)->lpVtbl->Release(reinterpret_cast<IUnknown*>(other));
  const IID unknownElsewhere = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(list->lpVtbl->QueryInterface(list, unknownElsewhere, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  // A second request while the list is shown gives the same object.
  IAccessible* again = Ask();
  EXPECT_EQ(again, list);
  again->lpVtbl->Release(again);
  list->lpVtbl->Release(list);
  desk::Send(SWM_CANCEL);
}

// 30 windows on a 768-pixel screen: 21 rows fit. Opened backwards at the
// last row, the run shows rows 9 .. 29; the list is 764 high at y 2.
TEST_F(AccessObjectTest, ScrolledListMarksTheRowsOutsideTheRunOffscreen) {
  desk::Start();
  std::string layout = "W0*";
  for (int i = 1; i < 30; i++) layout += " W" + std::to_string(i);
  desk::Lay(layout);
  desk::Send(SWM_BACK);
  ASSERT_EQ(shownRows, 21);
  ASSERT_EQ(firstShownRow, 9);
  IAccessible* list = Ask();
  ASSERT_NE(list, nullptr);
  const LONG OFF = STATE_SYSTEM_OFFSCREEN;
  ExpectChildren(list, {
      {1, "W0", "App0.exe", "Switch", ROLE_SYSTEM_LISTITEM, ROW | OFF, {362, 2 - 324, 662, 2 - 288}},
      {9, "W8", "App8.exe", "Switch", ROLE_SYSTEM_LISTITEM, ROW | OFF, {362, 2 - 36, 662, 2}},
      {10, "W9", "App9.exe", "Switch", ROLE_SYSTEM_LISTITEM, ROW, {362, 2, 662, 38}},
      {30, "W29", "App29.exe", "Switch", ROLE_SYSTEM_LISTITEM, SELECTED, {362, 722, 662, 758}},
  });
  EXPECT_EQ(HitTest(list, 400, 2 + 40), 11);
  // Stepping past the end scrolls back to the top: the answers follow.
  desk::Send(SWM_NEXT);
  ExpectChildren(list, {
      {1, "W0", "App0.exe", "Switch", ROLE_SYSTEM_LISTITEM, SELECTED, {362, 2, 662, 38}},
      {30, "W29", "App29.exe", "Switch", ROLE_SYSTEM_LISTITEM, ROW | OFF, {362, 1046, 662, 1082}},
  });
  list->lpVtbl->Release(list);
  desk::Send(SWM_CANCEL);
}

// After the list hides, an object still held answers nothing, and the
// hidden window gives no object; the next showing gives a new one.
TEST_F(AccessObjectTest, HiddenListAnswersNotConnectedAndGivesNoObject) {
  desk::Start();
  desk::Lay("A* B C");
  desk::Send(SWM_NEXT);
  IAccessible* old = Ask();
  ASSERT_NE(old, nullptr);
  desk::Send(SWM_COMMIT);

  LONG count = 5;
  EXPECT_EQ(old->lpVtbl->get_accChildCount(old, &count), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(count, 0);
  BSTR text = reinterpret_cast<BSTR>(&count);
  EXPECT_EQ(old->lpVtbl->get_accName(old, Child(1), &text), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(text, nullptr);
  VARIANT v{};
  v.vt = VT_I4;
  EXPECT_EQ(old->lpVtbl->get_accRole(old, Child(1), &v), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(old->lpVtbl->get_accFocus(old, &v), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(old->lpVtbl->accHitTest(old, 400, 370, &v), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(v.vt, VT_EMPTY);
  LONG x = 1, y = 1, w = 1, h = 1;
  EXPECT_EQ(old->lpVtbl->accLocation(old, &x, &y, &w, &h, Child(1)), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(x | y | w | h, 0);
  EXPECT_EQ(old->lpVtbl->accDoDefaultAction(old, Child(1)), CO_E_OBJNOTCONNECTED);
  IDispatch* parent = nullptr;
  EXPECT_EQ(old->lpVtbl->get_accParent(old, &parent), CO_E_OBJNOTCONNECTED);

  EXPECT_EQ(GetObjectMessage(OBJID_CLIENT), 0);
  EXPECT_EQ(sim::MarshaledObjects(), 0);

  desk::Send(SWM_NEXT);
  IAccessible* fresh = Ask();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(AnswersOf(fresh, 2).state, SELECTED);
  EXPECT_EQ(old->lpVtbl->get_accChildCount(old, &count), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(old->lpVtbl->Release(old), 0u);
  fresh->lpVtbl->Release(fresh);
  desk::Send(SWM_CANCEL);
}

// Every other object id is the default window procedure's, and asking for
// one enters no COM apartment.
TEST_F(AccessObjectTest, OtherObjectIdsGoToTheDefaultProcedure) {
  desk::Start();
  desk::Lay("A* B C");
  desk::Send(SWM_NEXT);
  const LONG ids[] = {OBJID_WINDOW, -1 /* system menu */, -3 /* title bar */, -9 /* cursor */,
                      -25 /* native OM */, 1};
  for (LONG id : ids) {
    SCOPED_TRACE(id);
    sim::ClearLog();
    EXPECT_EQ(GetObjectMessage(id), 0);
    EXPECT_EQ(sim::LogOf({"DefWindowProcA", "LresultFromObject", "CoInitializeEx"}),
              std::vector<std::string>{"DefWindowProcA(Nuv, 61, 0, " +
                                       std::to_string((unsigned long long)(DWORD)id) + ")"});
  }
  EXPECT_EQ(sim::ApartmentOf(sim::HostThread()), sim::APARTMENT_NONE);
  // The object id sign-extended, as a 64-bit sender may pass it, is still the client.
  LRESULT wide = desk::Send(WM_GETOBJECT, 0, (LPARAM)OBJID_CLIENT);
  EXPECT_GT(wide, 0);
  IAccessible* list = nullptr;
  ASSERT_EQ(ObjectFromLresult(wide, IID_IAccessible, 0, reinterpret_cast<void**>(&list)), S_OK);
  list->lpVtbl->Release(list);
  desk::Send(SWM_CANCEL);
}

// COM on the host's thread: untouched until the first request for the
// list, entered apartment-threaded then, and left at shut-down only as far
// as the plug-in entered it.
TEST_F(AccessObjectTest, ComIsEnteredAtTheFirstRequestAndUndoneAtShutDown) {
  const struct {
    const char* what;
    int hostApartment;
    std::vector<std::string> entering;
    int countWhileRunning, countAfter, kindAfter;
  } cases[] = {
      {"no apartment", sim::APARTMENT_NONE, {"CoInitializeEx(0, 2)"}, 1, 0, sim::APARTMENT_NONE},
      {"the host's own single-threaded one", sim::APARTMENT_STA, {"CoInitializeEx(0, 2)"}, 2, 1,
       sim::APARTMENT_STA},
      {"the host's multithreaded one", sim::APARTMENT_MTA, {"CoInitializeEx(0, 2)"}, 1, 1,
       sim::APARTMENT_MTA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    desk::Start();
    sim::SetApartment(sim::HostThread(), c.hostApartment);
    desk::Lay("A* B C");
    sim::ClearLog();
    desk::Send(SWM_NEXT);
    desk::Send(SWM_NEXT);
    EXPECT_TRUE(sim::LogOf({"CoInitializeEx"}).empty()) << "COM entered before any request";

    IAccessible* list = Ask();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(sim::LogOf({"CoInitializeEx"}), c.entering);
    EXPECT_EQ(sim::ComInitCount(sim::HostThread()), c.countWhileRunning);
    list->lpVtbl->Release(list);
    desk::Send(SWM_CANCEL);
    desk::Send(SWM_NEXT);
    list = Ask();
    ASSERT_NE(list, nullptr);
    list->lpVtbl->Release(list);
    EXPECT_EQ(sim::LogOf({"CoInitializeEx"}).size(), 1u) << "entered a second time";

    sim::ClearLog();
    TTBEvent_Unload();
    EXPECT_EQ(sim::LogOf({"CoUninitialize"}).size(),
              c.countWhileRunning - c.countAfter == 1 ? 1u : 0u);
    EXPECT_EQ(sim::ComInitCount(sim::HostThread()), c.countAfter);
    EXPECT_EQ(sim::ApartmentOf(sim::HostThread()), c.kindAfter);
  }
}

// Without any one of the three libraries the window answers as it always
// did; the events do not need them.
TEST_F(AccessObjectTest, MissingLibrariesLeaveTheDefaultAnswer) {
  const bool systems[][3] = {{false, true, true}, {true, false, true}, {true, true, false}};
  for (const auto& s : systems) {
    SCOPED_TRACE(std::to_string(s[0]) + std::to_string(s[1]) + std::to_string(s[2]));
    desk::Start([&] { sim::SetAccessLibraries(s[0], s[1], s[2]); });
    desk::Lay("A* B C");
    sim::ClearWinEvents();
    desk::Send(SWM_NEXT);
    EXPECT_EQ(sim::WinEvents().size(), 3u);
    EXPECT_EQ(GetObjectMessage(OBJID_CLIENT), 0);
    EXPECT_EQ(sim::ApartmentOf(sim::HostThread()), sim::APARTMENT_NONE);
    desk::Send(SWM_CANCEL);
  }
}

// The default action is a click on the row: that window comes forward and
// the list closes.
TEST_F(AccessObjectTest, DefaultActionSwitchesToTheRow) {
  desk::Start();
  std::vector<HWND> w = desk::Lay("A* B C");
  desk::Send(SWM_NEXT);
  IAccessible* list = Ask();
  ASSERT_NE(list, nullptr);
  sim::ClearWinEvents();
  EXPECT_EQ(list->lpVtbl->accDoDefaultAction(list, Child(3)), S_OK);
  EXPECT_EQ(GetForegroundWindow(), w[2]);
  EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
  ASSERT_EQ(sim::WinEvents().size(), 1u);
  EXPECT_EQ(sim::WinEvents()[0].event, (DWORD)EVENT_SYSTEM_SWITCHEND);
  EXPECT_EQ(list->lpVtbl->accDoDefaultAction(list, Child(1)), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(GetForegroundWindow(), w[2]);
  list->lpVtbl->Release(list);
}

// At unload, an object marshaled for a client in another process is cut off
// and released; one held inside the host's process keeps the module loaded
// and answers nothing.
TEST_F(AccessObjectTest, AfterUnloadNoObjectIsReachableAndHeldOnesKeepTheModule) {
  desk::Start();
  desk::Lay("A* B C");
  desk::Send(SWM_NEXT);
  EXPECT_GT(GetObjectMessage(OBJID_CLIENT), 0);  // never taken, as by a client gone
  EXPECT_EQ(sim::MarshaledObjects(), 1);
  // Icon queries still out keep the module loaded as well (the task list's
  // doing): the object's part is told apart by comparing the two unloads.
  sim::Pump();
  int before = sim::PluginSelfReferences();
  TTBEvent_Unload();
  EXPECT_EQ(sim::MarshaledObjects(), 0);
  int keptByOthers = sim::PluginSelfReferences() - before;

  desk::Start();
  desk::Lay("A* B C");
  desk::Send(SWM_NEXT);
  IAccessible* held = Ask();
  ASSERT_NE(held, nullptr);
  sim::Pump();
  before = sim::PluginSelfReferences();
  TTBEvent_Unload();
  EXPECT_EQ(sim::PluginSelfReferences() - before, keptByOthers + 1);
  BSTR name = nullptr;
  EXPECT_EQ(held->lpVtbl->get_accName(held, Child(1), &name), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(held->lpVtbl->Release(held), 0u);
}

// A client that keeps every object it is given fills the table; the window
// then answers as without it, and a released slot serves again.
TEST_F(AccessObjectTest, FullTableFallsBackToTheDefaultAnswer) {
  desk::Start();
  desk::Lay("A* B C");
  std::vector<IAccessible*> kept;
  for (;;) {
    desk::Send(SWM_NEXT);
    IAccessible* object = Ask();
    desk::Send(SWM_CANCEL);
    if (!object) break;
    kept.push_back(object);
    ASSERT_LT(kept.size(), 1000u);
  }
  EXPECT_EQ(kept.size(), 64u);
  kept.back()->lpVtbl->Release(kept.back());
  kept.pop_back();
  desk::Send(SWM_NEXT);
  IAccessible* object = Ask();
  ASSERT_NE(object, nullptr);
  object->lpVtbl->Release(object);
  desk::Send(SWM_CANCEL);
  for (IAccessible* k : kept) k->lpVtbl->Release(k);
}

}  // namespace

namespace {

// A reader's hook inside the host's process is called as each event is
// raised: at every focus the object already answers for the row the event
// names, and at the switch's end the hidden list gives no object.
TEST_F(AccessObjectTest, AHookCalledAtTheEventFindsTheListAsTheEventSays) {
  desk::Start();
  desk::Lay("A* B C");
  std::vector<std::string> seen;
  sim::SetInContextWinEventHook([&](const sim::WinEvent& e) {
    if (e.event == EVENT_OBJECT_FOCUS) {
      IAccessible* list = Ask();
      if (!list) {
        seen.push_back("focus without object");
        return;
      }
      VARIANT focus{};
      list->lpVtbl->get_accFocus(list, &focus);
      seen.push_back("focus " + std::to_string(e.child) + " object says " +
                     std::to_string(focus.lVal) + " state " +
                     std::to_string(AnswersOf(list, e.child).state == SELECTED));
      list->lpVtbl->Release(list);
    } else if (e.event == EVENT_SYSTEM_SWITCHEND) {
      seen.push_back("end gives " + std::to_string(GetObjectMessage(OBJID_CLIENT)));
    }
  });
  desk::Send(SWM_NEXT);
  desk::Send(SWM_NEXT);
  desk::Send(SWM_COMMIT);
  sim::SetInContextWinEventHook({});
  EXPECT_EQ(seen, (std::vector<std::string>{"focus 2 object says 2 state 1",
                                            "focus 3 object says 3 state 1", "end gives 0"}));
  EXPECT_EQ(sim::MarshaledObjects(), 0);
}

}  // namespace

namespace {

std::string ValueOf(IAccessible* object, HRESULT* result) {
  BSTR text = nullptr;
  *result = object->lpVtbl->get_accValue(object, Child(CHILDID_SELF), &text);
  return Take(text);
}

// The list that stays open, four windows: 36-pixel rows below the line of
// typed text, in a list 300 wide at (362, 290) and 188 high (the line and
// four rows) that keeps its size while the text narrows the rows. Children
// are the rows shown, counted from 1 as shown.
TEST_F(AccessObjectTest, ListThatStaysOpenAnswersForTheRowsTheTextKeeps) {
  desk::Start();
  desk::Lay("A* Mail Notes@Pad Memo@Pad");
  desk::Send(SWM_STICKY);
  ASSERT_TRUE(stickyList);
  IAccessible* list = Ask();
  ASSERT_NE(list, nullptr);
  LONG count = 0;
  EXPECT_EQ(list->lpVtbl->get_accChildCount(list, &count), S_OK);
  EXPECT_EQ(count, 4);
  ExpectChildren(list, {
      {CHILDID_SELF, "Switch windows", "(null)", "(null)", ROLE_SYSTEM_LIST,
       STATE_SYSTEM_FOCUSABLE, {362, 290, 662, 478}},
      {1, "A", "App0.exe", "Switch", ROLE_SYSTEM_LISTITEM, ROW, {362, 326, 662, 362}},
      {2, "Mail", "App1.exe", "Switch", ROLE_SYSTEM_LISTITEM, SELECTED, {362, 362, 662, 398}},
      {4, "Memo", "Pad.exe", "Switch", ROLE_SYSTEM_LISTITEM, ROW, {362, 434, 662, 470}},
  });
  HRESULT result = 0;
  EXPECT_EQ(ValueOf(list, &result), "");
  EXPECT_EQ(result, S_OK);
  // The line of text is the list, not a row.
  EXPECT_EQ(HitTest(list, 400, 300), CHILDID_SELF);
  EXPECT_EQ(HitTest(list, 400, 330), 1);

  desk::Send(WM_KEYDOWN, 'M');
  EXPECT_EQ(list->lpVtbl->get_accChildCount(list, &count), S_OK);
  EXPECT_EQ(count, 2);
  ExpectChildren(list, {
      {1, "Mail", "App1.exe", "Switch", ROLE_SYSTEM_LISTITEM, SELECTED, {362, 326, 662, 362}},
      {2, "Memo", "Pad.exe", "Switch", ROLE_SYSTEM_LISTITEM, ROW, {362, 362, 662, 398}},
  });
  EXPECT_EQ(ValueOf(list, &result), "m");
  BSTR text = nullptr;
  EXPECT_EQ(list->lpVtbl->get_accName(list, Child(3), &text), E_INVALIDARG);
  EXPECT_EQ(HitTest(list, 400, 300), CHILDID_SELF);
  EXPECT_EQ(HitTest(list, 400, 370), 2);
  // The rows the text left out are gone from under the pointer too.
  EXPECT_EQ(HitTest(list, 400, 410), CHILDID_SELF);
  EXPECT_EQ(HitTest(list, 400, 440), CHILDID_SELF);
  EXPECT_EQ(Navigate(list, 1, NAVDIR_NEXT), 2);
  EXPECT_EQ(Navigate(list, 2, NAVDIR_NEXT, &result), -1);
  EXPECT_EQ(result, S_FALSE);
  EXPECT_EQ(Navigate(list, CHILDID_SELF, NAVDIR_LASTCHILD), 2);
  desk::Send(WM_KEYDOWN, VK_DOWN);
  VARIANT focus{};
  EXPECT_EQ(list->lpVtbl->get_accFocus(list, &focus), S_OK);
  EXPECT_EQ(focus.lVal, 2);

  // Nothing matches: no children, the list itself has the focus, and a
  // reader that asks anew still gets the list.
  desk::Send(WM_KEYDOWN, 'X');
  list->lpVtbl->Release(list);
  list = Ask();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->lpVtbl->get_accChildCount(list, &count), S_OK);
  EXPECT_EQ(count, 0);
  ExpectChildren(list, {{CHILDID_SELF, "Switch windows", "(null)", "(null)", ROLE_SYSTEM_LIST,
                         STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED, {362, 290, 662, 478}}});
  focus = VARIANT{};
  EXPECT_EQ(list->lpVtbl->get_accFocus(list, &focus), S_OK);
  EXPECT_EQ(focus.vt, VT_I4);
  EXPECT_EQ(focus.lVal, CHILDID_SELF);
  VARIANT selected{};
  EXPECT_EQ(list->lpVtbl->get_accSelection(list, &selected), S_FALSE);
  EXPECT_EQ(selected.vt, VT_EMPTY);
  EXPECT_EQ(list->lpVtbl->get_accName(list, Child(1), &text), E_INVALIDARG);
  EXPECT_EQ(HitTest(list, 400, 330), CHILDID_SELF);
  EXPECT_EQ(Navigate(list, CHILDID_SELF, NAVDIR_FIRSTCHILD, &result), -1);
  EXPECT_EQ(result, S_FALSE);
  EXPECT_EQ(ValueOf(list, &result), "mx");

  desk::Send(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(list->lpVtbl->get_accChildCount(list, &count), S_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(AnswersOf(list, 1).state, SELECTED);
  desk::Send(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(SwitcherWindow));
  EXPECT_EQ(list->lpVtbl->get_accChildCount(list, &count), CO_E_OBJNOTCONNECTED);
  list->lpVtbl->Release(list);

  // A held list has no text: its value is none.
  desk::Send(SWM_NEXT);
  list = Ask();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ValueOf(list, &result), "(null)");
  EXPECT_EQ(result, DISP_E_MEMBERNOTFOUND);
  list->lpVtbl->Release(list);
  desk::Send(SWM_CANCEL);
}

}  // namespace
