// The simulated desktop's painting as the real one paints: what only the
// simulation can show (bit depths as tests read them, repeated paints,
// commands a thread has not carried out yet). What both desktops share is
// pinned by the conformance cases.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

class SimPaint : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

// A thumbnail drawn into a bitmap made from the memory DC comes out in
// monochrome: the test sees the depth of every bitmap made.
TEST_F(SimPaint, BitmapBitsFollowTheDcTheBitmapWasMadeFrom) {
  HWND window = sim::Window("App").Add();
  HDC screen = GetDC(nullptr);
  HDC windowDC = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP fromScreen = CreateCompatibleBitmap(screen, 20, 10);
  HBITMAP fromWindow = CreateCompatibleBitmap(windowDC, 20, 10);
  HBITMAP fromMemory = CreateCompatibleBitmap(memory, 20, 10);
  EXPECT_EQ(32, sim::BitmapBits(fromScreen));
  EXPECT_EQ(32, sim::BitmapBits(fromWindow));
  EXPECT_EQ(1, sim::BitmapBits(fromMemory));
  HGDIOBJ initial = SelectObject(memory, fromScreen);
  EXPECT_EQ(1, sim::BitmapBits(static_cast<HBITMAP>(initial)));
  HBITMAP colour = CreateCompatibleBitmap(memory, 4, 4);
  EXPECT_EQ(32, sim::BitmapBits(colour));
  SelectObject(memory, initial);

  // The empty size gives the system's bitmap, never counted as made.
  int live = sim::LiveGdiObjects();
  EXPECT_EQ(initial, CreateCompatibleBitmap(screen, 0, 10));
  EXPECT_EQ(live, sim::LiveGdiObjects());

  for (HBITMAP b : {fromScreen, fromWindow, fromMemory, colour}) EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(0, sim::BitmapBits(fromScreen));  // deleted
  EXPECT_EQ(0, sim::BitmapBits(reinterpret_cast<HBITMAP>(memory)));  // not a bitmap
  DeleteDC(memory);
  ReleaseDC(window, windowDC);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(0, sim::LiveGdiObjects());
  EXPECT_EQ(0, sim::LiveDCs());
  EXPECT_TRUE(sim::GdiFaults().empty());
}

}  // namespace

namespace {

// A procedure that answers WM_PAINT without validating is given it again at
// every retrieval; the simulation stops it after its bound and counts it.
TEST_F(SimPaint, PaintThatNeverValidatesIsCountedAsASpin) {
  int paints = 0;
  bool validate = false;
  HWND w = sim::Window("P")
               .Thread(sim::HostThread())
               .Proc([&](HWND h, UINT message, WPARAM wp, LPARAM lp) -> LRESULT {
                 if (message != WM_PAINT) return DefWindowProcA(h, message, wp, lp);
                 ++paints;
                 if (validate) ValidateRect(h, nullptr);
                 return 0;
               })
               .Add();
  InvalidateRect(w, nullptr, FALSE);
  EXPECT_EQ(99, sim::Pump());
  EXPECT_EQ(99, paints);
  EXPECT_EQ(1, sim::PaintSpins());

  // Validating at the first WM_PAINT: one paint, no spin; and the count
  // starts again after each validation.
  paints = 0;
  validate = true;
  for (int round = 0; round < 3; ++round) {
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(1, sim::Pump());
  }
  EXPECT_EQ(3, paints);
  EXPECT_EQ(1, sim::PaintSpins());

  // GetMessageA ends too: the spin is counted and the wait then finds nothing.
  validate = false;
  InvalidateRect(w, nullptr, FALSE);
  MSG msg;
  int retrieved = 0;
  while (GetMessageA(&msg, nullptr, 0, 0) && retrieved < 1000) {
    DispatchMessageA(&msg);
    ++retrieved;
  }
  EXPECT_EQ(99, retrieved);
  EXPECT_EQ(2, sim::PaintSpins());
  EXPECT_EQ(1, sim::UnboundedWaits());  // GetMessageA with nothing left to wait for
}

}  // namespace

namespace {

// ShowWindowAsync leaves the change to the window's thread: at its next
// retrieval, never while it is hung, in the order given; a window destroyed
// meanwhile takes its commands with it.
TEST_F(SimPaint, ShowWindowAsyncWaitsForTheWindowsThread) {
  HWND target = sim::Window("App").Name("target").Minimized().Add();
  HWND gone = sim::Window("Gone").Hidden().Add();
  DWORD thread = GetWindowThreadProcessId(target, nullptr);
  DWORD goneThread = GetWindowThreadProcessId(gone, nullptr);

  EXPECT_TRUE(ShowWindowAsync(target, SW_RESTORE));
  EXPECT_TRUE(ShowWindowAsync(gone, SW_SHOWNA));
  EXPECT_FALSE(ShowWindowAsync(reinterpret_cast<HWND>(0x1234), SW_SHOW));
  EXPECT_TRUE(IsIconic(target));
  sim::Pump();  // the host's thread: not the target's
  EXPECT_TRUE(IsIconic(target));
  EXPECT_EQ(sim::QueuedShowCommands(target), std::vector<int>{SW_RESTORE});

  sim::SetHung(target, true);
  EXPECT_TRUE(ShowWindowAsync(target, SW_MAXIMIZE));
  sim::PumpThread(thread);
  EXPECT_TRUE(IsIconic(target));
  EXPECT_EQ(sim::QueuedShowCommands(target), (std::vector<int>{SW_RESTORE, SW_MAXIMIZE}));

  sim::SetHung(target, false);
  sim::Destroy(gone);
  sim::PumpThread(thread);
  sim::PumpThread(goneThread);
  EXPECT_FALSE(IsIconic(target));
  EXPECT_TRUE(IsZoomed(target));  // restored, then maximized
  EXPECT_TRUE(sim::QueuedShowCommands(target).empty());
  EXPECT_TRUE(sim::QueuedShowCommands(gone).empty());
  EXPECT_EQ(GetCurrentThreadId(), sim::HostThread());

  // A window of the calling thread waits for that thread's next retrieval too.
  HWND own = sim::Window("Own").Hidden().Thread(sim::HostThread()).Add();
  ShowWindowAsync(own, SW_SHOWNA);
  EXPECT_FALSE(IsWindowVisible(own));
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(IsWindowVisible(own));
  EXPECT_EQ(sim::UnboundedWaits(), 0);
}

}  // namespace

namespace {

// PrintWindow asks the window, on its thread, to draw itself into the
// caller's memory DC: its drawing lands on the caller's colour bitmap.
TEST_F(SimPaint, PrintWindowHasTheWindowDrawIntoTheCallersDC) {
  DWORD other = sim::AddThread(sim::HostProcess());
  DWORD drewOn = 0;
  HWND window = sim::Window("Own")
                    .Name("own")
                    .Thread(other)
                    .Proc([&](HWND h, UINT message, WPARAM wp, LPARAM lp) -> LRESULT {
                      if (message != WM_PRINTCLIENT) return DefWindowProcA(h, message, wp, lp);
                      drewOn = GetCurrentThreadId();
                      Rectangle(reinterpret_cast<HDC>(wp), 0, 0, 40, 30);
                      return 0;
                    })
                    .Add();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
  HGDIOBJ old = SelectObject(memory, bitmap);

  EXPECT_TRUE(PrintWindow(window, memory, 0));

  EXPECT_EQ(other, drewOn);
  ASSERT_EQ(2u, sim::Drawings().size());
  EXPECT_EQ("PrintWindow(own, memDC, 0)", sim::Drawings()[0].call);
  EXPECT_EQ("Rectangle(memDC, 0, 0, 40, 30)", sim::Drawings()[1].call);
  EXPECT_EQ(bitmap, sim::Drawings()[1].bitmap);
  EXPECT_EQ(32, sim::BitmapBits(static_cast<HBITMAP>(sim::Drawings()[1].bitmap)));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  EXPECT_TRUE(sim::GdiFaults().empty());
  EXPECT_EQ(0, sim::UnboundedWaits());
}

}  // namespace
