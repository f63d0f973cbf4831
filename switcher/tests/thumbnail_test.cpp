// The preview as the window manager's live thumbnail: its life from the
// selection to the hide, the window gone and the unload; the fallback to the
// captured thumbnail whenever a thumbnail call is missing or fails; and the
// capture's PW_RENDERFULLCONTENT from Windows 8.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "switcher/tests/desk.h"
#include "tasks/tasks.h"

namespace {

using Calls = std::vector<std::string>;

const Calls kThumbnailCalls = {"DwmIsCompositionEnabled",      "DwmRegisterThumbnail",
                               "DwmUnregisterThumbnail",       "DwmUpdateThumbnailProperties",
                               "DwmQueryThumbnailSourceSize",  "SendMessageTimeoutA",
                               "GetWindowDC",                  "PrintWindow",
                               "GetDC",                        "ShowWindow"};

// DWM_TNP_RECTDESTINATION | DWM_TNP_OPACITY | DWM_TNP_VISIBLE |
// DWM_TNP_SOURCECLIENTAREAONLY
const int kShownFlags = 29;

RECT RectOf(HWND window) {
  RECT r = {0, 0, 0, 0};
  GetWindowRect(window, &r);
  return r;
}

class Thumbnail : public ::testing::Test {
 protected:
  void SetUp() override {
    desk::Start([] { sim::SetDwmThumbnails(true); });
    a = sim::Window("Alpha").Title("A").Name("A").Icons(nullptr, sim::NewIcon("iconA")).Add();
    b = sim::Window("Beta").Title("B").Name("B").Rect(0, 0, 1000, 500)
            .Icons(nullptr, sim::NewIcon("bigB")).Add();
    c = sim::Window("Gamma").Title("C").Name("C").Rect(0, 0, 100, 600).Add();
    sim::SetForeground(a);
    desk::Seen();
  }
  void TearDown() override {
    desk::Stop();
    // Shut-down leaves no registration behind, whatever the test did.
    EXPECT_TRUE(sim::Thumbnails().empty());
    EXPECT_EQ(sim::LiveGdiObjects(), 0);
    EXPECT_EQ(sim::LiveDCs(), 0);
    EXPECT_TRUE(sim::GdiFaults().empty());
    EXPECT_EQ(sim::UnboundedWaits(), 0);
  }

  void Wait(DWORD milliseconds) {
    sim::Advance(milliseconds);
    sim::Pump();
  }

  // Opens the list on B and lets the preview delay run out.
  void OpenOnB() {
    desk::Send(SWM_NEXT);
    sim::ClearLog();
    Wait(500);
  }

  HWND a, b, c;
};

// The life of one thumbnail after another: registered when the preview is
// due, the old one unregistered when the selection moves, the last one when
// the list hides; nothing is ever sent to the selected window.
TEST_F(Thumbnail, RegisteredWhenDueReplacedOnEachMoveUnregisteredOnHide) {
  OpenOnB();
  EXPECT_EQ(sim::LogOf(kThumbnailCalls),
            (Calls{"DwmIsCompositionEnabled()", "DwmRegisterThumbnail(NuvPV, B)",
                   "DwmQueryThumbnailSourceSize(thumb1)",
                   "DwmUpdateThumbnailProperties(thumb1, 29, {0, 0, 200, 100}, 255, 1, 0)"}));
  // Placed as the captured thumbnail is: the list's right edge, row 1.
  EXPECT_TRUE(IsWindowVisible(PreviewWindow));
  RECT r = RectOf(PreviewWindow);
  EXPECT_EQ(r.left, 662);
  EXPECT_EQ(r.top, 363);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 100);
  std::vector<sim::ThumbnailInfo> live = sim::Thumbnails();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].destination, PreviewWindow);
  EXPECT_EQ(live[0].source, b);
  // The structure is byte-packed: its fields are read by value.
  EXPECT_EQ((int)live[0].properties.dwFlags, kShownFlags);
  EXPECT_EQ((int)live[0].properties.opacity, 255);
  EXPECT_EQ((int)live[0].properties.fVisible, 1);
  EXPECT_EQ((int)live[0].properties.fSourceClientAreaOnly, 0);  // the whole window, frame and all
  EXPECT_TRUE(sim::LogOf({"StretchBlt", "DrawIconEx(clientDC"}).empty());

  sim::ClearLog();
  desk::Send(SWM_NEXT);  // C, 100x600: by height to 33x200, row 2
  EXPECT_EQ(sim::LogOf(kThumbnailCalls),
            (Calls{"DwmUnregisterThumbnail(thumb1)", "DwmIsCompositionEnabled()",
                   "DwmRegisterThumbnail(NuvPV, C)", "DwmQueryThumbnailSourceSize(thumb2)",
                   "DwmUpdateThumbnailProperties(thumb2, 29, {0, 0, 33, 200}, 255, 1, 0)"}));
  r = RectOf(PreviewWindow);
  EXPECT_EQ(r.top, 399);
  EXPECT_EQ(r.bottom - r.top, 200);
  ASSERT_EQ(sim::Thumbnails().size(), 1u);
  EXPECT_EQ(sim::Thumbnails()[0].source, c);

  sim::ClearLog();
  desk::Send(SWM_CANCEL);
  EXPECT_EQ(sim::LogOf(kThumbnailCalls),
            (Calls{"ShowWindow(Nuv, 0)", "ShowWindow(NuvPV, 0)", "DwmUnregisterThumbnail(thumb2)"}));
  EXPECT_TRUE(sim::Thumbnails().empty());
}

// The thumbnail is live: the ticks of Preview.Update still repaint the rows
// but renew nothing, and the grouping's complete paint, which moves the
// selected window to another row, places a new one there.
TEST_F(Thumbnail, UpdateRenewsNothingAndAnotherRowRegistersAgain) {
  Settings.Preview.Update = 1;
  OpenOnB();
  sim::ClearLog();
  for (int i = 0; i < 4; i++) Wait(500);
  EXPECT_TRUE(sim::LogOf(kThumbnailCalls).empty());
  EXPECT_EQ(sim::LogOf({"BeginPaint"}).size(), 4u);  // the timer's repaints go on
  EXPECT_TRUE(sim::TimerRunning(SwitcherWindow, PREVIEW_TIMER_ID));
  ASSERT_EQ(sim::Thumbnails().size(), 1u);
  EXPECT_EQ(sim::Thumbnails()[0].updates, 1);

  sim::ClearLog();
  desk::Send(SWM_GATHER);  // B, alone in its program: the only row
  EXPECT_EQ(sim::LogOf({"DwmUnregisterThumbnail", "DwmRegisterThumbnail"}),
            (Calls{"DwmUnregisterThumbnail(thumb1)", "DwmRegisterThumbnail(NuvPV, B)"}));
  EXPECT_EQ(RectOf(PreviewWindow).top, RectOf(SwitcherWindow).top + 1);
  EXPECT_EQ(sim::Thumbnails().size(), 1u);
}

// The grouping keeps the selected window on its row but makes the list
// shorter, so the list is centred anew: the thumbnail goes beside the row
// where it now is, not where it was.
TEST_F(Thumbnail, GroupingThatKeepsTheRowPlacesThePreviewBesideItAnew) {
  desk::Stop();
  desk::Start([] { sim::SetDwmThumbnails(true); });
  desk::Lay("P@Edit* X@Edit Z@Calc");
  OpenOnB();  // X, row 1
  ASSERT_EQ(selection, 1);
  ASSERT_TRUE(IsWindowVisible(PreviewWindow));
  EXPECT_EQ(RectOf(PreviewWindow).top, RectOf(SwitcherWindow).top + 36 + 1);
  desk::Send(SWM_GATHER);  // P and X: X is still row 1 of a list one row shorter
  ASSERT_EQ(selection, 1);
  EXPECT_EQ(RectOf(PreviewWindow).top, RectOf(SwitcherWindow).top + 36 + 1);
  desk::Send(SWM_GATHER);  // the whole list again, X still row 1
  ASSERT_EQ(selection, 1);
  EXPECT_EQ(RectOf(PreviewWindow).top, RectOf(SwitcherWindow).top + 36 + 1);
  EXPECT_EQ(sim::Thumbnails().size(), 1u);
}

// A hung selected window is no wait: the window manager shows its last
// picture.
TEST_F(Thumbnail, HungWindowIsShownWithoutAWait) {
  desk::Send(SWM_NEXT);
  sim::SetHung(b, true);
  sim::ClearLog();
  DWORD before = sim::Now();
  Wait(500);
  EXPECT_EQ(sim::Now() - before, 500u);
  EXPECT_TRUE(sim::LogOf({"SendMessageTimeoutA", "SendMessageA", "PrintWindow"}).empty());
  EXPECT_TRUE(IsWindowVisible(PreviewWindow));
  ASSERT_EQ(sim::Thumbnails().size(), 1u);
  EXPECT_EQ(sim::Thumbnails()[0].source, b);
  sim::SetHung(b, false);
}

// The selected window goes away while its thumbnail shows: the next paint of
// its row unregisters it and hides the preview, and the hide that follows
// has nothing left to unregister.
TEST_F(Thumbnail, WindowGoneIsUnregisteredAtItsNextPaint) {
  Settings.Preview.Update = 1;
  OpenOnB();
  ASSERT_EQ(sim::Thumbnails().size(), 1u);
  sim::Destroy(b);
  sim::ClearLog();
  Wait(500);
  EXPECT_EQ(sim::LogOf(kThumbnailCalls),
            (Calls{"ShowWindow(NuvPV, 0)", "DwmUnregisterThumbnail(thumb1)"}));
  EXPECT_TRUE(sim::Thumbnails().empty());
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));

  sim::ClearLog();
  desk::Send(SWM_CANCEL);
  EXPECT_TRUE(sim::LogOf({"DwmUnregisterThumbnail"}).empty());
}

// A minimized window gets no thumbnail on this path either.
TEST_F(Thumbnail, MinimizedWindowGetsNone) {
  OpenOnB();
  ShowWindow(c, SW_SHOWMINNOACTIVE);
  sim::ClearLog();
  desk::Send(SWM_NEXT);
  EXPECT_EQ(sim::LogOf(kThumbnailCalls),
            (Calls{"ShowWindow(NuvPV, 0)", "DwmUnregisterThumbnail(thumb1)"}));
  EXPECT_TRUE(sim::Thumbnails().empty());
  EXPECT_FALSE(IsWindowVisible(PreviewWindow));
}

TEST_F(Thumbnail, UnloadUnregisters) {
  OpenOnB();
  ASSERT_EQ(sim::Thumbnails().size(), 1u);
  sim::ClearLog();
  StopPlugin();
  // While dwmapi is still loaded, and before the preview window goes.
  const Calls& log = sim::Log();
  auto at = [&](const std::string& line) {
    return std::find(log.begin(), log.end(), line) - log.begin();
  };
  EXPECT_EQ(sim::LogOf({"DwmUnregisterThumbnail"}), Calls{"DwmUnregisterThumbnail(thumb1)"});
  EXPECT_LT(at("DwmUnregisterThumbnail(thumb1)"), at("FreeLibrary(dwmapi.dll)"));
  EXPECT_LT(at("FreeLibrary(dwmapi.dll)"), at("DestroyWindow(NuvPV)"));
  EXPECT_LT(at("DestroyWindow(NuvPV)"), (long)log.size());
  EXPECT_TRUE(sim::Thumbnails().empty());
  StartPlugin();  // for the fixture's stop
}

// Whenever the window manager cannot show the thumbnail, the preview is the
// captured one, as on a system without thumbnails, and no registration is
// left behind.
TEST_F(Thumbnail, AnyMissingOrFailingCallFallsBackToTheCapture) {
  const Calls capture = {"SendMessageTimeoutA(B, 0, 0, 1, 2, 100)", "GetWindowDC(B)",
                         "PrintWindow(B, memDC, 0)", "GetDC(NuvPV)",
                         "SendMessageTimeoutA(B, 127, 1, 0, 2, 100)"};
  auto then = [&](Calls head) {
    head.insert(head.end(), capture.begin(), capture.end());
    return head;
  };
  const Calls registered = {"DwmIsCompositionEnabled()", "DwmRegisterThumbnail(NuvPV, B)"};
  const struct {
    const char* name;
    const char* missing;  // an export left out
    const char* failing;  // a call that fails with E_FAIL
    bool composition;
    Calls calls;
  } cases[] = {
      {"no DwmRegisterThumbnail", "DwmRegisterThumbnail", nullptr, true, capture},
      {"no DwmUnregisterThumbnail", "DwmUnregisterThumbnail", nullptr, true, capture},
      {"no DwmUpdateThumbnailProperties", "DwmUpdateThumbnailProperties", nullptr, true, capture},
      {"no DwmQueryThumbnailSourceSize", "DwmQueryThumbnailSourceSize", nullptr, true, capture},
      {"composition off", nullptr, nullptr, false, then({"DwmIsCompositionEnabled()"})},
      {"composition unknown", nullptr, "DwmIsCompositionEnabled", true,
       then({"DwmIsCompositionEnabled()"})},
      {"registration fails", nullptr, "DwmRegisterThumbnail", true, then(registered)},
      {"source size fails", nullptr, "DwmQueryThumbnailSourceSize", true,
       then({"DwmIsCompositionEnabled()", "DwmRegisterThumbnail(NuvPV, B)",
             "DwmQueryThumbnailSourceSize(thumb1)", "DwmUnregisterThumbnail(thumb1)"})},
      {"properties fail", nullptr, "DwmUpdateThumbnailProperties", true,
       then({"DwmIsCompositionEnabled()", "DwmRegisterThumbnail(NuvPV, B)",
             "DwmQueryThumbnailSourceSize(thumb1)",
             "DwmUpdateThumbnailProperties(thumb1, 29, {0, 0, 200, 100}, 255, 1, 0)",
             "DwmUnregisterThumbnail(thumb1)"})},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    desk::Stop();
    desk::Start([&] {
      sim::SetDwmThumbnails(true);
      if (t.missing) sim::RemoveDwmExport(t.missing);
    });
    a = sim::Window("Alpha").Title("A").Name("A").Add();
    b = sim::Window("Beta").Title("B").Name("B").Rect(0, 0, 1000, 500).Add();
    sim::SetForeground(a);
    sim::SetComposition(t.composition);
    if (t.failing) sim::FailDwmCall(t.failing, (HRESULT)0x80004005L);  // E_FAIL
    OpenOnB();
    EXPECT_EQ(sim::LogOf(kThumbnailCalls), t.calls);
    EXPECT_TRUE(sim::Thumbnails().empty());
    EXPECT_TRUE(IsWindowVisible(PreviewWindow));
    EXPECT_EQ(sim::LogOf({"StretchBlt"}).size(), 1u);
  }
}

// Without DwmIsCompositionEnabled composition counts as on, as it always is
// from Windows 8.
TEST_F(Thumbnail, NoCompositionQueryCountsAsOn) {
  desk::Stop();
  desk::Start([] {
    sim::SetDwmThumbnails(true);
    sim::RemoveDwmExport("DwmIsCompositionEnabled");
  });
  a = sim::Window("Alpha").Title("A").Name("A").Add();
  b = sim::Window("Beta").Title("B").Name("B").Add();
  sim::SetForeground(a);
  OpenOnB();
  EXPECT_EQ(sim::LogOf({"DwmRegisterThumbnail", "PrintWindow"}),
            Calls{"DwmRegisterThumbnail(NuvPV, B)"});
  EXPECT_EQ(sim::Thumbnails().size(), 1u);
}

// At 144 DPI the limits are 1.5 times as large, and the thumbnail fills the
// preview window at that size.
TEST(ThumbnailDpi, SizedByTheScaleRuleAtTheListsDpi) {
  desk::Start([] {
    sim::SetDwmThumbnails(true);
    sim::SetDpiFunctions(true);
    sim::SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 768}, 144}});
  });
  HWND a = sim::Window("Alpha").Title("A").Name("A").Add();
  sim::Window("Beta").Title("B").Name("B").Rect(0, 0, 1000, 500).Add();
  sim::SetForeground(a);
  desk::Send(SWM_NEXT);
  sim::ClearLog();
  sim::Advance(500);
  sim::Pump();
  EXPECT_EQ(sim::LogOf({"DwmUpdateThumbnailProperties"}),
            Calls{"DwmUpdateThumbnailProperties(thumb1, 29, {0, 0, 300, 150}, 255, 1, 0)"});
  RECT r = RectOf(PreviewWindow);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 150);
  desk::Stop();
  EXPECT_TRUE(sim::Thumbnails().empty());
}

// ---- PW_RENDERFULLCONTENT ----------------------------------------------------

// From Windows 8.1 the capture asks for the full content first and, when
// that is refused, prints as before; earlier systems never see the flag.
TEST(FullContentCapture, FromWindows81WithThePlainPrintWhenRefused) {
  const struct {
    DWORD major, minor;
    bool refused;
    Calls prints;
  } cases[] = {
      {6, 1, false, {"PrintWindow(B, memDC, 0)"}},
      {6, 2, false, {"PrintWindow(B, memDC, 0)"}},
      {6, 3, false, {"PrintWindow(B, memDC, 2)"}},
      {10, 0, false, {"PrintWindow(B, memDC, 2)"}},
      {10, 0, true, {"PrintWindow(B, memDC, 2)", "PrintWindow(B, memDC, 0)"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.major * 10 + t.minor);
    desk::Start([&] { sim::SetWindowsVersion(t.major, t.minor, 9600); });
    HWND a = sim::Window("Alpha").Title("A").Name("A").Add();
    HWND b = sim::Window("Beta").Title("B").Name("B").Add();
    sim::SetForeground(a);
    if (t.refused) sim::RefuseFullContentPrint(b);
    desk::Send(SWM_NEXT);
    sim::ClearLog();
    sim::Advance(500);
    sim::Pump();
    EXPECT_EQ(sim::LogOf({"PrintWindow"}), t.prints);
    EXPECT_EQ(sim::LogOf({"StretchBlt"}).size(), 1u);
    EXPECT_TRUE(IsWindowVisible(PreviewWindow));
    desk::Stop();
  }
}

}  // namespace
