// Conformance cases of 64-bit Windows, where the 32-bit plug-in runs under
// WoW64 beside native 64-bit programs: a 64-bit helper program (window64.exe,
// built beside the Wine test programs) on the real window system, a 64-bit
// process of the simulated desktop natively. A 32-bit system has no 64-bit
// programs; there the cases say so and check nothing.
#include "platform/conformance/check.h"
#include "platform/wine64/window64.h"

namespace {

// A native 64-bit program with one window, started for the cases (on the
// simulated desktop, described).
struct Program64 {
  DWORD processId;
  HWND window;
  char path[MAX_PATH];
  HANDLE process;
};

const char kWindow64Title[] = "NuvConformance64";

// Equal but for the case of A to Z: a path as the system reports it may
// differ in case from the one a program was started with.
bool SameText(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 'a' + 'A') : *a;
    char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 'a' + 'A') : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// This process's WoW64 state, asked as the plug-in asks for another
// process's: 1 or 0, -1 when the question fails.
int OwnWow64() {
  HANDLE own = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
  if (!own) return -1;
  BOOL wow64 = FALSE;
  BOOL answered = IsWow64Process(own, &wow64);
  CloseHandle(own);
  return answered ? (wow64 ? 1 : 0) : -1;
}

bool Start64(Program64* program) {
  memset(program, 0, sizeof *program);
#ifdef _WIN32
  if (OwnWow64() != 1) {
    printf("64-bit cases: not under WoW64 (a 32-bit system), nothing to check\n");
    return false;
  }
  // window64.exe is built beside the test programs.
  DWORD length = GetModuleFileNameA(NULL, program->path, MAX_PATH);
  char* slash = length < MAX_PATH ? strrchr(program->path, '\\') : NULL;
  CHECK(slash != NULL, "no folder in the program's path");
  if (!slash) return false;
  lstrcpynA(slash + 1, "window64.exe", (int)(MAX_PATH - (slash + 1 - program->path)));
  char line[MAX_PATH + 64];
  _snprintf(line, sizeof line, "\"%s\" %s 30000 700", program->path, kWindow64Title);
  line[sizeof line - 1] = 0;
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info;
  BOOL created = CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info);
  CHECK(created, "cannot start %s: error %lu", program->path, (unsigned long)GetLastError());
  if (!created) return false;
  CloseHandle(info.hThread);
  program->process = info.hProcess;
  program->processId = info.dwProcessId;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    HWND window = FindWindowA(WINDOW64_CLASS, kWindow64Title);
    DWORD owner = 0;
    if (window && GetWindowThreadProcessId(window, &owner) && owner == program->processId) {
      program->window = window;
      break;
    }
  }
  CHECK(program->window != NULL, "window64.exe showed no window");
  return program->window != NULL;
#else
  strcpy(program->path, "C:\\conformance\\window64.exe");
  program->processId = sim::Add64BitProcess(program->path);
  program->window =
      sim::Window(WINDOW64_CLASS).Title(kWindow64Title).Process(program->processId).Add();
  return true;
#endif
}

void Stop64(Program64* program) {
#ifdef _WIN32
  ConformanceStopProgram(program->window, program->process, 5000);
#else
  if (program->window) sim::Destroy(program->window);
#endif
}

// Under WoW64 a native 64-bit process tells itself apart with IsWow64Process
// (FALSE for it, TRUE for this process) and names its executable with
// QueryFullProcessImageNameA on a handle of the least access; a buffer with
// no room for the NUL is an error, never a cut path. PSAPI cannot read its
// module list from here. A message sent to its window is answered at once.
void SixtyFourBitProcesses() {
  Program64 program;
  if (!Start64(&program)) return;
  CHECK_INT(1, OwnWow64());
  DWORD owner = 0;
  GetWindowThreadProcessId(program.window, &owner);
  CHECK_INT(program.processId, owner);

  HANDLE limited = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, program.processId);
  CHECK(limited != NULL, "OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION): error %lu",
        (unsigned long)GetLastError());
  if (limited) {
    BOOL wow64 = TRUE;
    CHECK_INT(TRUE, IsWow64Process(limited, &wow64));
    CHECK_INT(FALSE, wow64);

    char name[MAX_PATH + 1];
    memset(name, 'X', sizeof name);
    DWORD size = MAX_PATH;
    CHECK_INT(TRUE, QueryFullProcessImageNameA(limited, 0, name, &size));
    CHECK(SameText(name, program.path), "image name \"%s\", started as \"%s\"", name,
          program.path);
    CHECK_INT(strlen(name), size);

    DWORD length = (DWORD)strlen(program.path);
    memset(name, 'X', sizeof name);
    size = length;
    SetLastError(0);
    CHECK_INT(FALSE, QueryFullProcessImageNameA(limited, 0, name, &size));
    CHECK_INT(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    CloseHandle(limited);
  }

  // This process's own image name is its module file name.
  HANDLE own = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
  if (own) {
    char self[MAX_PATH], name[MAX_PATH];
    GetModuleFileNameA(NULL, self, MAX_PATH);
    DWORD size = MAX_PATH;
    CHECK_INT(TRUE, QueryFullProcessImageNameA(own, 0, name, &size));
    CHECK(SameText(name, self), "own image name \"%s\", module \"%s\"", name, self);
    CloseHandle(own);
  }

  HMODULE psapi = LoadLibraryA("PSAPI.DLL");
  EnumProcessModulesProc enumModules =
      psapi ? (EnumProcessModulesProc)(void (*)(void))GetProcAddress(psapi, "EnumProcessModules")
            : NULL;
  CHECK(enumModules != NULL, "no EnumProcessModules");
  HANDLE full = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, program.processId);
  CHECK(full != NULL, "OpenProcess for PSAPI: error %lu", (unsigned long)GetLastError());
  if (full && enumModules) {
    HMODULE module = NULL;
    DWORD needed = 0;
    SetLastError(0);
    CHECK_INT(FALSE, enumModules(full, &module, sizeof module, &needed));
    // Windows documents ERROR_PARTIAL_COPY for this; Wine 8 gives
    // ERROR_NOACCESS. Only the failure matters to the task list.
    CHECK_INT(ConformanceOnWine() ? ERROR_NOACCESS : ERROR_PARTIAL_COPY, GetLastError());
  }
  if (full) CloseHandle(full);
  if (psapi) FreeLibrary(psapi);

  DWORD_PTR result = 1;
  DWORD before = GetTickCount();
  CHECK(SendMessageTimeoutA(program.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0,
        "WM_NULL to the 64-bit window not answered: error %lu", (unsigned long)GetLastError());
  CHECK(GetTickCount() - before < 2000, "WM_NULL took %lu ms",
        (unsigned long)(GetTickCount() - before));
  Stop64(&program);
}

}  // namespace

void RunWow64ConformanceCases(void) { SixtyFourBitProcesses(); }
