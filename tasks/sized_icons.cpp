// Icons sharp at the list's DPI. Above 96 DPI a row's icon square is larger
// than the 32 (or 16) pixels a DPI-unaware program's icon has, and stretching
// that icon blurs it. Where the window's icon is smaller than the square, the
// image of the needed size is taken from the executable's first icon group,
// read as a data file (nothing of the program runs, and the program is not
// asked), and kept per executable path and side. Where the group has nothing
// larger than the window's icon, the window's icon is drawn at its own size.
//
// The icons made here belong to this module and are destroyed when the
// caches are forgotten; the windows' icons are never destroyed.
#include "tasks/tasks.h"

// Executables and sides kept; past that, the oldest entry is replaced.
#define SIZED_ICONS 64
// The directory of an icon group: a 6-byte header, then 14 bytes an image.
#define GROUP_HEADER 6
#define GROUP_ENTRY 14

struct SizedIcon {
  char path[MAX_PATH];  // empty marks a free entry
  int side;             // the square asked for
  HICON icon;           // made at width x width; 0 when the group has nothing better
  int width;            // the image's width, at most side
  int ownWidth;         // the window's icon's width it was better than
};

static SizedIcon sizedIcons[SIZED_ICONS];
static int nextSizedIcon;

static int SamePath(const char* a, const char* b) {
  for (int i = 0; i < MAX_PATH; i++) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = (char)(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = (char)(y - 'a' + 'A');
    if (x != y) return 0;
    if (!x) return 1;
  }
  return 1;
}

// The icon's width in pixels, 0 when it cannot be read (no icon, or one of
// another process where the window system keeps icons per process).
static int IconWidth(HICON icon) {
  ICONINFO info;
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  int width = 0;
  BITMAP bitmap;
  HBITMAP measured = info.hbmColor ? info.hbmColor : info.hbmMask;
  if (measured && GetObjectA(measured, sizeof bitmap, &bitmap)) width = bitmap.bmWidth;
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return width;
}

static BOOL CALLBACK TakeFirstName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  *(LPSTR*)param = name;
  return FALSE;
}

// A resource's bytes and size, 0 when it is missing.
static const BYTE* ResourceBytes(HMODULE module, LPCSTR name, LPCSTR type, DWORD* size) {
  HRSRC found = FindResourceA(module, name, type);
  if (!found) return 0;
  HGLOBAL loaded = LoadResource(module, found);
  *size = SizeofResource(module, found);
  return loaded ? (const BYTE*)LockResource(loaded) : 0;
}

static int EntryWidth(const BYTE* entry) { return entry[0] ? entry[0] : 256; }
static int EntryBits(const BYTE* entry) { return entry[6] | (entry[7] << 8); }

// From the module's first icon group, the image of the smallest width at
// least side, else the largest wider than ownWidth; of equal widths the one
// of most colours. Made at its width, or at side when it is wider.
static HICON GroupIcon(HMODULE module, int side, int ownWidth, int* width) {
  LPSTR name = 0;
  EnumResourceNamesA(module, RT_GROUP_ICON, TakeFirstName, (LONG_PTR)&name);
  if (!name) return 0;
  DWORD size = 0;
  const BYTE* group = ResourceBytes(module, name, RT_GROUP_ICON, &size);
  if (!group || size < GROUP_HEADER) return 0;
  int count = group[4] | (group[5] << 8);
  const BYTE* best = 0;
  for (int i = 0; i < count && GROUP_HEADER + (DWORD)(i + 1) * GROUP_ENTRY <= size; i++) {
    const BYTE* entry = group + GROUP_HEADER + i * GROUP_ENTRY;
    int w = EntryWidth(entry);
    if (w <= ownWidth) continue;
    if (!best) {
      best = entry;
      continue;
    }
    int b = EntryWidth(best);
    int better = b >= side ? (w >= side && w < b) : w > b;
    if (better || (w == b && EntryBits(entry) > EntryBits(best))) best = entry;
  }
  if (!best) return 0;
  WORD id = (WORD)(best[12] | (best[13] << 8));
  DWORD imageSize = 0;
  const BYTE* image = ResourceBytes(module, MAKEINTRESOURCEA(id), RT_ICON, &imageSize);
  if (!image || !imageSize) return 0;
  *width = EntryWidth(best) < side ? EntryWidth(best) : side;
  return CreateIconFromResourceEx((PBYTE)image, imageSize, TRUE, 0x00030000, *width, *width,
                                  LR_DEFAULTCOLOR);
}

static SizedIcon* KnownSizedIcon(const char* path, int side, int ownWidth) {
  for (int i = 0; i < SIZED_ICONS; i++) {
    SizedIcon* known = &sizedIcons[i];
    if (known->path[0] && known->side == side && known->ownWidth == ownWidth &&
        SamePath(known->path, path))
      return known;
  }
  return 0;
}

static void FreeSizedIcon(SizedIcon* entry) {
  if (entry->icon) DestroyIcon(entry->icon);
  entry->icon = 0;
  entry->path[0] = 0;
}

HICON SizedTaskIcon(HICON icon, const char* modulePath, int side, int* drawnSide) {
  *drawnSide = side;
  int own = IconWidth(icon);
  if (own >= side || !modulePath || !modulePath[0]) return icon;
  SizedIcon* known = KnownSizedIcon(modulePath, side, own);
  if (!known) {
    known = &sizedIcons[nextSizedIcon];
    nextSizedIcon = (nextSizedIcon + 1) % SIZED_ICONS;
    FreeSizedIcon(known);
    int i = 0;
    for (; i < MAX_PATH - 1 && modulePath[i]; i++) known->path[i] = modulePath[i];
    known->path[i] = 0;
    known->side = side;
    known->ownWidth = own;
    known->width = 0;
    HMODULE module = LoadLibraryExA(modulePath, 0, LOAD_LIBRARY_AS_DATAFILE);
    if (module) {
      known->icon = GroupIcon(module, side, own, &known->width);
      FreeLibrary(module);
    }
  }
  if (known->icon) {
    *drawnSide = known->width;
    return known->icon;
  }
  // Nothing better: the window's icon unscaled, where its size is known.
  if (own > 0) *drawnSide = own;
  return icon;
}

void ForgetSizedIcons(void) {
  for (int i = 0; i < SIZED_ICONS; i++) FreeSizedIcon(&sizedIcons[i]);
  nextSizedIcon = 0;
}
