// Checks for the conformance cases, which run unchanged against the simulated
// desktop (native build) and against the real window system (Wine build).
#pragma once

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/platform.h"

#ifndef _WIN32
#include "platform/sim/sim.h"
#endif

// This program's instance, for the window classes and windows of the cases.
inline HINSTANCE ConformanceInstance() {
#ifdef _WIN32
  return GetModuleHandleA(NULL);
#else
  return sim::PluginModule();
#endif
}

// Whether the real window system under test is Wine (never natively).
inline bool ConformanceOnWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != NULL;
#else
  return false;
#endif
}

#ifdef _WIN32
// Closes a helper program's window, waits at most closeMs for the program to
// end (kills it then) and closes the process handle.
inline void ConformanceStopProgram(HWND window, HANDLE process, DWORD closeMs) {
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  if (!process) return;
  if (WaitForSingleObject(process, closeMs) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
}
#endif

inline int& ConformanceFailureCount() {
  static int failures = 0;
  return failures;
}

inline int& ConformanceCheckCount() {
  static int checks = 0;
  return checks;
}

// Prints where a check failed, the condition and the actual values, and
// counts the failure.
inline void ConformanceFailed(const char* file, int line, const char* condition, const char* format,
                              ...) {
  ++ConformanceFailureCount();
  printf("%s:%d: check failed: %s: ", file, line, condition);
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  printf("\n");
  fflush(stdout);
}

// CHECK(condition, format, ...): the format and its arguments describe the
// actual values, printed when the condition does not hold.
#define CHECK(condition, ...)                                                        \
  do {                                                                               \
    ++ConformanceCheckCount();                                                       \
    if (!(condition)) ConformanceFailed(__FILE__, __LINE__, #condition, __VA_ARGS__); \
  } while (0)

// CHECK_INT(expected, actual): integers of any width, compared as long long.
#define CHECK_INT(expected, actual)                                                  \
  do {                                                                               \
    long long checkExpected_ = (long long)(expected);                                \
    long long checkActual_ = (long long)(actual);                                    \
    ++ConformanceCheckCount();                                                       \
    if (checkExpected_ != checkActual_)                                              \
      ConformanceFailed(__FILE__, __LINE__, #actual " == " #expected,                \
                        "expected %lld, got %lld", checkExpected_, checkActual_);    \
  } while (0)

// CHECK_STR(expected, actual): NUL-terminated strings.
#define CHECK_STR(expected, actual)                                                  \
  do {                                                                               \
    const char* checkExpected_ = (expected);                                         \
    const char* checkActual_ = (actual);                                             \
    ++ConformanceCheckCount();                                                       \
    if (strcmp(checkExpected_, checkActual_) != 0)                                   \
      ConformanceFailed(__FILE__, __LINE__, #actual " == " #expected,                \
                        "expected \"%s\", got \"%s\"", checkExpected_, checkActual_); \
  } while (0)

// A full path for a scratch file of the cases.
inline void TestFilePath(const char* name, char* path, DWORD size) {
#ifdef _WIN32
  DWORD length = GetTempPathA(size, path);
  if (length == 0 || length >= size) length = 0;
  path[length] = '\0';
  lstrcpynA(path + length, name, (int)(size - length));
#else
  snprintf(path, size, "C:\\conformance\\%s", name);
#endif
}

inline void WriteTestFile(const char* path, const char* text) {
#ifdef _WIN32
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    printf("cannot create %s\n", path);
    ++ConformanceFailureCount();
    return;
  }
  DWORD written = 0;
  WriteFile(file, text, (DWORD)strlen(text), &written, NULL);
  CloseHandle(file);
#else
  sim::WriteFile(path, text);
#endif
}

inline void RemoveTestFile(const char* path) {
#ifdef _WIN32
  DeleteFileA(path);
#else
  sim::RemoveFile(path);
#endif
}

// Runs every case; returns the number of failed checks.
int RunConformanceCases(void);
// The cases of 64-bit Windows (wow64_cases.cpp), run by RunConformanceCases.
void RunWow64ConformanceCases(void);
// Threads, processes and the window system's extras (process_cases.cpp).
void RunProcessConformanceCases(void);
// SendMessageCallbackA: when, where and whether its callback runs
// (callback_cases.cpp).
void RunCallbackConformanceCases(void);
void RunIconConformanceCases(void);
// Process handles that tell whether the process runs, children of another
// process (cache_cases.cpp).
void RunCacheConformanceCases(void);
// The window manager's thumbnails, PW_RENDERFULLCONTENT and the system
// version (dwm_cases.cpp).
void RunDwmConformanceCases(void);
// Monitors, the pointer and DPI awareness (monitor_cases.cpp).
void RunMonitorConformanceCases(void);
// Titles outside the ANSI code page (titles_cases.cpp).
void RunTitlesConformanceCases(void);
// Threads that stop answering for a while (hung_cases.cpp).
void RunHungConformanceCases(void);
// Loading libraries from the system folder (libraries_cases.cpp).
void RunLibrariesConformanceCases(void);
// Event hooks, a minimized window's place, the registry, high contrast, class
// backgrounds and window corners (look_cases.cpp).
void RunLookConformanceCases(void);
// Low-level hooks on threads of their own, SendInput, the key state
// (hookthread_cases.cpp).
void RunHookThreadConformanceCases(void);
// Ctrl+Alt+Tab at a low-level hook, a popup taking the foreground, keys to
// text and lower case (sticky_cases.cpp).
void RunStickyConformanceCases(void);
// Active Accessibility: standard objects, marshaling and apartments
// (access_cases.cpp).
void RunAccessConformanceCases(void);
