// A dwmapi.dll placed beside the host program is never loaded by the
// plug-in: it takes dwmapi, like every optional library, from the system
// folder. The test copies itself, nuv.dll and the stand-in dwmapi.dll into a
// folder of their own and runs the copy there twice: once loading
// "dwmapi.dll" by its bare name, which must find the stand-in (else the
// plant proves nothing), once starting the plug-in, which must not. Wine 8,
// like Windows for any DLL outside the known ones, takes a dwmapi.dll in the
// program's folder before the system's for a bare name.
#include "platform/wine/helpers.h"

static const char PLANTED_MARK[] = "NuvPlantedDwmapiLoaded";

static int PlantedLoaded(void) {
  HANDLE mark = OpenEventA(SYNCHRONIZE, FALSE, PLANTED_MARK);
  if (!mark) return 0;
  CloseHandle(mark);
  return 1;
}

static void FolderOf(const char* path, char* folder) {
  lstrcpynA(folder, path, MAX_PATH);
  char* slash = strrchr(folder, '\\');
  if (slash) *slash = 0;
}

// In the copy: a bare LoadLibraryA("dwmapi.dll") takes the one beside it.
static void BareNameChild(void) {
  HMODULE dwmapi = LoadLibraryA("dwmapi.dll");
  ok(dwmapi != NULL, "LoadLibraryA(dwmapi.dll) failed: %lu\n", (unsigned long)GetLastError());
  ok(PlantedLoaded(), "the bare name did not load the dwmapi.dll beside the program\n");
  ok(dwmapi && GetProcAddress(dwmapi, "NuvPlantedMarker") != NULL,
     "the module of the bare name has no NuvPlantedMarker\n");
  if (dwmapi) FreeLibrary(dwmapi);
}

// In the copy: the plug-in beside it starts and loads dwmapi from the system
// folder, and the stand-in stays unloaded.
static void PluginChild(void) {
  ok(!PlantedLoaded() && GetModuleHandleA("dwmapi.dll") == NULL,
     "dwmapi.dll is loaded before the plug-in starts\n");
  char pluginPath[MAX_PATH];
  FolderOf(wtest_self_path(), pluginPath);
  lstrcatA(pluginPath, "\\nuv.dll");
  HMODULE plugin;
  PluginInitProc init;
  PluginUnloadProc unload;
  if (!LoadPlugin(pluginPath, &plugin, &init, &unload)) return;
  ok(init(pluginPath, 0) == 1, "TTBEvent_Init is not 1\n");

  ok(!PlantedLoaded(), "the plug-in loaded the dwmapi.dll beside the program\n");
  HMODULE dwmapi = GetModuleHandleA("dwmapi.dll");
  ok(dwmapi != NULL, "the plug-in loaded no dwmapi.dll\n");
  if (dwmapi) {
    ok(GetProcAddress(dwmapi, "NuvPlantedMarker") == NULL, "the loaded dwmapi.dll is the plant\n");
    char path[MAX_PATH], folder[MAX_PATH], system[MAX_PATH], wow64[MAX_PATH];
    GetModuleFileNameA(dwmapi, path, MAX_PATH);
    FolderOf(path, folder);
    GetSystemDirectoryA(system, MAX_PATH);
    // A 32-bit program on 64-bit Windows gets the 32-bit one from SysWOW64.
    if (!GetSystemWow64DirectoryA(wow64, MAX_PATH)) wow64[0] = 0;
    ok(lstrcmpiA(folder, system) == 0 || (wow64[0] && lstrcmpiA(folder, wow64) == 0),
       "dwmapi.dll came from %s, not from %s\n", path, system);
  }

  ok(unload() == 0, "TTBEvent_Unload is not 0\n");
  ok(!PlantedLoaded(), "the stand-in was loaded by the end\n");
  FreeLibrary(plugin);
}

static int CopyInto(const char* folder, const char* source, const char* name) {
  char target[MAX_PATH];
  _snprintf(target, sizeof target, "%s\\%s", folder, name);
  target[MAX_PATH - 1] = 0;
  int copied = CopyFileA(source, target, FALSE) ? 1 : 0;
  ok(copied, "cannot copy %s to %s: %lu\n", source, target, (unsigned long)GetLastError());
  return copied;
}

static void RunCopy(const char* copy, const char* mode) {
  char line[MAX_PATH + 32];
  _snprintf(line, sizeof line, "\"%s\" %s", copy, mode);
  line[sizeof line - 1] = 0;
  static WtestChild child;
  wtest_run(line, 30000, 1, &child);
  ok(child.started && child.finished, "%s: the copy did not run to its end\n", mode);
  ok(child.exitCode == 0, "%s: exit code %lu, output:\n%s\n", mode,
     (unsigned long)child.exitCode, child.output);
  trace("%s: %s", mode, child.output);
}

START_TEST(system_folder) {
  if (wtest_argc() > 1) {
    if (strcmp(wtest_argv()[1], "bare") == 0) BareNameChild();
    if (strcmp(wtest_argv()[1], "plugin") == 0) PluginChild();
    return;
  }

  char plugin[MAX_PATH], planted[MAX_PATH];
  ok(wtest_find_file("nuv.dll", plugin, MAX_PATH), "no nuv.dll beside the test\n");
  ok(wtest_find_file("planted\\dwmapi.dll", planted, MAX_PATH), "no planted\\dwmapi.dll\n");

  char folder[MAX_PATH];
  DWORD length = GetTempPathA(MAX_PATH, folder);
  ok(length > 0 && length < MAX_PATH - 40, "no temporary folder\n");
  lstrcatA(folder, "nuv_planted");
  CreateDirectoryA(folder, NULL);
  char copy[MAX_PATH];
  _snprintf(copy, sizeof copy, "%s\\host.exe", folder);
  copy[MAX_PATH - 1] = 0;
  if (CopyInto(folder, wtest_self_path(), "host.exe") && CopyInto(folder, plugin, "nuv.dll") &&
      CopyInto(folder, planted, "dwmapi.dll")) {
    RunCopy(copy, "bare");
    RunCopy(copy, "plugin");
  }

  const char* names[] = {"host.exe", "nuv.dll", "dwmapi.dll"};
  for (const char* name : names) {
    char path[MAX_PATH];
    _snprintf(path, sizeof path, "%s\\%s", folder, name);
    path[MAX_PATH - 1] = 0;
    DeleteFileA(path);
  }
  RemoveDirectoryA(folder);
}
