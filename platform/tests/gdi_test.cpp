// The simulated GDI: object and DC accounting, selection, the faults it
// reports, failure injection and the log of drawing calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

// Exercises the simulated GDI and its bookkeeping: live objects, live DCs, recorded faults and the
// log of calls. Each test starts from a reset simulation with one window, makes objects and DCs
// through the ordinary Windows calls, and then compares the counters. A wrong call does not stop
// the test; it adds an entry to sim::GdiFaults, which is why tests of correct use end by checking
// that the list is empty. Cleanup order matters, since an object still selected into a DC cannot
// be deleted.
class SimGdi : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    window = sim::Window("App").Name("app").Add();
  }
  HWND window = nullptr;
};

TEST_F(SimGdi, CountsObjectsAndDCsUntilReleased) {
  LOGFONTA lf = {};
  HFONT font = CreateFontIndirectA(&lf);
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HDC windowDC = GetWindowDC(window);
  HDC memDC = CreateCompatibleDC(windowDC);
  HBITMAP bitmap = CreateCompatibleBitmap(windowDC, 10, 20);
  GetSysColorBrush(COLOR_MENU);  // the system's, never counted
  // The font, the pen and the bitmap make three. DCs have a counter of their own, where the window
  // DC and the memory DC make two.
  EXPECT_EQ(3, sim::LiveGdiObjects());
  EXPECT_EQ(2, sim::LiveDCs());
  int width = 0, height = 0;
  EXPECT_TRUE(sim::BitmapSize(bitmap, &width, &height));
  EXPECT_EQ(10, width);
  EXPECT_EQ(20, height);

  // Each DC goes back the way it came: DeleteDC for a created one, ReleaseDC for one obtained from
  // a window. Swapping the two is a fault, as the misuse cases show.
  EXPECT_TRUE(DeleteDC(memDC));
  EXPECT_EQ(1, ReleaseDC(window, windowDC));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(0, sim::LiveGdiObjects());
  EXPECT_EQ(0, sim::LiveDCs());
  EXPECT_TRUE(sim::GdiFaults().empty());
}

TEST_F(SimGdi, PaintDCValidatesTheWindowAndEndsWithEndPaint) {
  // Marks the whole client area as needing paint, so the rectangle that BeginPaint reports covers
  // the full window.
  InvalidateRect(window, nullptr, FALSE);
  ASSERT_TRUE(IsWindow(window));
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(dc, ps.hdc);
  EXPECT_EQ(400, ps.rcPaint.right);   // the default window is 400 by 300
  EXPECT_EQ(300, ps.rcPaint.bottom);
  EXPECT_EQ(1, sim::LiveDCs());
  EXPECT_TRUE(EndPaint(window, &ps));
  EXPECT_EQ(0, sim::LiveDCs());
  EXPECT_TRUE(sim::GdiFaults().empty());
}

TEST_F(SimGdi, SelectObjectGivesThePreviousObjectOfItsKind) {
  HDC dc = GetDC(window);
  LOGFONTA lf = {};
  HFONT font = CreateFontIndirectA(&lf);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HBRUSH brush = GetSysColorBrush(COLOR_HIGHLIGHT);
  // The previous objects must be kept: selecting them back later is what frees the font and the
  // pen for deletion.
  HGDIOBJ stockFont = SelectObject(dc, font);
  HGDIOBJ stockPen = SelectObject(dc, pen);
  HGDIOBJ stockBrush = SelectObject(dc, brush);
  EXPECT_TRUE(stockFont && stockPen && stockBrush);
  EXPECT_NE(stockFont, stockPen);
  // Selecting the old object back returns the test's own one, which proves that it was the one
  // selected until now.
  EXPECT_EQ(font, SelectObject(dc, stockFont));
  EXPECT_EQ(pen, SelectObject(dc, stockPen));
  EXPECT_EQ(brush, SelectObject(dc, stockBrush));
  // A bitmap goes only into a memory DC.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  // A refused selection returns null and is not recorded as a fault; the list is still empty at
  // the end of the test.
  EXPECT_EQ(nullptr, SelectObject(dc, bitmap));
  HDC memDC = CreateCompatibleDC(dc);
  HGDIOBJ stockBitmap = SelectObject(memDC, bitmap);
  EXPECT_NE(nullptr, stockBitmap);
  EXPECT_EQ(bitmap, SelectObject(memDC, stockBitmap));
  // Text colour and background mode give their previous values too.
  EXPECT_EQ(RGB(0, 0, 0), SetTextColor(dc, RGB(1, 2, 3)));
  EXPECT_EQ(RGB(1, 2, 3), SetTextColor(dc, RGB(0, 0, 0)));
  EXPECT_EQ(OPAQUE, SetBkMode(dc, TRANSPARENT));
  EXPECT_EQ(TRANSPARENT, SetBkMode(dc, OPAQUE));
  DeleteDC(memDC);
  ReleaseDC(window, dc);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(bitmap);
  EXPECT_TRUE(sim::GdiFaults().empty());
  EXPECT_EQ(0, sim::LiveGdiObjects());
}

struct FaultCase {
  const char* what;
  // Makes exactly one mistake on the given window and cleans up whatever the mistake left behind.
  std::function<void(HWND)> misuse;
  // Is 1 only where the refused deletion leaves the pen alive; the other cases leave nothing.
  int liveObjectsAfter;
};

TEST_F(SimGdi, MisuseIsReportedAsAFault) {
  const FaultCase cases[] = {
      {"delete a pen still selected",
       [](HWND w) {
         HDC dc = GetDC(w);
         HPEN pen = CreatePen(PS_NULL, 0, 0);
         SelectObject(dc, pen);
         DeleteObject(pen);  // refused: the pen stays alive
         ReleaseDC(w, dc);
       },
       1},
      {"delete a system colour brush", [](HWND) { DeleteObject(GetSysColorBrush(COLOR_MENU)); }, 0},
      {"delete twice",
       [](HWND) {
         HPEN pen = CreatePen(PS_NULL, 0, 0);
         DeleteObject(pen);
         DeleteObject(pen);
       },
       0},
      {"ReleaseDC of a memory DC",
       [](HWND w) {
         HDC dc = CreateCompatibleDC(nullptr);
         ReleaseDC(w, dc);
         // The wrong ReleaseDC did not free the DC, so the right call is still needed to bring the
         // count of live DCs to 0.
         DeleteDC(dc);
       },
       0},
      {"DeleteDC of a window DC",
       [](HWND w) {
         HDC dc = GetWindowDC(w);
         DeleteDC(dc);
         // DeleteDC had no effect on the window DC, which must still be released here. This second
         // call is correct and adds no fault.
         ReleaseDC(w, dc);
       },
       0},
      {"draw after release",
       [](HWND w) {
         HDC dc = GetDC(w);
         ReleaseDC(w, dc);
         Rectangle(dc, 0, 0, 1, 1);
       },
       0},
      {"EndPaint without BeginPaint",
       [](HWND w) {
         PAINTSTRUCT ps = {};
         EndPaint(w, &ps);
       },
       0},
  };
  for (const FaultCase& c : cases) {
    // Clears the faults and objects of the case before, so that each case can expect exactly one
    // fault. A new window is made afterwards instead of using the fixture's.
    sim::Reset();
    HWND w = sim::Window("App").Add();
    c.misuse(w);
    EXPECT_EQ(1u, sim::GdiFaults().size()) << c.what;
    EXPECT_EQ(c.liveObjectsAfter, sim::LiveGdiObjects()) << c.what;
    EXPECT_EQ(0, sim::LiveDCs()) << c.what;
  }
}

TEST_F(SimGdi, DeletingASelectedBitmapLeaksIt) {
  HDC memDC = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(memDC, 8, 8);
  SelectObject(memDC, bitmap);
  // The refused deletion is the single fault counted at the end, and the bitmap stays alive with
  // its handle still usable for the second try.
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(1, sim::LiveGdiObjects());
  // Deleting the DC first lets the bitmap go: the order the logic uses.
  DeleteDC(memDC);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(0, sim::LiveGdiObjects());
  EXPECT_EQ(1u, sim::GdiFaults().size());
}

TEST_F(SimGdi, PlannedFailuresAndMissingWindows) {
  HWND gone = reinterpret_cast<HWND>(uintptr_t(0xDEAD0));  // no such window
  const char* calls[] = {"BeginPaint", "GetDC", "GetWindowDC", "CreateCompatibleDC",
                         "CreateCompatibleBitmap"};
  // The two Create calls need a source DC. Taking it here keeps them independent of a planned
  // GetDC failure, so only the call under test can fail.
  HDC screen = GetDC(nullptr);  // made before any failure is planned
  // Makes the named call, undoes it at once if it succeeded, and tells whether it succeeded.
  // Undoing only on success matters because, for example, EndPaint without BeginPaint would itself
  // be a fault.
  auto attempt = [screen](const std::string& call, HWND w) -> bool {
    PAINTSTRUCT ps;
    if (call == "BeginPaint") {
      HDC dc = BeginPaint(w, &ps);
      if (dc) EndPaint(w, &ps);
      return dc != nullptr;
    }
    if (call == "GetDC" || call == "GetWindowDC") {
      HDC dc = call == "GetDC" ? GetDC(w) : GetWindowDC(w);
      if (dc) ReleaseDC(w, dc);
      return dc != nullptr;
    }
    bool made;
    if (call == "CreateCompatibleDC") {
      HDC dc = CreateCompatibleDC(screen);
      made = dc != nullptr;
      if (dc) DeleteDC(dc);
    } else {
      HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
      made = bitmap != nullptr;
      if (bitmap) DeleteObject(bitmap);
    }
    return made;
  };
  for (const char* call : calls) {
    EXPECT_TRUE(attempt(call, window)) << call;
    sim::FailGdiCall(call);
    // With one call set to fail, all five are tried: the planned one must fail and the other four
    // must still work. Failing GetDC, for instance, leaves GetWindowDC alone.
    for (const char* other : calls) EXPECT_EQ(other != std::string(call), attempt(other, window)) << call << " failing, " << other;
    // Lifts the failure again; otherwise it would also hit the next round, whose first attempt
    // must succeed.
    sim::FailGdiCall(call, false);
  }
  for (const char* call : {"BeginPaint", "GetDC", "GetWindowDC"})
    EXPECT_FALSE(attempt(call, gone)) << call << " on a window that does not exist";
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(0, sim::LiveDCs());
  EXPECT_EQ(0, sim::LiveGdiObjects());
  EXPECT_TRUE(sim::GdiFaults().empty());
}

TEST_F(SimGdi, DrawingCallsAreLoggedWithTheirDCState) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  SelectObject(dc, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetBkMode(dc, TRANSPARENT);
  COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  HICON icon = sim::NewIcon("appIcon");
  RECT r = {38, 3, 292, 35};
  // Drops the entries for the setup above, so the log holds just the three drawing calls.
  sim::ClearLog();
  Rectangle(dc, 0, 1, 294, 38);
  DrawIconEx(dc, 3, 3, icon, 32, 32, 0, nullptr, DI_NORMAL);
  DrawTextA(dc, "[C] - Title", -1, &r, DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  // Handles appear by name and flags as numbers: 16420 is DT_PATH_ELLIPSIS (16384) + DT_SINGLELINE
  // (32) + DT_VCENTER (4), and the last 3 of DrawIconEx is DI_NORMAL.
  EXPECT_EQ((std::vector<std::string>{
                "Rectangle(paintDC, 0, 1, 294, 38)",
                "DrawIconEx(paintDC, 3, 3, appIcon, 32, 32, 0, 0, 3)",
                "DrawTextA(paintDC, \"[C] - Title\", -1, 38, 3, 292, 35, 16420)",
            }),
            sim::Log());
  // Stops the test if the count differs, since the next line indexes the third entry.
  ASSERT_EQ(3u, sim::Drawings().size());
  // Each drawing keeps the DC state at the time of the call, so pen, brush and colours can be
  // checked before they are put back below.
  const sim::Drawing& text = sim::Drawings()[2];
  EXPECT_EQ("paintDC", text.dc);
  EXPECT_EQ(pen, text.pen);
  EXPECT_EQ(GetSysColorBrush(COLOR_HIGHLIGHT), text.brush);
  EXPECT_EQ(RGB(255, 255, 255), text.textColor);
  EXPECT_EQ(TRANSPARENT, text.bkMode);
  SetTextColor(dc, old);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  EndPaint(window, &ps);
  EXPECT_TRUE(sim::GdiFaults().empty());
}

TEST_F(SimGdi, PrintWindowOfAHungWindowWouldWaitForEver) {
  HWND hung = sim::Window("Hung").Hung().Add();
  HDC screen = GetDC(nullptr);
  HDC memDC = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(memDC, bitmap);
  EXPECT_EQ((std::vector<std::string>{"CreateCompatibleDC(screenDC)",
                                      "CreateCompatibleBitmap(screenDC, 8, 8)",
                                      "SelectObject(memDC, bitmap1)"}),
            sim::LogOf({"CreateCompatibleDC", "CreateCompatibleBitmap", "SelectObject"}));
  EXPECT_TRUE(PrintWindow(window, memDC, 0));
  EXPECT_EQ(0, sim::UnboundedWaits());
  // The simulation does not block on the hung window. It returns failure and counts one unbounded
  // wait, which lets a test detect a call that would freeze a real program.
  EXPECT_FALSE(PrintWindow(hung, memDC, 0));
  EXPECT_EQ(1, sim::UnboundedWaits());
  SelectObject(memDC, old);
  DeleteDC(memDC);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
  EXPECT_TRUE(sim::GdiFaults().empty());
}

}  // namespace
