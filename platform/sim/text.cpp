// The simulated desktop's keys-to-text and text comparison: the key state as
// GetKeyState and GetKeyboardState give it, two keyboard layouts for
// ToUnicodeEx, and the lower case that CharLowerBuffW and LCMapStringEx map
// to.
#include "platform/sim/state.h"

namespace sim {

using internal::Arg;
using internal::LogCall;

namespace {

const HKL US_LAYOUT = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409));
const HKL GERMAN_LAYOUT = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04070407));

struct Text {
  HKL layout = US_LAYOUT;
  bool lcMap = true;
};

Text& T() {
  static Text text;
  return text;
}

// Assigning a fresh Text brings back the US layout and makes LCMapStringEx present again.
internal::ResetHook resetText([] { T() = Text(); });

// One key of a layout: what it types alone, with Shift, and with AltGr
// (Ctrl+Alt); 0 for nothing, 0xFFFF for a dead key.
struct KeyChars {
  // Virtual-key codes of digits and letters equal their ASCII capitals, so the tables can write
  // '0' or 'Q' for the key.
  DWORD vk;
  char16_t plain, shifted, altGr;
};

// 0xFFFF is not a Unicode character, so it cannot clash with one that a key types.
const char16_t DEAD = 0xFFFF;

// Letters are left out because ToUnicodeEx works them out from the key code. A key that is neither
// here nor a letter types nothing.
const KeyChars US_KEYS[] = {
    {'0', u'0', u')', 0}, {'1', u'1', u'!', 0}, {'2', u'2', u'@', 0}, {'3', u'3', u'#', 0},
    {'4', u'4', u'$', 0}, {'5', u'5', u'%', 0}, {'6', u'6', u'^', 0}, {'7', u'7', u'&', 0},
    {'8', u'8', u'*', 0}, {'9', u'9', u'(', 0}, {0xBD, u'-', u'_', 0}, {0xBE, u'.', u'>', 0},
    {0xBA, u';', u':', 0}, {0xDE, u'\'', u'"', 0},
};

// German: Y and Z trade places, umlauts on the keys right of the letters,
// AltGr for @ and the euro sign, and the acute accent a dead key.
const KeyChars GERMAN_KEYS[] = {
    {'0', u'0', u'=', u'}'}, {'1', u'1', u'!', 0},      {'2', u'2', u'"', u'\u00B2'},
    {'3', u'3', u'\u00A7', u'\u00B3'}, {'4', u'4', u'$', 0}, {'5', u'5', u'%', 0},
    {'6', u'6', u'&', 0},    {'7', u'7', u'/', u'{'},   {'8', u'8', u'(', u'['},
    {'9', u'9', u')', u']'}, {'Q', u'q', u'Q', u'@'},  {'E', u'e', u'E', u'\u20AC'},
    {'Y', u'z', u'Z', 0},    {'Z', u'y', u'Y', 0},     {0xBA, u'\u00FC', u'\u00DC', 0},
    {0xC0, u'\u00F6', u'\u00D6', 0}, {0xDE, u'\u00E4', u'\u00C4', 0},
    {0xDB, u'\u00DF', u'?', u'\\'},  {0xBD, u'-', u'_', 0}, {0xBE, u'.', u':', 0},
    {0xDD, DEAD, DEAD, 0},
};

// Taking the table by reference keeps its length, so no end marker is needed. Null sends the
// caller on to the plain letter rule, which is why the German table lists only the letters that
// differ from it.
template <size_t N>
const KeyChars* FindKey(const KeyChars (&table)[N], DWORD vk) {
  for (const KeyChars& key : table)
    if (key.vk == vk) return &key;
  return nullptr;
}

}  // namespace

void SetKeyboardLayout(const std::string& name) {
  // Only the exact name "de-DE" selects German; any other name selects US.
  T().layout = name == "de-DE" ? GERMAN_LAYOUT : US_LAYOUT;
}

void SetLCMapStringEx(bool present) { T().lcMap = present; }

namespace internal {
bool LCMapStringExPresent() { return T().lcMap; }
}  // namespace internal

// Maps one code unit to one, so text never changes length. It covers basic Latin, Latin-1, Greek
// and Cyrillic capitals: 0x41 becomes 0x61 and 0x401 becomes 0x451. The multiplication sign 0xD7
// and the unassigned 0x3A2 lie inside the ranges but are no capitals, so they stay as they are.
char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  return c;
}

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

SHORT GetKeyState(int vk) {
  LogCall("GetKeyState", {Arg(vk)});
  // The top bit makes the SHORT negative while the key is down. The low toggle bit is never set.
  return sim::KeyDown(static_cast<DWORD>(vk)) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetKeyboardState(BYTE* keys) {
  LogCall("GetKeyboardState", {});
  if (!keys) return FALSE;
  for (int vk = 0; vk < 256; vk++) keys[vk] = sim::KeyDown(static_cast<DWORD>(vk)) ? 0x80 : 0;
  return TRUE;
}

// The thread is only logged, since one layout serves all threads.
HKL GetKeyboardLayout(DWORD threadId) {
  LogCall("GetKeyboardLayout", {Arg(static_cast<long long>(threadId))});
  return sim::T().layout;
}

int ToUnicodeEx(UINT vk, UINT scanCode, const BYTE* keys, LPWSTR text, int size, UINT flags,
                HKL layout) {
  LogCall("ToUnicodeEx", {Arg(static_cast<long long>(vk)), Arg(static_cast<long long>(scanCode)),
                          "&", Arg(size), Arg(static_cast<long long>(flags)), Arg(layout)});
  // The 0x8000 bit of the scan code marks a key being released, which types nothing.
  if (!keys || !text || size <= 0 || (scanCode & 0x8000)) return 0;
  // Modifiers come from the caller's array and not from the simulated keyboard, so a caller can
  // ask about any combination.
  bool shift = (keys[VK_SHIFT] & 0x80) != 0;
  bool control = (keys[VK_CONTROL] & 0x80) != 0;
  bool alt = (keys[VK_MENU] & 0x80) != 0;
  bool altGr = control && alt;
  // The layout passed in decides, not the one set by SetKeyboardLayout. Any value other than
  // German is read as US.
  bool german = layout == sim::GERMAN_LAYOUT;
  char16_t c = 0;
  switch (vk) {
    case VK_BACK: c = 0x08; break;
    case VK_TAB: c = u'\t'; break;
    case VK_RETURN: c = u'\r'; break;
    case VK_ESCAPE: c = 0x1B; break;
    case VK_SPACE: c = altGr ? 0 : u' '; break;
    default: {
      const sim::KeyChars* key = german ? sim::FindKey(sim::GERMAN_KEYS, vk)
                                        : sim::FindKey(sim::US_KEYS, vk);
      if (key) {
        // AltGr is tested first because it also sets control and alt. German Q gives @ with both
        // held, nothing with just one of them, and Q or q by Shift otherwise.
        c = altGr ? key->altGr : (control || alt) ? 0 : shift ? key->shifted : key->plain;
      } else if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives a control character: Ctrl+C is 67 - 65 + 1 = 3.
        if (altGr) c = 0;
        else if (control && !alt) c = static_cast<char16_t>(vk - 'A' + 1);
        else if (alt) c = 0;
        else c = shift ? static_cast<char16_t>(vk) : static_cast<char16_t>(vk + 0x20);
      }
    }
  }
  if (c == sim::DEAD) {
    // The dead key's spacing form; its state for the next key is not modelled.
    text[0] = u'\u00B4';
    // -1 reports a dead key. Only text[0] is written, with no NUL after it.
    return -1;
  }
  if (!c) return 0;
  text[0] = c;
  // The NUL is added when there is room and is not counted in the result.
  if (size > 1) text[1] = 0;
  return 1;
}

DWORD CharLowerBuffW(LPWSTR text, DWORD length) {
  LogCall("CharLowerBuffW", {Arg(static_cast<long long>(length))});
  if (!text) return 0;
  // The length alone sets the end, so a NUL inside the text does not stop the mapping.
  for (DWORD i = 0; i < length; i++) text[i] = sim::FoldCase(text[i]);
  return length;
}

int LCMapStringEx(LPCWSTR localeName, DWORD flags, LPCWSTR source, int sourceLength,
                  LPWSTR destination, int destinationLength, LPVOID version, LPVOID reserved,
                  LPARAM sortHandle) {
  LogCall("LCMapStringEx", {localeName ? "name" : "0", Arg(static_cast<long long>(flags)),
                            Arg(sourceLength), Arg(destinationLength)});
  const DWORD known = LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING;
  // Lower case must be asked for. Linguistic casing is accepted beside it but does not change the
  // result.
  if ((flags & ~known) || !(flags & LCMAP_LOWERCASE)) {
    SetLastError(1004);  // ERROR_INVALID_FLAGS
    return 0;
  }
  if (!source || sourceLength == 0 || sourceLength < -1 || destinationLength < 0 ||
      (destinationLength > 0 && !destination) || version || reserved || sortHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int length = sourceLength;
  // -1 means the source ends at its NUL: "Ab" gives a length of 3.
  if (length == -1) {
    for (length = 0; source[length]; length++) {
    }
    length++;  // the NUL is mapped too
  }
  // A destination length of 0 asks for the room needed. For "Ab" with -1 that is 3, and a buffer
  // of 2 then fails with nothing written.
  if (destinationLength == 0) return length;
  if (destinationLength < length) {
    SetLastError(122);  // ERROR_INSUFFICIENT_BUFFER
    return 0;
  }
  for (int i = 0; i < length; i++) destination[i] = sim::FoldCase(source[i]);
  return length;
}
