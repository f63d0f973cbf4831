// Screen readers and magnifiers (access.cpp): the events that tell them the
// list opened, moved and closed, and the list as an accessible object.
#pragma once

#include "platform/platform.h"

// The events, for the switcher window. Every path that opens, moves or
// closes the list calls them; each costs nothing while no one listens.
// EVENT_SYSTEM_SWITCHSTART, once per opening (a second call while open does
// nothing).
void NotifyListOpened(void);
// EVENT_OBJECT_SELECTION and EVENT_OBJECT_FOCUS of OBJID_CLIENT for the
// selected row (child id selection + 1 among the rows shown), while the
// list is open; with no row left, EVENT_OBJECT_FOCUS of the list itself.
void NotifySelection(void);
// EVENT_OBJECT_NAMECHANGE for a row whose text changed (a mark), while open.
void NotifyRowChanged(int row);
// EVENT_SYSTEM_SWITCHEND, once, when an opened list closes; called after the
// window is hidden. The list's object stops answering.
void NotifyListClosed(void);

// WM_GETOBJECT of the switcher window: OBJID_CLIENT of a shown list is
// answered with the list's own object, everything else by DefWindowProcA.
LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam);
// At shut-down, on the host's thread, while the optional functions are
// still loaded: no object answers any more and none stays reachable
// through COM; the apartment the plug-in entered is left.
void StopAccess(void);
