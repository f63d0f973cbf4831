// The live preview: the timer that allows it, the capture of the selected
// window, and the scaled thumbnail drawn into the preview window beside its
// row.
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
  PrintWindow(target, *memoryDC, 0);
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

// Against the right edge of the list, level with the row, moved up so that
// its bottom meets the list area's; and shown, all in one batch.
static void PlacePreview(int row, int previewWidth, int previewHeight) {
  RECT list = {0, 0, 0, 0};
  GetWindowRect(SwitcherWindow, &list);
  long long x = list.right;
  long long y = (long long)list.top + (long long)ShownRowOffset(row) * RowPitch() +
                ScaleToListDpi(1);
  long long bottom = ListAreaBottom();
  if (y + previewHeight > bottom) y = bottom - previewHeight;
  HDWP batch = BeginDeferWindowPos(1);
  if (!batch) return;
  batch = DeferWindowPos(batch, PreviewWindow, HWND_TOPMOST, ClampToInt(x), ClampToInt(y),
                         previewWidth, previewHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // A failed DeferWindowPos has given the batch up already.
  if (batch) EndDeferWindowPos(batch);
}

void DrawPreview(HWND target, int row) {
  if (!TargetAnswers(target)) {
    // Never a thumbnail of another window beside this row.
    ShowWindow(PreviewWindow, SW_HIDE);
    return;
  }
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
    }
  }
  if (memoryDC) DeleteDC(memoryDC);
  if (bitmap) DeleteObject(bitmap);
}
