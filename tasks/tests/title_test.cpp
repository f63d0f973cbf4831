// Reading titles on the simulated desktop: windows of other processes, of
// the host's own thread and of other threads of the host's process, with
// InternalGetWindowText present or missing, answering or hung.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "platform/sim/sim.h"
#include "settings/settings.h"
#include "tasks/tasks.h"
#include "tasks/tests/tables.h"

namespace {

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
    const char* title;
    std::vector<std::string> calls;  // the reading calls, for ReadWindowTitle
    DWORD waited;                    // ms the host's thread waited, at most
  } cases[] = {
      // Another process's title comes from the window structure; GetWindowTextA
      // does not ask it.
      {"other process", OTHER_PROCESS, true, false, "Real title", {"GetWindowTextA(w, 64)"}, 0},
      {"other process, hung", OTHER_PROCESS, true, true, "Real title", {"GetWindowTextA(w, 64)"}, 0},
      // The host's own thread answers at once.
      {"host thread", HOST_THREAD, true, false, "marker", {"GetWindowTextA(w, 64)"}, 0},
      // Another thread of the host's process: copied, never asked.
      {"host process, other thread", OTHER_HOST_THREAD, true, false, "Real title",
       {"InternalGetWindowText(w, 1024)"}, 0},
      {"host process, other thread, hung", OTHER_HOST_THREAD, true, true, "Real title",
       {"InternalGetWindowText(w, 1024)"}, 0},
      // Without InternalGetWindowText: asked within the bound.
      {"no reader", OTHER_HOST_THREAD, false, false, "marker",
       {"SendMessageTimeoutA(w, 13, 4096, *, 2, 100)"}, 0},
      {"no reader, hung", OTHER_HOST_THREAD, false, true, "",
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

    char buffer[64];
    int length = ReadWindowTitle(window, buffer, sizeof buffer);

    EXPECT_STREQ(buffer, c.title);
    EXPECT_EQ(length, (int)std::string(c.title).size());
    std::vector<std::string> calls =
        sim::LogOf({"GetWindowTextA", "GetWindowTextLengthA", "InternalGetWindowText",
                    "SendMessageTimeoutA", "SendMessageA"});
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
  char buffer[32];
  DWORD start = sim::Now();
  EXPECT_EQ(ReadWindowTitle(first, buffer, sizeof buffer), 0);
  EXPECT_EQ(ReadWindowTitle(second, buffer, sizeof buffer), 0);
  EXPECT_EQ(WindowTitleLength(first), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA"}).size(), 1u);
  EXPECT_EQ(sim::Now() - start, 100u);

  BuildTaskList();  // forgets the silent threads, and asks again
  EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA"}).size(), 2u);

  // A query refused at once is no sign of a hung thread: asked each time.
  DWORD refusing = sim::AddThread(sim::HostProcess());
  HWND refused = sim::Window("Panel").Name("refused").Title("Refused").Thread(refusing).Add();
  sim::RefuseSends(refused, 5);  // ERROR_ACCESS_DENIED
  sim::ClearLog();
  EXPECT_EQ(ReadWindowTitle(refused, buffer, sizeof buffer), 0);
  EXPECT_EQ(WindowTitleLength(refused), 0);
  EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA"}).size(), 2u);
  EXPECT_EQ(IsSilentThread(refusing), 0);
}

// Copied titles are converted to the ANSI code page and cut to the buffer.
TEST_F(TitleTest, CopiedTitleIsConvertedAndCutToTheBuffer) {
  LoadOptionalLibrary(LIBRARY_USER32);
  DWORD thread = sim::AddThread(sim::HostProcess());
  HWND window = sim::Window("Panel").Title("Caf\xE9 cr\xE8me").Thread(thread).Add();
  char buffer[64];
  EXPECT_EQ(ReadWindowTitle(window, buffer, sizeof buffer), 10);
  EXPECT_STREQ(buffer, "Caf\xE9 cr\xE8me");
  EXPECT_EQ(WindowTitleLength(window), 10);
  char small[5];
  EXPECT_EQ(ReadWindowTitle(window, small, sizeof small), 4);
  EXPECT_STREQ(small, "Caf\xE9");
  EXPECT_EQ(ReadWindowTitle(window, small, 1), 0);
  EXPECT_STREQ(small, "");

  std::string longTitle(3000, 'x');
  HWND longWindow = sim::Window("Panel").Title(longTitle).Thread(thread).Add();
  std::vector<char> big(4096, 'y');
  int length = ReadWindowTitle(longWindow, big.data(), (int)big.size());
  EXPECT_EQ(length, 1023);
  EXPECT_EQ(std::string(big.data()), std::string(1023, 'x'));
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
