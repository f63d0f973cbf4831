// The simulated window system's windows: the builder, z-order bands, window
// queries and window control (show, position, activation, classes, creation).
#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "platform/sim/state.h"

namespace sim {

using internal::Arg;
using internal::LogCall;
using internal::Str;
using state::Find;
using state::W;
using state::Win;

namespace state {

// The pointer leads into the window table and is good only until that entry is erased, so code
// that delivers messages in between, such as DestroyTree and CreateWindowExA, looks the window up
// again instead of keeping it.
Win* Find(HWND window) {
  if (!window) return nullptr;
  auto it = W().windows.find(window);
  if (it == W().windows.end()) return nullptr;
  return &it->second;
}

// A minimized window reports {-32000, -32000, -31840, -31972} whatever w.rect holds. Callers that
// need the old rectangle of a style change must take it before they touch WS_MINIMIZE.
RECT CurrentRect(const Win& w) {
  // A minimized window sits at the iconic position, SM_CXMINIMIZED x
  // SM_CYMINIMIZED in size; its normal rectangle is kept for restoring.
  if (w.style & WS_MINIMIZE) return RECT{-32000, -32000, -32000 + 160, -32000 + 28};
  return w.rect;
}

// The band follows from the WS_EX_TOPMOST bit as it is now. w.place is an iterator into that band
// only while the bit has not changed since the window was linked.
static std::list<HWND>& BandOf(const Win& w) {
  return (w.exStyle & WS_EX_TOPMOST) ? W().topmost : W().normal;
}

// Does nothing for a child or a window that is not linked, so calling it twice is harmless.
// Afterwards w.place is stale until one of the Link functions sets it again.
void Unlink(Win& w) {
  if (!w.topLevel) return;
  if (w.linked) {
    // The band is known from the style the window had when it was linked,
    // which is why every style change of WS_EX_TOPMOST unlinks first.
    BandOf(w).erase(w.place);
    w.linked = false;
  }
}

// The front of a band is its top. The window must not be linked at this point, or its handle would
// stand in the lists twice and w.place would know only the newer entry.
void LinkTop(Win& w) {
  std::list<HWND>& band = BandOf(w);
  w.place = band.insert(band.begin(), w.handle);
  w.linked = true;
}

// This is the bottom of the window's own band: a topmost window put here is still above the whole
// normal band. As with LinkTop, the window must be unlinked first.
void LinkBottom(Win& w) {
  std::list<HWND>& band = BandOf(w);
  w.place = band.insert(band.end(), w.handle);
  w.linked = true;
}

// Puts w directly below the window after: with A, B in the band, linking C after A gives A, C, B.
// The caller unlinks w first, because this may clear WS_EX_TOPMOST and Unlink would then search
// the wrong band. An unknown handle, a child or w itself as the reference falls back to the top of
// w's band.
void LinkAfter(Win& w, HWND after) {
  Win* a = Find(after);
  if (!a || !a->topLevel || a == &w) {
    LinkTop(w);
    return;
  }
  bool wTop = (w.exStyle & WS_EX_TOPMOST) != 0;
  bool aTop = (a->exStyle & WS_EX_TOPMOST) != 0;
  if (wTop && !aTop) w.exStyle &= ~WS_EX_TOPMOST;  // placed among the non-topmost
  if (!wTop && aTop) {
    LinkTop(w);  // cannot go among the topmost windows: top of its own band
    return;
  }
  // From here both windows have the same topmost bit, so the iterator a->place belongs to this
  // band. The bit had to be settled before BandOf was asked.
  std::list<HWND>& band = BandOf(w);
  auto next = a->place;
  ++next;
  w.place = band.insert(next, w.handle);
  w.linked = true;
}

}  // namespace state

namespace {

// Copies text into a buffer of maxCount characters as the A functions do: at
// most maxCount - 1 characters and the NUL; returns the characters copied.
int CopyText(const std::string& text, LPSTR buffer, int maxCount) {
  // With maxCount 4 the text "Notepad" becomes "Not" and 3 is returned. With maxCount 1 only the
  // NUL is written and the result is 0, the same value as for a null buffer, which is left alone.
  if (!buffer || maxCount <= 0) return 0;
  int n = std::min<int>(static_cast<int>(text.size()), maxCount - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}

// strcasecmp needs real strings, so callers check a name argument for null before they come here.
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A null instance matches a class of any instance, and the first one registered wins. Slots of
// unregistered classes stay in the list with an empty name, so an empty name can find one of them;
// CreateWindowExA checks for that.
state::Class* FindClass(const char* name, HINSTANCE instance) {
  for (state::Class& c : W().classes)
    if (SameName(c.name, name) && (!instance || c.instance == instance)) return &c;
  return nullptr;
}

// The class name argument may be an atom (MAKEINTRESOURCE); atoms are indices+1.
const char* ClassNameArg(const char* name) {
  uintptr_t value = reinterpret_cast<uintptr_t>(name);
  if (value && value < 0x10000) {
    // An atom is 0xC000 plus the index into the class list, as RegisterClassA hands it out: 0xC002
    // is classes[2]. A value below 0xC000 wraps around to a huge size_t and fails the bounds
    // check, which leads to the empty name below.
    size_t index = value - 0xC000;
    if (index < W().classes.size()) return W().classes[index].name.c_str();
    return "";
  }
  // A real string is passed on as it is, and so is null, which the callers test for.
  return name;
}

// The log form of a class argument. An atom is written as a number, since following it as a
// pointer would read an invalid address.
std::string ClassArg(const char* name) {
  uintptr_t value = reinterpret_cast<uintptr_t>(name);
  if (value && value < 0x10000) return Arg(static_cast<long long>(value));
  return Str(name);
}

// Leaves the window unlinked, so the caller has to link it afterwards. Unlinking comes before the
// bit changes because BandOf finds the list to erase from by that bit.
void ApplyStyleTopmost(Win& w, bool topmost) {
  state::Unlink(w);
  if (topmost)
    w.exStyle |= WS_EX_TOPMOST;
  else
    w.exStyle &= ~WS_EX_TOPMOST;
}

}  // namespace

namespace state {

// Tears down a window with all that depends on it, depth first. The destroying flag ends the
// recursion when a message handler destroys the same window again or when owners form a ring.
void DestroyTree(HWND window) {
  Win* w = Find(window);
  if (!w || w->destroying) return;
  w->destroying = true;
  // Owned windows and children go first, as DestroyWindow does.
  std::vector<HWND> dependents;
  // The handles are collected before any is destroyed, because the recursion erases entries from
  // the table this loop walks. A top-level window that merely has a parent set is not taken along;
  // an owned one is.
  for (auto& entry : W().windows) {
    const Win& other = entry.second;
    if (other.owner == window || (other.parent == window && !other.topLevel))
      dependents.push_back(other.handle);
  }
  for (HWND d : dependents) DestroyTree(d);
  w = Find(window);
  if (!w) return;
  {
    // The block limits OnThread to the two deliveries. During them the window is still in the
    // table and in its band, so a handler can query it.
    OnThread on(w->thread);
    Deliver(window, WM_DESTROY, 0, 0);
    Deliver(window, WM_NCDESTROY, 0, 0);
  }
  w = Find(window);
  if (!w) return;
  internal::RequestsOfGoneWindow(window);
  // Unlink and SetInvalid work on the Win itself, through its place iterator and its invalid flag,
  // so they must run before the entry is erased at the end.
  Unlink(*w);
  SetInvalid(*w, false);
  KillTimersOf(window);
  // No successor is chosen here. Destroy and DestroyWindow call ForegroundGone beforehand for
  // that; this line covers a dependent window that held the foreground when its owner or parent
  // was destroyed.
  if (W().foreground == window) W().foreground = nullptr;
  ForegroundMoved();
  for (auto& t : W().threads)
    if (t.second.active == window) t.second.active = nullptr;
  // Messages still queued for the window are dropped from the queues of all threads, with the
  // order of the others kept, so that no later fetch returns a handle that is gone.
  for (auto& t : W().threads) {
    auto& q = t.second.queue;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == window; }),
            q.end());
  }
  W().windows.erase(window);
}

// A breadth-first walk over the attachment pairs, which have no direction. With the pairs (1,2)
// and (3,2), threads 1 and 3 share a queue: seen grows from {1} to {1,2}, and 2 then leads to 3.
bool AttachedThreads(DWORD a, DWORD b) {
  if (a == b) return true;
  // Attachments join input queues transitively.
  std::vector<DWORD> seen{a};
  // The loop goes by index because seen grows, and may reallocate, while it runs.
  for (size_t i = 0; i < seen.size(); ++i) {
    for (auto& p : W().attachments) {
      DWORD other = 0;
      if (p.first == seen[i]) other = p.second;
      if (p.second == seen[i]) other = p.first;
      // Zero marks a pair that does not touch seen[i]. That works because AttachThreadInput
      // refuses thread id 0.
      if (!other) continue;
      if (other == b) return true;
      // Without this check a ring of attachments would keep the walk going forever.
      if (std::find(seen.begin(), seen.end(), other) == seen.end()) seen.push_back(other);
    }
  }
  return false;
}

// A timed hang ends here, when somebody asks, and not through a timer. The signed difference
// survives a wrap of the tick count: with now at 0xFFFFFFF0 and hungUntil at 0x10 it is -32, so
// the window still hangs. A hang without hangEnds lasts until SetHung or HangFor changes it.
bool NotAnswering(Win& w) {
  if (w.hung && w.hangEnds && static_cast<LONG>(W().now - w.hungUntil) >= 0) {
    w.hung = false;
    w.hangEnds = false;
  }
  return w.hung;
}

// Returns false if the wait would never end. For a timed hang it moves the simulated clock on
// instead of sleeping: after HangFor(window, 500) at time 1000 the caller goes on at 1500 with
// true. The calling thread's own windows never make it wait.
bool WaitForThreadOf(Win& w) {
  if (w.thread == W().currentThread || !NotAnswering(w)) return true;
  // Counted for a timed hang too, since the caller had no limit of its own on the wait.
  sim::internal::CountUnboundedWait();
  if (!w.hangEnds) return false;
  W().now = w.hungUntil;
  // The clock has now reached hungUntil, so this call clears the two hang flags; its result is
  // known to be false.
  NotAnswering(w);
  return true;
}

// Decides whether the current thread may change the foreground. Without strict rules, without a
// living foreground window or with a lock timeout of 0 anyone may; otherwise the thread has to
// share the input queue of the foreground window's thread.
bool MayTakeForeground() {
  if (!W().strictForeground) return true;
  Win* fg = Find(W().foreground);
  if (!fg) return true;
  if (W().foregroundLockTimeout == 0) return true;
  return AttachedThreads(W().currentThread, fg->thread);
}

// Moving the activation away from a window whose input queue the caller
// shares sends it the deactivation synchronously: a hung window never answers.
void DeactivateForeground(HWND next) {
  // Must run while W().foreground still names the old window, so callers do this before they store
  // the new one. A wait here shows in the wait counter and, for a timed hang, in the clock.
  Win* fg = Find(W().foreground);
  if (!fg || W().foreground == next || !NotAnswering(*fg)) return;
  DWORD me = W().currentThread;
  if (fg->thread != me && AttachedThreads(me, fg->thread)) WaitForThreadOf(*fg);
}

// Activating a window of another thread whose input queue the caller shares
// sends it the activation synchronously: the caller waits for that thread.
bool WaitForActivation(Win& w) {
  // A thread with a separate input queue is not waited for, so the answer is true at once even if
  // that thread hangs.
  DWORD me = W().currentThread;
  if (w.thread == me || !AttachedThreads(me, w.thread)) return true;
  return WaitForThreadOf(w);
}

// The checks come first, so a refused activation changes nothing. Visibility and the minimized
// state are left alone; ShowState sets them before it calls this.
bool Activate(HWND window) {
  Win* w = Find(window);
  if (!w || !w->topLevel) return false;
  if (!MayTakeForeground()) return false;
  DeactivateForeground(window);
  W().foreground = window;
  W().threads[w->thread].active = window;
  // Taking the window out and linking it again raises it to the top of its own band only; a normal
  // window stays below the topmost ones.
  Unlink(*w);
  LinkTop(*w);
  ForegroundMoved();
  return true;
}

// Hands the foreground to the next suitable window, if the given one had it. Has to be called
// while the bands are intact and before DestroyTree, which would merely clear the foreground.
void ForegroundGone(HWND window) {
  if (W().foreground != window) return;
  W().foreground = nullptr;
  for (auto* band : {&W().topmost, &W().normal}) {
    for (HWND h : *band) {
      Win* w = Find(h);
      // The window that is leaving may still be linked and, when it is being destroyed, still
      // visible, so it is skipped by its handle.
      if (h == window || !w) continue;
      // The successor is the uppermost window that is visible, neither minimized nor disabled, and
      // has no owner, with the topmost band searched first. If there is none, the foreground stays
      // null.
      if ((w->style & WS_VISIBLE) && !(w->style & (WS_MINIMIZE | WS_DISABLED)) && !w->owner) {
        W().foreground = h;
        ForegroundMoved();
        return;
      }
    }
  }
  ForegroundMoved();
}

}  // namespace state

// ---- The builder -----------------------------------------------------------

struct Window::Layout {
  // Settings gathered by the builder calls. Add reads them without changing them, so one builder
  // can add several windows.
  std::string className;
  std::string name;
  std::u16string title;
  // Zero for the thread makes Add start a new one, and zero for the process then makes it add a
  // process as well.
  DWORD thread = 0;
  DWORD process = 0;
  HWND owner = nullptr;
  HWND parent = nullptr;
  DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  DWORD exStyle = 0;
  RECT rect{100, 100, 500, 400};
  HICON small = nullptr, big = nullptr, classSmall = nullptr, classBig = nullptr;
  bool hung = false;
  bool child = false;            // Child(): not top-level
  HWND handle = nullptr;         // Handle(): the value to take again
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> proc;
};

Window::Window(const std::string& className) : layout(std::make_shared<Layout>()) {
  layout->className = className;
}
Window& Window::Name(const std::string& logName) { layout->name = logName; return *this; }
Window& Window::Title(const std::string& text) {
  layout->title = internal::FromAnsi(text);
  return *this;
}
Window& Window::Title(const std::u16string& text) { layout->title = text; return *this; }
Window& Window::Thread(DWORD threadId) { layout->thread = threadId; return *this; }
Window& Window::Process(DWORD processId) { layout->process = processId; return *this; }
Window& Window::Owner(HWND owner) { layout->owner = owner; return *this; }
// Sets the parent and WS_CHILD, but the window stays top-level: it is linked into the z-order and
// EnumChildWindows does not report it. Child() makes a window that is not top-level.
Window& Window::Parent(HWND parent) {
  layout->parent = parent;
  layout->style |= WS_CHILD;
  return *this;
}
// Replaces the whole style, including the default WS_VISIBLE and whatever Hidden, Disabled,
// Minimized or Parent set before, so it belongs ahead of those calls.
Window& Window::Style(DWORD style) { layout->style = style; return *this; }
// Like Style, this overwrites earlier bits: Tool and Topmost have to come after it.
Window& Window::ExStyle(DWORD exStyle) { layout->exStyle = exStyle; return *this; }
Window& Window::Hidden() { layout->style &= ~WS_VISIBLE; return *this; }
Window& Window::Disabled() { layout->style |= WS_DISABLED; return *this; }
Window& Window::Tool() { layout->exStyle |= WS_EX_TOOLWINDOW; return *this; }
Window& Window::Topmost() { layout->exStyle |= WS_EX_TOPMOST; return *this; }
// Minimized and maximized exclude each other here and the later call wins. Maximized() followed by
// Minimized() therefore gives a window that Add does not mark for restoring to maximized.
Window& Window::Minimized() {
  layout->style = (layout->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
  return *this;
}
Window& Window::Maximized() {
  layout->style = (layout->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
  return *this;
}
// Takes edges, not a size: the default {100, 100, 500, 400} is 400 wide and 300 high. This is the
// normal rectangle, kept even for a minimized window.
Window& Window::Rect(int left, int top, int right, int bottom) {
  layout->rect = {left, top, right, bottom};
  return *this;
}
Window& Window::Icons(HICON small, HICON big) {
  layout->small = small;
  layout->big = big;
  return *this;
}
Window& Window::ClassIcons(HICON small, HICON big) {
  layout->classSmall = small;
  layout->classBig = big;
  return *this;
}
Window& Window::Hung() { layout->hung = true; return *this; }
// WS_POPUP is removed because it contradicts WS_CHILD. The child flag makes Add leave the window
// out of the z-order bands.
Window& Window::Child(HWND parent) {
  layout->parent = parent;
  layout->child = true;
  layout->style = (layout->style & ~WS_POPUP) | WS_CHILD;
  return *this;
}
// The value is used only if no window has it when Add runs, which lets the handle of a destroyed
// window come back as a different window. Otherwise Add takes a new handle.
Window& Window::Handle(HWND reuse) {
  layout->handle = reuse;
  return *this;
}
Window& Window::Proc(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> proc) {
  layout->proc = std::move(proc);
  return *this;
}

HWND Window::Add() const {
  DWORD thread = layout->thread;
  // A given thread takes precedence over Process(), which is then not looked at. An unknown thread
  // id is created in a process named after the class: "Editor" gives C:\Programs\Editor.exe.
  if (thread && !W().threads.count(thread))
    state::CreateThread(thread, AddProcess("C:\\Programs\\" + layout->className + ".exe"));
  if (!thread) {
    DWORD process = layout->process;
    if (!process) process = AddProcess("C:\\Programs\\" + layout->className + ".exe");
    thread = AddThread(process);
  }
  HWND handle = layout->handle && !Find(layout->handle)
                    ? layout->handle
                    : static_cast<HWND>(internal::NewHandle());
  Win& w = W().windows[handle];
  // Starts from a fresh Win, so nothing but the assignments below and the defaults of Win decides
  // the state.
  w = Win();
  w.handle = handle;
  w.className = layout->className;
  w.title = layout->title;
  w.style = layout->style;
  w.exStyle = layout->exStyle;
  w.owner = layout->owner;
  w.parent = layout->parent;
  w.rect = layout->rect;
  w.thread = thread;
  // Marks the window as made by the builder. UnregisterClassA does not count such windows as users
  // of a class.
  w.builder = true;
  w.hung = layout->hung;
  w.smallIcon = layout->small;
  w.bigIcon = layout->big;
  w.classSmallIcon = layout->classSmall;
  w.classBigIcon = layout->classBig;
  w.proc = layout->proc;
  // Lets a window added as maximized return to that state after it has been minimized.
  if (w.style & WS_MAXIMIZE) w.restoreToMaximized = true;
  // Linking at the bottom means windows of one band are added from top to bottom: the first one
  // added is uppermost. Add sends no messages and does not move the foreground.
  if (layout->child)
    w.topLevel = false;
  else
    state::LinkBottom(w);
  // The log name falls back from the given name to the title and then to the class name.
  std::string name = layout->name;
  if (name.empty())
    name = layout->title.empty() ? layout->className : internal::ToAnsi(layout->title);
  internal::SetName(handle, name);
  return handle;
}

HICON NewIcon(const std::string& name) { return NewIcon(name, 32); }

// Joins the two bands into one list from top to bottom. It is a copy, so callers can change
// windows while they walk it; children are not in it.
std::vector<HWND> ZOrder() {
  std::vector<HWND> out(W().topmost.begin(), W().topmost.end());
  out.insert(out.end(), W().normal.begin(), W().normal.end());
  return out;
}

void RefuseSends(HWND window, DWORD error) {
  Win* w = Find(window);
  if (w) w->refuseSends = error;
}

// Also ends the timing of an earlier HangFor: with true the hang has no end, with false the window
// answers again at once.
void SetHung(HWND window, bool hung) {
  if (Win* w = Find(window)) {
    w->hung = hung;
    w->hangEnds = false;
  }
}

// Sets a hang that ends by the simulated clock. hungUntil may wrap past zero, which NotAnswering
// allows for.
void HangFor(HWND window, DWORD milliseconds) {
  if (Win* w = Find(window)) {
    w->hung = true;
    w->hangEnds = true;
    w->hungUntil = W().now + milliseconds;
  }
}

void RefuseIconQueriesBetweenProcesses(bool refuse) {
  W().refuseIconQueriesBetweenProcesses = refuse;
}
// Destroys on behalf of the window's own thread, so it works from any current thread, where
// DestroyWindow would refuse. The foreground is passed on first, while the z-order still contains
// the window.
void Destroy(HWND window) {
  Win* w = Find(window);
  if (!w) return;
  state::OnThread on(w->thread);
  state::ForegroundGone(window);
  state::DestroyTree(window);
}

// Sets the foreground directly: no foreground rules are asked, and neither the z-order nor a
// thread's active window changes.
void SetForeground(HWND window) {
  W().foreground = window;
  state::ForegroundMoved();
}
void StrictForeground(bool strict) { W().strictForeground = strict; }
void FailDeferWindowPos(bool fail) { W().failDefer = fail; }
// Names add up over several calls. An empty name makes CreateWindowExA refuse every class.
void FailWindowCreation(const std::string& className) {
  W().refusedClasses.push_back(className);
}

namespace internal {
bool WindowExists(HWND window) { return Find(window) != nullptr; }
// With a null rect it still tells whether the window exists. A minimized window gives its iconic
// rectangle.
bool WindowRect(HWND window, RECT* rect) {
  Win* w = Find(window);
  if (!w) return false;
  if (rect) *rect = state::CurrentRect(*w);
  return true;
}
bool IsInvalid(HWND window) {
  Win* w = Find(window);
  return w && w->invalid;
}
void Validate(HWND window) {
  if (Win* w = Find(window)) state::SetInvalid(*w, false);
}
// Asking can itself end a timed hang whose time has passed, because NotAnswering clears the flags.
bool IsHung(HWND window) {
  Win* w = Find(window);
  return w && state::NotAnswering(*w);
}
// An unknown window counts as nothing to wait for and gives true; false means a hang without end.
bool WaitForWindowThread(HWND window) {
  Win* w = Find(window);
  return !w || state::WaitForThreadOf(*w);
}
}  // namespace internal

}  // namespace sim

using sim::Find;
using sim::W;
using sim::Win;
using sim::internal::Arg;
using sim::internal::LogCall;
using sim::internal::Str;
using sim::ApplyStyleTopmost;
using sim::ClassArg;
using sim::ClassNameArg;
using sim::CopyText;
using sim::FindClass;
using sim::SameName;

// ---- Window queries --------------------------------------------------------

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  LogCall("EnumWindows", {Arg(param)});
  if (!proc) return FALSE;
  // Like the real one, the callback runs over a snapshot taken at the start.
  std::vector<HWND> list = sim::ZOrder();
  // A window destroyed by an earlier callback is still passed on, since the snapshot is not
  // checked again. A callback that returns zero ends the walk and makes the result FALSE.
  for (HWND h : list)
    if (!proc(h, param)) return FALSE;
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  LogCall("EnumChildWindows", {Arg(parent), Arg(param)});
  if (!proc || !Find(parent)) return FALSE;
  // Every descendant that is no top-level window, in the order made.
  std::vector<HWND> list;
  for (auto& entry : W().windows) {
    const Win& w = entry.second;
    if (w.topLevel) continue;
    // Climbs from the window towards the root. The comparison comes before the top-level test, so
    // a top-level parent is matched, but the climb does not go past it. For a grandchild B in A in
    // P, asked about P, the path is A, then P.
    for (HWND up = w.parent; up; ) {
      if (up == parent) {
        list.push_back(w.handle);
        break;
      }
      Win* above = Find(up);
      up = above && !above->topLevel ? above->parent : nullptr;
    }
  }
  // Sorting by handle makes the order independent of how the window table is laid out.
  std::sort(list.begin(), list.end());
  // A child destroyed by an earlier callback is skipped. Unlike EnumWindows, a callback that stops
  // the walk still leaves the result TRUE.
  for (HWND h : list)
    if (Find(h) && !proc(h, param)) break;
  return TRUE;
}

HWND GetParent(HWND window) {
  LogCall("GetParent", {Arg(window)});
  Win* w = Find(window);
  if (!w) return nullptr;
  // Documented: a child's parent, a popup's owner, nothing for other windows.
  if (w->style & WS_CHILD) return w->parent;
  // The owner of a window with neither WS_CHILD nor WS_POPUP is not given here; GetWindow with
  // GW_OWNER reports it.
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND GetWindow(HWND window, UINT command) {
  LogCall("GetWindow", {Arg(window), Arg(command)});
  Win* w = Find(window);
  if (!w) return nullptr;
  switch (command) {
    case GW_OWNER:
      return w->owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      // Children are in no band, so these four commands give nothing for them. For a linked window
      // at least one band is not empty, which is why front() and back() below need no further
      // check.
      if (!w->topLevel || !w->linked) return nullptr;
      auto& top = W().topmost;
      auto& normal = W().normal;
      if (command == GW_HWNDFIRST) return !top.empty() ? top.front() : normal.front();
      if (command == GW_HWNDLAST) return !normal.empty() ? normal.back() : top.back();
      bool inTop = (w->exStyle & WS_EX_TOPMOST) != 0;
      auto& band = inTop ? top : normal;
      // The bands act as one list with the topmost windows first. With A topmost and B, C normal,
      // the next window after A is B, the previous one before B is A, and after C there is none.
      if (command == GW_HWNDNEXT) {
        auto next = std::next(w->place);
        if (next != band.end()) return *next;
        return inTop && !normal.empty() ? normal.front() : nullptr;
      }
      if (w->place != band.begin()) return *std::prev(w->place);
      return !inTop && !top.empty() ? top.back() : nullptr;
    }
    default:
      return nullptr;
  }
}

LONG GetWindowLongA(HWND window, int index) {
  LogCall("GetWindowLongA", {Arg(window), Arg(index)});
  Win* w = Find(window);
  if (!w) return 0;
  // Only the two style words are modelled. Any other index gives 0, the same as an unknown window.
  if (index == GWL_STYLE) return static_cast<LONG>(w->style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
  return 0;
}

// GetWindowTextA and GetWindowTextLengthA: titles.cpp.

int GetClassNameA(HWND window, LPSTR name, int maxCount) {
  LogCall("GetClassNameA", {Arg(window), Arg(maxCount)});
  Win* w = Find(window);
  if (!w) return 0;
  return CopyText(w->className, name, maxCount);
}

BOOL IsWindow(HWND window) {
  LogCall("IsWindow", {Arg(window)});
  return Find(window) != nullptr;
}

BOOL IsWindowVisible(HWND window) {
  LogCall("IsWindowVisible", {Arg(window)});
  // The window and each parent of a child window have WS_VISIBLE (an owner
  // is no parent).
  Win* w = Find(window);
  // The depth limit ends a ring of parents, which then counts as not visible. A child whose parent
  // no longer exists is not visible either.
  for (int depth = 0; w && depth < 1000; depth++) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD) || !w->parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

// Looks at the window's own style alone; a disabled parent does not count.
BOOL IsWindowEnabled(HWND window) {
  LogCall("IsWindowEnabled", {Arg(window)});
  Win* w = Find(window);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
  LogCall("IsIconic", {Arg(window)});
  Win* w = Find(window);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
  LogCall("IsZoomed", {Arg(window)});
  Win* w = Find(window);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  LogCall("GetWindowRect", {Arg(window)});
  Win* w = Find(window);
  if (!w || !rect) return FALSE;
  *rect = sim::state::CurrentRect(*w);
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  LogCall("GetClientRect", {Arg(window)});
  Win* w = Find(window);
  if (!w || !rect) return FALSE;
  // No frame is modelled: the client area is the whole window.
  RECT r = sim::state::CurrentRect(*w);
  *rect = {0, 0, r.right - r.left, r.bottom - r.top};
  // Without this the client area of a minimized window would be the 160 x 28 of its iconic
  // rectangle. In the usual case {100, 100, 500, 400} gives {0, 0, 400, 300}.
  if (w->style & WS_MINIMIZE) *rect = {0, 0, 0, 0};
  return TRUE;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  LogCall("GetWindowPlacement", {Arg(window)});
  Win* w = Find(window);
  if (!w || !placement) return FALSE;
  // WPF_RESTORETOMAXIMIZED: a minimized window that was maximized before.
  placement->flags = (w->style & WS_MINIMIZE) && w->restoreToMaximized ? 2 : 0;
  // Minimized is tested first. A window that will go back to maximized is reported as minimized,
  // with the flag above telling the rest.
  if (w->style & WS_MINIMIZE)
    placement->showCmd = SW_SHOWMINIMIZED;
  else if (w->style & WS_MAXIMIZE)
    placement->showCmd = SW_SHOWMAXIMIZED;
  else
    placement->showCmd = SW_SHOWNORMAL;
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  // The normal rectangle, also while the window is minimized, when GetWindowRect gives the iconic
  // one instead.
  placement->rcNormalPosition = w->rect;
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  LogCall("GetWindowThreadProcessId", {Arg(window)});
  Win* w = Find(window);
  // For an unknown window the result is 0 and processId is not written.
  if (!w) return 0;
  if (processId) *processId = sim::state::ProcessOfThread(w->thread);
  return w->thread;
}

HWND GetForegroundWindow(void) {
  LogCall("GetForegroundWindow", {});
  return W().foreground;
}

// ---- Classes and icons -----------------------------------------------------

DWORD GetClassLongA(HWND window, int index) {
  LogCall("GetClassLongA", {Arg(window), Arg(index)});
  Win* w = Find(window);
  if (!w) return 0;
  // The background is read from the class at each call, so a change by SetClassLongA shows for
  // every window of that class. The icons come from the copies the window got when it was made.
  if (index == GCL_HBRBACKGROUND) {
    sim::state::Class* c = FindClass(w->className.c_str(), nullptr);
    return c ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(c->background)) : 0;
  }
  HICON icon = nullptr;
  if (index == GCL_HICON) icon = w->classBigIcon;
  if (index == GCL_HICONSM) icon = w->classSmallIcon;
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(icon));
}

// Only the class background is modelled; the class of a registered window
// changes for every window of it.
DWORD SetClassLongA(HWND window, int index, LONG value) {
  LogCall("SetClassLongA", {Arg(window), Arg(index), Arg(reinterpret_cast<void*>(
                                                         static_cast<uintptr_t>(static_cast<DWORD>(value))))});
  Win* w = Find(window);
  // A builder window may have a class name nobody registered; then there is no class to change and
  // the result is 0.
  sim::state::Class* c = w ? FindClass(w->className.c_str(), nullptr) : nullptr;
  if (!c || index != GCL_HBRBACKGROUND) return 0;
  DWORD previous = static_cast<DWORD>(reinterpret_cast<uintptr_t>(c->background));
  // The step through DWORD keeps a negative LONG from being sign-extended into the upper half of a
  // 64-bit pointer: 0x80000010 stays 0x80000010.
  c->background = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(static_cast<DWORD>(value)));
  return previous;
}

namespace {
// The system's icons and cursors are USER32's resources of that id.
HICON SystemIcon(const char* name, LPCSTR id) {
  // The handle is made once per name and then taken from the table, so loading the same system
  // icon twice gives equal handles.
  auto& icons = W().systemIcons;
  auto it = icons.find(name);
  if (it != icons.end()) return it->second;
  HICON icon = static_cast<HICON>(sim::internal::NewHandle());
  sim::internal::SetName(icon, name);
  sim::internal::RegisterIcon(icon, 32, true);
  sim::internal::SetIconSource(icon, u"USER32", WORD(reinterpret_cast<uintptr_t>(id)));
  icons[name] = icon;
  return icon;
}
}  // namespace

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  // A value below 0x10000 is a resource id, not an address, and must not be read as a string. The
  // two known system icons are shown in the log by name.
  std::string shown = id < 0x10000 ? Arg(static_cast<long long>(id)) : Str(name);
  if (name == IDI_WINLOGO) shown = "IDI_WINLOGO";
  if (name == IDI_APPLICATION) shown = "IDI_APPLICATION";
  LogCall("LoadIconA", {Arg(instance), shown});
  // With an instance the icon comes from that module's resources, even if the name equals a system
  // id. The system icons are reached only with a null instance.
  if (instance) return sim::internal::LoadIconResource(instance, name, 32, true);
  if (name == IDI_WINLOGO) return SystemIcon("IDI_WINLOGO", IDI_WINLOGO);
  if (name == IDI_APPLICATION) return SystemIcon("IDI_APPLICATION", IDI_APPLICATION);
  return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  std::string shown = id < 0x10000 ? Arg(static_cast<long long>(id)) : Str(name);
  if (name == IDC_ARROW) shown = "IDC_ARROW";
  LogCall("LoadCursorA", {Arg(instance), shown});
  // Cursors of a module are not modelled; the arrow of the system is the only one that loads, and
  // it uses the same table as the system icons.
  if (instance) return nullptr;
  if (name == IDC_ARROW) return SystemIcon("IDC_ARROW", IDC_ARROW);
  return nullptr;
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  LogCall("RegisterClassA", {wc ? Str(wc->lpszClassName) : "0"});
  // An empty name must be refused, since an empty name marks the slot of an unregistered class.
  if (!wc || !wc->lpszClassName || !wc->lpszClassName[0]) return 0;
  // Names compare without case; the same name may exist once per instance.
  for (const sim::state::Class& c : W().classes)
    if (SameName(c.name, wc->lpszClassName) && c.instance == wc->hInstance) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  sim::state::Class c;
  c.name = wc->lpszClassName;
  c.instance = wc->hInstance;
  c.proc = wc->lpfnWndProc;
  c.icon = wc->hIcon;
  c.style = wc->style;
  c.background = wc->hbrBackground;
  W().classes.push_back(c);
  // The atom is the slot's index above 0xC000: the first class gets 0xC000, the third 0xC002.
  // Slots are therefore never removed from the list, or later atoms would name other classes.
  return static_cast<ATOM>(0xC000 + W().classes.size() - 1);
}

// RegisterClassA with the class's small icon (GCL_HICONSM).
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    LogCall("RegisterClassExA", {"0"});
    SetLastError(87);  // ERROR_INVALID_PARAMETER
    return 0;
  }
  // Filled by position, so the order has to follow the fields of WNDCLASSA. The call below also
  // writes the log line, which reads RegisterClassA.
  WNDCLASSA plain = {wc->style,   wc->lpfnWndProc, wc->cbClsExtra,    wc->cbWndExtra,
                     wc->hInstance, wc->hIcon,     wc->hCursor,       wc->hbrBackground,
                     wc->lpszMenuName, wc->lpszClassName};
  ATOM atom = RegisterClassA(&plain);
  // Turns the atom back into the index of the slot just added.
  if (atom) W().classes[atom - 0xC000].smallIcon = wc->hIconSm;
  return atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  LogCall("UnregisterClassA", {ClassArg(className), Arg(instance)});
  const char* name = ClassNameArg(className);
  if (!name) return FALSE;
  auto& classes = W().classes;
  // The instance has to match exactly here; null is not a wildcard as it is in FindClass.
  for (size_t i = 0; i < classes.size(); ++i) {
    if (SameName(classes[i].name, name) && classes[i].instance == instance) {
      // A window made by CreateWindowExA with this class name keeps the class registered. The
      // comparison is by name alone, so a window of a same-named class of another instance blocks
      // it too.
      for (auto& entry : W().windows)
        if (!entry.second.builder && SameName(entry.second.className, name)) return FALSE;
      // Atoms are indices: keep the slot, forget the name.
      classes[i].name.clear();
      classes[i].instance = nullptr;
      return TRUE;
    }
  }
  return FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  LogCall("CreateWindowExA", {Arg(exStyle), ClassArg(className), Str(title), Arg(style), Arg(x),
                              Arg(y), Arg(width), Arg(height), Arg(parent), Arg(menu),
                              Arg(instance)});
  const char* name = ClassNameArg(className);
  if (!name) return nullptr;
  // An empty entry refuses every class. A refusal sets no error code.
  for (const std::string& refused : W().refusedClasses)
    if (refused.empty() || SameName(refused, name)) return nullptr;
  // The class of the given instance is preferred; failing that, one of the same name from any
  // instance is taken.
  sim::state::Class* cls = FindClass(name, instance);
  if (!cls) cls = FindClass(name, nullptr);
  // The empty name covers an atom that leads to an unregistered slot, which FindClass can find by
  // its empty name.
  if (!cls || cls->name.empty()) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  // A child needs a living parent. For other windows the same argument becomes the owner further
  // down.
  if ((style & WS_CHILD) && !Find(parent)) return nullptr;
  HWND handle = static_cast<HWND>(sim::internal::NewHandle());
  Win& w = W().windows[handle];
  w.handle = handle;
  w.className = cls->name;
  w.title = sim::internal::FromAnsi(title ? title : "");
  w.style = style;
  w.exStyle = exStyle;
  if (style & WS_CHILD) {
    w.parent = parent;
    w.topLevel = false;
  } else {
    w.owner = parent;
  }
  // A default x also discards the given y, and a default width the height. With x at
  // CW_USEDEFAULT, y 50 and a size of 300 x 200 the rectangle is {0, 0, 300, 200}.
  if (x == CW_USEDEFAULT) x = 0, y = 0;
  if (width == CW_USEDEFAULT) width = 0, height = 0;
  w.rect = {x, y, x + width, y + height};
  w.thread = W().currentThread;
  w.dpiContext = W().threads[W().currentThread].dpiContext;
  // The class values are copied into the window, so message handling does not depend on the class
  // slot later on.
  w.wndProc = cls->proc;
  w.classStyle = cls->style;
  w.classBigIcon = cls->icon;
  w.classSmallIcon = cls->smallIcon;
  // A created window starts at the top of its band, unlike one from the builder, which starts at
  // the bottom.
  if (w.topLevel) sim::state::LinkTop(w);
  sim::internal::SetName(handle,
                         !w.title.empty() ? sim::internal::ToAnsi(w.title) : w.className);
  // WM_NCCREATE and WM_CREATE, as the real creation sends them; FALSE or -1
  // ends the creation and the window is destroyed again.
  if (!sim::state::Deliver(handle, WM_NCCREATE, 0, 0) ||
      sim::state::Deliver(handle, WM_CREATE, 0, 0) == -1) {
    sim::state::DestroyTree(handle);
    return nullptr;
  }
  // Created visible, it is shown as ShowWindow would: it has everything to paint.
  if (Win* created = Find(handle)) sim::state::Reshaped(*created, false, created->rect);
  return handle;
}

BOOL DestroyWindow(HWND window) {
  LogCall("DestroyWindow", {Arg(window)});
  Win* w = Find(window);
  if (!w) return FALSE;
  // Only the thread that owns a window may destroy it.
  if (w->thread != W().currentThread) {
    SetLastError(5);  // ERROR_ACCESS_DENIED
    return FALSE;
  }
  // Has to precede DestroyTree: this picks the next foreground window, while DestroyTree would
  // only leave the foreground empty.
  sim::state::ForegroundGone(window);
  sim::state::DestroyTree(window);
  return TRUE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  LogCall("EnableWindow", {Arg(window), Arg(enable)});
  Win* w = Find(window);
  if (!w) return FALSE;
  // The result is the former state, not success: TRUE means the window was disabled before. An
  // unknown window gives FALSE as well.
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  return wasDisabled;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  LogCall("SetWindowTextA", {Arg(window), Str(text)});
  Win* w = Find(window);
  if (!w) return FALSE;
  w->title = sim::internal::FromAnsi(text ? text : "");
  return TRUE;
}

// ---- Showing and placing ---------------------------------------------------

namespace sim {
namespace state {

// Keeps w.invalid and the list W().invalid in step: a handle is listed once, exactly while the
// flag is set. The early return prevents double entries and lets the erase rely on find
// succeeding.
void SetInvalid(Win& w, bool invalid) {
  // Reset even if the window is already valid, which is why it stands ahead of the early return.
  if (!invalid) w.paintsRetrieved = 0;
  if (w.invalid == invalid) return;
  w.invalid = invalid;
  auto& list = W().invalid;
  if (invalid)
    list.push_back(w.handle);
  else
    list.erase(std::find(list.begin(), list.end(), w.handle));
}

// Applies a show command to the style, z-order and foreground, and returns whether the window was
// visible before. The visibility and rectangle are saved first because Reshaped at the end needs
// the state before the change. If Activate is refused, the style change remains.
bool ShowState(Win& w, int command) {
  bool wasVisible = (w.style & WS_VISIBLE) != 0;
  RECT before = CurrentRect(w);
  HWND h = w.handle;
  auto minimize = [&]() {
    // Recorded only on the way into the minimized state. A second minimize finds WS_MAXIMIZE
    // already cleared and would otherwise forget that the window was maximized.
    if (!(w.style & WS_MINIMIZE)) w.restoreToMaximized = (w.style & WS_MAXIMIZE) != 0;
    w.style = (w.style & ~WS_MAXIMIZE) | WS_MINIMIZE | WS_VISIBLE;
  };
  // Goes back one step: a minimized window returns to maximized or normal as recorded, any other
  // one becomes normal. So a maximized window that was minimized takes two SW_RESTORE commands to
  // become normal.
  auto restore = [&]() {
    if (w.style & WS_MINIMIZE) {
      w.style &= ~WS_MINIMIZE;
      if (w.restoreToMaximized) w.style |= WS_MAXIMIZE;
    } else {
      w.style &= ~WS_MAXIMIZE;
    }
    w.style |= WS_VISIBLE;
  };
  switch (command) {
    case SW_HIDE:
      w.style &= ~WS_VISIBLE;
      sim::state::ForegroundGone(h);
      break;
    // Goes straight to normal, even from a minimized window that was maximized before, where
    // SW_RESTORE would bring back the maximized state.
    case SW_SHOWNORMAL:
      w.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
      w.style |= WS_VISIBLE;
      sim::state::Activate(h);
      break;
    // Only a minimized window is restored here; a maximized one stays maximized.
    case SW_SHOWNOACTIVATE:
      if (w.style & WS_MINIMIZE) restore();
      w.style |= WS_VISIBLE;
      break;
    case SW_RESTORE:
      restore();
      sim::state::Activate(h);
      break;
    case SW_SHOWMINIMIZED:
      minimize();
      sim::state::Activate(h);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      minimize();
      // A window minimized without activation drops to the bottom of its band.
      if (w.topLevel) {
        sim::state::Unlink(w);
        sim::state::LinkBottom(w);
      }
      // The window is already minimized and at the bottom at this point, and another window takes
      // the foreground if this one had it.
      sim::state::ForegroundGone(h);
      break;
    case SW_SHOWMAXIMIZED:
      w.style = (w.style & ~WS_MINIMIZE) | WS_MAXIMIZE | WS_VISIBLE;
      w.restoreToMaximized = true;
      sim::state::Activate(h);
      break;
    case SW_SHOW:
      w.style |= WS_VISIBLE;
      sim::state::Activate(h);
      break;
    case SW_SHOWNA:
      w.style |= WS_VISIBLE;
      break;
    default:
      break;
  }
  Reshaped(w, wasVisible, before);
  return wasVisible;
}

}  // namespace state
}  // namespace sim

namespace {

using sim::state::ShowState;

// An edge at an offset from another, held in the int range: positions and
// sizes near the ends of it must not overflow the rectangle.
LONG Edge(long long from, long long offset) {
  // The sum is formed in long long and then clamped: 2147483600 + 100 gives 2147483647 instead of
  // wrapping to a negative edge.
  long long edge = from + offset;
  if (edge > 2147483647LL) return 2147483647;
  if (edge < -2147483647LL - 1) return -2147483647 - 1;
  return (LONG)edge;
}

// SetWindowPos without the log line; DeferWindowPos applies through it too.
BOOL PlaceWindow(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Win* w = Find(window);
  if (!w) return FALSE;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  RECT before = sim::state::CurrentRect(*w);
  // Moving keeps the size. It changes the normal rectangle, so a minimized window stays at its
  // iconic position and shows the change once restored.
  if (!(flags & SWP_NOMOVE)) {
    long long width = (long long)w->rect.right - w->rect.left;
    long long height = (long long)w->rect.bottom - w->rect.top;
    w->rect = {x, y, Edge(x, width), Edge(y, height)};
  }
  // Comes after the move because it builds on the new left and top. {100, 100, 500, 400} placed at
  // 10, 20 with size 200 x 50 becomes {10, 20, 210, 70}.
  if (!(flags & SWP_NOSIZE)) {
    w->rect.right = Edge(w->rect.left, cx);
    w->rect.bottom = Edge(w->rect.top, cy);
  }
  if (!(flags & SWP_NOZORDER) && w->topLevel) {
    // The special values are compared before insertAfter is treated as a window. HWND_TOP keeps
    // the window in its band, while HWND_BOTTOM also takes it out of the topmost one.
    if (insertAfter == HWND_TOPMOST) {
      ApplyStyleTopmost(*w, true);
      sim::state::LinkTop(*w);
    } else if (insertAfter == HWND_NOTOPMOST) {
      ApplyStyleTopmost(*w, false);
      sim::state::LinkTop(*w);
    } else if (insertAfter == HWND_BOTTOM) {
      ApplyStyleTopmost(*w, false);
      sim::state::LinkBottom(*w);
    } else if (insertAfter == HWND_TOP) {
      sim::state::Unlink(*w);
      sim::state::LinkTop(*w);
    } else if (insertAfter != window) {
      // Unlinked first because LinkAfter may clear WS_EX_TOPMOST. A window placed after itself
      // does not get here and keeps its position.
      sim::state::Unlink(*w);
      sim::state::LinkAfter(*w, insertAfter);
    }
  }
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  // Handled after SWP_SHOWWINDOW, so hiding wins if both flags are given.
  if (flags & SWP_HIDEWINDOW) {
    w->style &= ~WS_VISIBLE;
    sim::state::ForegroundGone(window);
  }
  if (!(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && !(flags & SWP_HIDEWINDOW) &&
      w->topLevel) {
    // Activation also brings the window to the top of its band; keep the
    // position asked for when a z-order was given.
    if (sim::state::MayTakeForeground()) {
      W().foreground = window;
      sim::state::ForegroundMoved();
      W().threads[w->thread].active = window;
    }
  }
  sim::state::Reshaped(*w, wasVisible, before);
  return TRUE;
}

// The arguments of one DeferWindowPos call, kept until EndDeferWindowPos passes them to
// PlaceWindow.
struct Deferred {
  HWND window, insertAfter;
  int x, y, cx, cy;
  UINT flags;
};
// The table is a local static, built at first use, so it does not depend on the order in which
// globals are initialized.
std::unordered_map<const void*, std::vector<Deferred>>& DeferLists() {
  static std::unordered_map<const void*, std::vector<Deferred>> lists;
  return lists;
}
sim::internal::ResetHook resetDefer([] { DeferLists().clear(); });

}  // namespace

// ShowWindow, SetWindowPos and BringWindowToTop on another thread's window
// wait until that thread has carried them out (ShowWindowAsync and
// SWP_ASYNCWINDOWPOS exist to avoid this): a hung thread never does.
bool WaitsForever(Win& w) { return !sim::state::WaitForThreadOf(w); }

BOOL ShowWindow(HWND window, int command) {
  LogCall("ShowWindow", {Arg(window), Arg(command)});
  Win* w = Find(window);
  // FALSE stands for an unknown window, for a wait that never ends and for a window that was
  // hidden before.
  if (!w || WaitsForever(*w)) return FALSE;
  return ShowState(*w, command) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  LogCall("SetWindowPos",
          {Arg(window), Arg(insertAfter), Arg(x), Arg(y), Arg(cx), Arg(cy), Arg(flags)});
  Win* w = Find(window);
  // SWP_ASYNCWINDOWPOS skips the wait, and the change is then applied at once even if the thread
  // hangs. PlaceWindow deals with an unknown window.
  if (w && !(flags & SWP_ASYNCWINDOWPOS) && WaitsForever(*w)) return FALSE;
  return PlaceWindow(window, insertAfter, x, y, cx, cy, flags);
}

HDWP BeginDeferWindowPos(int count) {
  LogCall("BeginDeferWindowPos", {Arg(count)});
  if (W().failDefer || count < 0) return nullptr;
  HDWP info = static_cast<HDWP>(sim::internal::NewHandle());
  // Creates the empty list; DeferWindowPos and EndDeferWindowPos accept only handles found in this
  // table. The count is a hint and limits nothing.
  DeferLists()[info];
  return info;
}

HDWP DeferWindowPos(HDWP info, HWND window, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags) {
  LogCall("DeferWindowPos", {Arg(info), Arg(window), Arg(insertAfter), Arg(x), Arg(y), Arg(cx),
                             Arg(cy), Arg(flags)});
  auto it = DeferLists().find(info);
  // A failure adds nothing and keeps the entries collected so far.
  if (it == DeferLists().end() || !Find(window)) return nullptr;
  it->second.push_back({window, insertAfter, x, y, cx, cy, flags});
  return info;
}

BOOL EndDeferWindowPos(HDWP info) {
  LogCall("EndDeferWindowPos", {Arg(info)});
  auto it = DeferLists().find(info);
  if (it == DeferLists().end()) return FALSE;
  // The list is taken out and its entry erased before anything is placed, so the handle is already
  // spent and the loop does not depend on the table any more.
  std::vector<Deferred> list = std::move(it->second);
  DeferLists().erase(it);
  // Applied in the order given, so a later entry can be placed after a window moved by an earlier
  // one. A window destroyed in the meantime is passed over by PlaceWindow.
  for (const Deferred& d : list) PlaceWindow(d.window, d.insertAfter, d.x, d.y, d.cx, d.cy, d.flags);
  return TRUE;
}

BOOL BringWindowToTop(HWND window) {
  LogCall("BringWindowToTop", {Arg(window)});
  // As documented: SetWindowPos to HWND_TOP without moving or sizing, which
  // also activates the window (foreground rules allowing).
  Win* w = Find(window);
  if (w && WaitsForever(*w)) return FALSE;
  return PlaceWindow(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND SetActiveWindow(HWND window) {
  LogCall("SetActiveWindow", {Arg(window)});
  Win* w = Find(window);
  DWORD me = W().currentThread;
  // The window must belong to the calling thread's input queue.
  if (!w || !sim::state::AttachedThreads(me, w->thread)) return nullptr;
  if (!sim::state::WaitForActivation(*w)) return nullptr;
  // Read before the next line overwrites it. A null result can mean failure or that the thread had
  // no active window.
  HWND previous = W().threads[me].active;
  W().threads[me].active = window;
  W().threads[w->thread].active = window;
  // Activation within the foreground input queue moves the foreground too.
  Win* fg = Find(W().foreground);
  if (!fg || sim::state::AttachedThreads(me, fg->thread)) {
    // Needs the old foreground window, so it precedes the assignment.
    sim::state::DeactivateForeground(window);
    W().foreground = window;
    if (w->topLevel) {
      sim::state::Unlink(*w);
      sim::state::LinkTop(*w);
    }
    sim::state::ForegroundMoved();
  }
  return previous;
}

BOOL SetForegroundWindow(HWND window) {
  LogCall("SetForegroundWindow", {Arg(window)});
  Win* w = Find(window);
  // The wait comes last in the condition, so a call the foreground rules refuse neither waits nor
  // moves the clock. Activate then asks the rules again and gives the result.
  if (w && w->topLevel && sim::state::MayTakeForeground() &&
      !sim::state::WaitForActivation(*w))
    return FALSE;
  return sim::state::Activate(window) ? TRUE : FALSE;
}

BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach) {
  LogCall("AttachThreadInput", {Arg(attach), Arg(attachTo), Arg(doAttach)});
  auto& threads = W().threads;
  // failAttach makes detaching fail as well as attaching.
  if (W().failAttach || !attach || !attachTo || attach == attachTo || !threads.count(attach) ||
      !threads.count(attachTo))
    return FALSE;
  auto& list = W().attachments;
  auto match = [&](const std::pair<DWORD, DWORD>& p) {
    return (p.first == attach && p.second == attachTo) ||
           (p.first == attachTo && p.second == attach);
  };
  auto it = std::find_if(list.begin(), list.end(), match);
  auto& before = W().foregroundAtAttach;
  // foregroundAtAttach runs parallel to the attachments: entry i is the foreground window at the
  // time pair i was joined. The resize evens out the lengths before either list is indexed or
  // extended.
  before.resize(list.size(), nullptr);
  if (doAttach) {
    // Attaching a pair twice keeps one entry and still succeeds, so a single detach separates it.
    if (it == list.end()) {
      list.push_back({attach, attachTo});
      before.push_back(W().foreground);
    }
    return TRUE;
  }
  if (it == list.end()) return FALSE;  // detaching what was never attached
  size_t index = static_cast<size_t>(it - list.begin());
  // Must be read before the entry is erased. With loseForegroundOnDetach set, a foreground that
  // changed while the pair was attached is lost on detaching.
  bool moved = before[index] != W().foreground;
  list.erase(it);
  before.erase(before.begin() + static_cast<long>(index));
  if (moved && W().loseForegroundOnDetach) W().foreground = nullptr;
  sim::state::ForegroundMoved();
  return TRUE;
}

namespace sim {
// Tells whether the two are joined directly, in either direction. Unlike AttachedThreads it
// follows no chain, and a thread is not attached to itself.
bool Attached(DWORD threadA, DWORD threadB) {
  if (threadA == threadB) return false;
  for (auto& p : W().attachments)
    if ((p.first == threadA && p.second == threadB) || (p.first == threadB && p.second == threadA))
      return true;
  return false;
}
void FailAttach(bool fail) { W().failAttach = fail; }
void LoseForegroundOnDetach(bool lose) { W().loseForegroundOnDetach = lose; }

void FailHook(int type) { W().failHookType = type; }
}  // namespace sim
