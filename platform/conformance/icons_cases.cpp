// Icons as the row painting relies on them: an executable's first icon group
// read from the file as data, an icon made from one of its images at a size
// asked for, its size as GetIconInfo gives it (bitmaps the caller deletes),
// a destroyed icon that no longer draws, and where GetIconInfoExW says an
// icon was loaded from. On the real window system the
// file is conformance_helper.exe, whose group has a 32- and a 48-pixel image;
// natively the simulated desktop is given the same group.
#include "platform/conformance/check.h"
#include "platform/conformance/helper_program.h"

namespace {

// The helper program's path: beside this program, or the simulated file.
bool IconHelperPath(char* path) {
#ifdef _WIN32
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  char* slash = strrchr(path, '\\');
  if (!slash || (size_t)(slash - path) + 24 >= MAX_PATH) return false;
  strcpy(slash + 1, "conformance_helper.exe");
#else
  strcpy(path, "C:\\Programs\\conformance_helper.exe");
  sim::SetIconGroup(path, {32, 48});
#endif
  return true;
}

BOOL CALLBACK FirstIconGroupName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  *(LPSTR*)param = name;
  return FALSE;
}

const BYTE* ResourceOf(HMODULE module, LPCSTR name, LPCSTR type, DWORD* size) {
  *size = 0;
  HRSRC found = FindResourceA(module, name, type);
  if (!found) return NULL;
  HGLOBAL loaded = LoadResource(module, found);
  *size = SizeofResource(module, found);
  return loaded ? (const BYTE*)LockResource(loaded) : NULL;
}

// GetIconInfo's colour bitmap width (the mask's for a monochrome icon), both
// bitmaps deleted; -1 when it fails.
int IconWidthOf(HICON icon) {
  ICONINFO info;
  if (!GetIconInfo(icon, &info)) return -1;
  BITMAP bitmap;
  int width = -2;
  HBITMAP measured = info.hbmColor ? info.hbmColor : info.hbmMask;
  if (GetObjectA(measured, sizeof bitmap, &bitmap)) width = bitmap.bmWidth;
  if (info.hbmColor) CHECK(DeleteObject(info.hbmColor), "the colour bitmap is no object");
  if (info.hbmMask) CHECK(DeleteObject(info.hbmMask), "the mask is no object");
  return width;
}

void IconGroupOfAnExecutable() {
  char path[MAX_PATH];
  if (!IconHelperPath(path)) {
    CHECK(false, "no helper path");
    return;
  }
  HMODULE module = LoadLibraryExA(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
  CHECK(module != NULL, "LoadLibraryExA(%s, AS_DATAFILE) failed, error %lu", path, GetLastError());
  if (!module) return;
  LPSTR name = NULL;
  EnumResourceNamesA(module, RT_GROUP_ICON, FirstIconGroupName, (LONG_PTR)&name);
  CHECK(name != NULL, "no icon group");
  DWORD size = 0;
  const BYTE* group = name ? ResourceOf(module, name, RT_GROUP_ICON, &size) : NULL;
  CHECK(group && size == 6 + 2 * 14, "group of %lu bytes", size);
  if (group && size == 6 + 2 * 14) {
    CHECK_INT(1, group[2]);  // type: icons
    CHECK_INT(2, group[4]);
    CHECK_INT(32, group[6]);
    CHECK_INT(48, group[6 + 14]);
    // The 48-pixel image, made at its size and at 40.
    WORD id = (WORD)(group[6 + 14 + 12] | (group[6 + 14 + 13] << 8));
    DWORD imageSize = 0;
    const BYTE* image = ResourceOf(module, MAKEINTRESOURCEA(id), RT_ICON, &imageSize);
    CHECK(image && imageSize > 40, "image %u of %lu bytes", id, imageSize);
    if (image) {
      CHECK_INT(48, image[4]);  // BITMAPINFOHEADER.biWidth
      HICON icon = CreateIconFromResourceEx((PBYTE)image, imageSize, TRUE, 0x00030000, 48, 48,
                                            LR_DEFAULTCOLOR);
      HICON scaled = CreateIconFromResourceEx((PBYTE)image, imageSize, TRUE, 0x00030000, 40, 40,
                                              LR_DEFAULTCOLOR);
      CHECK(icon && scaled, "CreateIconFromResourceEx failed, error %lu", GetLastError());
      CHECK_INT(48, IconWidthOf(icon));
      CHECK_INT(40, IconWidthOf(scaled));

      // Destroyed, an icon draws nothing and cannot be destroyed again.
      HDC screen = GetDC(NULL);
      HDC memory = CreateCompatibleDC(screen);
      HBITMAP bitmap = CreateCompatibleBitmap(screen, 48, 48);
      HGDIOBJ kept = SelectObject(memory, bitmap);
      CHECK(DrawIconEx(memory, 0, 0, icon, 48, 48, 0, NULL, DI_NORMAL), "a live icon did not draw");
      CHECK(DestroyIcon(icon), "DestroyIcon failed");
      CHECK(!DrawIconEx(memory, 0, 0, icon, 48, 48, 0, NULL, DI_NORMAL), "a destroyed icon drew");
      CHECK_INT(-1, IconWidthOf(icon));
      CHECK(!DestroyIcon(icon), "an icon was destroyed twice");
      CHECK(DestroyIcon(scaled), "DestroyIcon failed");
      SelectObject(memory, kept);
      DeleteObject(bitmap);
      DeleteDC(memory);
      ReleaseDC(NULL, screen);
    }
  }
  CHECK(FreeLibrary(module), "FreeLibrary of the data file failed");
  // A file that is not there.
  char missing[MAX_PATH + 8];
  strcpy(missing, path);
  strcat(missing, ".none");
  CHECK(LoadLibraryExA(missing, NULL, LOAD_LIBRARY_AS_DATAFILE) == NULL, "a missing file loaded");
}

// Paths compare without case in the ASCII letters.
bool SamePathText(const char* a, const char* b) {
  for (;; a++, b++) {
    char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 'a' + 'A') : *a;
    char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 'a' + 'A') : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// GetIconInfoExW of the icon, its bitmaps deleted: true when it succeeds;
// module is its szModName in the ANSI code page.
bool IconSource(GetIconInfoExWProc getIconInfoEx, HICON icon, WORD* id, char* module,
                WCHAR* name) {
  ICONINFOEXW info;
  memset(&info, 0xAA, sizeof info);
  info.cbSize = sizeof info;
  if (!getIconInfoEx(icon, &info)) return false;
  CHECK(info.hbmMask != NULL, "no mask");
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  *id = info.wResID;
  module[0] = 0;
  WideCharToMultiByte(CP_ACP, 0, info.szModName, -1, module, MAX_PATH, NULL, NULL);
  module[MAX_PATH - 1] = 0;
  memcpy(name, info.szResName, sizeof info.szResName);
  return true;
}

// GetIconInfoExW (Vista and later) tells where an icon was loaded from: an
// icon that LoadIcon or LoadImage (shared or not) took from a group of a
// module names the module's path and the group's id; one made from bits
// (CreateIconIndirect) names nothing. A wrong cbSize and a destroyed icon
// fail. Under Wine another process's icon cannot be read at all: its
// GetIconInfoExW fails, as its GetIconInfo does, and the class icon of
// another process's window is 0; on Windows it names the other program's
// file and the group. The system's icons are USER32's: Windows names the
// module "USER32", Wine by its path; either way the id is the IDI_ value.
void IconSourceOfGetIconInfoEx() {
  GetIconInfoExWProc getIconInfoEx =
      (GetIconInfoExWProc)(void*)GetProcAddress(GetModuleHandleA("USER32.DLL"), "GetIconInfoExW");
  CHECK(getIconInfoEx != NULL, "USER32 has no GetIconInfoExW");
  if (!getIconInfoEx) return;
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(ConformanceInstance(), path, MAX_PATH);
  CHECK(length > 0 && length < MAX_PATH, "no module path");
  if (length == 0 || length >= MAX_PATH) return;
#ifndef _WIN32
  sim::SetIconGroup(path, {32, 48});
#endif
  WORD id = 0;
  char module[MAX_PATH];
  WCHAR name[MAX_PATH];
  HICON loaded = LoadIconA(ConformanceInstance(), MAKEINTRESOURCEA(1));
  HICON sized = (HICON)LoadImageA(ConformanceInstance(), MAKEINTRESOURCEA(1), IMAGE_ICON, 48, 48, 0);
  CHECK(loaded && sized, "the program's icon group #1 did not load, error %lu", GetLastError());
  const HICON fromResource[] = {loaded, sized};
  for (int i = 0; i < 2; i++) {
    if (!fromResource[i]) continue;
    bool read = IconSource(getIconInfoEx, fromResource[i], &id, module, name);
    CHECK(read, "GetIconInfoExW of icon %d failed, error %lu", i, GetLastError());
    if (!read) continue;
    CHECK_INT(1, id);
    CHECK_INT(0, name[0]);
    CHECK(SamePathText(path, module), "icon %d names \"%s\", not \"%s\"", i, module, path);
  }
  if (sized) CHECK(DestroyIcon(sized), "the loaded icon was not destroyed");

  HICON logo = LoadIconA(NULL, IDI_WINLOGO);
  bool readLogo = logo && IconSource(getIconInfoEx, logo, &id, module, name);
  CHECK(readLogo, "GetIconInfoExW of IDI_WINLOGO failed, error %lu", GetLastError());
  if (readLogo) {
    CHECK_INT(32517, id);
    const char* base = strrchr(module, '\\') ? strrchr(module, '\\') + 1 : module;
    CHECK(SamePathText(base, "USER32") || SamePathText(base, "user32.dll"), "it names \"%s\"", module);
  }

  HBITMAP mask = CreateBitmap(32, 32, 1, 1, NULL);
  HBITMAP color = CreateBitmap(32, 32, 1, 32, NULL);
  ICONINFO bits;
  memset(&bits, 0, sizeof bits);
  bits.fIcon = TRUE;
  bits.hbmMask = mask;
  bits.hbmColor = color;
  HICON made = CreateIconIndirect(&bits);
  CHECK(made != NULL, "CreateIconIndirect failed, error %lu", GetLastError());
  if (made) {
    bool read = IconSource(getIconInfoEx, made, &id, module, name);
    CHECK(read, "GetIconInfoExW of a made icon failed, error %lu", GetLastError());
    if (read) {
      CHECK_INT(0, id);
      CHECK_STR("", module);
      CHECK_INT(0, name[0]);
    }
    CHECK_INT(32, IconWidthOf(made));

    ICONINFOEXW info;
    info.cbSize = sizeof(ICONINFO);
    SetLastError(0);
    CHECK(!getIconInfoEx(made, &info), "a wrong cbSize was taken");
    CHECK_INT(ERROR_INVALID_PARAMETER, GetLastError());
    CHECK(DestroyIcon(made), "the made icon was not destroyed");
    CHECK(!IconSource(getIconInfoEx, made, &id, module, name), "a destroyed icon was read");
  }
  DeleteObject(mask);
  DeleteObject(color);

#ifdef _WIN32
  HANDLE process = NULL;
  DWORD processId = 0;
  HWND window = NULL;
  if (ConformanceStartHelper("0 30000 icon", "NuvConformanceHelper", NULL, &process, &processId,
                             &window) &&
      window) {
    HICON other = (HICON)GetWindowLongPtrA(window, GWLP_USERDATA);
    HICON classIcon = (HICON)GetClassLongPtrA(window, GCL_HICON);
    CHECK(other != NULL, "the helper has no icon");
    bool read = other && IconSource(getIconInfoEx, other, &id, module, name);
    if (ConformanceOnWine()) {
      // Wine keeps icons per process and gives no class icon of another
      // process's window.
      CHECK(!read, "Wine read another process's icon");
      CHECK(classIcon == NULL, "Wine gave another process's class icon");
    } else {
      CHECK(classIcon == other, "the class icon is not the one the helper loaded");
      CHECK(read, "GetIconInfoExW of another process's icon failed, error %lu", GetLastError());
      if (read) {
        CHECK_INT(1, id);
        CHECK(strstr(module, "conformance_helper.exe") != NULL, "it names \"%s\"", module);
      }
    }
  } else {
    CHECK(false, "the helper program did not start");
  }
  ConformanceStopProgram(window, process, 5000);
#endif
}

struct EnumeratedNames {
  char names[4][16];  // "#<id>" or the name
  int count;
};

BOOL CALLBACK CollectGroupName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  EnumeratedNames* seen = (EnumeratedNames*)param;
  if (seen->count >= 4) return FALSE;
  char* out = seen->names[seen->count++];
  if (IS_INTRESOURCE(name))
    snprintf(out, 16, "#%u", (unsigned)(ULONG_PTR)name);
  else
    snprintf(out, 16, "%s", name);
  return TRUE;
}

// EnumResourceNamesA gives the groups named by text first, then those of an
// id: the program's first group is its first name. A name given as text is
// the caller's to copy (Windows frees the ANSI copy it makes when the
// enumeration ends); found again by the copy.
void IconGroupNamesInOrder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(ConformanceInstance(), path, MAX_PATH);
  CHECK(length > 0 && length < MAX_PATH, "no module path");
  if (length == 0 || length >= MAX_PATH) return;
#ifndef _WIN32
  sim::SetIconGroup(path, {32, 48});
  sim::AddIconGroup(path, "MAINICON", {32, 48});
#endif
  HMODULE module = LoadLibraryExA(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
  CHECK(module != NULL, "the program did not load as a data file, error %lu", GetLastError());
  if (!module) return;
  EnumeratedNames seen;
  memset(&seen, 0, sizeof seen);
  CHECK(EnumResourceNamesA(module, RT_GROUP_ICON, CollectGroupName, (LONG_PTR)&seen),
        "EnumResourceNamesA failed, error %lu", GetLastError());
  CHECK_INT(2, seen.count);
  CHECK_STR("MAINICON", seen.names[0]);
  CHECK_STR("#1", seen.names[1]);
  DWORD size = 0;
  CHECK(ResourceOf(module, seen.names[0], RT_GROUP_ICON, &size) != NULL && size == 6 + 2 * 14,
        "the named group found by its copied name has %lu bytes", size);
  CHECK(FreeLibrary(module), "FreeLibrary of the data file failed");
}

// The system's icon is 32 pixels wide to a DPI-unaware program at 96 DPI.
void SystemIconSize() {
  HICON logo = LoadIconA(NULL, IDI_WINLOGO);
  CHECK(logo != NULL, "no IDI_WINLOGO");
  HDC screen = GetDC(NULL);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(NULL, screen);
  if (dpi == 96) CHECK_INT(32, IconWidthOf(logo));
}

}  // namespace

void RunIconConformanceCases(void) {
  IconGroupOfAnExecutable();
  SystemIconSize();
  IconSourceOfGetIconInfoEx();
  IconGroupNamesInOrder();
}
