// The registry of the simulated desktop, as ADVAPI32's reading functions see
// it: the values of HKEY_CURRENT_USER that a test set, and the keys a
// program opened.
#include <strings.h>

#include <cstring>
#include <map>

#include "platform/sim/state.h"

namespace sim {
namespace {

struct Value {
  DWORD type = 0;
  std::string bytes;
};

// Key paths and value names compare without case.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

struct Registry {
  // Every key of HKEY_CURRENT_USER that exists, with its values.
  std::map<std::string, std::map<std::string, Value, NoCase>, NoCase> keys;
  std::map<HKEY, std::string> open;  // handles not yet closed, and their key
  int opened = 0;                    // for the log names
};

Registry& R() {
  static Registry registry;
  return registry;
}

internal::ResetHook resetRegistry([] { R() = Registry(); });

// The key and every key above it exist, as on Windows.
void MakeKey(const std::string& path) {
  for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
    R().keys[path.substr(0, at)];
  R().keys[path];
}

}  // namespace

void SetRegistryValue(const std::string& key, const std::string& name, DWORD type,
                      const std::string& bytes) {
  MakeKey(key);
  R().keys[key][name] = Value{type, bytes};
}

void SetRegistryDword(const std::string& key, const std::string& name, DWORD value) {
  SetRegistryValue(key, name, REG_DWORD,
                   std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

void RemoveRegistryValue(const std::string& key, const std::string& name) {
  auto it = R().keys.find(key);
  if (it != R().keys.end()) it->second.erase(name);
}

int OpenRegistryKeys() { return static_cast<int>(R().open.size()); }

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;
using sim::internal::Str;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  LogCall("RegOpenKeyExA", {key == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : Arg(key),
                            Str(subKey), Arg(options), Arg(access)});
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // Only HKEY_CURRENT_USER and keys opened below it are modelled.
  std::string path;
  if (key != HKEY_CURRENT_USER) {
    auto it = sim::R().open.find(key);
    if (it == sim::R().open.end()) return ERROR_INVALID_HANDLE;
    path = it->second;
  }
  if (subKey && subKey[0]) path = path.empty() ? subKey : path + "\\" + subKey;
  if (!path.empty() && !sim::R().keys.count(path)) return ERROR_FILE_NOT_FOUND;
  HKEY handle = static_cast<HKEY>(sim::internal::NewHandle());
  sim::internal::SetName(handle, "key" + std::to_string(++sim::R().opened));
  sim::R().open[handle] = path;
  *result = handle;
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
  LogCall("RegQueryValueExA", {Arg(key), Str(name), size ? Arg(*size) : "0"});
  auto open = sim::R().open.find(key);
  if (open == sim::R().open.end()) return ERROR_INVALID_HANDLE;
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  auto values = sim::R().keys.find(open->second);
  if (values == sim::R().keys.end()) return ERROR_FILE_NOT_FOUND;
  auto it = values->second.find(name ? name : "");
  if (it == values->second.end()) return ERROR_FILE_NOT_FOUND;
  const sim::Value& value = it->second;
  if (type) *type = value.type;
  DWORD needed = static_cast<DWORD>(value.bytes.size());
  if (!size) return ERROR_SUCCESS;
  // Without a buffer: the size alone. Too small a buffer: the size it needs.
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, value.bytes.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  LogCall("RegCloseKey", {Arg(key)});
  if (!sim::R().open.erase(key)) return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}
