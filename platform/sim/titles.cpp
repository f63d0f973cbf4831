// Window titles, kept as UTF-16 as the window system keeps them: the "A"
// calls GetWindowTextA and GetWindowTextLengthA and the "W" calls
// GetWindowTextW and GetWindowTextLengthW, which ask windows of the caller's
// own process with WM_GETTEXT and WM_GETTEXTLENGTH and read other processes'
// titles without them; InternalGetWindowText, which never asks; and the
// conversions between UTF-16 and the ANSI code page.
//
// The simulated ANSI code page is Windows code page 1252: bytes 0x00-0x7F
// and 0xA0-0xFF are the code units of the same value, 0x80-0x9F the
// characters of its table (0x80 the euro sign); a unit without a byte
// becomes the default character '?', one '?' per unit, so a surrogate pair
// becomes "??". Windows and Wine also replace some units by a look-alike
// ("best fit": Greek alpha gives 'a'); that is not modelled, and tests use
// characters that have none.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/sim/state.h"

namespace sim {
namespace {

using state::Find;
using state::W;
using state::Win;

// The units of bytes 0x80-0x9F; the five bytes the code page leaves unused
// give the C1 control of the same value, as Windows converts them.
const char16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t UnitOfByte(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighTable[byte - 0x80];
  return byte;
}

// The byte of a unit, or false when the code page has none.
bool ByteOfUnit(char16_t unit, char* byte) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
    *byte = static_cast<char>(unit);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHighTable[i] == unit) {
      *byte = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

bool OfCallersProcess(const Win& w) {
  return state::ProcessOfThread(w.thread) == state::ProcessOfThread(W().currentThread);
}

// A message sent to a window of the caller's process, as SendMessageA and
// SendMessageW send it: a hung window of another thread never answers and
// the wait never ends.
LRESULT AskOwnProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide,
                      bool* answered) {
  Win* w = Find(window);
  *answered = false;
  if (!w) return 0;
  if (!state::WaitForThreadOf(*w)) return 0;
  *answered = true;
  return state::Deliver(window, message, wParam, lParam, wide);
}

// Copies at most maxCount - 1 units of the title and the NUL; returns the count.
int CopyTitle(const std::u16string& title, LPWSTR text, int maxCount) {
  int n = std::min<int>(static_cast<int>(title.size()), maxCount - 1);
  for (int i = 0; i < n; ++i) text[i] = title[i];
  text[n] = 0;
  return n;
}

}  // namespace

namespace internal {

std::string ToAnsi(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t unit : text) {
    char byte;
    out.push_back(ByteOfUnit(unit, &byte) ? byte : '?');
  }
  return out;
}

std::u16string FromAnsi(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char byte : text) out.push_back(UnitOfByte(static_cast<unsigned char>(byte)));
  return out;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u%04X", code);  // half a pair
      out += escape;
      continue;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

}  // namespace internal

void SetTitle(HWND window, const std::u16string& title) {
  if (Win* w = Find(window)) w->title = title;
}

namespace state {

LRESULT DefaultWideAnswer(Win& w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w.title.size());
    case WM_GETTEXT: {
      LPWSTR buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      return CopyTitle(w.title, buffer, static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    }
    default:
      return DefaultAnswer(w, message, wParam, lParam);
  }
}

LRESULT AnsiProcForWide(const std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>& proc,
                        HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_GETTEXT) return proc(window, message, wParam, lParam);
  LPWSTR buffer = reinterpret_cast<LPWSTR>(lParam);
  if (!buffer || wParam == 0) return 0;
  // Room for two bytes a unit, as the window system gives an ANSI procedure.
  std::vector<char> ansi(wParam * 2 + 1, 0);
  LRESULT bytes = proc(window, WM_GETTEXT, wParam * 2, reinterpret_cast<LPARAM>(ansi.data()));
  if (bytes < 0) bytes = 0;
  bytes = std::min<LRESULT>(bytes, static_cast<LRESULT>(wParam * 2));
  std::u16string wide = internal::FromAnsi(std::string(ansi.data(), static_cast<size_t>(bytes)));
  return CopyTitle(wide, buffer, static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
}

}  // namespace state
}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

int GetWindowTextA(HWND window, LPSTR text, int maxCount) {
  LogCall("GetWindowTextA", {Arg(window), Arg(maxCount)});
  sim::state::Win* w = sim::state::Find(window);
  if (text && maxCount > 0) text[0] = 0;
  if (!w || !text || maxCount <= 0) return 0;
  if (!sim::OfCallersProcess(*w)) {
    std::string ansi = sim::internal::ToAnsi(w->title);
    int n = std::min<int>(static_cast<int>(ansi.size()), maxCount - 1);
    std::memcpy(text, ansi.data(), n);
    text[n] = 0;
    return n;
  }
  bool answered = false;
  LRESULT n = sim::AskOwnProcess(window, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                 reinterpret_cast<LPARAM>(text), false, &answered);
  if (!answered || n < 0) return 0;
  return static_cast<int>(std::min<LRESULT>(n, maxCount - 1));
}

int GetWindowTextLengthA(HWND window) {
  LogCall("GetWindowTextLengthA", {Arg(window)});
  sim::state::Win* w = sim::state::Find(window);
  if (!w) return 0;
  if (!sim::OfCallersProcess(*w)) return static_cast<int>(sim::internal::ToAnsi(w->title).size());
  bool answered = false;
  LRESULT n = sim::AskOwnProcess(window, WM_GETTEXTLENGTH, 0, 0, false, &answered);
  return answered ? static_cast<int>(n) : 0;
}

int GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
  LogCall("GetWindowTextW", {Arg(window), Arg(maxCount)});
  sim::state::Win* w = sim::state::Find(window);
  if (text && maxCount > 0) text[0] = 0;
  if (!w || !text || maxCount <= 0) return 0;
  if (!sim::OfCallersProcess(*w)) return sim::CopyTitle(w->title, text, maxCount);
  bool answered = false;
  LRESULT n = sim::AskOwnProcess(window, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                 reinterpret_cast<LPARAM>(text), true, &answered);
  if (!answered || n < 0) return 0;
  return static_cast<int>(std::min<LRESULT>(n, maxCount - 1));
}

int GetWindowTextLengthW(HWND window) {
  LogCall("GetWindowTextLengthW", {Arg(window)});
  sim::state::Win* w = sim::state::Find(window);
  if (!w) return 0;
  if (!sim::OfCallersProcess(*w)) return static_cast<int>(w->title.size());
  bool answered = false;
  LRESULT n = sim::AskOwnProcess(window, WM_GETTEXTLENGTH, 0, 0, true, &answered);
  return answered ? static_cast<int>(n) : 0;
}

int InternalGetWindowText(HWND window, LPWSTR text, int maxCount) {
  LogCall("InternalGetWindowText", {Arg(window), Arg(maxCount)});
  sim::state::Win* w = sim::state::Find(window);
  if (!text || maxCount <= 0) return 0;
  text[0] = 0;
  if (!w) return 0;
  // Copied from the window structure: no message, whatever the window's thread.
  return sim::CopyTitle(w->title, text, maxCount);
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
    if (!sim::ByteOfUnit(wide[i], &multi[i])) {
      multi[i] = fallback;
      if (usedDefault) *usedDefault = TRUE;
    }
  }
  return count;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int multiCount, LPWSTR wide,
                        int wideSize) {
  LogCall("MultiByteToWideChar", {Arg(codePage), Arg(flags), Arg(multiCount), Arg(wideSize)});
  if (codePage != CP_ACP || !multi || multiCount == 0 || wideSize < 0 || (wideSize && !wide)) {
    SetLastError(87);  // ERROR_INVALID_PARAMETER
    return 0;
  }
  int count = multiCount < 0 ? static_cast<int>(std::strlen(multi)) + 1 : multiCount;
  if (wideSize == 0) return count;
  if (count > wideSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (int i = 0; i < count; ++i) wide[i] = sim::UnitOfByte(static_cast<unsigned char>(multi[i]));
  return count;
}
