// GetModuleFileNameA: the paths of the modules in the host's process (the
// plug-in's path can be changed by a test, or its query made to fail).
#include <cstring>
#include <string>

#include "platform/sim/internal.h"

namespace sim {
namespace {

const char kDefaultPluginPath[] = "C:\\TTBase\\Plugins\\nuv.dll";
const char kHostPath[] = "C:\\TTBase\\TTBase.exe";

struct ModulePaths {
  std::string pluginPath = kDefaultPluginPath;
  bool failModuleFileName = false;
};

ModulePaths& State() {
  static ModulePaths paths;
  return paths;
}

void ResetModulePaths() { State() = ModulePaths(); }

internal::ResetHook resetModulePaths(ResetModulePaths);

}  // namespace

const char* PluginPath() { return State().pluginPath.c_str(); }

void SetPluginPath(const std::string& path) { State().pluginPath = path; }

void FailModuleFileName(bool fail) { State().failModuleFileName = fail; }

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  LogCall("GetModuleFileNameA", {Arg(module), Arg((long long)size)});
  sim::ModulePaths& files = sim::State();
  std::string path;
  if (module == sim::PluginModule()) {
    if (files.failModuleFileName) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = files.pluginPath;
  } else if (module == nullptr) {
    path = sim::kHostPath;
  } else {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD length = DWORD(path.size());
  if (length >= size) {
    // Too small: as many characters as fit before a terminator, the result
    // is the buffer size and the error says why.
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, path.data(), length + 1);
  return length;
}

