// Icon handles (which are live, their sizes, DestroyIcon, GetIconInfo and
// GetIconInfoExW, icons loaded from a module's resources and made from bits)
// and the icon resources of executables read as data files.
#include <algorithm>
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
  bool shared = false;     // the system's, or LoadIcon's: DestroyIcon leaves it
  bool made = false;       // made by this process, which owns it
  bool destroyed = false;
  bool unreadable = false; // MakeIconUnreadable: another process's, under Wine
  // Where it was loaded from (GetIconInfoExW); module empty: made from bits.
  std::u16string module;
  WORD resId = 0;
  std::u16string resName;
};

struct Resource {
  std::vector<BYTE> bytes;
};

// An icon group of a file: named (name upper-cased, as resource names are
// kept), else by id.
struct Group {
  std::string name;
  WORD id = 0;
  std::vector<int> widths;
};

struct IconState {
  std::unordered_map<const void*, IconRecord> icons;
  // Files' icon groups in the order EnumResourceNames gives them (names in
  // alphabetical order, then ids in ascending order), by path (compared
  // without case, '/' as '\\'). The images are RT_ICON #1, #2, ... across
  // the groups in that order.
  std::map<std::string, std::vector<Group>> groups;
  std::unordered_map<const void*, std::string> dataFiles;  // module -> path
  std::unordered_map<const void*, Resource> resources;     // HRSRC (and its HGLOBAL)
  std::map<std::string, HICON> sharedLoads;                // path|resource -> LoadIcon's icon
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
std::vector<BYTE> GroupDirectory(const std::vector<int>& widths, int firstImage) {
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
    Put16(out, firstImage + int(i));
  }
  return out;
}

const std::vector<Group>* GroupsOf(const std::string& path) {
  auto groups = S().groups.find(Normal(path));
  return groups == S().groups.end() ? nullptr : &groups->second;
}

const std::vector<Group>* GroupsOf(HMODULE module) {
  auto file = S().dataFiles.find(module);
  return file == S().dataFiles.end() ? nullptr : GroupsOf(file->second);
}

std::string Upper(const std::string& text) {
  std::string out;
  for (char c : text) out += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  return out;
}

// A resource name as a test writes it: "#7" for the id 7, else a name.
Group NamedGroup(const std::string& resource) {
  Group group;
  if (!resource.empty() && resource[0] == '#')
    group.id = WORD(std::stoi(resource.substr(1)));
  else
    group.name = Upper(resource);
  return group;
}

// The group of that id (name null) or name, and the id of its first image.
const Group* FindGroup(const std::vector<Group>& groups, WORD id, const std::string* name,
                       int* firstImage) {
  int image = 1;
  for (const Group& group : groups) {
    if (name ? group.name == Upper(*name) : (group.name.empty() && group.id == id)) {
      *firstImage = image;
      return &group;
    }
    image += int(group.widths.size());
  }
  return nullptr;
}

// RT_ICON #id of the file: the width of that image, 0 when there is none.
int ImageWidth(const std::vector<Group>& groups, uintptr_t id) {
  uintptr_t image = 1;
  for (const Group& group : groups)
    for (int width : group.widths)
      if (image++ == id) return width;
  return 0;
}

// FindResourceA and FindResourceW: a name as an id or upper-cased text.
HRSRC FindIn(HMODULE module, uintptr_t nameId, const std::string* name, uintptr_t type) {
  const std::vector<Group>* groups = GroupsOf(module);
  Resource resource;
  int firstImage = 0;
  const Group* group = nullptr;
  if (groups && type == 14 && (group = FindGroup(*groups, WORD(nameId), name, &firstImage))) {
    resource.bytes = GroupDirectory(group->widths, firstImage);
  } else if (groups && type == 3 && !name && ImageWidth(*groups, nameId)) {
    resource.bytes = IconImage(ImageWidth(*groups, nameId));
  } else {
    SetLastError(groups ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  HRSRC handle = static_cast<HRSRC>(internal::NewHandle());
  S().resources[handle] = resource;
  return handle;
}

// The module's path, for the modules the simulation knows: the plug-in's
// (the program's own module, to the conformance cases).
std::string PathOfModule(HINSTANCE instance) {
  return instance && instance == PluginModule() ? PluginPath() : "";
}

std::string ResourceKey(const std::string& path, LPCSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  return Normal(path) + "|" + (id < 0x10000 ? "#" + std::to_string(id) : Upper(name));
}

// An icon loaded from a resource of a module: 0 (ERROR_RESOURCE_NAME_NOT_FOUND)
// when the module has no such group. Made at size, 0 for the image's own.
HICON LoadFromModule(HINSTANCE instance, LPCSTR name, int size, bool shared) {
  std::string path = PathOfModule(instance);
  const std::vector<Group>* groups = path.empty() ? nullptr : GroupsOf(path);
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  std::string text = id < 0x10000 ? "" : std::string(name);
  int firstImage = 0;
  const Group* group =
      groups ? FindGroup(*groups, WORD(id), id < 0x10000 ? nullptr : &text, &firstImage) : nullptr;
  if (!group || group->widths.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::string key = ResourceKey(path, name);
  if (shared && S().sharedLoads.count(key)) return S().sharedLoads[key];
  HICON icon = static_cast<HICON>(internal::NewHandle());
  internal::SetName(icon, FileName(path) + ":" + (id < 0x10000 ? "#" + std::to_string(id) : text));
  internal::RegisterIcon(icon, size ? size : group->widths[0], shared);
  IconRecord& record = S().icons[icon];
  record.made = !shared;
  record.module = internal::FromAnsi(path);
  if (id < 0x10000)
    record.resId = WORD(id);
  else
    record.resName = internal::FromAnsi(text);
  if (shared) S().sharedLoads[key] = icon;
  return icon;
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
  return it == S().icons.end() || (!it->second.destroyed && !it->second.unreadable);
}

void SetIconSource(HICON icon, const std::u16string& module, WORD id) {
  S().icons[icon].module = module;
  S().icons[icon].resId = id;
}

HICON LoadIconResource(HINSTANCE instance, LPCSTR name, int size, bool shared) {
  return LoadFromModule(instance, name, size, shared);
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

HICON NewResourceIcon(const std::string& name, int size, const std::string& modulePath,
                      const std::string& resource) {
  HICON icon = NewIcon(name, size);
  Group group = NamedGroup(resource);
  IconRecord& record = S().icons[icon];
  record.module = internal::FromAnsi(modulePath);
  record.resId = group.id;
  if (!group.id) record.resName = internal::FromAnsi(resource);
  return icon;
}

void MakeIconUnreadable(HICON icon) { S().icons[icon].unreadable = true; }

bool IconDestroyed(HICON icon) {
  auto it = S().icons.find(icon);
  return it != S().icons.end() && it->second.destroyed;
}

void SetIconGroup(const std::string& exePath, const std::vector<int>& widths) {
  Group group = NamedGroup("#1");
  group.widths = widths;
  S().groups[Normal(exePath)] = {group};
}

void AddIconGroup(const std::string& path, const std::string& resource,
                  const std::vector<int>& widths) {
  Group added = NamedGroup(resource);
  added.widths = widths;
  std::vector<Group>& groups = S().groups[Normal(path)];
  groups.erase(std::remove_if(groups.begin(), groups.end(),
                              [&](const Group& g) { return g.name == added.name && g.id == added.id; }),
               groups.end());
  groups.push_back(added);
  // Names first, alphabetically, then ids in ascending order.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    if (a.name.empty() != b.name.empty()) return !a.name.empty();
    return a.name.empty() ? a.id < b.id : a.name < b.name;
  });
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
  if (!info || it == sim::S().icons.end() || it->second.destroyed || it->second.unreadable) {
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

// The groups in their order. A name is given in a buffer of the call's own,
// which is cleared when the enumeration ends, as Windows frees the ANSI copy
// it makes: a caller keeps a name only by copying it.
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param) {
  LogCall("EnumResourceNamesA", {Arg(module), ResourceArg(type)});
  const std::vector<sim::Group>* groups = sim::GroupsOf(module);
  if (!groups || groups->empty() || type != RT_GROUP_ICON || !proc) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  static char names[MAX_PATH];
  std::vector<sim::Group> enumerated = *groups;
  for (const sim::Group& group : enumerated) {
    LPSTR name = MAKEINTRESOURCEA(group.id);
    if (!group.name.empty()) {
      std::memset(names, 0, sizeof names);
      std::strncpy(names, group.name.c_str(), sizeof names - 1);
      name = names;
    }
    if (!proc(module, type, name, param)) break;
  }
  std::memset(names, 0, sizeof names);
  return TRUE;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  LogCall("FindResourceA", {Arg(module), ResourceArg(name), ResourceArg(type)});
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  std::string text = id < 0x10000 ? "" : std::string(name);
  return sim::FindIn(module, id, id < 0x10000 ? nullptr : &text, reinterpret_cast<uintptr_t>(type));
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  std::string text;
  if (id >= 0x10000)
    for (const WCHAR* c = name; *c; ++c) text += char(*c < 0x80 ? *c : '?');
  uintptr_t typeId = reinterpret_cast<uintptr_t>(type);
  LogCall("FindResourceW", {Arg(module), id < 0x10000 ? "#" + std::to_string(id) : Str(text.c_str()),
                            typeId < 0x10000 ? "#" + std::to_string(typeId) : "?"});
  return sim::FindIn(module, id, id < 0x10000 ? nullptr : &text, typeId);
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

// GetIconInfo's answer, and where the icon was loaded from: the module's
// path (the system's icons: "USER32", as Windows 10 gives it) and the
// group's id, or its name with id 0; all empty for an icon made from bits.
BOOL GetIconInfoExW(HICON icon, PICONINFOEXW info) {
  LogCall("GetIconInfoExW", {Arg(icon)});
  if (!info || info->cbSize != sizeof(ICONINFOEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto it = sim::S().icons.find(icon);
  if (it == sim::S().icons.end() || it->second.destroyed || it->second.unreadable) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  const sim::IconRecord& record = it->second;
  int size = record.size;
  info->fIcon = TRUE;
  info->xHotspot = info->yHotspot = DWORD(size / 2);
  info->hbmColor = sim::internal::NewBitmap(size, size, 32);
  info->hbmMask = sim::internal::NewBitmap(size, size, 1);
  info->wResID = record.module.empty() ? 0 : record.resId;
  std::memset(info->szModName, 0, sizeof info->szModName);
  std::memset(info->szResName, 0, sizeof info->szResName);
  for (size_t i = 0; i < record.module.size() && i < MAX_PATH - 1; ++i)
    info->szModName[i] = record.module[i];
  if (!record.module.empty() && !record.resId)
    for (size_t i = 0; i < record.resName.size() && i < MAX_PATH - 1; ++i)
      info->szResName[i] = record.resName[i];
  return TRUE;
}

// An icon of the mask's width (a colour bitmap's, where there is one), which
// the caller owns; without a mask it fails, leaving the last error.
HICON CreateIconIndirect(PICONINFO info) {
  LogCall("CreateIconIndirect", {info ? Arg(info->hbmColor) : "0", info ? Arg(info->hbmMask) : "0"});
  int width = 0, height = 0;
  if (!info || !sim::internal::BitmapSize(info->hbmMask, &width, &height)) return nullptr;
  if (info->hbmColor && !sim::internal::BitmapSize(info->hbmColor, &width, &height)) return nullptr;
  HICON icon = static_cast<HICON>(sim::internal::NewHandle());
  sim::internal::SetName(icon, "made" + std::to_string(width));
  sim::internal::RegisterIcon(icon, width, false);
  sim::S().icons[icon].made = true;
  return icon;
}

// IMAGE_ICON from a module's group (see LoadIconA), or with LR_SHARED one of
// the system's; cx 0 is SM_CXICON with LR_DEFAULTSIZE, else the first
// image's width.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  LogCall("LoadImageA", {Arg(instance), ResourceArg(name), Arg(type), Arg(cx), Arg(cy),
                         Arg(static_cast<long long>(flags))});
  if (type != IMAGE_ICON) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!instance) return (flags & LR_SHARED) ? LoadIconA(nullptr, name) : nullptr;
  int size = cx ? cx : (flags & LR_DEFAULTSIZE) ? 32 : 0;
  return sim::internal::LoadIconResource(instance, name, size, (flags & LR_SHARED) != 0);
}
