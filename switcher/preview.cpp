// The live preview: the timer that allows it, and the scaled thumbnail of the
// selected window beside its row: the window manager's live thumbnail where
// the system has one, else a capture of the window drawn into the preview
// window.
#include "host/host.h"
#include "settings/settings.h"
#include "switcher/switcher.h"
#include "tasks/tasks.h"

// The scale is an IEEE double computation. On 32-bit x86 the x87 unit would
// keep intermediates in extended precision, and whether a product such as
// 289 x (200 / 289) truncates to 199 or 200 would depend on register spills.
#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit builds compute in SSE2: compile with -msse2 -mfpmath=sse"
#endif

#define PREVIEW_ICON_SIZE 32

void OnSwitcherTimer(UINT_PTR id) {
  if (id != PREVIEW_TIMER_ID) return;
  KillTimer(SwitcherWindow, PREVIEW_TIMER_ID);
  // A tick that reaches the hidden switcher (posted by any program, or left
  // queued by a hiding) only stops the timer.
  if (!IsWindowVisible(SwitcherWindow)) return;
  previewReady = 1;
  InvalidateRect(SwitcherWindow, 0, FALSE);
  if (Settings.Preview.Update) SetTimer(SwitcherWindow, PREVIEW_TIMER_ID, PREVIEW_DELAY_MS, 0);
}

// PrintWindow is answered by the target's thread and waits for it without a
// limit. That thread is first asked once, within a bound, whether it answers;
// lParam 1 keeps the activation hook from taking the probe for a request. A
// thread that did not answer, here or to the task list's icon query, is not
// asked again until the next build. A send refused at once (a window gone, or
// of a program the system protects) is not captured either, but asking again
// costs nothing.
static int TargetAnswers(HWND target) {
  DWORD_PTR result = 0;
  return AskWithinBound(target, WM_NULL, 0, 1, &result);
}

static HICON LargeIcon(HWND target) {
  DWORD_PTR icon = 0;
  AskWithinBound(target, WM_GETICON, ICON_BIG, 0, &icon);
  if (icon) return (HICON)icon;
  return (HICON)(ULONG_PTR)GetClassLongA(target, GCL_HICON);
}

int CaptureWindowImage(HWND target, HDC* memoryDC, HBITMAP* bitmap, RECT* rect) {
  *memoryDC = 0;
  *bitmap = 0;
  rect->left = rect->top = rect->right = rect->bottom = 0;
  // The bitmap must match the screen, so it comes from the window's DC, not
  // from the memory DC (which would make it monochrome).
  HDC windowDC = GetWindowDC(target);
  if (!windowDC) return 0;
  *memoryDC = CreateCompatibleDC(windowDC);
  if (!*memoryDC) {
    ReleaseDC(target, windowDC);
    return 0;
  }
  GetWindowRect(target, rect);
  long long width = (long long)rect->right - rect->left + 1;
  long long height = (long long)rect->bottom - rect->top + 1;
  // An empty size would give the system's 1x1 monochrome bitmap, not one of
  // our own to delete afterwards.
  if (width > 0 && height > 0) {
    *bitmap = CreateCompatibleBitmap(windowDC, ClampToInt(width), ClampToInt(height));
  }
  if (!*bitmap) {
    ReleaseDC(target, windowDC);
    return 0;
  }
  SelectObject(*memoryDC, *bitmap);
  // The whole window with its frame; a failure leaves the bitmap as made.
  // From Windows 8.1 the window manager can render the content the GPU
  // draws, which a plain print leaves black.
  if (!fullContentCapture || !PrintWindow(target, *memoryDC, PW_RENDERFULLCONTENT)) {
    PrintWindow(target, *memoryDC, 0);
  }
  ReleaseDC(target, windowDC);
  return 1;
}

void PreviewSize(long long width, long long height, int* previewWidth, int* previewHeight) {
  // Only the larger dimension is limited, a square by its height. The scale
  // and both products are IEEE doubles, truncated toward zero.
  // The limits are lengths of 96 DPI, scaled to the list's.
  long long maxWidth = ScaleToListDpi(Settings.Preview.MaxWidth);
  long long maxHeight = ScaleToListDpi(Settings.Preview.MaxHeight);
  double scale = 1.0;
  if (width > height && width > maxWidth) {
    scale = (double)maxWidth / (double)width;
  } else if (width <= height && height > maxHeight) {
    scale = (double)maxHeight / (double)height;
  }
  *previewWidth = ClampToInt((long long)((double)width * scale));
  *previewHeight = ClampToInt((long long)((double)height * scale));
}

// The preview's top left corner: against the right edge of the list, level
// with the row, moved up so that its bottom meets the list area's.
static void PreviewOrigin(int row, int previewHeight, long long* x, long long* y) {
  RECT list = {0, 0, 0, 0};
  GetWindowRect(SwitcherWindow, &list);
  *x = list.right;
  *y = (long long)list.top + (long long)ShownRowOffset(row) * RowPitch() + ScaleToListDpi(1);
  long long bottom = ListAreaBottom();
  if (*y + previewHeight > bottom) *y = bottom - previewHeight;
}

// Placed beside the row and shown, in one batch.
static void PlacePreview(int row, int previewWidth, int previewHeight) {
  long long x = 0;
  long long y = 0;
  PreviewOrigin(row, previewHeight, &x, &y);
  HDWP batch = BeginDeferWindowPos(1);
  if (!batch) return;
  batch = DeferWindowPos(batch, PreviewWindow, HWND_TOPMOST, ClampToInt(x), ClampToInt(y),
                         previewWidth, previewHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // A failed DeferWindowPos has given the batch up already.
  if (batch) EndDeferWindowPos(batch);
}

static void HidePreview(void) { ShowWindow(PreviewWindow, SW_HIDE); }

// ---- The window manager's thumbnail ------------------------------------------

// The registration shown in the preview window, its source and the row it
// stands beside; 0, 0 and -1 when there is none.
static HTHUMBNAIL liveThumbnail;
static HWND liveSource;
static int liveRow = -1;

// All four thumbnail functions, and composition on. Only Vista and 7 can
// turn composition off (also while running); from Windows 8 it is always on.
static int WindowManagerDrawsThumbnails(void) {
  if (!dwmRegisterThumbnail || !dwmUnregisterThumbnail || !dwmUpdateThumbnailProperties ||
      !dwmQueryThumbnailSourceSize)
    return 0;
  if (dwmIsCompositionEnabled) {
    BOOL enabled = FALSE;
    if (dwmIsCompositionEnabled(&enabled) != S_OK || !enabled) return 0;
  }
  return 1;
}

void ReleaseLiveThumbnail(void) {
  if (!liveThumbnail) return;
  if (dwmUnregisterThumbnail) dwmUnregisterThumbnail(liveThumbnail);
  liveThumbnail = 0;
  liveSource = 0;
  liveRow = -1;
}

// The whole source window, opaque, filling the preview window.
static int ShowThumbnailProperties(HTHUMBNAIL thumbnail, int previewWidth, int previewHeight) {
  DWM_THUMBNAIL_PROPERTIES properties;
  unsigned char* bytes = (unsigned char*)&properties;
  for (unsigned i = 0; i < sizeof properties; i++) bytes[i] = 0;
  properties.dwFlags =
      DWM_TNP_RECTDESTINATION | DWM_TNP_OPACITY | DWM_TNP_VISIBLE | DWM_TNP_SOURCECLIENTAREAONLY;
  properties.rcDestination.right = previewWidth;
  properties.rcDestination.bottom = previewHeight;
  properties.opacity = 255;
  properties.fVisible = TRUE;
  properties.fSourceClientAreaOnly = FALSE;
  return dwmUpdateThumbnailProperties(thumbnail, &properties) == S_OK;
}

// Registers target's thumbnail with the preview window, sized by the scale
// rule from the source's size, and places the preview beside the row.
// Nothing is sent to target, so a window that does not answer shows its last
// picture. The large icon is left out here: asking for it is a message to
// target, and the row beside shows the window's icon already. 0 when any
// call fails; nothing is then registered.
static int ShowLiveThumbnail(HWND target, int row) {
  // The thumbnail is live: a repaint of the same row renews nothing.
  if (liveThumbnail && liveSource == target && liveRow == row) return 1;
  ReleaseLiveThumbnail();
  if (!WindowManagerDrawsThumbnails()) return 0;
  HTHUMBNAIL thumbnail = 0;
  if (dwmRegisterThumbnail(PreviewWindow, target, &thumbnail) != S_OK || !thumbnail) return 0;
  SIZE source = {0, 0};
  int previewWidth = 0;
  int previewHeight = 0;
  int shown = dwmQueryThumbnailSourceSize(thumbnail, &source) == S_OK;
  if (shown) {
    PreviewSize(source.cx, source.cy, &previewWidth, &previewHeight);
    shown = ShowThumbnailProperties(thumbnail, previewWidth, previewHeight);
  }
  if (!shown) {
    dwmUnregisterThumbnail(thumbnail);
    return 0;
  }
  liveThumbnail = thumbnail;
  liveSource = target;
  liveRow = row;
  PlacePreview(row, previewWidth, previewHeight);
  return 1;
}

// ---- The captured thumbnail ----------------------------------------------------

// The captured image of target, scaled into the preview window beside the
// row, with the window's large icon in its corner. 0 when nothing was drawn.
static int DrawCapturedThumbnail(HWND target, int row) {
  int drawn = 0;
  HDC memoryDC = 0;
  HBITMAP bitmap = 0;
  RECT rect;
  if (CaptureWindowImage(target, &memoryDC, &bitmap, &rect)) {
    HDC previewDC = GetDC(PreviewWindow);
    if (previewDC) {
      long long width = (long long)rect.right - rect.left + 1;
      long long height = (long long)rect.bottom - rect.top + 1;
      int previewWidth = 0;
      int previewHeight = 0;
      PreviewSize(width, height, &previewWidth, &previewHeight);
      PlacePreview(row, previewWidth, previewHeight);

      int keptMode = SetStretchBltMode(previewDC, HALFTONE);
      // HALFTONE needs the brush origin set after the mode.
      SetBrushOrgEx(previewDC, 0, 0, 0);
      StretchBlt(previewDC, 0, 0, previewWidth, previewHeight, memoryDC, 0, 0,
                 ClampToInt(width), ClampToInt(height), SRCCOPY);
      if (keptMode) SetStretchBltMode(previewDC, keptMode);

      int iconSide = ClampToInt(ScaleToListDpi(PREVIEW_ICON_SIZE));
      DrawIconEx(previewDC, 0, 0, LargeIcon(target), iconSide, iconSide, 0, 0, DI_NORMAL);
      ReleaseDC(PreviewWindow, previewDC);
      drawn = 1;
    }
  }
  if (memoryDC) DeleteDC(memoryDC);
  if (bitmap) DeleteObject(bitmap);
  return drawn;
}

// A window that has gone gets no thumbnail, nor does a minimized one (its
// rectangle is its caption strip far off-screen). Where the window manager
// cannot show one, the window is captured.
static int DrawThumbnail(HWND target, int row) {
  if (!IsWindow(target) || IsIconic(target)) return 0;
  if (ShowLiveThumbnail(target, row)) return 1;
  if (!TargetAnswers(target)) return 0;
  return DrawCapturedThumbnail(target, row);
}

void DrawPreview(HWND target, int row) {
  // Whenever no new thumbnail is drawn, the one shown (of the window selected
  // before) goes: never a thumbnail of another window beside this row.
  if (!DrawThumbnail(target, row)) {
    HidePreview();
    ReleaseLiveThumbnail();
  }
}
