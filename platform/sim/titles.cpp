// Window titles: GetWindowTextA and GetWindowTextLengthA, which ask windows
// of the caller's own process with WM_GETTEXT and WM_GETTEXTLENGTH and read
// other processes' titles without them; InternalGetWindowText, which never
// asks; and the conversion from UTF-16 to the ANSI code page.
//
// The simulated ANSI code page maps each byte to the UTF-16 code unit of the
// same value (as ISO 8859-1 does); units above 0xFF have no byte and become
// the default character '?'.
#include <algorithm>
#include <cstring>

#include "platform/sim/state.h"

namespace sim {
namespace {

using state::Find;
using state::W;
using state::Win;

bool OfCallersProcess(const Win& w) {
  return state::ProcessOfThread(w.thread) == state::ProcessOfThread(W().currentThread);
}

// A message sent to a window of the caller's process, as SendMessageA sends
// it: a hung window of another thread never answers and the wait never ends.
LRESULT AskOwnProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* answered) {
  Win* w = Find(window);
  *answered = false;
  if (!w) return 0;
  if (!state::WaitForThreadOf(*w)) return 0;
  *answered = true;
  return state::Deliver(window, message, wParam, lParam);
}

}  // namespace
}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

int GetWindowTextA(HWND window, LPSTR text, int maxCount) {
  LogCall("GetWindowTextA", {Arg(window), Arg(maxCount)});
  sim::state::Win* w = sim::state::Find(window);
  if (text && maxCount > 0) text[0] = 0;
  if (!w || !text || maxCount <= 0) return 0;
  if (!sim::OfCallersProcess(*w)) {
    int n = std::min<int>(static_cast<int>(w->title.size()), maxCount - 1);
    std::memcpy(text, w->title.data(), n);
    text[n] = 0;
    return n;
  }
  bool answered = false;
  LRESULT n = sim::AskOwnProcess(window, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                 reinterpret_cast<LPARAM>(text), &answered);
  if (!answered || n < 0) return 0;
  return static_cast<int>(std::min<LRESULT>(n, maxCount - 1));
}

int GetWindowTextLengthA(HWND window) {
  LogCall("GetWindowTextLengthA", {Arg(window)});
  sim::state::Win* w = sim::state::Find(window);
  if (!w) return 0;
  if (!sim::OfCallersProcess(*w)) return static_cast<int>(w->title.size());
  bool answered = false;
  LRESULT n = sim::AskOwnProcess(window, WM_GETTEXTLENGTH, 0, 0, &answered);
  return answered ? static_cast<int>(n) : 0;
}

int InternalGetWindowText(HWND window, LPWSTR text, int maxCount) {
  LogCall("InternalGetWindowText", {Arg(window), Arg(maxCount)});
  sim::state::Win* w = sim::state::Find(window);
  if (!text || maxCount <= 0) return 0;
  text[0] = 0;
  if (!w) return 0;
  // Copied from the window structure: no message, whatever the window's thread.
  int n = std::min<int>(static_cast<int>(w->title.size()), maxCount - 1);
  for (int i = 0; i < n; ++i) text[i] = static_cast<unsigned char>(w->title[i]);
  text[n] = 0;
  return n;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multi,
                        int multiSize, LPCSTR defaultChar, LPBOOL usedDefault) {
  LogCall("WideCharToMultiByte",
          {Arg(codePage), Arg(flags), Arg(wideCount), Arg(multiSize)});
  if (codePage != CP_ACP || !wide || wideCount == 0 || multiSize < 0 || (multiSize && !multi)) {
    SetLastError(87);  // ERROR_INVALID_PARAMETER
    return 0;
  }
  // -1: up to and with the terminating NUL.
  int count = wideCount;
  if (count < 0) {
    count = 0;
    while (wide[count]) ++count;
    ++count;
  }
  if (usedDefault) *usedDefault = FALSE;
  if (multiSize == 0) return count;
  if (count > multiSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  char fallback = defaultChar ? defaultChar[0] : '?';
  for (int i = 0; i < count; ++i) {
    if (wide[i] <= 0xFF) {
      multi[i] = static_cast<char>(wide[i]);
    } else {
      multi[i] = fallback;
      if (usedDefault) *usedDefault = TRUE;
    }
  }
  return count;
}
