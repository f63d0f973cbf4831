// The simulated desktop's threads of CreateThread: when they run, what ends
// them, and waits that cannot end; the parts Wine cannot show, beside the
// conformance cases of hookthread_cases.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace {

struct Seen {
  std::vector<UINT> messages;
  bool loopEnded = false;
  DWORD thread = 0;
};

DWORD LoopThread(LPVOID parameter) {
  Seen* seen = static_cast<Seen*>(parameter);
  seen->thread = GetCurrentThreadId();
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) seen->messages.push_back(msg.message);
  seen->loopEnded = true;
  return 7;
}

// A new thread runs at once until it waits; what is posted to it waits in
// its queue until another thread waits on something; WM_QUIT ends it.
TEST(SimThreads, RunUntilTheyWaitAndRetrieveWhenAnotherThreadWaits) {
  sim::Reset();
  Seen seen;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, LoopThread, &seen, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(seen.thread, id);
  EXPECT_NE(id, sim::HostThread());
  EXPECT_EQ(GetCurrentThreadId(), sim::HostThread());
  EXPECT_EQ(sim::RunningThreads(), 1);

  EXPECT_TRUE(PostThreadMessageA(id, WM_APP, 0, 0));
  EXPECT_TRUE(seen.messages.empty());
  EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(seen.messages, std::vector<UINT>{WM_APP});

  EXPECT_TRUE(PostThreadMessageA(id, WM_QUIT, 0, 0));
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(seen.loopEnded);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(sim::RunningThreads(), 0);
  // An ended thread takes no more messages.
  EXPECT_FALSE(PostThreadMessageA(id, WM_APP, 0, 0));
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_EQ(sim::UnboundedWaits(), 0);
}

// Reset ends a thread that still waits, through its own code.
TEST(SimThreads, ResetEndsAWaitingThreadThroughItsCode) {
  sim::Reset();
  Seen seen;
  ASSERT_NE(CreateThread(nullptr, 0, LoopThread, &seen, 0, nullptr), nullptr);
  EXPECT_FALSE(seen.loopEnded);
  sim::Reset();
  EXPECT_TRUE(seen.loopEnded);
  EXPECT_EQ(sim::RunningThreads(), 0);
}

// A wait that nothing can end: a bounded one times out after its time on
// the clock; an unbounded one is counted and fails.
TEST(SimThreads, WaitsThatCannotEnd) {
  sim::Reset();
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD start = sim::Now();
  EXPECT_EQ(WaitForSingleObject(event, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(sim::Now() - start, 50u);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), static_cast<DWORD>(WAIT_FAILED));
  EXPECT_EQ(sim::UnboundedWaits(), 1);
  // Manual reset: stays set for every wait.
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_FAILED));

  sim::FailThreadCreation(true);
  EXPECT_EQ(CreateThread(nullptr, 0, LoopThread, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

}  // namespace

namespace {

// A low-level hook on a thread of its own posts to a window of the test's
// thread, which stands for the host's idle message loop.
HWND hostWindow;
int handledByHost;
int handledWhenThePostReturned = -1;

LRESULT CALLBACK PostingHook(int code, WPARAM wParam, LPARAM lParam) {
  PostMessageA(hostWindow, WM_APP, 0, 0);
  handledWhenThePostReturned = handledByHost;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD HookThread(LPVOID) {
  MSG msg;
  SetWindowsHookExA(WH_KEYBOARD_LL, PostingHook, nullptr, 0);
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
  }
  return 0;
}

// By default the poster goes on and the receiver handles the message at its
// next retrieval; in the receiver-first mode a waiting receiver handles it
// before the post returns, but not while it pumps or is busy.
TEST(SimThreads, ReceiverFirstRunsTheWaitingReceiverInsideThePost) {
  const struct {
    const char* name;
    bool receiverFirst;
    bool busy;
    int handledInside;
  } cases[] = {
      {"default", false, false, 0},
      {"receiver first", true, false, 1},
      {"receiver first, receiver busy", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    handledByHost = 0;
    handledWhenThePostReturned = -1;
    hostWindow = sim::Window("Host")
                     .Thread(sim::HostThread())
                     .Proc([](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
                       if (message == WM_APP) ++handledByHost;
                       return 0;
                     })
                     .Add();
    ASSERT_NE(CreateThread(nullptr, 0, HookThread, nullptr, 0, nullptr), nullptr);
    sim::RunReceiverFirst(c.receiverFirst);
    sim::SetBusy(sim::HostThread(), c.busy);
    sim::KeyEvent(WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(c.handledInside, handledWhenThePostReturned);
    EXPECT_EQ(c.handledInside, handledByHost);
    sim::SetBusy(sim::HostThread(), false);
    sim::Pump();
    EXPECT_EQ(1, handledByHost);
  }
  sim::Reset();
}

}  // namespace
