// The low-level keyboard and mouse hooks that turn input into switcher
// messages, and the thread of their own they run on.
#pragma once

#include "platform/platform.h"

// HookState. Two threads touch it: the hook thread, which runs the hook
// procedures, and the host's thread, which runs the switcher. Each field has
// one writer, named here; fields read by the other thread are whole aligned
// 32-bit values, read and written in one access, never read-modify-written
// by the other thread. The hooks also read the key bytes of Settings and
// SwitcherWindow, which start-up writes before the hook thread exists and
// nothing changes while it runs; so is Settings.Switch.SameApp.
extern int switchingActive;  // written by the hook thread; read by the switcher
extern int shiftDown;        // the hook thread only
// Counts the switches the hooks started (Alt+Tab while none was on), so that
// the switcher can name the one it shows. Written by the hook thread.
extern int switchNumber;
// The switch whose Alt release the hooks never saw (the switcher found Alt
// up while that switch was still on): the hooks end it at their next event.
// Written by the switcher (host thread), read by the hook thread; 0 = none.
// The hooks also end a switch themselves at an Alt press (its Alt was
// released unseen and pressed again). A switch ended either way clears
// shiftDown, whose release went unseen with Alt's.
extern int abandonedSwitch;

// The key above Tab, left of 1, by its scan code: the same key on every
// layout (Hankaku/Zenkaku on Japanese keyboards).
#define SAME_APP_SCAN_CODE 0x29

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam);

// The hook thread (thread.cpp): start-up creates it and waits until it has
// installed the keyboard and the mouse hook; 0 when the thread cannot be
// made or either hook fails, with nothing left installed and no thread left
// running. Shut-down ends it: both hooks are removed on it, and the call
// returns once it has ended.
int StartHookThread(void);
void StopHookThread(void);
extern HANDLE hookThread;    // written by the host thread (start-up, shut-down)
extern DWORD hookThreadId;

// The mask key (mask.cpp). A switch swallows Tab and the other keys between
// Alt's press and release, so the program in front would see a lone Alt and
// open its menu bar. The keyboard hook calls MaskLoneAlt at every key it
// swallows; it injects one press and release of an unassigned key once per
// Alt hold, with SendInput, which only queues the events, so they always
// come before Alt's release. EndLoneAltMask, called at every Alt release the
// hook sees and when the hook thread starts, arms it for the next hold. The
// keyboard hook passes exactly that injected key on. Both run on the hook
// thread only.
#define MASK_KEY 0xE8  // a virtual-key code that no key and no layout uses

void MaskLoneAlt(void);
void EndLoneAltMask(void);
