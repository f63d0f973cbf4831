// Reading titles on the simulated desktop: windows of other processes, of
// the host's own thread and of other threads of the host's process, with
// InternalGetWindowText present or missing, answering or hung; titles in
// UTF-16 as written, cut without splitting a surrogate pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "tasks/tasks.h"
#include "tasks/tests/tables.h"

namespace {

std::u16string Text(const WCHAR* text, int length) {
  return std::u16string(text, text + (length > 0 ? length : 0));
}

// What a window's own procedure says its title is; the window structure
// holds "Real title". Only a read that asks the window's thread sees it.
LRESULT MarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const char marker[] = "marker";
  if (message == WM_GETTEXTLENGTH) return 6;
  if (message == WM_GETTEXT) {
    char* buffer = reinterpret_cast<char*>(lParam);
    int n = 0;
    for (; n < 6 && n + 1 < (int)wParam; n++) buffer[n] = marker[n];
    if (wParam > 0) buffer[n] = 0;
    return n;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

enum Owner { OTHER_PROCESS, HOST_THREAD, OTHER_HOST_THREAD };

class TitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    ClearAllTables();
    Settings.Icon.Size = 2;
  }
  void TearDown() override {
    UnloadOptionalLibrary(LIBRARY_USER32);
    EXPECT_EQ(sim::UnboundedWaits(), 0);
  }

  HWND Make(Owner owner, bool hung) {
    sim::Window w("Panel");
    w.Name("w").Title("Real title").Proc(MarkerProc);
    if (owner == HOST_THREAD) w.Thread(sim::HostThread());
    if (owner == OTHER_HOST_THREAD) w.Thread(sim::AddThread(sim::HostProcess()));
    HWND window = w.Add();
    sim::SetHung(window, hung);
    return window;
  }
};

TEST_F(TitleTest, EachWindowIsReadWithoutWaitingOnAThreadThatDoesNotAnswer) {
  const struct {
    const char* what;
    Owner owner;
    bool reader;  // InternalGetWindowText present
    bool hung;
    std::u16string title;
    std::vector<std::string> calls;  // the reading calls, for ReadWindowTitle
    DWORD waited;                    // ms the host's thread waited, at most
  } cases[] = {
      // Another process's title comes from the window structure; GetWindowTextW
      // does not ask it.
      {"other process", OTHER_PROCESS, true, false, u"Real title", {"GetWindowTextW(w, 64)"}, 0},
      {"other process, hung", OTHER_PROCESS, true, true, u"Real title", {"GetWindowTextW(w, 64)"},
       0},
      // The host's own thread answers at once.
      {"host thread", HOST_THREAD, true, false, u"marker", {"GetWindowTextW(w, 64)"}, 0},
      // Another thread of the host's process: copied, never asked.
      {"host process, other thread", OTHER_HOST_THREAD, true, false, u"Real title",
       {"InternalGetWindowText(w, 64)"}, 0},
      {"host process, other thread, hung", OTHER_HOST_THREAD, true, true, u"Real title",
       {"InternalGetWindowText(w, 64)"}, 0},
      // Without InternalGetWindowText: asked within the bound.
      {"no reader", OTHER_HOST_THREAD, false, false, u"marker",
       {"SendMessageTimeoutA(w, 13, 4096, *, 2, 100)"}, 0},
      {"no reader, hung", OTHER_HOST_THREAD, false, true, u"",
       {"SendMessageTimeoutA(w, 13, 4096, *, 2, 100)"}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    sim::SetInternalGetWindowText(c.reader);
    LoadOptionalLibrary(LIBRARY_USER32);
    HWND window = Make(c.owner, c.hung);
    DWORD start = sim::Now();
    sim::ClearLog();

    WCHAR buffer[64];
    int length = ReadWindowTitle(window, buffer, 64);

    EXPECT_TRUE(Text(buffer, length) == c.title);
    EXPECT_EQ(length, (int)c.title.size());
    EXPECT_EQ(buffer[c.title.size()], 0);
    std::vector<std::string> calls =
        sim::LogOf({"GetWindowTextA", "GetWindowTextLengthA", "GetWindowTextW",
                    "GetWindowTextLengthW", "InternalGetWindowText", "SendMessageTimeoutA",
                    "SendMessageA"});
    // The buffer's address is no fixed number.
    for (std::string& line : calls) {
      size_t first = line.find(", ");
      size_t second = first == std::string::npos ? first : line.find(", ", first + 2);
      size_t third = second == std::string::npos ? second : line.find(", ", second + 2);
      size_t fourth = third == std::string::npos ? third : line.find(", ", third + 2);
      if (line.rfind("SendMessageTimeoutA", 0) == 0 && fourth != std::string::npos)
        line.replace(third + 2, fourth - third - 2, "*");
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_LE(sim::Now() - start, c.waited);

    // The length takes the same way.
    EXPECT_EQ(WindowTitleLength(window), length);
    EXPECT_EQ(sim::UnboundedWaits(), 0);
    UnloadOptionalLibrary(LIBRARY_USER32);
  }
}

// A thread that did not answer is not asked again until the next build.
TEST_F(TitleTest, ThreadThatDidNotAnswerIsAskedOncePerBuild) {
  sim::SetInternalGetWindowText(false);
  LoadOptionalLibrary(LIBRARY_USER32);
  DWORD thread = sim::AddThread(sim::HostProcess());
  HWND first = sim::Window("Panel").Name("first").Title("First").Thread(thread).Hung().Add();
  HWND second = sim::Window("Panel").Name("second").Title("Second").Thread(thread).Hung().Add();
  WCHAR buffer[32];
  DWORD start = sim::Now();
  EXPECT_EQ(ReadWindowTitle(first, buffer, 32), 0);
  EXPECT_EQ(ReadWindowTitle(second, buffer, 32), 0);
  EXPECT_EQ(WindowTitleLength(first), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA"}).size(), 1u);
  EXPECT_EQ(sim::Now() - start, 100u);

  BuildTaskList();  // forgets the silent threads, and asks again
  EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA"}).size(), 2u);

  // A query refused at once is no sign of a hung thread: asked each time.
  DWORD refusing = sim::AddThread(sim::HostProcess());
  HWND refused = sim::Window("Panel").Name("refused").Title("Refused").Thread(refusing).Add();
  sim::RefuseSends(refused, 5);  // ERROR_ACCESS_DENIED
  sim::ClearLog();
  EXPECT_EQ(ReadWindowTitle(refused, buffer, 32), 0);
  EXPECT_EQ(WindowTitleLength(refused), 0);
  EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA"}).size(), 2u);
  EXPECT_EQ(IsSilentThread(refusing), 0);
}

// Each way of reading gives the title as written, in UTF-16: inside the code
// page as before, outside it (Greek, a pair) exactly; a cut keeps whole pairs.
// Only the fallback without InternalGetWindowText asks in ANSI, so there a
// character outside the code page comes back as '?', as it always did.
TEST_F(TitleTest, TitlesAreReadAsWrittenAndCutBetweenPairs) {
  const std::u16string greek = u"\u039A\u03CC\u03BA\u03BA\u03B9\u03BD\u03BF";  // 7 units
  const std::u16string pair = u"ab\U0001F600cd";                              // 6 units
  const struct {
    const char* what;
    std::u16string title;
    int size;  // the buffer, in units
    std::u16string read;
    std::u16string asked;  // read without InternalGetWindowText
  } cases[] = {
      {"inside the code page", u"Caf\u00E9 cr\u00E8me \u20AC", 64, u"Caf\u00E9 cr\u00E8me \u20AC",
       u"Caf\u00E9 cr\u00E8me \u20AC"},
      {"Greek", greek, 64, greek, u"???????"},
      {"Greek, cut", greek, 4, greek.substr(0, 3), u"???"},
      {"a pair", pair, 64, pair, u"ab??cd"},
      {"a pair at the cut", pair, 4, u"ab", u"ab?"},
      {"a pair before the cut", pair, 5, u"ab\U0001F600", u"ab??"},
      {"cut before a pair", pair, 3, u"ab", u"ab"},
      {"empty", u"", 64, u"", u""},
      {"a buffer of one", greek, 1, u"", u""},
  };
  for (Owner owner : {OTHER_PROCESS, HOST_THREAD, OTHER_HOST_THREAD}) {
    for (int reader = 0; reader < 2; reader++) {
      if (owner != OTHER_HOST_THREAD && !reader) continue;  // the reader is not used there
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", owner " + std::to_string(owner) +
                     (reader ? "" : ", asked"));
        SetUp();
        sim::SetInternalGetWindowText(reader != 0);
        LoadOptionalLibrary(LIBRARY_USER32);
        sim::Window w("Panel");
        w.Title(c.title);
        if (owner == HOST_THREAD) w.Thread(sim::HostThread());
        if (owner == OTHER_HOST_THREAD) w.Thread(sim::AddThread(sim::HostProcess()));
        HWND window = w.Add();

        std::vector<WCHAR> buffer(c.size + 1, 0x5555);
        int length = ReadWindowTitle(window, buffer.data(), c.size);

        const std::u16string& expected = reader ? c.read : c.asked;
        EXPECT_TRUE(Text(buffer.data(), length) == expected)
            << "read " << length << " units, the last " << (length > 0 ? buffer[length - 1] : 0);
        EXPECT_EQ(buffer[length], 0);
        EXPECT_EQ(buffer[c.size], 0x5555);  // nothing written past the buffer
        EXPECT_EQ(WindowTitleLength(window) > 0, !c.title.empty());
        UnloadOptionalLibrary(LIBRARY_USER32);
      }
    }
  }
}

// The longest title read is 1023 units, the buffer's room.
TEST_F(TitleTest, LongTitlesAreCutToTheBuffer) {
  LoadOptionalLibrary(LIBRARY_USER32);
  std::u16string longTitle(3000, u'x');
  for (Owner owner : {OTHER_PROCESS, OTHER_HOST_THREAD}) {
    sim::Window w("Panel");
    w.Title(longTitle);
    if (owner == OTHER_HOST_THREAD) w.Thread(sim::AddThread(sim::HostProcess()));
    HWND window = w.Add();
    std::vector<WCHAR> big(1024, 'y');
    EXPECT_EQ(ReadWindowTitle(window, big.data(), 1024), 1023);
    EXPECT_TRUE(Text(big.data(), 1023) == std::u16string(1023, u'x'));
    EXPECT_EQ(big[1023], 0);
  }
}

// The task list's rule, a title of length above 0, lists the same windows
// as the ANSI length did: a title wholly outside the code page counts.
TEST_F(TitleTest, ListedByTitleLengthAsBefore) {
  LoadOptionalLibrary(LIBRARY_USER32);
  DWORD plugin = sim::AddThread(sim::HostProcess());
  const struct {
    const char* name;
    std::u16string title;
    DWORD thread;
  } windows[] = {
      {"greek", u"\u039A\u03CC\u03BA\u03BA\u03B9\u03BD\u03BF", 0},
      {"empty", u"", 0},
      {"smile", u"\U0001F600", 0},
      {"plain", u"Plain", 0},
      {"greek plugin", u"\u039A\u03CC\u03BA\u03BA\u03B9\u03BD\u03BF", plugin},
      {"empty plugin", u"", plugin},
      {"greek host", u"\u039A\u03CC\u03BA\u03BA\u03B9\u03BD\u03BF", sim::HostThread()},
      {"empty host", u"", sim::HostThread()},
  };
  std::vector<HWND> ansiListed;
  for (const auto& w : windows) {
    sim::Window window("App");
    window.Name(w.name).Title(w.title);
    if (w.thread) window.Thread(w.thread);
    HWND handle = window.Add();
    if (GetWindowTextLengthA(handle) > 0) ansiListed.push_back(handle);
  }
  int count = BuildTaskList();
  std::vector<HWND> listed;
  for (int i = 0; i < count; i++) listed.push_back(TaskList[i].window);
  EXPECT_EQ(listed, ansiListed);
  EXPECT_EQ(count, 5);
}

// Another plug-in of the host runs a window on its own thread, and that
// thread hangs: building the list never waits for it without a bound.
TEST_F(TitleTest, BuildWithAHungThreadOfTheHostsProcessStaysBounded) {
  for (int reader = 0; reader < 2; reader++) {
    SCOPED_TRACE(reader ? "InternalGetWindowText" : "asked");
    SetUp();
    sim::SetInternalGetWindowText(reader != 0);
    LoadOptionalLibrary(LIBRARY_USER32);
    DWORD thread = sim::AddThread(sim::HostProcess());
    HWND plugin = sim::Window("Panel").Name("plugin").Title("Clock").Thread(thread).Hung().Add();
    HWND other = sim::Window("App").Name("other").Title("Editor").Add();
    DWORD start = sim::Now();

    int count = BuildTaskList();

    EXPECT_EQ(sim::UnboundedWaits(), 0);
    // One timeout: the title query or, when the title was copied, the icon query.
    EXPECT_LE(sim::Now() - start, 100u);
    if (reader) {
      ASSERT_EQ(count, 2);
      EXPECT_EQ(TaskList[0].window, plugin);
      EXPECT_EQ(TaskList[1].window, other);
    } else {
      ASSERT_EQ(count, 1);
      EXPECT_EQ(TaskList[0].window, other);
    }
    UnloadOptionalLibrary(LIBRARY_USER32);
  }
}

}  // namespace
