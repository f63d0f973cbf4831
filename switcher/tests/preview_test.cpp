// The live preview: the scale rule, the position beside the row, the timer,
// and a selected window whose thread does not answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "switcher/tests/desk.h"
#include "tasks/tasks.h"

namespace {

using Calls = std::vector<std::string>;

// HWND_TOPMOST as desk::WithTopmostNamed writes it.
const std::string kTopmost = "TOPMOST";

// ---- The scale rule --------------------------------------------------------

struct ScaleCase {
  int windowWidth, windowHeight;  // the window rectangle; captured one pixel larger
  int maxWidth, maxHeight;
  int previewWidth, previewHeight;
};

// clang-format off
const ScaleCase kScales[] = {
  {1000, 500, 200, 200, 200, 100},  // wide: by width
  {288, 100, 200, 200, 199, 69},    // 289 x (200 / 289) falls just below 200
  {500, 500, 100, 200, 200, 200},   // square: by height, the width limit not applied
  {500, 500, 300, 100, 100, 100},
  {100, 150, 200, 200, 101, 151},   // within both limits: scale 1
  {800, 600, 400, 100, 400, 300},   // wide: the height limit not applied
  {300, 200, 400, 100, 301, 201},   // wide within the width limit, over the height: as it is
  {1000, 500, 0, 200, 0, 0},        // MaxWidth 0
  {100, 600, 200, 200, 33, 200},    // tall: by height
  {199, 99, 200, 200, 200, 100},    // exactly the limit: scale 1
};
// clang-format on

TEST(PreviewScale, Table) {
  for (const ScaleCase& c : kScales) {
    Settings.Preview.MaxWidth = c.maxWidth;
    Settings.Preview.MaxHeight = c.maxHeight;
    int w = -1, h = -1;
    PreviewSize(c.windowWidth + 1, c.windowHeight + 1, &w, &h);
    EXPECT_EQ(w, c.previewWidth) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(h, c.previewHeight) << c.windowWidth << "x" << c.windowHeight;
  }
}

// ---- Drawing the preview ----------------------------------------------------

const Calls kPreviewCalls = {
    "SendMessageTimeoutA", "GetWindowDC",        "CreateCompatibleDC", "GetWindowRect",
    "CreateCompatibleBitmap", "SelectObject",    "PrintWindow",        "ReleaseDC",
    "GetDC",               "GetSystemMetrics",   "BeginDeferWindowPos", "DeferWindowPos",
    "EndDeferWindowPos",   "SetStretchBltMode",  "SetBrushOrgEx",      "StretchBlt",
    "GetClassLongA",       "DrawIconEx",         "DeleteDC",           "DeleteObject",
    "ShowWindow",          "KillTimer",          "SetTimer",           "InvalidateRect"};

// Only the calls made for the preview window and the captured window.
Calls PreviewLog() {
  Calls out;
  for (const std::string& line : sim::LogOf(kPreviewCalls)) {
    // The row itself, its pen and the paint's font.
    if (line.find("paintDC") != std::string::npos) continue;
    if (line.find("(pen") != std::string::npos || line.find("(font") != std::string::npos) continue;
    out.push_back(line);
  }
  return out;
}

using desk::RectOf;
using desk::Wait;

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    desk::PreviewWindows w = desk::StartWithPreviewWindows();
    a = w.a;
    b = w.b;
    c = w.c;
  }
  void TearDown() override {
    EXPECT_EQ(sim::LiveGdiObjects(), 0);
    EXPECT_EQ(sim::LiveDCs(), 0);
    EXPECT_TRUE(sim::GdiFaults().empty());
    EXPECT_EQ(sim::UnboundedWaits(), 0);
    EXPECT_EQ(sim::PaintSpins(), 0);
    desk::Stop();
  }

  // The preview delay runs out and the messages it brings are handled.
  HWND a, b, c;
};

TEST_F(Preview, AppearsBesideTheSelectedRowWhenTheDelayRunsOut) {
  desk::Send(SWM_NEXT);  // B selected, list at 362,326 300x116
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));
  Wait(499);
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));
  sim::ClearLog();
  Wait(1);

  // Up to the batch, whose handle prints as a number.
  const Calls head = {
      "KillTimer(Nuv, 1)",
      "InvalidateRect(Nuv, 0, 0)",
      "SendMessageTimeoutA(B, 0, 0, 1, 2, 100)",
      "GetWindowDC(B)",
      "CreateCompatibleDC(windowDC)",
      "GetWindowRect(B)",
      "CreateCompatibleBitmap(windowDC, 1001, 501)",
      "SelectObject(memDC, bitmap1)",
      "PrintWindow(B, memDC, 0)",
      "ReleaseDC(B, windowDC)",
      "GetDC(NuvPV)",
      "GetWindowRect(Nuv)",
      "GetSystemMetrics(1)",
      "BeginDeferWindowPos(1)",
  };
  const Calls tail = {
      "SetStretchBltMode(clientDC, 4)",
      "SetBrushOrgEx(clientDC, 0, 0)",
      "StretchBlt(clientDC, 0, 0, 200, 100, memDC, 0, 0, 1001, 501, 13369376)",
      "SetStretchBltMode(clientDC, 1)",
      "SendMessageTimeoutA(B, 127, 1, 0, 2, 100)",
      "DrawIconEx(clientDC, 0, 0, bigB, 32, 32, 0, 0, 3)",
      "ReleaseDC(NuvPV, clientDC)",
      "DeleteDC(memDC)",
      "DeleteObject(bitmap1)",
  };
  Calls log = desk::WithTopmostNamed(PreviewLog());
  ASSERT_EQ(log.size(), head.size() + 2 + tail.size()) << ::testing::PrintToString(log);
  EXPECT_EQ(Calls(log.begin(), log.begin() + head.size()), head);
  const std::string& defer = log[head.size()];
  EXPECT_EQ(defer.rfind("DeferWindowPos(", 0), 0u) << defer;
  EXPECT_NE(defer.find(", NuvPV, " + kTopmost + ", 662, 363, 200, 100, 80)"), std::string::npos)
      << defer;
  EXPECT_EQ(log[15].rfind("EndDeferWindowPos(", 0), 0u) << log[15];
  EXPECT_EQ(Calls(log.begin() + 16, log.end()), tail);

  // Placed against the list's right edge at the row's height, shown, topmost.
  EXPECT_TRUE(IsWindowVisible(PreviewWindow));
  RECT r = RectOf(PreviewWindow);
  EXPECT_EQ(r.left, 662);
  EXPECT_EQ(r.top, 363);
  EXPECT_EQ(r.right, 862);
  EXPECT_EQ(r.bottom, 463);
  EXPECT_TRUE(GetWindowLongA(PreviewWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(GetForegroundWindow(), PreviewWindow);

  // The thumbnail is drawn in HALFTONE mode from a bitmap of the window's
  // size selected into the memory DC.
  int stretches = 0;
  for (const sim::Drawing& d : sim::Drawings()) {
    if (d.call.rfind("StretchBlt(", 0) != 0) continue;
    stretches++;
    EXPECT_EQ(d.stretchMode, HALFTONE);
  }
  EXPECT_EQ(stretches, 1);
}

// The bitmap comes from the window's DC, so it has the display's depth (one
// made from the new memory DC would be monochrome), and the window's size.
TEST_F(Preview, CaptureIsOfScreenDepthAndTheWindowsSize) {
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  RECT rect;
  ASSERT_TRUE(CaptureWindowImage(b, &memory, &bitmap, &rect));
  int w = 0, h = 0;
  EXPECT_TRUE(sim::BitmapSize(bitmap, &w, &h));
  EXPECT_EQ(w, 1001);
  EXPECT_EQ(h, 501);
  EXPECT_EQ(sim::BitmapBits(bitmap), 32);
  EXPECT_EQ(sim::LiveDCs(), 1);  // the memory DC, the window's DC already released
  DeleteDC(memory);
  DeleteObject(bitmap);

  // A window whose rectangle has gone empty gives no capture and nothing to
  // delete but the memory DC.
  SetWindowPos(b, nullptr, 0, 0, -5, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_FALSE(CaptureWindowImage(b, &memory, &bitmap, &rect));
  EXPECT_EQ(bitmap, nullptr);
  ASSERT_NE(memory, nullptr);
  DeleteDC(memory);
}

TEST_F(Preview, FollowsTheSelectionAtOnceAfterTheDelay) {
  desk::Send(SWM_NEXT);
  Wait(500);
  sim::ClearLog();
  desk::Send(SWM_NEXT);  // C: 100x600, tall
  EXPECT_EQ(sim::LogOf({"PrintWindow", "StretchBlt"}),
            (Calls{"PrintWindow(C, memDC, 0)",
                   "StretchBlt(clientDC, 0, 0, 33, 200, memDC, 0, 0, 101, 601, 13369376)"}));
  // Row 2 at 326 + 72 + 1.
  RECT r = RectOf(PreviewWindow);
  EXPECT_EQ(r.top, 399);
  EXPECT_EQ(r.bottom - r.top, 200);
  // The class icon when the window has no large icon of its own.
  EXPECT_EQ(sim::LogOf({"GetClassLongA"}), Calls{"GetClassLongA(C, -14)"});
}

TEST_F(Preview, MovedUpToTheScreenBottomAndAboveTheTopWhenTaller) {
  const struct {
    int screenHeight, maxHeight, iconSize;
    int top, height;
  } cases[] = {
      // List at (400 - 116) / 2 = 142; row 2 at 215; 200 high passes 400.
      {400, 200, 2, 200, 200},
      // Copied at scale 1, 601 high: the top goes above the screen.
      {400, 1000, 2, -201, 601},
      // Fits: left at the row's height.
      {768, 200, 2, 399, 200},
      // Rows of 2^32 + 4 pixels: the selected row is shown alone, the list
      // 2^32 + 12 high and centred, its top at (768 - 2^32 - 12) / 2. The
      // pitch does not fit 32 bits (the sanitizers catch a 32-bit product).
      {768, 200, 268435456, -2147483269, 200},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.screenHeight * 10000 + t.maxHeight);
    SCOPED_TRACE(t.iconSize);
    desk::Send(SWM_CANCEL);
    sim::SetScreen(1024, t.screenHeight);
    Settings.Preview.MaxHeight = t.maxHeight;
    Settings.Icon.Size = t.iconSize;
    desk::Send(SWM_NEXT);
    desk::Send(SWM_NEXT);  // C
    Wait(500);
    RECT r = RectOf(PreviewWindow);
    EXPECT_EQ(r.top, t.top);
    EXPECT_EQ(r.bottom - r.top, t.height);
  }
}

TEST_F(Preview, NoBatchNeitherMovesNorShowsButStillDraws) {
  sim::FailDeferWindowPos(true);
  desk::Send(SWM_NEXT);
  sim::ClearLog();
  Wait(500);
  EXPECT_EQ(sim::LogOf({"BeginDeferWindowPos", "DeferWindowPos", "EndDeferWindowPos"}),
            Calls{"BeginDeferWindowPos(1)"});
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));
  EXPECT_EQ(sim::LogOf({"StretchBlt"}).size(), 1u);
  EXPECT_EQ(sim::LogOf({"DrawIconEx"}).size(), 2u);  // the row's icon and the preview's
}

TEST_F(Preview, DisabledNeverDrawsWhateverTheTimer) {
  Settings.Preview.Enable = 0;
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  EXPECT_TRUE(sim::LogOf({"SetTimer"}).empty());
  // Even a timer message from elsewhere draws no preview.
  SendMessageA(SwitcherWindow, WM_TIMER, PREVIEW_TIMER_ID, 0);
  sim::Pump();
  desk::Send(SWM_NEXT);
  Wait(2000);
  EXPECT_TRUE(sim::LogOf({"GetWindowDC", "PrintWindow", "GetDC"}).empty());
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));
}

TEST_F(Preview, UpdateRenewsEvery500Milliseconds) {
  const struct {
    int update;
    size_t captures;  // after 2 seconds
  } cases[] = {{0, 1}, {1, 4}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.update);
    desk::Send(SWM_CANCEL);
    Settings.Preview.Update = t.update;
    desk::Send(SWM_NEXT);
    sim::ClearLog();
    for (int i = 0; i < 4; i++) Wait(500);
    EXPECT_EQ(sim::LogOf({"PrintWindow"}).size(), t.captures);
    EXPECT_EQ(sim::TimerRunning(SwitcherWindow, PREVIEW_TIMER_ID), t.update != 0);
  }
}

TEST_F(Preview, HiddenWithTheList) {
  desk::Send(SWM_NEXT);
  Wait(500);
  ASSERT_TRUE(IsWindowVisible(PreviewWindow));
  desk::Send(SWM_COMMIT);
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));
  EXPECT_FALSE(sim::TimerRunning(SwitcherWindow, PREVIEW_TIMER_ID));
  EXPECT_EQ(previewReady, 0);
}

// Whenever the newly selected row gets no thumbnail, the one of the window
// selected before is hidden rather than left beside the new row. A minimized
// window (its rectangle the caption strip at -32000) is neither asked nor
// captured.
TEST_F(Preview, HiddenWhenTheNewRowGetsNoThumbnail) {
  const struct {
    const char* name;
    const char* failing;  // a GDI call that fails from the move on, or none
    Calls calls;          // the capture's calls for C
  } cases[] = {
      {"no window DC", "GetWindowDC",
       {"SendMessageTimeoutA(C, 0, 0, 1, 2, 100)", "GetWindowDC(C)", "ShowWindow(NuvPV, 0)"}},
      {"no memory DC", "CreateCompatibleDC",
       {"SendMessageTimeoutA(C, 0, 0, 1, 2, 100)", "GetWindowDC(C)", "ShowWindow(NuvPV, 0)"}},
      {"no bitmap", "CreateCompatibleBitmap",
       {"SendMessageTimeoutA(C, 0, 0, 1, 2, 100)", "GetWindowDC(C)", "ShowWindow(NuvPV, 0)"}},
      {"no preview DC", "GetDC",
       {"SendMessageTimeoutA(C, 0, 0, 1, 2, 100)", "GetWindowDC(C)", "PrintWindow(C, memDC, 0)",
        "GetDC(NuvPV)", "ShowWindow(NuvPV, 0)"}},
      {"minimized", nullptr, {"ShowWindow(NuvPV, 0)"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    desk::Send(SWM_CANCEL);
    ShowWindow(c, t.failing ? SW_SHOWNOACTIVATE : SW_SHOWMINNOACTIVE);
    desk::Send(SWM_NEXT);
    Wait(500);
    ASSERT_TRUE(IsWindowVisible(PreviewWindow));  // B's thumbnail

    if (t.failing) sim::FailGdiCall(t.failing);
    sim::ClearLog();
    desk::Send(SWM_NEXT);  // C
    if (t.failing) sim::FailGdiCall(t.failing, false);
    EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA", "GetWindowDC", "PrintWindow", "GetDC",
                          "ShowWindow"}),
              t.calls);
    EXPECT_TRUE(sim::LogOf({"StretchBlt"}).empty());
    EXPECT_FALSE(IsWindowVisible(PreviewWindow));

    // Back on B, its thumbnail shows again.
    desk::Send(SWM_PREV);
    EXPECT_TRUE(IsWindowVisible(PreviewWindow));
  }
}

// A selected window whose program has stopped answering: the switcher asks
// once within the bound, makes no capture, hides the thumbnail of the window
// before, and does not ask that thread again until the next opening.
TEST_F(Preview, HungSelectedWindowIsNotCapturedNorWaitedFor) {
  desk::Send(SWM_NEXT);
  Wait(500);
  ASSERT_TRUE(IsWindowVisible(PreviewWindow));  // B's thumbnail
  desk::Send(SWM_NEXT);  // C
  sim::SetHung(b, true);
  Settings.Preview.Update = 1;

  sim::ClearLog();
  DWORD before = sim::Now();
  desk::Send(SWM_PREV);  // B
  EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA", "PrintWindow", "GetWindowDC", "ShowWindow"}),
            (Calls{"SendMessageTimeoutA(B, 0, 0, 1, 2, 100)", "ShowWindow(NuvPV, 0)"}));
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));
  EXPECT_LE(sim::Now() - before, 100u);

  // Renewals and moves back to it do not ask again.
  sim::ClearLog();
  Wait(500);
  desk::Send(SWM_NEXT);
  desk::Send(SWM_PREV);
  EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA", "PrintWindow"}),
            (Calls{"SendMessageTimeoutA(C, 0, 0, 1, 2, 100)", "PrintWindow(C, memDC, 0)",
                   "SendMessageTimeoutA(C, 127, 1, 0, 2, 100)"}));
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));

  // The next opening asks again, and a program that answers again is shown.
  desk::Send(SWM_CANCEL);
  sim::SetHung(b, false);
  desk::Send(SWM_NEXT);
  sim::ClearLog();
  Wait(500);
  EXPECT_EQ(sim::LogOf({"PrintWindow"}), Calls{"PrintWindow(B, memDC, 0)"});
  EXPECT_TRUE(IsWindowVisible(PreviewWindow));
}

// A probe refused at once (a program the system protects) makes no capture
// either, but is no wait: the next paint asks again.
TEST_F(Preview, RefusedWindowIsNotCapturedButAskedAgain) {
  sim::RefuseSends(b, 5);  // ERROR_ACCESS_DENIED
  desk::Send(SWM_NEXT);
  sim::ClearLog();
  Wait(500);
  InvalidateRect(SwitcherWindow, nullptr, FALSE);
  UpdateWindow(SwitcherWindow);
  EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA", "PrintWindow", "ShowWindow"}),
            (Calls{"SendMessageTimeoutA(B, 0, 0, 1, 2, 100)", "ShowWindow(NuvPV, 0)",
                   "SendMessageTimeoutA(B, 0, 0, 1, 2, 100)", "ShowWindow(NuvPV, 0)"}));
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));
}

// A hung window costs an opening no wait: its icon is asked without waiting
// and it keeps the icon known. The preview's probe is the first bounded query
// it fails; from then on its thread is silent for this opening.
TEST_F(Preview, HungWindowCostsTheOpeningNoWait) {
  sim::SetHung(b, true);
  DWORD before = sim::Now();
  desk::Send(SWM_NEXT);
  EXPECT_EQ(sim::Now(), before);
  EXPECT_FALSE(IsSilentThread(GetWindowThreadProcessId(b, nullptr)));
  EXPECT_EQ(TaskList[1].window, b);
  EXPECT_EQ(desk::NameOf(b), "B");
  sim::ClearLog();
  Wait(500);
  EXPECT_EQ(sim::LogOf({"SendMessageTimeoutA", "PrintWindow"}),
            Calls{"SendMessageTimeoutA(B, 0, 0, 1, 2, 100)"});
  EXPECT_TRUE(IsSilentThread(GetWindowThreadProcessId(b, nullptr)));
  sim::ClearLog();
  InvalidateRect(SwitcherWindow, nullptr, FALSE);
  UpdateWindow(SwitcherWindow);
  EXPECT_TRUE(sim::LogOf({"SendMessageTimeoutA", "PrintWindow", "GetWindowDC"}).empty());
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));
}

// Under Wine the big icon of another process's window is refused at once,
// without an error; an ERROR_TIMEOUT left from a probe that timed out before
// must not make the refusing window's thread silent: it is captured again.
TEST_F(Preview, RefusedIconAfterATimeoutLeavesTheThreadAsked) {
  sim::RefuseIconQueriesBetweenProcesses(true);
  sim::SetHung(c, true);
  desk::Send(SWM_NEXT);  // B
  desk::Send(SWM_NEXT);  // C, which does not answer the probe
  Wait(500);
  ASSERT_TRUE(IsSilentThread(GetWindowThreadProcessId(c, nullptr)));
  desk::Send(SWM_PREV);  // B, captured, its icon refused
  EXPECT_FALSE(IsSilentThread(GetWindowThreadProcessId(b, nullptr)));
  sim::ClearLog();
  InvalidateRect(SwitcherWindow, nullptr, FALSE);
  UpdateWindow(SwitcherWindow);
  EXPECT_EQ(sim::LogOf({"PrintWindow"}), Calls{"PrintWindow(B, memDC, 0)"});
  desk::Send(SWM_CANCEL);
}

}  // namespace
