// Icons as the row painting relies on them: an executable's first icon group
// read from the file as data, an icon made from one of its images at a size
// asked for, its size as GetIconInfo gives it (bitmaps the caller deletes),
// and a destroyed icon that no longer draws. On the real window system the
// file is conformance_helper.exe, whose group has a 32- and a 48-pixel image;
// natively the simulated desktop is given the same group.
#include "platform/conformance/check.h"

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
}
