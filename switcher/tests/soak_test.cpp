// A long random run of the whole plug-in on the simulated desktop: key and
// mouse events through the installed hooks, mouse messages over the list,
// switcher messages from other threads with any parameters, time passing,
// and, while the list is hidden, windows appearing, disappearing, hanging,
// minimizing and changing title. After every event the invariants that no
// sequence may break are checked. The run is reproducible from its seed,
// which a failure prints with the events that led to it; NUV_SOAK_SEED
// chooses another seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hooks/tests/plugin.h"
#include "switcher/tests/desk.h"
#include "tasks/tasks.h"

namespace {

const unsigned DEFAULT_SEED = 20261222u;
const int EVENTS = 100000;
const int SCREEN_HEIGHT = 224;

// Every configurable key set, so that each posting path of the keyboard hook
// is reachable; the mouse follows the list without a click.
const char* SOAK_INI =
    "[Mouse]\nEnable=1\n"
    "[Key]\nDown=J\nUp=K\nEscape=Q\nClose=C\nMinimize=N\nMaximize=M\nRestore=R\n"
    "Foreground=F\nGather=G\n";

const DWORD INTERESTING_KEYS[] = {VK_TAB,   VK_LMENU, VK_RMENU, VK_LSHIFT, VK_RSHIFT, VK_DOWN,
                                  VK_UP,    VK_ESCAPE, 'C',     'N',       'M',       'R',
                                  'F',      'G',      'J',      'K',       'Q',       0xE8,
                                  VK_LCONTROL, VK_MENU, VK_SHIFT};
const UINT KEY_KINDS[] = {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP};

class Soak {
 public:
  explicit Soak(unsigned seed) : seed_(seed), random_(seed) {}

  void Run(int events) {
    sim::Reset();
    // Six rows fit (6 x 36 + 8): the desktop's lists are as long, shorter
    // and longer.
    sim::SetScreen(1024, SCREEN_HEIGHT);
    LayDesktop();
    ASSERT_TRUE(StartPluginOnDesktop(SOAK_INI));
    sender_ = sim::AddThread(sim::AddProcess("C:\\Tools\\sender.exe"));
    sim::Pump();
    sim::ClearLog();
    baseObjects_ = sim::LiveGdiObjects();
    baseDCs_ = sim::LiveDCs();
    for (int i = 0; i < events; i++) {
      index_ = i;
      Step();
      sim::Pump();
      if (i % 64 == 0) sim::ClearLog();
      if (!Check()) return;
    }
  }

  int Openings() const { return openings_; }
  int SwitchEnds() const { return ends_; }
  int LongOpenings() const { return longOpenings_; }

 private:
  unsigned Below(unsigned n) { return n ? (unsigned)(random_() % n) : 0; }
  bool OneIn(unsigned n) { return Below(n) == 0; }

  void Note(const std::string& what) {
    recent_.push_back(std::to_string(index_) + ": " + what);
    if (recent_.size() > 12) recent_.pop_front();
  }

  // Three programs with two windows each (one of them on two threads), two
  // programs of one window, and a dialog over a disabled owner.
  void LayDesktop() {
    DWORD editor = sim::AddProcess("C:\\Apps\\editor.exe");
    DWORD viewer = sim::AddProcess("C:\\Apps\\viewer.exe");
    DWORD editorThread = sim::AddThread(editor);
    for (int i = 0; i < 2; i++) {
      Add(sim::Window("Editor").Title("Editor " + std::to_string(i)).Thread(editorThread));
      Add(sim::Window("Viewer").Title("Viewer " + std::to_string(i)).Process(viewer));
    }
    Add(sim::Window("Mail").Title("Mail"));
    Add(sim::Window("Shell").Title("Shell").Topmost());
    HWND owner = Add(sim::Window("Main").Title("Settings owner").Disabled());
    Add(sim::Window("#32770").Title("Settings").Owner(owner));
    sim::SetForeground(windows_[0]);
  }

  HWND Add(const sim::Window& described) {
    HWND w = described.Add();
    windows_.push_back(w);
    return w;
  }

  HWND AnyWindow() { return windows_.empty() ? (HWND)0 : windows_[Below((unsigned)windows_.size())]; }

  DWORD AnyFlags() {
    static const DWORD bits[] = {LLKHF_EXTENDED, LLKHF_INJECTED, LLKHF_ALTDOWN, LLKHF_UP};
    if (OneIn(4)) return (DWORD)random_();
    DWORD flags = 0;
    for (DWORD bit : bits)
      if (OneIn(2)) flags |= bit;
    return flags;
  }

  void Key(UINT kind, DWORD vk, DWORD flags, int code = HC_ACTION) {
    std::ostringstream what;
    what << "key 0x" << std::hex << kind << " vk 0x" << vk << " flags 0x" << flags << std::dec
         << " code " << code;
    Note(what.str());
    sim::KeyEvent(kind, vk, flags, code);
  }

  void Step() {
    unsigned pick = Below(100);
    if (pick < 18) {
      Key(WM_SYSKEYDOWN, VK_TAB, LLKHF_ALTDOWN);  // Alt+Tab
    } else if (pick < 24) {
      Key(WM_SYSKEYDOWN, OneIn(2) ? VK_LMENU : VK_RMENU, LLKHF_ALTDOWN);
    } else if (pick < 31) {
      Key(OneIn(2) ? WM_KEYUP : WM_SYSKEYUP, OneIn(3) ? VK_RMENU : VK_LMENU, LLKHF_UP);
    } else if (pick < 46) {
      DWORD vk = INTERESTING_KEYS[Below(sizeof INTERESTING_KEYS / sizeof INTERESTING_KEYS[0])];
      bool up = OneIn(4);
      Key(up ? WM_SYSKEYUP : WM_SYSKEYDOWN, vk, LLKHF_ALTDOWN | (up ? LLKHF_UP : 0));
    } else if (pick < 56) {
      UINT kind = OneIn(10) ? (UINT)Below(0x400) : KEY_KINDS[Below(4)];
      int code = OneIn(10) ? (int)Below(7) - 3 : HC_ACTION;
      Key(kind, OneIn(2) ? Below(256) : (DWORD)random_(), AnyFlags(), code);
    } else if (pick < 63) {
      MouseHook();
    } else if (pick < 75) {
      MouseOverList();
    } else if (pick < 84) {
      FromOtherSender();
    } else if (pick < 91) {
      DWORD ms = Below(800);
      Note("time +" + std::to_string(ms));
      sim::Advance(ms);
    } else {
      ChangeDesktop();
    }
  }

  void MouseHook() {
    static const UINT messages[] = {WM_MOUSEWHEEL, WM_MOUSEWHEEL, WM_MOUSEHWHEEL, WM_MOUSEMOVE,
                                    WM_LBUTTONDOWN, WM_LBUTTONUP};
    UINT message = messages[Below(6)];
    DWORD data = OneIn(3) ? (DWORD)random_() : (DWORD)(WORD)(SHORT)((int)Below(7) * 120 - 360) << 16;
    int code = OneIn(10) ? (int)Below(7) - 3 : HC_ACTION;
    Note("mouse hook 0x" + std::to_string(message) + " data " + std::to_string(data));
    sim::MouseEvent(message, data, code);
  }

  // What the window system delivers to the list under the pointer: moves,
  // presses and releases at a client y on or below the rows.
  void MouseOverList() {
    static const UINT messages[] = {WM_MOUSEMOVE, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
    UINT message = messages[Below(4)];
    int rows = CountTasks();
    LPARAM lParam = OneIn(8) ? (LPARAM)(DWORD)random_()
                             : MAKELPARAM(Below(300), Below((unsigned)(rows * RowHeight() + 40)));
    Note("mouse 0x" + std::to_string(message) + " at y " + std::to_string(HIWORD(lParam)));
    PostMessageA(SwitcherWindow, message, 0, lParam);
  }

  // Another program's thread sends or posts a switcher message, or a timer
  // message, with any parameters.
  void FromOtherSender() {
    UINT message = OneIn(8) ? WM_TIMER : 0x800 + Below(0x0F);
    WPARAM wParam = OneIn(2) ? (WPARAM)(DWORD)random_() : Below(3);
    LPARAM lParam = OneIn(2) ? (LPARAM)(DWORD)random_() : 0;
    bool send = OneIn(2);
    // A posted WM_TIMER's lParam is the timer procedure DispatchMessage calls.
    if (message == WM_TIMER && !send) lParam = 0;
    Note(std::string(send ? "send" : "post") + " 0x" + std::to_string(message) + " w " +
         std::to_string(wParam) + " l " + std::to_string(lParam));
    sim::SetCurrentThread(sender_);
    if (send)
      SendMessageA(SwitcherWindow, message, wParam, lParam);
    else
      PostMessageA(SwitcherWindow, message, wParam, lParam);
    sim::SetCurrentThread(sim::HostThread());
  }

  // Between openings only: the list is a snapshot of the desktop.
  void ChangeDesktop() {
    if (IsWindowVisible(SwitcherWindow)) return;
    HWND w = AnyWindow();
    switch (Below(7)) {
      case 0: {
        // A desktop of a few dozen windows at most: enough for every rule,
        // small enough that the openings stay quick.
        if (windows_.size() >= 24) break;
        sim::Window fresh(OneIn(2) ? "Editor" : "New");
        fresh.Title("Window " + std::to_string(index_));
        if (OneIn(3)) fresh.Tool();
        if (OneIn(4) && w) fresh.Owner(w);
        HWND made = Add(fresh);
        Note("new window " + std::to_string((unsigned long)(uintptr_t)made));
        break;
      }
      case 1:
        if (w && windows_.size() > 2) {
          Note("destroyed " + desk::NameOf(w));
          sim::Destroy(w);
          std::vector<HWND> alive;
          for (HWND x : windows_)
            if (IsWindow(x)) alive.push_back(x);
          windows_ = alive;
        }
        break;
      case 2:
      case 3:
        if (w) {
          bool hang = OneIn(2);
          Note(std::string(hang ? "hung " : "answering ") + desk::NameOf(w));
          sim::SetHung(w, hang);
        }
        break;
      case 4:
        if (w) {
          Note("minimized or restored " + desk::NameOf(w));
          ShowWindowAsync(w, OneIn(2) ? SW_MINIMIZE : SW_RESTORE);
        }
        break;
      case 5:
        if (w) {
          std::string title = OneIn(5) ? "" : "Title " + std::to_string(Below(1000));
          Note("title of " + desk::NameOf(w) + " now \"" + title + "\"");
          SetWindowTextA(w, title.c_str());
        }
        break;
      case 6:
        if (w) {
          Note("foreground " + desk::NameOf(w));
          sim::SetForeground(OneIn(6) ? (HWND)0 : w);
        }
        break;
    }
  }

  bool Fail(const std::string& what) {
    std::string events;
    for (const std::string& e : recent_) events += "\n  " + e;
    ADD_FAILURE() << "seed " << seed_ << ", event " << index_ << ": " << what
                  << "\nlast events:" << events;
    return false;
  }

  bool Check() {
    if (sim::UnboundedWaits() != 0) return Fail("a wait without end");
    if (!sim::GdiFaults().empty()) return Fail("GDI misuse: " + sim::GdiFaults()[0]);
    bool shown = IsWindowVisible(SwitcherWindow) != 0;
    int count = CountTasks();
    if (painted && !wasPainted_) openings_++;
    if (painted && !wasPainted_ && count > shownRows) longOpenings_++;
    bool wasShownBefore = wasShown_;
    if (wasShown_ && !shown) ends_++;
    wasPainted_ = painted != 0;
    wasShown_ = shown;
    if (shown && (selection < 0 || selection >= count))
      return Fail("selection " + std::to_string(selection) + " outside a list of " +
                  std::to_string(count));
    if (painted && !IsShownRow(selection))
      return Fail("selection " + std::to_string(selection) + " outside the rows shown from " +
                  std::to_string(firstShownRow));
    RECT list = {0, 0, 0, 0};
    GetWindowRect(SwitcherWindow, &list);
    if (shown && (list.top < 0 || list.bottom > SCREEN_HEIGHT))
      return Fail("the list at y " + std::to_string(list.top) + " to " +
                  std::to_string(list.bottom) + " leaves the screen");
    // Every record, not only the current list's: a later build reuses them.
    // Checked where a switch ends, and now and then besides.
    if (!shown && (wasShownBefore || index_ % 256 == 0)) {
      for (int i = 0; i < MAX_TASKS; i++) {
        if (TaskList[i].mark != MARK_NONE)
          return Fail("entry " + std::to_string(i) + " still marked " +
                      std::to_string(TaskList[i].mark) + " with the list hidden");
      }
    }
    if (!shown) {
      if (sim::LiveGdiObjects() != baseObjects_ || sim::LiveDCs() != baseDCs_)
        return Fail("GDI objects " + std::to_string(sim::LiveGdiObjects()) + ", DCs " +
                    std::to_string(sim::LiveDCs()) + " with the list hidden");
    }
    return true;
  }

  unsigned seed_;
  std::mt19937 random_;
  std::vector<HWND> windows_;
  DWORD sender_ = 0;
  int baseObjects_ = 0, baseDCs_ = 0;
  int index_ = 0;
  int openings_ = 0, ends_ = 0, longOpenings_ = 0;
  bool wasPainted_ = false, wasShown_ = false;
  std::deque<std::string> recent_;
};

unsigned SoakSeed() {
  const char* given = std::getenv("NUV_SOAK_SEED");
  return given && *given ? (unsigned)std::strtoul(given, nullptr, 0) : DEFAULT_SEED;
}

TEST(Soak, RandomEventsKeepEveryInvariant) {
  unsigned seed = SoakSeed();
  Soak soak(seed);
  soak.Run(EVENTS);
  // A run that never opened the list or never ended a switch proves little.
  EXPECT_GT(soak.Openings(), EVENTS / 100) << "seed " << seed;
  EXPECT_GT(soak.SwitchEnds(), EVENTS / 100) << "seed " << seed;
  EXPECT_GT(soak.LongOpenings(), EVENTS / 1000) << "seed " << seed;
  StopPlugin();
}

}  // namespace
