// Conformance cases of loading libraries from the system folder: the folder
// GetSystemDirectoryA names, LoadLibraryExA with LOAD_LIBRARY_SEARCH_SYSTEM32
// and LoadLibraryA with the full path there giving the same module, and
// missing libraries. Windows before KB2533623 refuses the search flag with
// ERROR_INVALID_PARAMETER; Wine always has it, so only the simulated desktop
// shows the refusal (its own tests).
#include "platform/conformance/check.h"

namespace {

bool SameFolderName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 'a' + 'A') : *a;
    char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 'a' + 'A') : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

void SystemFolder(void) {
  char folder[MAX_PATH];
  UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  CHECK(length > 0 && length < MAX_PATH, "GetSystemDirectoryA gave %u", length);
  if (length == 0 || length >= MAX_PATH) return;
  CHECK_INT(length, strlen(folder));
  CHECK(SameFolderName(folder, "C:\\windows\\system32"), "the system folder is %s", folder);

  // No room for the NUL: the size needed with it, and nothing written.
  char small[MAX_PATH];
  strcpy(small, "untouched");
  CHECK_INT(length + 1, GetSystemDirectoryA(small, length));
  CHECK_STR("untouched", small);
  CHECK_INT(length + 1, GetSystemDirectoryA(small, 1));
  CHECK_STR("untouched", small);
}

void SearchFlagAndFullPathGiveTheSameModule(void) {
  char folder[MAX_PATH];
  UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH - 20) return;
  const char* names[] = {"PSAPI.DLL", "USER32.DLL", "dwmapi.dll", "KERNEL32.DLL"};
  for (const char* name : names) {
    HMODULE searched = LoadLibraryExA(name, NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    CHECK(searched != NULL, "LoadLibraryExA(%s, SEARCH_SYSTEM32) failed: %lu", name,
          (unsigned long)GetLastError());
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\%s", folder, name);
    HMODULE byPath = LoadLibraryA(path);
    CHECK(byPath == searched, "LoadLibraryA(%s) gave another module", path);
    if (name[0] == 'd' && searched) {
      CHECK(GetProcAddress(searched, "DwmGetWindowAttribute") != NULL,
            "dwmapi.dll from the system folder has no DwmGetWindowAttribute");
    }
    if (byPath) CHECK(FreeLibrary(byPath), "FreeLibrary(%s) failed", path);
    if (searched) CHECK(FreeLibrary(searched), "FreeLibrary(%s) failed", name);
  }
}

void MissingLibraries(void) {
  SetLastError(0);
  CHECK(LoadLibraryExA("nuvnosuch.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32) == NULL,
        "a library that does not exist was loaded");
  CHECK_INT(126, GetLastError());  // ERROR_MOD_NOT_FOUND, not the refused flag
  // dwmapi.dll exists, but not in this folder.
  SetLastError(0);
  CHECK(LoadLibraryA("C:\\nuvnosuch\\dwmapi.dll") == NULL, "a full path elsewhere was loaded");
  CHECK_INT(126, GetLastError());
}

}  // namespace

void RunLibrariesConformanceCases(void) {
  SystemFolder();
  SearchFlagAndFullPathGiveTheSameModule();
  MissingLibraries();
}
