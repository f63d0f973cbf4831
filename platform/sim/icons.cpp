// Icon handles (which are live, their sizes, DestroyIcon, GetIconInfo) and
// the icon resources of executables read as data files.
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sim/internal.h"
#include "platform/sim/sim.h"

namespace sim {
namespace {

struct IconRecord {
  int size = 32;
  bool shared = false;     // the system's: DestroyIcon leaves it
  bool made = false;       // CreateIconFromResourceEx: its caller owns it
  bool destroyed = false;
};

struct Resource {
  std::vector<BYTE> bytes;
};

struct IconState {
  std::unordered_map<const void*, IconRecord> icons;
  // Executables' first icon group: the widths of its images, by path
  // (compared without case, '/' as '\\').
  std::map<std::string, std::vector<int>> groups;
  std::unordered_map<const void*, std::string> dataFiles;  // module -> path
  std::unordered_map<const void*, Resource> resources;     // HRSRC (and its HGLOBAL)
};

IconState& S() {
  static IconState state;
  return state;
}

internal::ResetHook resetIcons([] { S() = IconState(); });

std::string Normal(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '/' ? '\\' : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return out;
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Put16(std::vector<BYTE>& out, int value) {
  out.push_back(BYTE(value & 0xFF));
  out.push_back(BYTE((value >> 8) & 0xFF));
}
void Put32(std::vector<BYTE>& out, long value) {
  Put16(out, int(value & 0xFFFF));
  Put16(out, int((value >> 16) & 0xFFFF));
}

// An icon image as an RT_ICON resource holds it: a BITMAPINFOHEADER of twice
// the height (colour and mask), 32-bit colours, then a 1-bit mask.
std::vector<BYTE> IconImage(int width) {
  std::vector<BYTE> out;
  Put32(out, 40);
  Put32(out, width);
  Put32(out, 2 * width);
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; i++) Put32(out, 0);
  out.resize(out.size() + size_t(width) * width * 4 + size_t((width + 31) / 32 * 4) * width);
  return out;
}

int ImageBytes(int width) { return int(IconImage(width).size()); }

// GRPICONDIR: reserved, type 1, count; then GRPICONDIRENTRY of 14 bytes
// each: width and height (0 for 256), colours, reserved, planes, bits,
// bytes in the image, its RT_ICON id (1, 2, ... in order).
std::vector<BYTE> GroupDirectory(const std::vector<int>& widths) {
  std::vector<BYTE> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, int(widths.size()));
  for (size_t i = 0; i < widths.size(); i++) {
    BYTE side = BYTE(widths[i] >= 256 ? 0 : widths[i]);
    out.push_back(side);
    out.push_back(side);
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, ImageBytes(widths[i]));
    Put16(out, int(i + 1));
  }
  return out;
}

const std::vector<int>* GroupOf(HMODULE module) {
  auto file = S().dataFiles.find(module);
  if (file == S().dataFiles.end()) return nullptr;
  auto group = S().groups.find(Normal(file->second));
  return group == S().groups.end() ? nullptr : &group->second;
}

}  // namespace

namespace internal {

void RegisterIcon(HICON icon, int size, bool shared) {
  IconRecord record;
  record.size = size;
  record.shared = shared;
  S().icons[icon] = record;
}

// Handles the desktop did not make (a test's own values) count as drawable.
bool IconDrawable(HICON icon) {
  if (!icon) return false;
  auto it = S().icons.find(icon);
  return it == S().icons.end() || !it->second.destroyed;
}

HMODULE LoadDataFile(const char* path) {
  if (!path || (!S().groups.count(Normal(path)) && !FileExists(path))) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  HMODULE module = static_cast<HMODULE>(NewHandle());
  SetName(module, FileName(path) + " (data)");
  S().dataFiles[module] = path;
  return module;
}

bool FreeDataFile(HMODULE module) { return S().dataFiles.erase(module) != 0; }

}  // namespace internal

HICON NewIcon(const std::string& name, int size) {
  HICON icon = static_cast<HICON>(internal::NewHandle());
  internal::SetName(icon, name);
  internal::RegisterIcon(icon, size, false);
  return icon;
}

bool IconDestroyed(HICON icon) {
  auto it = S().icons.find(icon);
  return it != S().icons.end() && it->second.destroyed;
}

void SetIconGroup(const std::string& exePath, const std::vector<int>& widths) {
  S().groups[Normal(exePath)] = widths;
}

int LiveMadeIcons() {
  int live = 0;
  for (const auto& entry : S().icons) live += entry.second.made && !entry.second.destroyed;
  return live;
}

int IconSize(HICON icon) {
  auto it = S().icons.find(icon);
  return it == S().icons.end() || it->second.destroyed ? 0 : it->second.size;
}

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;
using sim::internal::Str;

namespace {

std::string ResourceArg(LPCSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  return id < 0x10000 ? "#" + std::to_string(id) : Str(name);
}

}  // namespace

BOOL DestroyIcon(HICON icon) {
  LogCall("DestroyIcon", {Arg(icon)});
  auto it = sim::S().icons.find(icon);
  if (it == sim::S().icons.end() || it->second.destroyed) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (!it->second.shared) it->second.destroyed = true;
  return TRUE;
}

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  LogCall("GetIconInfo", {Arg(icon)});
  auto it = sim::S().icons.find(icon);
  if (!info || it == sim::S().icons.end() || it->second.destroyed) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  int size = it->second.size;
  info->fIcon = TRUE;
  info->xHotspot = info->yHotspot = DWORD(size / 2);
  // Copies the caller deletes: a colour bitmap and a mask of the icon's size.
  info->hbmColor = sim::internal::NewBitmap(size, size, 32);
  info->hbmMask = sim::internal::NewBitmap(size, size, 1);
  return TRUE;
}

// The first icon group of a data file is named #1; its images #1, #2, ...
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param) {
  LogCall("EnumResourceNamesA", {Arg(module), ResourceArg(type)});
  const std::vector<int>* group = sim::GroupOf(module);
  if (!group || type != RT_GROUP_ICON || !proc) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  proc(module, type, MAKEINTRESOURCEA(1), param);
  return TRUE;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  LogCall("FindResourceA", {Arg(module), ResourceArg(name), ResourceArg(type)});
  const std::vector<int>* group = sim::GroupOf(module);
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  sim::Resource resource;
  if (group && type == RT_GROUP_ICON && id == 1) {
    resource.bytes = sim::GroupDirectory(*group);
  } else if (group && type == RT_ICON && id >= 1 && id <= group->size()) {
    resource.bytes = sim::IconImage((*group)[id - 1]);
  } else {
    SetLastError(group ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  HRSRC handle = static_cast<HRSRC>(sim::internal::NewHandle());
  sim::S().resources[handle] = resource;
  return handle;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  LogCall("LoadResource", {Arg(module)});
  return sim::S().resources.count(resource) ? static_cast<HGLOBAL>(resource) : nullptr;
}

void* LockResource(HGLOBAL loaded) {
  auto it = sim::S().resources.find(loaded);
  return it == sim::S().resources.end() ? nullptr : it->second.bytes.data();
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  auto it = sim::S().resources.find(resource);
  return it == sim::S().resources.end() ? 0 : DWORD(it->second.bytes.size());
}

// Reads the image's width from its header; the icon is made at cx x cy (the
// image's own size for 0), named "<exe>:<width>", "@<cx>" added when scaled.
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy,
                               UINT flags) {
  LogCall("CreateIconFromResourceEx",
          {Arg(static_cast<long long>(size)), Arg(icon), Arg(static_cast<long long>(version)),
           Arg(cx), Arg(cy), Arg(static_cast<long long>(flags))});
  const sim::Resource* found = nullptr;
  for (const auto& entry : sim::S().resources)
    if (entry.second.bytes.data() == bits) found = &entry.second;
  if (!found || size < 40 || version != 0x00030000 || !icon) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int width = bits[4] | (bits[5] << 8) | (bits[6] << 16) | (bits[7] << 24);
  int made = cx ? cx : width;
  HICON handle = static_cast<HICON>(sim::internal::NewHandle());
  std::string name = "image" + std::to_string(width);
  if (made != width) name += "@" + std::to_string(made);
  sim::internal::SetName(handle, name);
  sim::internal::RegisterIcon(handle, made, false);
  sim::S().icons[handle].made = true;
  return handle;
}
