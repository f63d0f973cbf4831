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

// A child process. exitCode is meaningful when finished is 1; output holds
// what the child wrote to stdout and stderr so far (when it is captured),
// without CR characters (text-mode output reaches the pipe with CR LF).
struct WtestChild {
  int started;     // CreateProcess succeeded
  int finished;    // exited within the time given
  DWORD exitCode;
  DWORD processId;
  HANDLE process;
  HANDLE readEnd;
  char output[16384];
  DWORD outputLength;
};

// Moves what the child has written so far into output, without blocking.
static inline void wtest_read(WtestChild* child) {
  DWORD available = 0;
  while (child->readEnd && PeekNamedPipe(child->readEnd, NULL, 0, NULL, &available, NULL) &&
         available) {
    char chunk[1024];
    DWORD got = 0;
    if (!ReadFile(child->readEnd, chunk, sizeof chunk, &got, NULL) || !got) break;
    for (DWORD i = 0; i < got; i++)
      if (chunk[i] != '\r' && child->outputLength < sizeof child->output - 1)
        child->output[child->outputLength++] = chunk[i];
    child->output[child->outputLength] = 0;
  }
}

// Starts a command line with the given CreateProcess flags (CREATE_NEW_CONSOLE,
// for instance). With capture, the child's stdout and stderr go to a pipe
// that wtest_read, wtest_wait_output and wtest_finish read. Returns started.
static inline int wtest_start(const char* commandLine, DWORD flags, int capture,
                              WtestChild* child) {
  memset(child, 0, sizeof *child);
  HANDLE writeEnd = NULL;
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (capture) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    if (!CreatePipe(&child->readEnd, &writeEnd, &inherit, 0)) return 0;
    SetHandleInformation(child->readEnd, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
  }
  PROCESS_INFORMATION process;
  char line[4096];
  lstrcpynA(line, commandLine, sizeof line);
  BOOL created = CreateProcessA(NULL, line, NULL, NULL, capture ? TRUE : FALSE, flags, NULL, NULL,
                                &startup, &process);
  if (writeEnd) CloseHandle(writeEnd);
  if (!created) {
    if (child->readEnd) CloseHandle(child->readEnd);
    child->readEnd = NULL;
    return 0;
  }
  CloseHandle(process.hThread);
  child->started = 1;
  child->process = process.hProcess;
  child->processId = process.dwProcessId;
  return 1;
}

// Waits at most timeoutMs until the output holds text; 1 when it does. Ends
// early, with 0, when the child exits without writing it.
static inline int wtest_wait_output(WtestChild* child, const char* text, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    wtest_read(child);
    if (strstr(child->output, text)) return 1;
    if (!child->process || GetTickCount() - start >= timeoutMs) return 0;
    if (WaitForSingleObject(child->process, 10) == WAIT_OBJECT_0) {
      wtest_read(child);
      return strstr(child->output, text) ? 1 : 0;
    }
  }
}

// Waits at most timeoutMs for the child to exit, reading its output the
// while; kills it at the bound. Closes the handles. Returns finished.
static inline int wtest_finish(WtestChild* child, DWORD timeoutMs) {
  if (!child->process) return 0;
  DWORD start = GetTickCount();
  for (;;) {
    wtest_read(child);
    if (WaitForSingleObject(child->process, 10) == WAIT_OBJECT_0) {
      child->finished = 1;
      break;
    }
    if (GetTickCount() - start >= timeoutMs) break;
  }
  wtest_read(child);
  if (child->finished) {
    GetExitCodeProcess(child->process, &child->exitCode);
  } else {
    TerminateProcess(child->process, 0xDEAD);
    WaitForSingleObject(child->process, 5000);
  }
  if (child->readEnd) CloseHandle(child->readEnd);
  CloseHandle(child->process);
  child->readEnd = NULL;
  child->process = NULL;
  return child->finished;
}

// Runs a command line to its end, at most timeoutMs (killed then).
static inline void wtest_run(const char* commandLine, DWORD timeoutMs, int capture,
                             WtestChild* child) {
  if (wtest_start(commandLine, 0, capture, child)) wtest_finish(child, timeoutMs);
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
