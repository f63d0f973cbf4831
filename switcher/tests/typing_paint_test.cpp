// Typing in the list that stays open draws only what changed: the search
// line, the places whose rows differ from what they show, and the places the
// rows left. What is on screen is checked against a complete paint of the
// same state: the recorded drawing replayed onto a canvas of pixels, where a
// complete paint afterwards must change nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "switcher/tests/desk.h"
#include "tasks/tasks.h"

namespace {

// The client area as the drawing calls leave it: each pixel a hash of what
// covers it. A rectangle (drawn with the null pen, so one pixel short each
// way, as Windows draws it) replaces what lies beneath; an icon and text
// (drawn transparently) lie over it.
struct Canvas {
  int width = 0, height = 0;
  std::vector<uint64_t> pixels;
  size_t applied = 0;  // drawings replayed so far

  static uint64_t Mix(uint64_t below, const std::string& what) {
    return below * 1099511628211ull ^ std::hash<std::string>()(what);
  }

  void Cover(int left, int top, int right, int bottom, const std::string& what, bool opaque) {
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > width) right = width;
    if (bottom > height) bottom = height;
    for (int y = top; y < bottom; y++)
      for (int x = left; x < right; x++) {
        uint64_t& p = pixels[(size_t)y * width + x];
        p = opaque ? Mix(0, what) : Mix(p, what);
      }
  }

  static std::vector<std::string> Args(const std::string& call) {
    std::vector<std::string> out;
    std::string inner = call.substr(call.find('(') + 1);
    inner = inner.substr(0, inner.rfind(')'));
    std::string part;
    std::istringstream in(inner);
    while (std::getline(in, part, ',')) {
      size_t start = part.find_first_not_of(' ');
      out.push_back(start == std::string::npos ? "" : part.substr(start));
    }
    return out;
  }

  // Replays the drawings recorded since the last call.
  void Catch() {
    const std::vector<sim::Drawing>& drawings = sim::Drawings();
    for (; applied < drawings.size(); applied++) {
      const sim::Drawing& d = drawings[applied];
      std::vector<std::string> a = Args(d.call);
      std::ostringstream what;
      if (d.call.rfind("Rectangle(", 0) == 0) {
        what << "brush " << d.brush;
        Cover(std::stoi(a[1]), std::stoi(a[2]), std::stoi(a[3]) - 1, std::stoi(a[4]) - 1,
              what.str(), true);
      } else if (d.call.rfind("DrawIconEx(", 0) == 0) {
        int x = std::stoi(a[1]), y = std::stoi(a[2]);
        what << "icon " << a[3] << " at " << x << "," << y << " size " << a[4];
        Cover(x, y, x + std::stoi(a[4]), y + std::stoi(a[5]), what.str(), false);
      } else if (d.call.rfind("DrawTextW(", 0) == 0) {
        // The text, its rectangle and format are the last five arguments.
        size_t n = a.size();
        int left = std::stoi(a[n - 5]), top = std::stoi(a[n - 4]);
        int right = std::stoi(a[n - 3]), bottom = std::stoi(a[n - 2]);
        std::string text(d.text.begin(), d.text.end());
        what << "text " << text << " in " << left << "," << top << "," << right << "," << bottom
             << " format " << a[n - 1] << " colour " << d.textColor << " mode " << d.bkMode;
        Cover(left, top, right, bottom, what.str(), false);
      }
    }
  }

  void Start() {
    RECT client;
    GetClientRect(SwitcherWindow, &client);
    width = client.right;
    height = client.bottom;
    pixels.assign((size_t)width * height, 0);
    applied = 0;
  }
};

// The rows' lines, top to bottom, where two canvases differ ("" when alike).
std::string Differences(const Canvas& shown, const Canvas& complete) {
  std::ostringstream out;
  int last = -1;
  for (int y = 0; y < shown.height; y++)
    for (int x = 0; x < shown.width; x++)
      if (shown.pixels[(size_t)y * shown.width + x] != complete.pixels[(size_t)y * shown.width + x] &&
          y != last) {
        out << "y=" << y << " (from x=" << x << ") ";
        last = y;
      }
  return out.str();
}

// One step: a typed key (a letter or digit), '<' for Backspace, '*' marks
// the selected row to close (which moves the selection on), 'v' moves it.
void Step(char key) {
  if (key == '<') {
    desk::Send(WM_KEYDOWN, VK_BACK, 0);
  } else if (key == '*') {
    desk::Send(SWM_MARK_CLOSE);
  } else if (key == 'v') {
    desk::Send(WM_KEYDOWN, VK_DOWN, 0);
  } else {
    WPARAM vk = key >= 'a' && key <= 'z' ? (WPARAM)(key - 'a' + 'A') : (WPARAM)key;
    desk::Send(WM_KEYDOWN, vk, 0);
  }
}

const char* const kTitles[] = {"apple 1", "banana 1", "cherry 1", "date 1",
                               "elder 1", "fig 1",    "grape 1",  "hazel 1"};

// The list that stays open on the eight windows at that DPI and in that
// Window.Theme, each window with an icon of its own.
void Open(UINT dpi, int theme = 0) {
  desk::Start([&] {
    if (dpi != 96) {
      sim::SetDpiFunctions(true);
      sim::SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, dpi}});
    }
  });
  Settings.Preview.Enable = 0;
  Settings.Window.Theme = theme;
  // The programs' names ("k.exe", "kk.exe"...) hold none of the letters typed.
  std::string program;
  for (const char* title : kTitles)
    sim::Window(program += "k").Title(title)
        .Icons(nullptr, sim::NewIcon(std::string("icon ") + title)).Add();
  desk::Send(SWM_STICKY);
}

int Count(const std::vector<std::string>& calls) { return (int)calls.size(); }

// The steps: keep every row (the text held by all, and back), narrow, narrow
// further, widen, leave no row, come back, mark and move among the rows
// left, and widen to the whole list.
const char kSteps[] = "v1<1<a" "p<" "x<" "*v" "r<<" "r";

TEST(TypingPaint, WhatIsShownIsACompletePaintOfTheSameState) {
  const struct { UINT dpi; int theme; } looks[] = {{96, 0}, {120, 0}, {144, 0}, {192, 0}, {96, 2}};
  for (const auto& look : looks) {
    UINT dpi = look.dpi;
    for (size_t last = 0; last < sizeof kSteps - 1; last++) {
      SCOPED_TRACE(testing::Message() << dpi << " DPI, theme " << look.theme << ", after \""
                                      << std::string(kSteps, last + 1) << "\"");
      Open(dpi, look.theme);
      ASSERT_EQ(1, painted);
      ASSERT_EQ((int)dpi, listDpi ? listDpi : 96);
      Canvas shown;
      shown.Start();
      shown.Catch();
      for (size_t i = 0; i <= last; i++) {
        Step(kSteps[i]);
        shown.Catch();
      }
      // Typing moves the selection to the first row left.
      if (kSteps[last] != '*' && kSteps[last] != 'v') EXPECT_EQ(0, selection);
      Canvas complete = shown;
      painted = 0;
      InvalidateRect(SwitcherWindow, nullptr, FALSE);
      UpdateWindow(SwitcherWindow);
      complete.Catch();
      ASSERT_GT(complete.applied, shown.applied);
      EXPECT_EQ("", Differences(shown, complete));
      EXPECT_TRUE(sim::GdiFaults().empty());
      desk::Stop();
    }
  }
}

// The rows drawn for each step, by their icons: only the places that change,
// never the whole list, and the search line every time.
TEST(TypingPaint, DrawsOnlyThePlacesThatChange) {
  struct Case {
    const char* before;  // steps taken first
    char key;
    int rows;  // rows drawn for the key
    const char* why;
  };
  const Case cases[] = {
      {"v", '1', 2, "every row stays; the highlight moves from the second row to the first"},
      {"", '1', 0, "every row stays, and the selection on the first"},
      {"1", '<', 0, "every row stays, and the selection with them"},
      {"", 'a', 3, "apple and banana stay; date, grape and hazel move up"},
      {"a", 'p', 1, "apple stays; grape moves up, and three places are cleared"},
      {"ap", '<', 4, "apple stays; banana, date, grape and hazel take the next places"},
      {"a", 'x', 0, "no row is left: every place is cleared"},
      {"ax", '<', 5, "every row comes back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.before << "\" then '" << c.key << "': " << c.why);
    Open(96);
    for (const char* s = c.before; *s; s++) Step(*s);
    sim::ClearLog();
    size_t before = sim::Drawings().size();
    Step(c.key);
    EXPECT_EQ(c.rows, Count(sim::LogOf({"DrawIconEx"})));
    int lines = 0;
    for (size_t i = before; i < sim::Drawings().size(); i++)
      if (!sim::Drawings()[i].text.empty() && sim::Drawings()[i].text.back() == u'|') lines++;
    EXPECT_EQ(1, lines);
    EXPECT_EQ(1, Count(sim::LogOf({"BeginPaint"})));
    desk::Stop();
  }
}

}  // namespace
