// The simulated GDI: device contexts, fonts, pens, bitmaps and the stock
// system-colour brushes, with the accounting that makes a leak, a double
// release or the deletion of a selected object visible to a test, and the
// drawing calls, which draw nothing but go to the call log together with the
// state of their device context.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/sim/internal.h"

namespace sim {
namespace {

// Keeps tables of handles in one shared state, which a reset hook rebuilds with fresh stock
// objects. Creation calls add entries to the tables, SelectObject links an object to a live device
// context, and the delete and release calls check those links before they let go. Misuse is
// recorded as a fault and the program goes on. A drawing call is logged first, then stored with a
// copy of its context's state, so a test can see which font, pen or bitmap was in effect at that
// moment.
enum class Kind { Font, Pen, Brush, Bitmap };

// An entry stays in the table after deletion with its flag set, so a lookup has to check deleted
// as well as presence.
struct Object {
  Kind kind;
  bool stock;          // belongs to the system: never counted, never deleted
  bool deleted;
  int width, height;   // bitmaps
  // Stays null for the stock bitmap, which several memory DCs may hold at once.
  HDC selectedInto;    // bitmaps: the memory DC holding it, if any
  int bits;            // bitmaps: bits per pixel
  COLORREF color;      // solid brushes
};

enum class DcKind { Paint, Client, Window, Memory };

// Holds handles without owning them: dropping a DC deletes none of the objects selected into it.
struct Dc {
  DcKind kind;
  HWND window;
  // The bitmap is null except in a memory DC; PrintWindow bases its result on that.
  HGDIOBJ font, pen, brush, bitmap;
  COLORREF textColor;
  int bkMode;
  int stretchMode;
  POINT brushOrigin;
};

struct Gdi {
  std::map<HGDIOBJ, Object> objects;
  std::map<HDC, Dc> dcs;  // live DCs only
  // Filled on demand by GetSysColorBrush, one brush for an index. The colour is not stored with
  // the brush but looked up in sysColors.
  std::map<int, HBRUSH> sysBrushes;
  std::map<int, COLORREF> sysColors;
  HGDIOBJ stockFont = nullptr, stockPen = nullptr, stockBrush = nullptr, stockBitmap = nullptr;
  // Names of calls that are to fail, compared as exact text by Failing.
  std::set<std::string> failing;
  std::vector<std::string> faults;
  std::vector<Drawing> drawings;
  std::map<std::string, int> names;  // how many handles of each kind were named
  std::set<HWND> fullContentRefused;  // PrintWindow fails with PW_RENDERFULLCONTENT
  // Objects created and not yet deleted, stock ones left out: NewObject adds one, DeleteObject
  // takes one away.
  int liveObjects = 0;
};

// Built on first use, so the reset hook and other static initialisers can reach it whatever the
// order in which source files are initialised.
Gdi& State() {
  static Gdi gdi;
  return gdi;
}

// Valid system colour indexes run from 0 to 30.
const int kColorCount = 31;
const int kDisplayBits = 32;  // the display's colour depth

COLORREF DefaultSysColor(int index) {
  switch (index) {
    case 4: return RGB(240, 240, 240);   // COLOR_MENU
    case 5: return RGB(255, 255, 255);   // COLOR_WINDOW
    case 7: return RGB(0, 0, 0);         // COLOR_MENUTEXT
    case 8: return RGB(0, 0, 0);         // COLOR_WINDOWTEXT
    case 13: return RGB(0, 120, 215);    // COLOR_HIGHLIGHT
    case 14: return RGB(255, 255, 255);  // COLOR_HIGHLIGHTTEXT
    case 15: return RGB(240, 240, 240);  // COLOR_BTNFACE
    default: return RGB(128, 128, 128);
  }
}

std::string SysBrushName(int index) {
  switch (index) {
    case COLOR_MENU: return "menuBrush";
    case COLOR_WINDOW: return "windowBrush";
    case COLOR_HIGHLIGHT: return "highlightBrush";
    case COLOR_HIGHLIGHTTEXT: return "highlightTextBrush";
    default: return "sysColorBrush" + std::to_string(index);
  }
}

// Only kind and stock are set here; size, bit depth and colour start at zero, and callers fill in
// what applies through the returned handle.
HGDIOBJ NewObject(Kind kind, bool stock, const std::string& name) {
  HGDIOBJ handle = internal::NewHandle();
  State().objects[handle] = {kind, stock, false, 0, 0, nullptr, 0, 0};
  internal::SetName(handle, name);
  if (!stock) ++State().liveObjects;
  return handle;
}

// "font1", "font2", ...: numbered per kind since the reset.
std::string Numbered(const std::string& base) {
  // The counter does not go back on deletion: after font1 is deleted the next font is still font2,
  // so a name in the log stays tied to one object until the reset.
  return base + std::to_string(++State().names[base]);
}

// The state has to be cleared before the stock objects are made, since NewObject stores them in
// that same state. Handles given out earlier are unknown from here on, system brushes included.
// Stock objects get fixed names and leave both the numbering and the live count at zero.
void ResetGdi() {
  Gdi& gdi = State();
  gdi = Gdi();
  for (int i = 0; i < kColorCount; ++i) gdi.sysColors[i] = DefaultSysColor(i);
  gdi.stockFont = NewObject(Kind::Font, true, "systemFont");
  gdi.stockPen = NewObject(Kind::Pen, true, "blackPen");
  gdi.stockBrush = NewObject(Kind::Brush, true, "whiteBrush");
  gdi.stockBitmap = NewObject(Kind::Bitmap, true, "stockBitmap");
  gdi.objects[gdi.stockBitmap].width = 1;  // a memory DC's first bitmap: 1x1 monochrome
  gdi.objects[gdi.stockBitmap].height = 1;
  gdi.objects[gdi.stockBitmap].bits = 1;
}

internal::ResetHook resetGdi(ResetGdi);

// Only records and prints; the caller decides what the failing call returns.
void Fault(const std::string& what) {
  State().faults.push_back(what);
  std::fprintf(stderr, "simulated GDI: %s\n", what.c_str());
}

bool Failing(const char* call) { return State().failing.count(call) != 0; }

const char* DcBaseName(DcKind kind) {
  switch (kind) {
    case DcKind::Paint: return "paintDC";
    case DcKind::Client: return "clientDC";
    case DcKind::Window: return "windowDC";
    case DcKind::Memory: return "memDC";
  }
  return "dc";
}

HDC NewDc(DcKind kind, HWND window) {
  Gdi& gdi = State();
  HDC dc = static_cast<HDC>(internal::NewHandle());
  Dc state;
  state.kind = kind;
  state.window = window;
  state.font = gdi.stockFont;
  state.pen = gdi.stockPen;
  state.brush = gdi.stockBrush;
  // A new memory DC starts with the 1x1 monochrome bitmap, which is what SelectObject returns
  // first and what the caller puts back later.
  state.bitmap = kind == DcKind::Memory ? gdi.stockBitmap : nullptr;
  state.textColor = RGB(0, 0, 0);
  state.bkMode = OPAQUE;
  state.stretchMode = 1;  // BLACKONWHITE
  state.brushOrigin = {0, 0};
  // The first live DC of a kind is "paintDC", a second one alive at the same
  // time "paintDC2", and so on.
  bool screen = !window && kind != DcKind::Memory;
  // A DC without a window is the screen's, unless it is a memory DC, which has no window either.
  std::string base = screen ? "screenDC" : DcBaseName(kind);
  int alive = 0;
  // Counts live DCs of the same kind, screen and window DCs apart. The new one is not in the table
  // yet, so with one paint DC alive the count is 1 and the next is named paintDC2.
  for (auto& entry : gdi.dcs)
    if (entry.second.kind == kind && (!entry.second.window && kind != DcKind::Memory) == screen)
      ++alive;
  internal::SetName(dc, alive ? base + std::to_string(alive + 1) : base);
  gdi.dcs[dc] = state;
  return dc;
}

// Frees the bitmap for selection into another DC. Fonts, pens and brushes need no such step,
// because DeleteObject finds their users by looking through the live DCs.
void DropDc(HDC dc) {
  Gdi& gdi = State();
  auto it = gdi.dcs.find(dc);
  if (it == gdi.dcs.end()) return;
  if (it->second.bitmap) {
    auto bitmap = gdi.objects.find(it->second.bitmap);
    // The stock bitmap fails this test, as its selectedInto is not set.
    if (bitmap != gdi.objects.end() && bitmap->second.selectedInto == dc)
      bitmap->second.selectedInto = nullptr;
  }
  gdi.dcs.erase(it);
}

// Looks up a DC and reports a fault, naming the call, when it is not live; a null handle counts as
// not live. The pointer leads into the map, so it holds until that DC is dropped; adding other DCs
// does not disturb it.
Dc* LiveDc(HDC dc, const char* call) {
  auto it = State().dcs.find(dc);
  if (it == State().dcs.end()) {
    Fault(std::string(call) + " on a device context that is not live: " + internal::NameOf(dc));
    return nullptr;
  }
  return &it->second;
}

// Copies the state, so a later SelectObject or SetTextColor does not alter drawings already
// recorded.
void RecordDrawing(const std::string& call, const Dc& dc, HDC handle) {
  Drawing drawing;
  drawing.call = call;
  drawing.dc = internal::NameOf(handle);
  drawing.font = dc.font;
  drawing.pen = dc.pen;
  drawing.brush = dc.brush;
  drawing.bitmap = dc.bitmap;
  drawing.textColor = dc.textColor;
  drawing.bkMode = dc.bkMode;
  drawing.stretchMode = dc.stretchMode;
  State().drawings.push_back(drawing);
}

// Logs a drawing call and, when its DC is live, records the DC's state.
Dc* Draw(const char* name, HDC dc, const std::vector<std::string>& args) {
  // Logged before the DC is checked, so a call on a dead DC still shows in the log, though not
  // among the drawings.
  internal::LogCall(name, args);
  Dc* state = LiveDc(dc, name);
  // The last log entry is the call logged just above; nothing may log in between, or the drawing
  // would carry the wrong text.
  if (state) RecordDrawing(Log().back(), *state, dc);
  return state;
}

HDC WindowDc(HWND window, DcKind kind, const char* call) {
  internal::LogCall(call, {internal::Arg(window)});
  if (Failing(call)) return nullptr;
  // A null window means the screen. A window that does not exist gives null without a fault.
  if (window && !internal::WindowExists(window)) return nullptr;
  return NewDc(kind, window);
}

}  // namespace

// Lets other source files make a window DC without a log entry or a check for forced failure. The
// text may be the name of the call or the base name of the DC; null or other text gives a client
// DC. The DC counts as live until it is ended or released like those made by the calls below.
HDC internal::NewWindowDC(HWND window, const char* how) {
  std::string kind = how ? how : "";
  if (kind == "BeginPaint" || kind == "paintDC") return NewDc(DcKind::Paint, window);
  if (kind == "GetWindowDC" || kind == "windowDC") return NewDc(DcKind::Window, window);
  return NewDc(DcKind::Client, window);
}

int LiveGdiObjects() { return State().liveObjects; }

int LiveDCs() { return static_cast<int>(State().dcs.size()); }

// Works for the calls that ask Failing: setting CreatePen makes pens fail, while CreateSolidBrush
// and CreateBitmap do not ask and go on as before.
void FailGdiCall(const std::string& call, bool fail) {
  if (fail)
    State().failing.insert(call);
  else
    State().failing.erase(call);
}

const std::vector<std::string>& GdiFaults() { return State().faults; }

const std::vector<Drawing>& Drawings() { return State().drawings; }

// Also changes what BrushColor reports for a system brush already handed out, since the colour is
// looked up at that time.
void SetSysColor(int index, COLORREF color) { State().sysColors[index] = color; }

void RefuseFullContentPrint(HWND window, bool refuse) {
  if (refuse)
    State().fullContentRefused.insert(window);
  else
    State().fullContentRefused.erase(window);
}

// Zero for a handle that is unknown, deleted or not a bitmap; the stock bitmap gives 1.
int BitmapBits(HBITMAP bitmap) {
  auto it = State().objects.find(bitmap);
  if (it == State().objects.end() || it->second.kind != Kind::Bitmap || it->second.deleted) return 0;
  return it->second.bits;
}

// When it returns false the two outputs are left untouched.
bool BitmapSize(HBITMAP bitmap, int* width, int* height) {
  auto it = State().objects.find(bitmap);
  if (it == State().objects.end() || it->second.kind != Kind::Bitmap || it->second.deleted)
    return false;
  *width = it->second.width;
  *height = it->second.height;
  return true;
}

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;
using sim::internal::NameOf;
using sim::internal::Str;

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  LogCall("BeginPaint", {Arg(window)});
  // A failure leaves before Validate, so the window keeps its update region.
  if (sim::Failing("BeginPaint") || !sim::internal::WindowExists(window)) return nullptr;
  RECT rect = {0, 0, 0, 0};
  sim::internal::WindowRect(window, &rect);
  HDC dc = sim::NewDc(sim::DcKind::Paint, window);
  if (paint) {
    std::memset(paint, 0, sizeof(*paint));
    paint->hdc = dc;
    // The whole window counts as needing paint, moved to the origin: a window rectangle of 100,
    // 50, 300, 200 gives 0, 0, 200, 150.
    paint->rcPaint = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
  }
  // As on Windows, BeginPaint empties the update region: an invalidation
  // made while painting stays for the next WM_PAINT.
  sim::internal::Validate(window);
  return dc;
}

// Returns TRUE even on a mismatch; the recorded fault is the only sign. A null paint structure
// leads to a null DC, which is not in the table and so ends in that fault.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  LogCall("EndPaint", {Arg(window)});
  HDC dc = paint ? paint->hdc : nullptr;
  auto it = sim::State().dcs.find(dc);
  if (it == sim::State().dcs.end() || it->second.kind != sim::DcKind::Paint ||
      it->second.window != window) {
    sim::Fault("EndPaint without the paint DC of " + NameOf(window));
    return TRUE;
  }
  sim::DropDc(dc);
  return TRUE;
}

HDC GetDC(HWND window) { return sim::WindowDc(window, sim::DcKind::Client, "GetDC"); }

HDC GetWindowDC(HWND window) { return sim::WindowDc(window, sim::DcKind::Window, "GetWindowDC"); }

// On refusal the DC stays live and still counts in LiveDCs. The checks run from dead handle to
// wrong kind to wrong window, so one bad call gives one fault.
int ReleaseDC(HWND window, HDC dc) {
  LogCall("ReleaseDC", {Arg(window), Arg(dc)});
  auto it = sim::State().dcs.find(dc);
  if (it == sim::State().dcs.end()) {
    sim::Fault("ReleaseDC of a device context that is not live: " + NameOf(dc));
    return 0;
  }
  if (it->second.kind == sim::DcKind::Memory || it->second.kind == sim::DcKind::Paint) {
    sim::Fault("ReleaseDC of " + NameOf(dc) + ", which needs " +
               (it->second.kind == sim::DcKind::Memory ? "DeleteDC" : "EndPaint"));
    return 0;
  }
  // The window must be the one the DC was obtained for, null for a screen DC.
  if (it->second.window != window) {
    sim::Fault("ReleaseDC of " + NameOf(dc) + " with another window");
    return 0;
  }
  sim::DropDc(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC dc) {
  LogCall("CreateCompatibleDC", {Arg(dc)});
  if (sim::Failing("CreateCompatibleDC")) return nullptr;
  // Null is allowed and stands for the screen; another handle has to be live. The new DC is the
  // same in either case.
  if (dc && !sim::LiveDc(dc, "CreateCompatibleDC")) return nullptr;
  return sim::NewDc(sim::DcKind::Memory, nullptr);
}

BOOL DeleteDC(HDC dc) {
  LogCall("DeleteDC", {Arg(dc)});
  auto it = sim::State().dcs.find(dc);
  if (it == sim::State().dcs.end()) {
    sim::Fault("DeleteDC of a device context that is not live: " + NameOf(dc));
    return FALSE;
  }
  // Only DCs from CreateCompatibleDC end here; window DCs go to ReleaseDC and paint DCs to
  // EndPaint.
  if (it->second.kind != sim::DcKind::Memory) {
    sim::Fault("DeleteDC of " + NameOf(dc) + ", which must be released instead");
    return FALSE;
  }
  sim::DropDc(dc);
  return TRUE;
}

// The face name and height go to the log and are not kept with the font, so a test has to read
// them there.
HFONT CreateFontIndirectA(const LOGFONTA* font) {
  LogCall("CreateFontIndirectA", {font ? Str(font->lfFaceName) : "0",
                                  Arg(font ? (long long)font->lfHeight : 0)});
  if (!font || sim::Failing("CreateFontIndirectA")) return nullptr;
  return static_cast<HFONT>(sim::NewObject(sim::Kind::Font, false, sim::Numbered("font")));
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  std::string face;
  if (font) {
    // Stops at the terminator or after LF_FACESIZE characters, so a name that fills the array
    // without a terminator is not read past its end. Characters from 0x80 up are logged as a
    // question mark.
    for (int i = 0; i < LF_FACESIZE && font->lfFaceName[i]; i++)
      face += font->lfFaceName[i] < 0x80 ? static_cast<char>(font->lfFaceName[i]) : '?';
  }
  LogCall("CreateFontIndirectW",
          {font ? Str(face.c_str()) : "0", Arg(font ? (long long)font->lfHeight : 0)});
  // Failing("CreateFontIndirectA") makes either fail: both make the menu font.
  if (!font || sim::Failing("CreateFontIndirectA")) return nullptr;
  return static_cast<HFONT>(sim::NewObject(sim::Kind::Font, false, sim::Numbered("font")));
}

// Style, width and colour are found only in the log; the pen itself does not keep them.
HPEN CreatePen(int style, int width, COLORREF color) {
  LogCall("CreatePen", {Arg(style), Arg(width), Arg((long long)color)});
  if (sim::Failing("CreatePen")) return nullptr;
  return static_cast<HPEN>(sim::NewObject(sim::Kind::Pen, false, sim::Numbered("pen")));
}

// A bitmap of that format; the bits are not modelled (the data is ignored).
HBITMAP CreateBitmap(int cx, int cy, UINT planes, UINT bits, const void* data) {
  LogCall("CreateBitmap", {Arg(cx), Arg(cy), Arg(planes), Arg(bits)});
  // Accepts one plane with 1 or 32 bits per pixel; other formats, and sizes of zero or less, fail
  // with an error code and no fault.
  if (cx <= 0 || cy <= 0 || planes != 1 || (bits != 1 && bits != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return sim::internal::NewBitmap(cx, cy, int(bits));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int cx, int cy) {
  LogCall("CreateCompatibleBitmap", {Arg(dc), Arg(cx), Arg(cy)});
  if (sim::Failing("CreateCompatibleBitmap")) return nullptr;
  sim::Dc* state = sim::LiveDc(dc, "CreateCompatibleBitmap");
  if (!state || cx < 0 || cy < 0) return nullptr;
  // No width or no height: the system's 1x1 monochrome bitmap.
  if (cx == 0 || cy == 0) return static_cast<HBITMAP>(sim::State().stockBitmap);
  // The format of the DC: the display's, or for a memory DC that of the
  // bitmap selected into it (a new memory DC's is monochrome).
  int bits = sim::kDisplayBits;
  // With the first bitmap still selected, a memory DC gives a 1-bit result; passing a window DC
  // gives 32 bits.
  if (state->kind == sim::DcKind::Memory) {
    auto selected = sim::State().objects.find(state->bitmap);
    bits = selected != sim::State().objects.end() ? selected->second.bits : 1;
  }
  HGDIOBJ bitmap = sim::NewObject(sim::Kind::Bitmap, false, sim::Numbered("bitmap"));
  sim::State().objects[bitmap].width = cx;
  sim::State().objects[bitmap].height = cy;
  sim::State().objects[bitmap].bits = bits;
  return static_cast<HBITMAP>(bitmap);
}

// The same lookup for code outside the namespace; the outputs are written only on success.
bool BitmapSize(HBITMAP bitmap, int* width, int* height) {
  auto it = sim::State().objects.find(bitmap);
  if (!bitmap || it == sim::State().objects.end() || it->second.deleted ||
      it->second.kind != sim::Kind::Bitmap)
    return false;
  *width = it->second.width;
  *height = it->second.height;
  return true;
}

// The same index gives the same handle until the reset. The brush is made as stock, so it does not
// add to the live count, and deleting it is a fault.
HBRUSH GetSysColorBrush(int index) {
  LogCall("GetSysColorBrush", {Arg(index)});
  if (index < 0 || index >= sim::kColorCount) return nullptr;
  sim::Gdi& gdi = sim::State();
  auto it = gdi.sysBrushes.find(index);
  if (it != gdi.sysBrushes.end()) return it->second;
  HBRUSH brush = static_cast<HBRUSH>(sim::NewObject(sim::Kind::Brush, true, sim::SysBrushName(index)));
  gdi.sysBrushes[index] = brush;
  return brush;
}

// The colour is kept here, unlike a pen's, because BrushColor reads it back.
HBRUSH CreateSolidBrush(COLORREF color) {
  LogCall("CreateSolidBrush", {Arg(color)});
  HGDIOBJ brush = sim::NewObject(sim::Kind::Brush, false, sim::Numbered("brush"));
  sim::State().objects[brush].color = color;
  return static_cast<HBRUSH>(brush);
}

namespace sim {
bool BrushColor(HGDIOBJ brush, COLORREF* color) {
  // System brushes come first because they are stock and the lookup below turns stock brushes
  // away. Their colour is read now, so it follows SetSysColor.
  for (const auto& entry : State().sysBrushes) {
    if (entry.second == brush) {
      *color = State().sysColors[entry.first];
      return true;
    }
  }
  auto it = State().objects.find(brush);
  // The stock white brush ends here too: it is not among the system colour brushes, so its colour
  // is not reported.
  if (it == State().objects.end() || it->second.kind != Kind::Brush || it->second.stock ||
      it->second.deleted)
    return false;
  *color = it->second.color;
  return true;
}
}  // namespace sim

// An index without an entry gives 0, which cannot be told from black.
DWORD GetSysColor(int index) {
  LogCall("GetSysColor", {Arg(index)});
  auto it = sim::State().sysColors.find(index);
  return it == sim::State().sysColors.end() ? 0 : it->second;
}

// Puts the object in the slot for its kind and returns the one it replaces. The caller keeps that
// handle and selects it back, since DeleteObject refuses an object that a live DC holds.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  LogCall("SelectObject", {Arg(dc), Arg(object)});
  sim::Gdi& gdi = sim::State();
  sim::Dc* state = sim::LiveDc(dc, "SelectObject");
  if (!state) return nullptr;
  auto it = gdi.objects.find(object);
  if (it == gdi.objects.end() || it->second.deleted) {
    sim::Fault("SelectObject of an object that is not live: " + NameOf(object));
    return nullptr;
  }
  sim::Object& selected = it->second;
  HGDIOBJ previous = nullptr;
  switch (selected.kind) {
    case sim::Kind::Font:
      previous = state->font;
      state->font = object;
      break;
    case sim::Kind::Pen:
      previous = state->pen;
      state->pen = object;
      break;
    case sim::Kind::Brush:
      previous = state->brush;
      state->brush = object;
      break;
    case sim::Kind::Bitmap:
      // Only a memory DC takes a bitmap, and a bitmap is in one DC at a time.
      if (state->kind != sim::DcKind::Memory) return nullptr;
      // A bitmap held by another memory DC is refused with null and no fault; selecting it again
      // into the same DC is allowed.
      if (!selected.stock && selected.selectedInto && selected.selectedInto != dc) return nullptr;
      previous = state->bitmap;
      if (previous) {
        auto old = gdi.objects.find(previous);
        // The old bitmap is let go before the new one is marked. When both are the same bitmap,
        // the reverse order would leave it marked as free while still selected.
        if (old != gdi.objects.end() && old->second.selectedInto == dc)
          old->second.selectedInto = nullptr;
      }
      state->bitmap = object;
      // Stock bitmaps are not marked, so any number of memory DCs can hold the same one.
      if (!selected.stock) selected.selectedInto = dc;
      break;
  }
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  LogCall("DeleteObject", {Arg(object)});
  sim::Gdi& gdi = sim::State();
  // Null fails quietly: the call is logged, but no fault is recorded.
  if (!object) return FALSE;
  auto it = gdi.objects.find(object);
  if (it == gdi.objects.end() || it->second.deleted) {
    sim::Fault("DeleteObject of an object that is not live: " + NameOf(object));
    return FALSE;
  }
  // Reports success although nothing is deleted; the object stays usable and the fault tells the
  // test.
  if (it->second.stock) {
    sim::Fault("DeleteObject of the system's object " + NameOf(object));
    return TRUE;
  }
  // Looks through all live DCs, so an object can be deleted once its DC is gone, even if it was
  // not selected out first. After a refusal it stays live and counted.
  for (auto& entry : gdi.dcs) {
    const sim::Dc& dc = entry.second;
    if (dc.font == object || dc.pen == object || dc.brush == object || dc.bitmap == object) {
      // Windows does not free an object that a DC still holds: it leaks.
      sim::Fault("DeleteObject of " + NameOf(object) + " while selected into " +
                 NameOf(entry.first));
      return FALSE;
    }
  }
  it->second.deleted = true;
  --gdi.liveObjects;
  return TRUE;
}

// Zero means failure, for a dead DC or an unknown mode; otherwise the mode that was in effect
// comes back.
int SetBkMode(HDC dc, int mode) {
  LogCall("SetBkMode", {Arg(dc), Arg(mode)});
  sim::Dc* state = sim::LiveDc(dc, "SetBkMode");
  if (!state || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = state->bkMode;
  state->bkMode = mode;
  return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  LogCall("SetTextColor", {Arg(dc), Arg((long long)color)});
  sim::Dc* state = sim::LiveDc(dc, "SetTextColor");
  if (!state) return 0xFFFFFFFF;  // CLR_INVALID
  COLORREF previous = state->textColor;
  state->textColor = color;
  return previous;
}

int SetStretchBltMode(HDC dc, int mode) {
  LogCall("SetStretchBltMode", {Arg(dc), Arg(mode)});
  sim::Dc* state = sim::LiveDc(dc, "SetStretchBltMode");
  // Accepts the four modes 1 to 4; a new DC starts with 1.
  if (!state || mode < 1 || mode > 4) return 0;
  int previous = state->stretchMode;
  state->stretchMode = mode;
  return previous;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  LogCall("SetBrushOrgEx", {Arg(dc), Arg(x), Arg(y)});
  sim::Dc* state = sim::LiveDc(dc, "SetBrushOrgEx");
  if (!state) return FALSE;
  // The old origin is handed out before it is overwritten; a caller that does not need it passes
  // null.
  if (previous) *previous = state->brushOrigin;
  state->brushOrigin = {x, y};
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return sim::Draw("Rectangle", dc, {Arg(dc), Arg(left), Arg(top), Arg(right), Arg(bottom)}) != nullptr;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker,
                UINT flags) {
  // The drawing is recorded even when the icon cannot be drawn; only the return value tells the
  // two apart.
  sim::Dc* state = sim::Draw("DrawIconEx", dc,
                             {Arg(dc), Arg(x), Arg(y), Arg(icon), Arg(cx), Arg(cy),
                              Arg((long long)step), Arg(flicker), Arg((long long)flags)});
  // No icon or a destroyed one: nothing drawn, the call fails.
  return state && sim::internal::IconDrawable(icon);
}

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  // A negative count means the text ends at its terminator. Otherwise exactly that many characters
  // are taken, so the caller must have them all in memory.
  std::string shown = text ? (count < 0 ? std::string(text) : std::string(text, count)) : "";
  RECT r = rect ? *rect : RECT{0, 0, 0, 0};
  sim::Dc* state = sim::Draw("DrawTextA", dc,
                             {Arg(dc), text ? Str(shown.c_str()) : "0", Arg(count), Arg(r.left),
                              Arg(r.top), Arg(r.right), Arg(r.bottom), Arg((long long)format)});
  // The entry just added by Draw receives the text, converted to UTF-16 so that it compares
  // directly with text from DrawTextW.
  if (state) sim::State().drawings.back().text = sim::internal::FromAnsi(shown);
  // The rectangle is only read: no format flag makes this call change it, and the height does not
  // depend on the text.
  if (!state || !text || !rect) return 0;
  return 16;  // the height of one line of the simulated font
}

// Logged with the text in UTF-8 (half a surrogate pair as \uD83D).
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  std::u16string shown;
  if (text) {
    // A negative count is replaced by the distance to the terminator; another count is used as it
    // is, even if it cuts a surrogate pair in half.
    int n = count;
    if (n < 0) {
      n = 0;
      while (text[n]) ++n;
    }
    shown.assign(text, text + n);
  }
  RECT r = rect ? *rect : RECT{0, 0, 0, 0};
  std::string utf8 = sim::internal::Utf8(shown);
  sim::Dc* state = sim::Draw("DrawTextW", dc,
                             {Arg(dc), text ? Str(utf8.c_str()) : "0", Arg(count), Arg(r.left),
                              Arg(r.top), Arg(r.right), Arg(r.bottom), Arg((long long)format)});
  // Stores the UTF-16 text itself, not the UTF-8 form made for the log.
  if (state) sim::State().drawings.back().text = shown;
  if (!state || !text || !rect) return 0;
  return 16;  // the height of one line of the simulated font
}

// The call is recorded as a drawing before the window is checked, so refused prints appear among
// the drawings as well.
BOOL PrintWindow(HWND window, HDC dc, UINT flags) {
  sim::Dc* state = sim::Draw("PrintWindow", dc, {Arg(window), Arg(dc), Arg((long long)flags)});
  if (!state || !sim::internal::WindowExists(window)) return FALSE;
  // Tested before the wait, so a refused flag fails at once, even for a window whose thread does
  // not answer.
  if (flags & PW_RENDERFULLCONTENT) {
    // Unknown before Windows 8.1; refused for the windows a test names.
    if (!sim::WindowsAtLeast(6, 3) || sim::State().fullContentRefused.count(window)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  // WM_PRINT waits for the window's thread without a bound: a real call to a
  // thread that never answers would not return.
  if (!sim::internal::WaitForWindowThread(window)) return FALSE;
  // The DC must stay live until this returns, because its state is read again on the next line.
  sim::internal::SendPrint(window, dc, flags);
  // Only a memory DC has a bitmap, so printing into a window or paint DC returns FALSE although
  // the message was sent.
  return state->bitmap != nullptr;
}

BOOL StretchBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy,
                DWORD rop) {
  // Only the destination's state is recorded. The source is checked afterwards, so a dead source
  // still leaves a drawing behind, and two dead DCs give two faults.
  sim::Dc* state = sim::Draw("StretchBlt", dest,
                             {Arg(dest), Arg(x), Arg(y), Arg(cx), Arg(cy), Arg(src), Arg(sx),
                              Arg(sy), Arg(scx), Arg(scy), Arg((long long)rop)});
  if (!sim::LiveDc(src, "StretchBlt")) return FALSE;
  return state != nullptr;
}

// ---- Formats -----------------------------------------------------------------

int GetObjectA(HANDLE object, int size, LPVOID buffer) {
  LogCall("GetObjectA", {Arg(object), Arg(size)});
  auto it = sim::State().objects.find(object);
  if (it == sim::State().objects.end() || it->second.deleted) return 0;
  const sim::Object& o = it->second;
  if (o.kind != sim::Kind::Bitmap) return 0;  // only bitmaps are described
  // Without a buffer the call answers with the size needed, so a caller can ask first.
  if (!buffer) return (int)sizeof(BITMAP);
  if (size < (int)sizeof(BITMAP)) return 0;
  BITMAP bm;
  std::memset(&bm, 0, sizeof(bm));
  bm.bmWidth = o.width;
  bm.bmHeight = o.height;
  // A row of 33 pixels at 1 bit needs (33 + 15) / 16 = 3 words, thus 6 bytes; 10 pixels at 32 bits
  // take 40.
  bm.bmWidthBytes = ((o.width * o.bits + 15) / 16) * 2;  // rows are word-aligned
  bm.bmPlanes = 1;
  bm.bmBitsPixel = (WORD)o.bits;
  std::memcpy(buffer, &bm, sizeof(bm));
  return (int)sizeof(BITMAP);
}

// Indexes other than colour depth and planes give 0, the same as a dead DC, but without a fault.
int GetDeviceCaps(HDC dc, int index) {
  LogCall("GetDeviceCaps", {Arg(dc), Arg(index)});
  if (!sim::LiveDc(dc, "GetDeviceCaps")) return 0;
  // Every DC, memory DCs included, describes the display.
  if (index == BITSPIXEL) return sim::kDisplayBits;
  if (index == PLANES) return 1;
  return 0;
}

namespace sim {
namespace internal {

// Makes a counted bitmap without a log entry or a check of its arguments; the caller sees to valid
// sizes. It counts as live until DeleteObject.
HBITMAP NewBitmap(int width, int height, int bits) {
  HGDIOBJ bitmap = sim::NewObject(sim::Kind::Bitmap, false, sim::Numbered("bitmap"));
  sim::State().objects[bitmap].width = width;
  sim::State().objects[bitmap].height = height;
  sim::State().objects[bitmap].bits = bits;
  return static_cast<HBITMAP>(bitmap);
}

// The lookup as other simulator code reaches it; a false result leaves width and height as they
// were.
bool BitmapSize(HBITMAP bitmap, int* width, int* height) {
  auto it = sim::State().objects.find(bitmap);
  if (!bitmap || it == sim::State().objects.end() || it->second.deleted ||
      it->second.kind != sim::Kind::Bitmap)
    return false;
  *width = it->second.width;
  *height = it->second.height;
  return true;
}

}  // namespace internal
}  // namespace sim
