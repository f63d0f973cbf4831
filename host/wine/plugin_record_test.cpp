// nuv.dll seen as the host sees it: the information record byte by byte, its
// heap blocks, the trivial exports and the stdcall convention of all six.
#include "platform/wine/wtest.h"

// Drives the plug-in through raw export pointers and inspects the memory it hands back. The
// START_TEST body at the end fills the module handle, the path and three export pointers before
// the first case runs, and the cases call through these without checking them again. The record
// cases get a block through Init, pass it to CheckRecord and give it back through freePluginInfo.
// TestStdcall instead calls the exports through CallAndMeasure, which compares the stack pointer
// before and after. Pointers travel as DWORDs throughout, so the code holds only for a 32-bit
// process.
typedef BYTE* (WINAPI* InitPluginInfoProc)(char* fileName);
typedef void (WINAPI* FreePluginInfoProc)(BYTE* info);
typedef BOOL (WINAPI* ExecuteProc)(int command, HWND window);

static HMODULE plugin;
static char pluginPath[MAX_PATH];
static InitPluginInfoProc initPluginInfo;
static FreePluginInfoProc freePluginInfo;
static ExecuteProc execute;

static WORD WordAt(const BYTE* info, int offset) {
  WORD value;
  memcpy(&value, info + offset, sizeof value);
  return value;
}
// The pointers at offsets 2 and 6 are not on four-byte boundaries; memcpy reads them without
// assuming alignment.
static DWORD DwordAt(const BYTE* info, int offset) {
  DWORD value;
  memcpy(&value, info + offset, sizeof value);
  return value;
}
// A stored 0 comes out as NULL, which callers test before they follow the pointer.
static const char* BlockAt(const BYTE* info, int offset) {
  return (const char*)(UINT_PTR)DwordAt(info, offset);
}
// The plug-in's blocks come from the process heap: their size is known there.
static SIZE_T HeapBlockSize(const void* block) {
  // HeapSize gives the size asked for at allocation, not a rounded one, so callers can compare it
  // exactly.
  return HeapSize(GetProcessHeap(), 0, block);
}

// Calls fn with count 32-bit arguments and reports how many bytes of them the
// callee left on the stack: 0 for stdcall, 4 x count for cdecl.
extern "C" DWORD __cdecl CallAndMeasure(void* fn, int count, const DWORD* args, DWORD* leftBytes);
// On entry fn is at 8(%ebp), count at 12, args at 16 and leftBytes at 20. The loop pushes from
// args[count - 1] down to args[0], so the first argument ends on top; a count of 0 pushes nothing.
// %edi keeps the stack pointer from before the pushes, and both conventions preserve it across the
// call. With two arguments, a cdecl callee leaves %edi - %esp = 8 and a stdcall one 0. Restoring
// %esp from %edi makes the pops right in either case, and %eax is not touched afterwards, so the
// callee's result is returned.
__asm__(
    ".text\n"
    ".globl _CallAndMeasure\n"
    "_CallAndMeasure:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 12(%ebp), %ecx\n"
    "  movl 16(%ebp), %esi\n"
    "  movl %esp, %edi\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  pushl -4(%esi,%ecx,4)\n"
    "  decl %ecx\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *8(%ebp)\n"
    "  movl %edi, %ecx\n"
    "  subl %esp, %ecx\n"
    "  movl %edi, %esp\n"
    "  movl 20(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

// A caller-cleans function, to show that the probe sees the difference.
extern "C" __attribute__((noinline, cdecl)) int CdeclTwo(int a, int b) { return a + b; }

// Every field of a record for file, with the version given.
static void CheckRecord(int line, const BYTE* info, const char* file, DWORD ms, DWORD ls) {
  if (!ok(info != NULL, "line %d: no record\n", line)) return;
  // The last field is a DWORD at offset 28, so a record without trailing padding takes 28 + 4 = 32
  // bytes.
  ok(HeapBlockSize(info) == 32, "line %d: record block of %lu bytes\n", line,
     (unsigned long)HeapBlockSize(info));
  ok(WordAt(info, 0) == 0, "line %d: offset 0 is %u\n", line, WordAt(info, 0));
  const char* name = BlockAt(info, 2);
  if (ok(name != NULL, "line %d: no name block\n", line)) {
    ok(HeapBlockSize(name) == 4, "line %d: name block of %lu bytes\n", line,
       (unsigned long)HeapBlockSize(name));
    // Four bytes take in the terminating zero, so a longer name starting with Nuv fails too; %.4s
    // keeps the message inside the block.
    ok(memcmp(name, "Nuv", 4) == 0, "line %d: name is \"%.4s\"\n", line, name);
  }
  const char* copy = BlockAt(info, 6);
  if (ok(copy != NULL, "line %d: no file-name block\n", line)) {
    ok(copy != file, "line %d: the record points at the caller's string\n", line);
    ok(strcmp(copy, file) == 0, "line %d: file name \"%s\"\n", line, copy);
    // The block holds the text and its zero and no more: an empty name needs exactly 1 byte.
    ok(HeapBlockSize(copy) == strlen(file) + 1, "line %d: file-name block of %lu bytes\n", line,
       (unsigned long)HeapBlockSize(copy));
  }
  ok(WordAt(info, 10) == 0, "line %d: offset 10 is %u\n", line, WordAt(info, 10));
  ok(DwordAt(info, 12) == ms, "line %d: version high 0x%08lx\n", line,
     (unsigned long)DwordAt(info, 12));
  ok(DwordAt(info, 16) == ls, "line %d: version low 0x%08lx\n", line,
     (unsigned long)DwordAt(info, 16));
  ok(DwordAt(info, 20) == 0, "line %d: %lu commands\n", line, (unsigned long)DwordAt(info, 20));
  ok(DwordAt(info, 24) == 0, "line %d: command block 0x%08lx\n", line,
     (unsigned long)DwordAt(info, 24));
  ok(DwordAt(info, 28) == 0, "line %d: offset 28 is 0x%08lx\n", line,
     (unsigned long)DwordAt(info, 28));
}

// The buffer is static and overwritten by the next call. A record that kept this pointer instead
// of a copy would show the second name when TestTwoRecords checks the first record.
static BYTE* Init(const char* file) {
  static char text[MAX_PATH];
  lstrcpynA(text, file, sizeof text);
  return initPluginInfo(text);
}

static void TestRecord(void) {
  BYTE* info = Init(pluginPath);
  // High 0x00010000 and low 0x00000001 split into the words 1, 0, 0 and 1, that is version
  // 1.0.0.1.
  CheckRecord(__LINE__, info, pluginPath, 0x00010000, 0x00000001);
  if (info) freePluginInfo(info);
}

static void TestTwoRecords(void) {
  char other[MAX_PATH];
  GetTempPathA(MAX_PATH, other);
  lstrcatA(other, "nuv-second.dll");
  BYTE* first = Init(pluginPath);
  BYTE* second = Init(other);  // a file that does not exist: no version
  ok(first != second, "one record for two calls\n");
  CheckRecord(__LINE__, first, pluginPath, 0x00010000, 0x00000001);
  CheckRecord(__LINE__, second, other, 0, 0);
  // Each record needs a name block of its own, because freeing one record must not take the
  // other's name away.
  if (first && second) ok(BlockAt(first, 2) != BlockAt(second, 2), "shared name block\n");
  if (second) freePluginInfo(second);
  // The first record is checked again after the second is freed, to show that the release touched
  // nothing it still uses.
  CheckRecord(__LINE__, first, pluginPath, 0x00010000, 0x00000001);
  if (first) freePluginInfo(first);
}

static void TestWithoutVersionResource(void) {
  // A file of our own making: plain text, no resources at all.
  char plain[MAX_PATH];
  GetTempPathA(MAX_PATH, plain);
  lstrcatA(plain, "nuv-plain.dll");
  HANDLE file = CreateFileA(plain, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written = 0;
  // 12 characters and the line end make 14 bytes; the string's zero is not written.
  WriteFile(file, "not an image\r\n", 14, &written, NULL);
  // The file was opened with no sharing, so it must be closed before others can read it.
  CloseHandle(file);
  DWORD unused;
  // Confirms the premise of the case: zeros in the record then stem from a file without version
  // data.
  ok(GetFileVersionInfoSizeA(plain, &unused) == 0, "the plain file has version information\n");

  BYTE* info = Init(plain);
  CheckRecord(__LINE__, info, plain, 0, 0);
  if (info) freePluginInfo(info);
  DeleteFileA(plain);
}

static void TestEmptyFileName(void) {
  BYTE* info = Init("");
  CheckRecord(__LINE__, info, "", 0, 0);
  if (info) freePluginInfo(info);
}

static void TestExecuteAndFreeOfNull(void) {
  ok(execute(0, NULL) == 1, "Execute(0, NULL) is not 1\n");
  ok(execute(5, GetDesktopWindow()) == 1, "Execute(5, desktop) is not 1\n");
  ok(execute(-1, (HWND)(UINT_PTR)0xdeadbeef) == 1, "Execute(-1, bad window) is not 1\n");
  freePluginInfo(NULL);
  // Reached only if the call came back; a crash on NULL would end the program first.
  ok(1, "FreePluginInfo(NULL) returned\n");
}

// Each export removes its own arguments from the stack.
static void TestStdcall(void) {
  DWORD left = 0xffffffff;
  DWORD none[3] = {0, 0, 0};

  // The probe itself tells the conventions apart.
  DWORD two[2] = {2, 3};
  // The expected values are 2 + 3 = 5 and 2 x 4 = 8 bytes.
  DWORD sum = CallAndMeasure((void*)CdeclTwo, 2, two, &left);
  ok(sum == 5 && left == 8, "probe: cdecl gave %lu, %lu bytes left\n", (unsigned long)sum,
     (unsigned long)left);

  struct Case {
    const char* name;
    int count;
    const DWORD* args;
  };
  static char fileName[] = "C:\\nuv-probe.dll";
  DWORD fileArg[1] = {(DWORD)(UINT_PTR)fileName};
  DWORD executeArgs[2] = {7, 0};
  DWORD hookArgs[3] = {WM_KEYDOWN, VK_TAB, 0};
  const Case cases[] = {
      {"TTBEvent_Execute", 2, executeArgs},
      {"TTBEvent_WindowsHook", 3, hookArgs},
      {"TTBEvent_FreePluginInfo", 1, none},
      {"TTBEvent_Unload", 0, none},  // not started: stops nothing
  };
  for (const Case& c : cases) {
    void* fn = (void*)GetProcAddress(plugin, c.name);
    if (!ok(fn != NULL, "%s is not exported\n", c.name)) continue;
    // Reset for each export, so that a 0 from the previous one cannot pass for this one's result.
    left = 0xffffffff;
    CallAndMeasure(fn, c.count, c.args, &left);
    ok(left == 0, "%s left %lu bytes on the stack\n", c.name, (unsigned long)left);
  }

  left = 0xffffffff;
  // The record's address comes back as a DWORD and is turned into a pointer again, so that it can
  // be freed.
  BYTE* info = (BYTE*)(UINT_PTR)CallAndMeasure((void*)initPluginInfo, 1, fileArg, &left);
  ok(left == 0, "TTBEvent_InitPluginInfo left %lu bytes on the stack\n", (unsigned long)left);
  if (info) freePluginInfo(info);

  // Init with its two arguments, then Unload: a full start and stop.
  void* initFn = (void*)GetProcAddress(plugin, "TTBEvent_Init");
  void* unloadFn = (void*)GetProcAddress(plugin, "TTBEvent_Unload");
  if (ok(initFn && unloadFn, "Init or Unload is not exported\n")) {
    DWORD initArgs[2] = {(DWORD)(UINT_PTR)fileName, 0x1234};
    left = 0xffffffff;
    DWORD started = CallAndMeasure(initFn, 2, initArgs, &left);
    ok(started == 1, "TTBEvent_Init gave %lu\n", (unsigned long)started);
    ok(left == 0, "TTBEvent_Init left %lu bytes on the stack\n", (unsigned long)left);
    left = 0xffffffff;
    CallAndMeasure(unloadFn, 0, none, &left);
    ok(left == 0, "TTBEvent_Unload left %lu bytes on the stack\n", (unsigned long)left);
  }
}

START_TEST(plugin_record) {
  if (!wtest_find_file("nuv.dll", pluginPath, sizeof pluginPath)) {
    ok(0, "nuv.dll not found at %s\n", pluginPath);
    return;
  }
  plugin = LoadLibraryA(pluginPath);
  if (!ok(plugin != NULL, "LoadLibraryA(%s) failed: %lu\n", pluginPath, GetLastError())) return;
  initPluginInfo = (InitPluginInfoProc)(void*)GetProcAddress(plugin, "TTBEvent_InitPluginInfo");
  freePluginInfo = (FreePluginInfoProc)(void*)GetProcAddress(plugin, "TTBEvent_FreePluginInfo");
  execute = (ExecuteProc)(void*)GetProcAddress(plugin, "TTBEvent_Execute");
  if (!ok(initPluginInfo && freePluginInfo && execute, "exports missing\n")) return;

  TestRecord();
  TestTwoRecords();
  TestWithoutVersionResource();
  TestEmptyFileName();
  TestExecuteAndFreeOfNull();
  TestStdcall();
  // The export pointers are dead from here on, so each case must have freed its records before
  // this.
  FreeLibrary(plugin);
}
