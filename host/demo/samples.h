// Sample application windows for the demo: each has a title, a size, an icon
// of its own and content that is easy to tell apart in a screenshot (lined
// notes, a bar chart, a landscape, a terminal, a calendar, a mailbox). They
// draw the same picture for WM_PAINT and WM_PRINTCLIENT, so PrintWindow
// renders them as they look on the screen.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string.h>

// The kind is the link between creating a window and drawing it: MakeSample and MakeBackdrop store
// it in the window's user data, and DrawSample reads it back to choose the picture. A new kind
// needs a case there, since an unknown value draws nothing.
enum SampleKind { SAMPLE_NOTES, SAMPLE_CHART, SAMPLE_PHOTO, SAMPLE_TERMINAL, SAMPLE_CALENDAR,
                  SAMPLE_MAIL, SAMPLE_COMPOSE, SAMPLE_BACKDROP };

// Read only while MakeSample runs; the window keeps just the kind, not a pointer to this record.
struct SampleWindow {
  SampleKind kind;
  const char* title;
  // Screen position and outer size, frame and caption included, so the drawing functions get a
  // smaller client area than this.
  int x, y, width, height;
  COLORREF iconColor;
  char iconLetter;
};

// Registration and both window creators must use the same class name, and RegisterSampleClass has
// to succeed before either creator is called.
static const char SAMPLE_CLASS[] = "NuvDemoSample";

// A 32 by 32 icon: a rounded square of the colour with a white letter.
static inline HICON MakeSampleIcon(COLORREF color, char letter) {
  const int size = 32;
  HDC screen = GetDC(NULL);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC because a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with that would lose the colour.
  HBITMAP colorBitmap = CreateCompatibleBitmap(screen, size, size);
  HBITMAP maskBitmap = CreateBitmap(size, size, 1, 1, NULL);
  HGDIOBJ oldBitmap = SelectObject(dc, colorBitmap);
  RECT all = {0, 0, size, size};
  // The corners must stay black: where the mask is white, the colour bitmap is XORed with the
  // screen, and only black leaves the screen unchanged.
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  RoundRect(dc, 1, 1, size, size, 10, 10);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  HFONT font = CreateFontA(26, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                           0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  char text[2] = {letter, 0};
  DrawTextA(dc, text, 1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);

  // The mask: opaque inside the rounded square, transparent at its corners.
  SelectObject(dc, maskBitmap);
  // In the monochrome mask white is 1 (the screen shows through) and black is 0 (the icon covers
  // it). The black shape drawn next must have the same coordinates as the coloured one, or the
  // icon gets a fringe or loses its edge.
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  RoundRect(dc, 1, 1, size, size, 10, 10);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  // Takes the mask out of the DC, as a bitmap should not be selected anywhere when
  // CreateIconIndirect reads it or DeleteObject frees it.
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  ReleaseDC(NULL, screen);

  ICONINFO info;
  memset(&info, 0, sizeof info);
  info.fIcon = TRUE;
  info.hbmMask = maskBitmap;
  info.hbmColor = colorBitmap;
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps into the icon, so these are still ours to delete,
  // whether or not it succeeded.
  DeleteObject(maskBitmap);
  DeleteObject(colorBitmap);
  return icon;
}

// The right and bottom edges are exclusive: a box from 100 to 101 is a line one pixel high, and
// stacked bands meet without overlapping.
static inline void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  RECT box = {left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &box, brush);
  DeleteObject(brush);
}

// Here x and y give the top left corner of the text, and height is that of the whole character
// cell. The DC gets its old font back but keeps the new text colour and transparent background
// mode.
static inline void Text(HDC dc, int x, int y, int height, COLORREF color, const char* text,
                        int bold = 0, const char* face = "Arial") {
  HFONT font = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0,
                           0, ANTIALIASED_QUALITY, 0, face);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  TextOutA(dc, x, y, text, (int)strlen(text));
  SelectObject(dc, old);
  DeleteObject(font);
}

static inline void DrawNotes(HDC dc, int w, int h) {
  FillBox(dc, 0, 0, w, h, RGB(255, 249, 196));
  HPEN rule = CreatePen(PS_SOLID, 1, RGB(160, 190, 230));
  HPEN margin = CreatePen(PS_SOLID, 2, RGB(230, 120, 120));
  HGDIOBJ old = SelectObject(dc, rule);
  for (int y = 40; y < h; y += 26) {
    MoveToEx(dc, 0, y, NULL);
    LineTo(dc, w, y);
  }
  SelectObject(dc, margin);
  MoveToEx(dc, 44, 0, NULL);
  LineTo(dc, 44, h);
  // Puts the DC's original pen back, saved before the first of the two was selected; GDI does not
  // delete a pen that is still selected.
  SelectObject(dc, old);
  DeleteObject(rule);
  DeleteObject(margin);
  static const char* lines[] = {"Shopping list", "- milk and bread", "- 12 eggs",
                                "- coffee beans", "- birthday card for Ana", "Call the plumber"};
  // The step of 26 matches the ruled lines: line i fills 16 + 26i to 38 + 26i, two pixels above
  // the rule at 40 + 26i. Change both together.
  for (int i = 0; i < 6; i++)
    Text(dc, 54, 16 + 26 * i, 22, i == 0 ? RGB(40, 40, 140) : RGB(40, 40, 40), lines[i], i == 0,
         "Comic Sans MS");
}

static inline void DrawChart(HDC dc, int w, int h) {
  FillBox(dc, 0, 0, w, h, RGB(255, 255, 255));
  Text(dc, 16, 10, 24, RGB(30, 30, 30), "Sales by quarter", 1);
  static const int values[] = {40, 65, 52, 90, 78, 110};
  static const COLORREF colors[] = {RGB(66, 133, 244), RGB(219, 68, 55), RGB(244, 180, 0),
                                    RGB(15, 157, 88), RGB(171, 71, 188), RGB(0, 172, 193)};
  int base = h - 30;
  // The width of one slot, of which the bar leaves 12 pixels as a gap. With w = 520 a slot is 80
  // wide, and the first bar runs from 24 to 92.
  int bar = (w - 40) / 6;
  for (int i = 0; i < 6; i++) {
    // Scaled so that the largest value, 110, reaches y = 50, just below the title. With h = 300
    // the base is 270, and the value 40 gives 40 * 220 / 110 = 80, so its top is 190. A larger
    // value needs a larger divisor.
    int top = base - values[i] * (h - 80) / 110;
    FillBox(dc, 24 + i * bar, top, 24 + i * bar + bar - 12, base, colors[i]);
  }
  FillBox(dc, 16, base, w - 16, base + 2, RGB(60, 60, 60));
}

static inline void DrawPhoto(HDC dc, int w, int h) {
  for (int y = 0; y < h; y += 4) {
    // Runs from 0 at the top to below 255, which keeps each channel within a byte. With h = 200, y
    // = 100 gives t = 127 and the colour (112, 161, 205).
    int t = y * 255 / (h > 0 ? h : 1);
    FillBox(dc, 0, y, w, y + 4, RGB(70 + t / 3, 130 + t / 4, 230 - t / 5));
  }
  HBRUSH sun = CreateSolidBrush(RGB(255, 214, 0));
  HGDIOBJ oldBrush = SelectObject(dc, sun);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, w - 130, 30, w - 50, 110);
  HBRUSH hill = CreateSolidBrush(RGB(46, 125, 50));
  SelectObject(dc, hill);
  POINT left[] = {{0, h}, {0, h - 90}, {w / 3, h - 190}, {w * 2 / 3, h - 60}, {w * 2 / 3, h}};
  Polygon(dc, left, 5);
  HBRUSH distant = CreateSolidBrush(RGB(85, 139, 47));
  SelectObject(dc, distant);
  // Painted after the first hill, so it covers that one where they overlap, between one third and
  // two thirds of the width.
  POINT right[] = {{w / 3, h}, {w * 3 / 4, h - 150}, {w, h - 80}, {w, h}};
  Polygon(dc, right, 4);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(sun);
  DeleteObject(hill);
  DeleteObject(distant);
}

static inline void DrawTerminal(HDC dc, int w, int h) {
  FillBox(dc, 0, 0, w, h, RGB(20, 20, 24));
  static const char* lines[] = {"$ uptime", " 09:41  up 12 days, 3 users", "$ ls ~/photos",
                                "lake.png  hills.png", "$ echo done", "done", "$ _"};
  // Even lines are green prompts and odd lines grey output, so the list must keep alternating one
  // command with one line of output.
  for (int i = 0; i < 7; i++)
    Text(dc, 12, 12 + 22 * i, 18, i % 2 ? RGB(200, 200, 200) : RGB(120, 255, 120), lines[i], 0,
         "Courier New");
}

static inline void DrawCalendar(HDC dc, int w, int h) {
  FillBox(dc, 0, 0, w, h, RGB(250, 250, 250));
  FillBox(dc, 0, 0, w, 40, RGB(211, 47, 47));
  Text(dc, 14, 8, 24, RGB(255, 255, 255), "December", 1);
  int cellW = (w - 20) / 7, cellH = (h - 60) / 5;
  HPEN grid = CreatePen(PS_SOLID, 1, RGB(200, 200, 200));
  HGDIOBJ old = SelectObject(dc, grid);
  for (int row = 0; row < 5; row++) {
    for (int col = 0; col < 7; col++) {
      // Days count from 1 in the top left cell: row 3, column 2 gives 3 * 7 + 2 + 1 = 24.
      int day = row * 7 + col + 1;
      int x = 10 + col * cellW, y = 50 + row * cellH;
      if (day == 24) FillBox(dc, x, y, x + cellW, y + cellH, RGB(255, 224, 178));
      Rectangle(dc, x, y, x + cellW + 1, y + cellH + 1);
      // Five rows of seven make 35 cells; the last four stay without a number.
      if (day <= 31) {
        char number[4];
        wsprintfA(number, "%d", day);
        Text(dc, x + 4, y + 2, 14, RGB(60, 60, 60), number);
      }
    }
  }
  SelectObject(dc, old);
  DeleteObject(grid);
}

static inline void DrawMail(HDC dc, int w, int h, int compose) {
  FillBox(dc, 0, 0, w, h, RGB(255, 255, 255));
  FillBox(dc, 0, 0, w, 36, RGB(25, 118, 210));
  Text(dc, 12, 6, 22, RGB(255, 255, 255), compose ? "New message" : "Inbox (3)", 1);
  if (compose) {
    Text(dc, 12, 48, 18, RGB(90, 90, 90), "To: team@example.org");
    Text(dc, 12, 74, 18, RGB(90, 90, 90), "Subject: Friday demo");
    FillBox(dc, 12, 100, w - 12, 101, RGB(200, 200, 200));
    Text(dc, 12, 112, 18, RGB(30, 30, 30), "The switcher is ready to show.");
    return;
  }
  static const char* senders[] = {"Ana", "Build server", "Marek", "Newsletter"};
  static const char* subjects[] = {"Lunch on Thursday?", "All tiers passed",
                                   "Screenshots attached", "This week in tech"};
  for (int i = 0; i < 4; i++) {
    int y = 44 + i * 44;
    // The first three messages get a bar and a bold sender, which has to agree with the "(3)" in
    // the heading.
    if (i < 3) FillBox(dc, 0, y, 6, y + 40, RGB(25, 118, 210));
    Text(dc, 16, y + 2, 18, RGB(30, 30, 30), senders[i], i < 3);
    Text(dc, 16, y + 20, 16, RGB(100, 100, 100), subjects[i]);
    FillBox(dc, 0, y + 42, w, y + 43, RGB(230, 230, 230));
  }
}

// The desktop behind the samples: a plain gradient.
static inline void DrawBackdrop(HDC dc, int w, int h) {
  for (int y = 0; y < h; y += 8) {
    // Stays below 60, so the gradient is slight. With h = 1080, y = 720 gives t = 40 and the
    // colour (50, 90, 140).
    int t = y * 60 / (h > 0 ? h : 1);
    FillBox(dc, 0, y, w, y + 8, RGB(30 + t / 2, 70 + t / 2, 100 + t));
  }
}

static inline void DrawSample(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
  int w = client.right, h = client.bottom;
  switch ((SampleKind)GetWindowLongPtrA(window, GWLP_USERDATA)) {
    case SAMPLE_NOTES: DrawNotes(dc, w, h); break;
    case SAMPLE_CHART: DrawChart(dc, w, h); break;
    case SAMPLE_PHOTO: DrawPhoto(dc, w, h); break;
    case SAMPLE_TERMINAL: DrawTerminal(dc, w, h); break;
    case SAMPLE_CALENDAR: DrawCalendar(dc, w, h); break;
    case SAMPLE_MAIL: DrawMail(dc, w, h, 0); break;
    case SAMPLE_COMPOSE: DrawMail(dc, w, h, 1); break;
    case SAMPLE_BACKDROP: DrawBackdrop(dc, w, h); break;
  }
}

static inline LRESULT CALLBACK SampleProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (dc) DrawSample(window, dc);
      // BeginPaint and EndPaint mark the window as painted; without them the system would keep
      // sending WM_PAINT.
      EndPaint(window, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      // The caller supplies the DC in wParam and no update region is involved, so BeginPaint has
      // no place here.
      DrawSample(window, (HDC)wParam);
      return 0;
  }
  // Closing a sample takes the default path, which destroys the window but posts no quit message,
  // so the program's loop goes on.
  return DefWindowProcA(window, message, wParam, lParam);
}

// Call once per process: registering the same class name again fails and returns 0.
static inline int RegisterSampleClass(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = SampleProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.lpszClassName = SAMPLE_CLASS;
  return RegisterClassA(&wc) != 0;
}

// Creates and shows one sample window with its own icon; 0 on failure.
static inline HWND MakeSample(const SampleWindow* sample) {
  HWND window = CreateWindowExA(0, SAMPLE_CLASS, sample->title, WS_OVERLAPPEDWINDOW, sample->x,
                                sample->y, sample->width, sample->height, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
  if (!window) return NULL;
  // Must come before the window is shown. Until then the user data is 0, which equals
  // SAMPLE_NOTES, and a paint would draw the wrong picture.
  SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)sample->kind);
  HICON icon = MakeSampleIcon(sample->iconColor, sample->iconLetter);
  SendMessageA(window, WM_SETICON, ICON_BIG, (LPARAM)icon);
  SendMessageA(window, WM_SETICON, ICON_SMALL, (LPARAM)icon);
  ShowWindow(window, SW_SHOWNORMAL);
  // Sends WM_PAINT straight to the procedure, so the picture is drawn before this returns, without
  // a message loop.
  UpdateWindow(window);
  return window;
}

// A screen-sized tool window at the bottom of the z-order, which takes the
// place of a desktop wallpaper; tool windows are never listed.
static inline HWND MakeBackdrop(void) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, SAMPLE_CLASS, "Backdrop",
                                WS_POPUP, 0, 0, w, h, NULL, NULL, GetModuleHandleA(NULL), NULL);
  if (!window) return NULL;
  SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)SAMPLE_BACKDROP);
  // Shows the window and puts it at the bottom in one call, without taking activation from another
  // window.
  SetWindowPos(window, HWND_BOTTOM, 0, 0, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(window);
  return window;
}

// Dispatches this thread's messages until the time has passed.
static inline void PumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // milliseconds.
    DWORD spent = GetTickCount() - start;
    if (spent >= milliseconds) return;
    // Sleeps until a message arrives or the rest of the time is over. The queue is emptied first
    // because this wait wakes for new input, not for messages already seen. The return above keeps
    // the subtraction from going below zero.
    MsgWaitForMultipleObjects(0, NULL, FALSE, milliseconds - spent, QS_ALLINPUT);
  }
}
