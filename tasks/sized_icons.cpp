// Icons sharp at the list's DPI. Above 96 DPI a row's icon square is larger
// than the 32 (or 16) pixels a DPI-unaware program's icon has, and stretching
// that icon blurs it. Where the window's icon is smaller than the square, the
// image of the needed size is taken from where the icon came from, read as a
// data file (nothing of the program runs, and the program is not asked):
// - GetIconInfoExW names the module and the icon group the icon was loaded
//   from (LoadIcon, LoadImage): that group;
// - it names no module (an icon made from bits, or a copy): nothing better
//   exists, and the window's icon is drawn at its own size;
// - it is missing (before Vista) or cannot read the handle (under Wine,
//   another process's icon), or the icon is the system's that stands in for
//   a window's unknown one: the executable's first icon group.
// Each made image is kept per source (module and group, or the executable's
// first group), side and the window's icon's width. Where the group has
// nothing larger than the window's icon, the window's icon is drawn at its
// own size.
//
// The icons made here belong to this module and are destroyed when the
// caches are forgotten; the windows' icons are never destroyed.
#include "host/host.h"
#include "tasks/tasks.h"

// Sources and sides kept; past that, the oldest entry is replaced.
#define SIZED_ICONS 64
// The directory of an icon group: a 6-byte header, then 14 bytes an image.
#define GROUP_HEADER 6
#define GROUP_ENTRY 14

// Where a made image comes from; SOURCE_NONE marks a free entry.
enum { SOURCE_NONE, SOURCE_EXECUTABLE, SOURCE_RESOURCE };

struct SizedIcon {
  int source;
  char path[MAX_PATH];     // SOURCE_EXECUTABLE: the executable, for its first group
  WCHAR module[MAX_PATH];  // SOURCE_RESOURCE: the icon's module, a path or a bare name
  WCHAR name[MAX_PATH];    // SOURCE_RESOURCE: the group's name, empty when by id
  WORD id;                 // SOURCE_RESOURCE: the group's id, 0 when by name
  int side;                // the square asked for
  HICON icon;              // made at width x width; 0 when the group has nothing better
  int width;               // the image's width, at most side
  int ownWidth;            // the window's icon's width it was better than
};

static SizedIcon sizedIcons[SIZED_ICONS];
static int nextSizedIcon;

static char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }
static WCHAR UpperW(WCHAR c) { return c >= 'a' && c <= 'z' ? (WCHAR)(c - 'a' + 'A') : c; }

static int SamePath(const char* a, const char* b) {
  for (int i = 0; i < MAX_PATH; i++) {
    if (Upper(a[i]) != Upper(b[i])) return 0;
    if (!a[i]) return 1;
  }
  return 1;
}

// Paths and resource names, without case in the ASCII letters (two names
// that differ in another letter's case are only kept twice).
static int SameNameW(const WCHAR* a, const WCHAR* b) {
  for (int i = 0; i < MAX_PATH; i++) {
    if (UpperW(a[i]) != UpperW(b[i])) return 0;
    if (!a[i]) return 1;
  }
  return 1;
}

// Copies a NUL-terminated name of at most MAX_PATH - 1 characters; 0 when it
// has no NUL within MAX_PATH (nothing is copied then).
static int CopyNameW(WCHAR* to, const WCHAR* from) {
  int length = 0;
  while (length < MAX_PATH && from[length]) length++;
  if (length == MAX_PATH) return 0;
  for (int i = 0; i <= length; i++) to[i] = from[i];
  return 1;
}

// The width of an icon's colour bitmap (its mask's for a monochrome icon), 0
// when it cannot be read; both bitmaps are deleted.
static int BitmapsWidth(HBITMAP color, HBITMAP mask) {
  int width = 0;
  BITMAP bitmap;
  HBITMAP measured = color ? color : mask;
  if (measured && GetObjectA(measured, sizeof bitmap, &bitmap)) width = bitmap.bmWidth;
  if (color) DeleteObject(color);
  if (mask) DeleteObject(mask);
  return width;
}

// The icon's width in pixels, 0 when it cannot be read (no icon, or one of
// another process where the window system keeps icons per process).
static int IconWidth(HICON icon) {
  ICONINFO info;
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  return BitmapsWidth(info.hbmColor, info.hbmMask);
}

// The first name EnumResourceNamesA gives. A name that is text lives only
// during the call (the system frees its ANSI copy), so it is copied.
struct FirstName {
  LPSTR name;  // an id, or text; 0 when there is none
  char text[MAX_PATH];
};

static BOOL CALLBACK TakeFirstName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  FirstName* first = (FirstName*)param;
  if (IS_INTRESOURCE(name)) {
    first->name = name;
    return FALSE;
  }
  int length = 0;
  while (length < MAX_PATH - 1 && name[length]) length++;
  if (name[length]) return FALSE;  // longer than kept: none
  for (int i = 0; i <= length; i++) first->text[i] = name[i];
  first->name = first->text;
  return FALSE;
}

static const BYTE* LoadedBytes(HMODULE module, HRSRC found, DWORD* size) {
  if (!found) return 0;
  HGLOBAL loaded = LoadResource(module, found);
  *size = SizeofResource(module, found);
  return loaded ? (const BYTE*)LockResource(loaded) : 0;
}

// A resource's bytes and size, 0 when it is missing.
static const BYTE* ResourceBytes(HMODULE module, LPCSTR name, LPCSTR type, DWORD* size) {
  return LoadedBytes(module, FindResourceA(module, name, type), size);
}

static int EntryWidth(const BYTE* entry) { return entry[0] ? entry[0] : 256; }
static int EntryBits(const BYTE* entry) { return entry[6] | (entry[7] << 8); }

// From an icon group's directory, the image of the smallest width at least
// side, else the largest wider than ownWidth; of equal widths the one of
// most colours. Made at its width, or at side when it is wider.
static HICON GroupImage(HMODULE module, const BYTE* group, DWORD size, int side, int ownWidth,
                        int* width) {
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

// The image from the executable's first icon group.
static HICON ExecutableImage(const char* path, int side, int ownWidth, int* width) {
  HMODULE module = LoadLibraryExA(path, 0, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 0;
  HICON made = 0;
  FirstName first;
  first.name = 0;
  EnumResourceNamesA(module, RT_GROUP_ICON, TakeFirstName, (LONG_PTR)&first);
  if (first.name) {
    DWORD size = 0;
    const BYTE* group = ResourceBytes(module, first.name, RT_GROUP_ICON, &size);
    made = GroupImage(module, group, size, side, ownWidth, width);
  }
  FreeLibrary(module);
  return made;
}

// A module an icon names, as a data file. A bare name (the system's icons
// are USER32's) is taken from the system folder alone: without the search
// flags (before KB2533623) by its full path there.
static HMODULE LoadIconModule(const WCHAR* module) {
  int bare = 1, dotted = 0, length = 0;
  for (; module[length]; length++) {
    WCHAR c = module[length];
    if (c == '\\' || c == '/' || c == ':') bare = 0;
    if (c == '.') dotted = 1;
  }
  if (!bare) return LoadLibraryExW(module, 0, LOAD_LIBRARY_AS_DATAFILE);
  HMODULE loaded =
      LoadLibraryExW(module, 0, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (loaded || GetLastError() != ERROR_INVALID_PARAMETER) return loaded;
  WCHAR path[MAX_PATH];
  UINT folder = GetSystemDirectoryW(path, MAX_PATH);
  if (folder == 0 || folder + 1 + length + (dotted ? 0 : 4) >= MAX_PATH) return 0;
  path[folder++] = '\\';
  for (int i = 0; i < length; i++) path[folder++] = module[i];
  if (!dotted) {
    const char* extension = ".dll";
    for (int i = 0; extension[i]; i++) path[folder++] = (WCHAR)extension[i];
  }
  path[folder] = 0;
  return LoadLibraryExW(path, 0, LOAD_LIBRARY_AS_DATAFILE);
}

// The image from the icon group an icon was loaded from.
static HICON ResourceImage(const SizedIcon* key, int side, int ownWidth, int* width) {
  HMODULE module = LoadIconModule(key->module);
  if (!module) return 0;
  // RT_GROUP_ICON, as FindResourceW takes it.
  LPCWSTR type = MAKEINTRESOURCEW(14);
  LPCWSTR name = key->id ? MAKEINTRESOURCEW(key->id) : key->name;
  DWORD size = 0;
  const BYTE* group = LoadedBytes(module, FindResourceW(module, name, type), &size);
  HICON made = GroupImage(module, group, size, side, ownWidth, width);
  FreeLibrary(module);
  return made;
}

// USER32's IDI_WINLOGO: the module a bare "USER32" (as Windows gives the
// system's icons) or a path ending in USER32.DLL (as Wine does).
static int IsWindowsLogo(const ICONINFOEXW* info) {
  if (info->wResID != 32517) return 0;
  const WCHAR* name = info->szModName;
  for (int i = 0; i < MAX_PATH && info->szModName[i]; i++)
    if (info->szModName[i] == '\\' || info->szModName[i] == '/') name = info->szModName + i + 1;
  static const char user32[] = "USER32.DLL";
  for (int i = 0; i < 10; i++) {
    if (UpperW(name[i]) != (WCHAR)user32[i]) return i == 6 && !name[i];
  }
  return !name[10];
}

static int SameSource(const SizedIcon* a, const SizedIcon* b) {
  if (a->source != b->source) return 0;
  if (a->source == SOURCE_EXECUTABLE) return SamePath(a->path, b->path);
  return a->id == b->id && SameNameW(a->module, b->module) && (a->id || SameNameW(a->name, b->name));
}

static SizedIcon* KnownSizedIcon(const SizedIcon* key, int side, int ownWidth) {
  for (int i = 0; i < SIZED_ICONS; i++) {
    SizedIcon* known = &sizedIcons[i];
    if (known->source != SOURCE_NONE && known->side == side && known->ownWidth == ownWidth &&
        SameSource(known, key))
      return known;
  }
  return 0;
}

static void FreeSizedIcon(SizedIcon* entry) {
  if (entry->icon) DestroyIcon(entry->icon);
  entry->icon = 0;
  entry->source = SOURCE_NONE;
}

// The key's source copied into a free entry.
static void CopySource(SizedIcon* to, const SizedIcon* key) {
  to->source = key->source;
  to->id = key->id;
  if (key->source == SOURCE_EXECUTABLE) {
    int i = 0;
    for (; i < MAX_PATH - 1 && key->path[i]; i++) to->path[i] = key->path[i];
    to->path[i] = 0;
  } else {
    CopyNameW(to->module, key->module);
    CopyNameW(to->name, key->name);
  }
}

HICON SizedTaskIcon(HICON icon, const char* modulePath, int side, int* drawnSide) {
  *drawnSide = side;
  int own = 0;
  int source = SOURCE_EXECUTABLE;
  ICONINFOEXW info;
  info.cbSize = sizeof info;
  if (user32GetIconInfoExW && icon && user32GetIconInfoExW(icon, &info)) {
    own = BitmapsWidth(info.hbmColor, info.hbmMask);
    // The system's IDI_WINLOGO stands in for a window whose own icon is not
    // known (it gave none, or its class's cannot be read, as under Wine for
    // another process's window): its executable's icon is the better guess.
    // The handle tells nothing: the system loads it once per size.
    source = IsWindowsLogo(&info) ? SOURCE_EXECUTABLE : SOURCE_RESOURCE;
  } else {
    own = IconWidth(icon);
  }
  if (own >= side) return icon;
  SizedIcon sought;  // the source the entry is sought by
  SizedIcon* key = &sought;
  key->source = source;
  key->id = 0;
  if (source == SOURCE_RESOURCE) {
    // No module (an icon made from bits, or a copy), or no group named:
    // nothing better than the icon itself.
    int named = info.szModName[0] && CopyNameW(key->module, info.szModName);
    key->id = info.wResID;
    key->name[0] = 0;
    if (!key->id && !(info.szResName[0] && CopyNameW(key->name, info.szResName))) named = 0;
    if (!named) {
      if (own > 0) *drawnSide = own;
      return icon;
    }
  } else {
    if (!modulePath || !modulePath[0]) return icon;
    int i = 0;
    for (; i < MAX_PATH - 1 && modulePath[i]; i++) key->path[i] = modulePath[i];
    key->path[i] = 0;
  }
  SizedIcon* known = KnownSizedIcon(key, side, own);
  if (!known) {
    known = &sizedIcons[nextSizedIcon];
    nextSizedIcon = (nextSizedIcon + 1) % SIZED_ICONS;
    FreeSizedIcon(known);
    CopySource(known, key);
    known->side = side;
    known->ownWidth = own;
    known->width = 0;
    known->icon = source == SOURCE_RESOURCE ? ResourceImage(known, side, own, &known->width)
                                            : ExecutableImage(known->path, side, own, &known->width);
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
