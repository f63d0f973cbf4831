// Header-only harness for the Wine test programs, in the manner of Wine's own
// tests: ok(), skip(), trace(), child processes with a bounded wait, files
// beside the exe, and a closing "N passed, N failed" line.
//
// A test program is one .cpp file:
//
//   #include "platform/wine/wtest.h"
//   START_TEST(plugin_info) {
//     if (wtest_argc() >= 3 && !strcmp(wtest_argv()[1], "child")) { ...; return; }
//     ok(x == 1, "x is %d\n", x);
//   }
//
// The exit code is the number of failures (at most 255, so that it survives
// the trip through Wine to the Unix exit status).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ---- counters and output ----

static inline LONG* wtest_counter(int which) {
  static LONG counters[3]; // passed, failed, skipped
  return &counters[which];
}

static inline CRITICAL_SECTION* wtest_lock(void) {
  static CRITICAL_SECTION lock;
  static LONG ready;
  if (InterlockedCompareExchange(&ready, 1, 0) == 0) {
    InitializeCriticalSection(&lock);
    InterlockedExchange(&ready, 2);
  }
  while (ready != 2) Sleep(0);
  return &lock;
}

static inline const char* wtest_basename(const char* file) {
  const char* name = file;
  for (const char* p = file; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

static inline void wtest_vprint(const char* file, int line, const char* kind, const char* fmt,
                                va_list args) {
  EnterCriticalSection(wtest_lock());
  printf("%s:%d: %s", wtest_basename(file), line, kind);
  vprintf(fmt, args);
  size_t n = strlen(fmt);
  if (n == 0 || fmt[n - 1] != '\n') printf("\n");
  fflush(stdout);
  LeaveCriticalSection(wtest_lock());
}

// Counts one check; prints the message only when the check fails.
static inline int wtest_ok_at(const char* file, int line, int condition, const char* fmt, ...) {
  if (condition) {
    InterlockedIncrement(wtest_counter(0));
    return 1;
  }
  InterlockedIncrement(wtest_counter(1));
  va_list args;
  va_start(args, fmt);
  wtest_vprint(file, line, "Test failed: ", fmt, args);
  va_end(args);
  return 0;
}

static inline void wtest_trace_at(const char* file, int line, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  wtest_vprint(file, line, "", fmt, args);
  va_end(args);
}

static inline void wtest_skip_at(const char* file, int line, const char* fmt, ...) {
  InterlockedIncrement(wtest_counter(2));
  va_list args;
  va_start(args, fmt);
  wtest_vprint(file, line, "Tests skipped: ", fmt, args);
  va_end(args);
}

#define ok(condition, ...) wtest_ok_at(__FILE__, __LINE__, (condition) ? 1 : 0, __VA_ARGS__)
#define trace(...) wtest_trace_at(__FILE__, __LINE__, __VA_ARGS__)
#define skip(...) wtest_skip_at(__FILE__, __LINE__, __VA_ARGS__)

static inline int wtest_failures(void) { return (int)*wtest_counter(1); }

// ---- the program's own arguments ----

static inline int* wtest_argc_cell(void) {
  static int argc;
  return &argc;
}
static inline char*** wtest_argv_cell(void) {
  static char** argv;
  return &argv;
}
static inline int wtest_argc(void) { return *wtest_argc_cell(); }
static inline char** wtest_argv(void) { return *wtest_argv_cell(); }

// ---- where the test runs ----

// True under Wine (ntdll exports wine_get_version there). Tests use it only
// to name a known difference of Wine, never to skip a check silently.
static inline int wtest_running_on_wine(void) {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") ? 1 : 0;
}

// Full path of this program.
static inline const char* wtest_self_path(void) {
  static char path[MAX_PATH];
  if (!path[0]) GetModuleFileNameA(NULL, path, MAX_PATH);
  return path;
}

static inline int wtest_file_exists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Full path of a file that ships beside this program (nuv.dll, nuvhost.exe, a
// helper exe); falls back to the install folder ..\dist. Returns 1 when the
// file exists; out holds the beside-the-exe path otherwise.
static inline int wtest_find_file(const char* name, char* out, DWORD size) {
  char dir[MAX_PATH];
  lstrcpynA(dir, wtest_self_path(), MAX_PATH);
  char* slash = strrchr(dir, '\\');
  if (slash) slash[1] = 0;
  else dir[0] = 0;
  char candidate[MAX_PATH];
  _snprintf(candidate, sizeof candidate, "%s..\\dist\\%s", dir, name);
  candidate[MAX_PATH - 1] = 0;
  char beside[MAX_PATH];
  _snprintf(beside, sizeof beside, "%s%s", dir, name);
  beside[MAX_PATH - 1] = 0;
  if (wtest_file_exists(beside)) {
    lstrcpynA(out, beside, (int)size);
    return 1;
  }
  if (wtest_file_exists(candidate)) {
    GetFullPathNameA(candidate, size, out, NULL);
    return 1;
  }
  lstrcpynA(out, beside, (int)size);
  return 0;
}

// ---- child processes ----

// Result of a child run. exitCode is meaningful when finished is 1; output
// holds what the child wrote to stdout and stderr (when it was captured), with
// CR LF turned into LF.
struct WtestChild {
  int started;     // CreateProcess succeeded
  int finished;    // exited within the time given
  DWORD exitCode;
  char output[16384];
  DWORD outputLength;
};

// Runs a command line, waits at most timeoutMs, and kills the child when it
// runs longer. With capture, the child's stdout and stderr go to a pipe that
// is read while it runs.
static inline void wtest_run(const char* commandLine, DWORD timeoutMs, int capture,
                             WtestChild* child) {
  memset(child, 0, sizeof *child);
  HANDLE readEnd = NULL, writeEnd = NULL;
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (capture) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
  }
  PROCESS_INFORMATION process;
  char line[4096];
  lstrcpynA(line, commandLine, sizeof line);
  BOOL created = CreateProcessA(NULL, line, NULL, NULL, capture ? TRUE : FALSE, 0, NULL, NULL,
                                &startup, &process);
  if (writeEnd) CloseHandle(writeEnd);
  if (!created) {
    if (readEnd) CloseHandle(readEnd);
    return;
  }
  child->started = 1;
  DWORD start = GetTickCount();
  for (;;) {
    if (readEnd) {
      DWORD available = 0;
      while (PeekNamedPipe(readEnd, NULL, 0, NULL, &available, NULL) && available) {
        char chunk[1024];
        DWORD got = 0;
        if (!ReadFile(readEnd, chunk, sizeof chunk, &got, NULL) || !got) break;
        DWORD room = sizeof child->output - 1 - child->outputLength;
        if (got > room) got = room;
        memcpy(child->output + child->outputLength, chunk, got);
        child->outputLength += got;
      }
    }
    DWORD elapsed = GetTickCount() - start;
    DWORD wait = WaitForSingleObject(process.hProcess, 10);
    if (wait == WAIT_OBJECT_0) {
      child->finished = 1;
      break;
    }
    if (elapsed >= timeoutMs) break;
  }
  if (child->finished) {
    // Drain what the child wrote just before it ended.
    DWORD available = 0;
    while (readEnd && PeekNamedPipe(readEnd, NULL, 0, NULL, &available, NULL) && available) {
      char chunk[1024];
      DWORD got = 0;
      if (!ReadFile(readEnd, chunk, sizeof chunk, &got, NULL) || !got) break;
      DWORD room = sizeof child->output - 1 - child->outputLength;
      if (got > room) got = room;
      memcpy(child->output + child->outputLength, chunk, got);
      child->outputLength += got;
    }
    GetExitCodeProcess(process.hProcess, &child->exitCode);
  } else {
    TerminateProcess(process.hProcess, 0xDEAD);
    WaitForSingleObject(process.hProcess, 5000);
  }
  // Text-mode output reaches the pipe with CR LF; tests compare with LF.
  DWORD kept = 0;
  for (DWORD i = 0; i < child->outputLength; i++)
    if (!(child->output[i] == '\r' && i + 1 < child->outputLength && child->output[i + 1] == '\n'))
      child->output[kept++] = child->output[i];
  child->outputLength = kept;
  child->output[child->outputLength] = 0;
  if (readEnd) CloseHandle(readEnd);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Runs a program with arguments and returns its exit code, or -1 when it
// could not start or did not end within timeoutMs (it is killed then).
static inline int wtest_run_child(const char* commandLine, DWORD timeoutMs) {
  static WtestChild child;
  wtest_run(commandLine, timeoutMs, 0, &child);
  return child.started && child.finished ? (int)child.exitCode : -1;
}

// Runs this same program again with the given arguments (the helper-process
// habit of Wine's tests); exit code as wtest_run_child.
static inline int wtest_run_self(const char* arguments, DWORD timeoutMs) {
  char line[4096];
  _snprintf(line, sizeof line, "\"%s\" %s", wtest_self_path(), arguments);
  line[sizeof line - 1] = 0;
  return wtest_run_child(line, timeoutMs);
}

// ---- the program's main ----

static inline LONG WINAPI wtest_on_crash(EXCEPTION_POINTERS* info) {
  printf("unhandled exception 0x%08lx at %p\n",
         (unsigned long)info->ExceptionRecord->ExceptionCode,
         info->ExceptionRecord->ExceptionAddress);
  printf("%ld passed, %ld failed\n", (long)*wtest_counter(0), (long)*wtest_counter(1) + 1);
  fflush(stdout);
  ExitProcess(255);
  return EXCEPTION_EXECUTE_HANDLER;
}

static inline int wtest_main(int argc, char** argv, void (*body)(void)) {
  *wtest_argc_cell() = argc;
  *wtest_argv_cell() = argv;
  setvbuf(stdout, NULL, _IONBF, 0);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(wtest_on_crash);
  body();
  LONG skipped = *wtest_counter(2);
  if (skipped) printf("%ld skipped\n", (long)skipped);
  printf("%ld passed, %ld failed\n", (long)*wtest_counter(0), (long)*wtest_counter(1));
  fflush(stdout);
  int failures = wtest_failures();
  return failures > 255 ? 255 : failures;
}

#define START_TEST(name)                                                      \
  static void wtest_body_##name(void);                                        \
  int main(int argc, char** argv) { return wtest_main(argc, argv, wtest_body_##name); } \
  static void wtest_body_##name(void)
