// The simulated file system: files held in memory, profile (INI) reading with
// the window system's rules, and version resources.
//
// Paths compare case-insensitively with '/' and '\\' alike, as on Windows;
// they are taken exactly as given (no search of the Windows directory for a
// bare file name).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/sim/internal.h"

namespace sim {
namespace {

struct VersionInfo {
  DWORD ms;
  DWORD ls;
};

struct Files {
  std::map<std::string, std::string> content;    // by normalized path
  std::map<std::string, VersionInfo> versions;   // by normalized path
};

Files& State() {
  static Files files;
  return files;
}

void ResetFiles() {
  Files& files = State();
  files.content.clear();
  files.versions.clear();
}

internal::ResetHook resetFiles(ResetFiles);

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string Normalize(const std::string& path) {
  std::string out;
  for (char c : path) out += (c == '/') ? '\\' : Lower(c);
  return out;
}

bool SameText(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Finds key in section as the window system does: only the first section of
// that name counts (lines before the first header belong to none), and
// in it the first line "key = value". A line without '=' is not a key; a
// line starting with ';' is an ordinary key whose name starts with ';'. The
// value comes back trimmed of blanks, with one pair of matching surrounding
// quotes (" or ') removed.
bool FindValue(const std::string& text, const char* section, const char* key, std::string* value) {
  bool inSection = false;
  bool sectionSeen = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      std::string name = Trim(line.substr(1, (close == std::string::npos ? line.size() : close) - 1));
      if (inSection) return false;  // the first section of the name ended
      inSection = !sectionSeen && SameText(name, section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (!SameText(Trim(line.substr(0, equals)), key)) continue;
    std::string found = Trim(line.substr(equals + 1));
    if (found.size() > 1 && (found[0] == '"' || found[0] == '\'') && found.back() == found[0])
      found = found.substr(1, found.size() - 2);
    *value = found;
    return true;
  }
  return false;
}

[[noreturn]] void NotSimulated(const char* what) {
  std::fprintf(stderr, "simulated desktop: %s is not simulated\n", what);
  std::fflush(stderr);
  std::abort();
}

// The profile lookup behind both profile calls: the value, or the default
// with its trailing blanks removed (null default: empty).
std::string ProfileValue(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR fileName,
                         bool* found) {
  *found = false;
  if (fileName && section && key) {
    auto it = State().content.find(Normalize(fileName));
    std::string value;
    if (it != State().content.end() && FindValue(it->second, section, key, &value)) {
      *found = true;
      return value;
    }
  }
  std::string fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
  return fallback;
}

// Read as the window system converts profile integers: leading blanks, an
// optional sign, then base 16 after "0x", 8 after "0o", 2 after "0b" and 10
// otherwise, digits up to the first character that is not one; the value
// wraps modulo 2^32.
UINT ParseProfileInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (unsigned char)text[i] <= ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    char p = Lower(text[i + 1]);
    if (p == 'x') base = 16;
    else if (p == 'o') base = 8;
    else if (p == 'b') base = 2;
    if (base != 10) i += 2;
  }
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    char c = Lower(text[i]);
    unsigned digit;
    if (c >= '0' && c <= '9') digit = unsigned(c - '0');
    else if (c >= 'a' && c <= 'z') digit = unsigned(c - 'a' + 10);
    else break;
    if (digit >= base) break;
    value = value * base + digit;
  }
  return negative ? 0u - value : value;
}

// The version resource as GetFileVersionInfoA hands it out: the root
// VS_VERSIONINFO header, its key, and the VS_FIXEDFILEINFO at offset 40.
const DWORD kVersionBlockBytes = 92;
const DWORD kFixedInfoOffset = 40;
const DWORD kFixedSignature = 0xFEEF04BD;

void BuildVersionBlock(const VersionInfo& version, unsigned char* block) {
  std::memset(block, 0, kVersionBlockBytes);
  WORD length = WORD(kVersionBlockBytes), valueLength = WORD(sizeof(VS_FIXEDFILEINFO)), type = 0;
  std::memcpy(block, &length, 2);
  std::memcpy(block + 2, &valueLength, 2);
  std::memcpy(block + 4, &type, 2);
  const char key[] = "VS_VERSION_INFO";
  for (size_t i = 0; i < sizeof(key); ++i) block[6 + 2 * i] = (unsigned char)key[i];
  VS_FIXEDFILEINFO info = {};
  info.dwSignature = kFixedSignature;
  info.dwStrucVersion = 0x00010000;
  info.dwFileVersionMS = version.ms;
  info.dwFileVersionLS = version.ls;
  info.dwProductVersionMS = version.ms;
  info.dwProductVersionLS = version.ls;
  info.dwFileFlagsMask = 0x3F;
  info.dwFileOS = 0x00040004;  // VOS_NT_WINDOWS32
  info.dwFileType = 2;         // VFT_DLL
  std::memcpy(block + kFixedInfoOffset, &info, sizeof(info));
}

}  // namespace

void WriteFile(const std::string& path, const std::string& content) {
  State().content[Normalize(path)] = content;
}

void RemoveFile(const std::string& path) {
  State().content.erase(Normalize(path));
  State().versions.erase(Normalize(path));
}

bool FileExists(const std::string& path) { return State().content.count(Normalize(path)) != 0; }

void SetFileVersion(const std::string& path, DWORD ms, DWORD ls) {
  Files& files = State();
  std::string key = Normalize(path);
  if (!files.content.count(key)) files.content[key] = std::string();
  files.versions[key] = {ms, ls};
}

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;
using sim::internal::Str;

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  LogCall("GetPrivateProfileIntA", {Str(section), Str(key), Arg((long long)defaultValue), Str(fileName)});
  bool found = false;
  std::string value = sim::ProfileValue(section, key, "", fileName, &found);
  // The window system reads the value through a 30-character buffer first.
  if (value.size() > 29) value.resize(29);
  // An empty value reads as the default, as a missing one does.
  if (!found || value.empty()) return UINT(defaultValue);
  return sim::ParseProfileInt(value);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
  LogCall("GetPrivateProfileStringA", {Str(section), Str(key), Str(defaultValue), Arg((long long)size), Str(fileName)});
  if (!section || !key) sim::NotSimulated("listing sections or keys with GetPrivateProfileStringA");
  bool found = false;
  std::string value = sim::ProfileValue(section, key, defaultValue, fileName, &found);
  if (size == 0) return 0;
  DWORD length = DWORD(value.size());
  if (length > size - 1) length = size - 1;  // truncated, still terminated
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return length;
}

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  LogCall("GetFileVersionInfoSizeA", {Str(fileName)});
  if (handle) *handle = 0;
  std::string key = sim::Normalize(fileName ? fileName : "");
  if (!sim::State().content.count(key)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (!sim::State().versions.count(key)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return sim::kVersionBlockBytes;
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data) {
  LogCall("GetFileVersionInfoA", {Str(fileName), Arg((long long)handle), Arg((long long)size)});
  std::string key = sim::Normalize(fileName ? fileName : "");
  auto it = sim::State().versions.find(key);
  if (it == sim::State().versions.end()) {
    SetLastError(sim::State().content.count(key) ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  unsigned char block[sim::kVersionBlockBytes];
  sim::BuildVersionBlock(it->second, block);
  // A buffer smaller than the information gets its beginning only.
  std::memcpy(data, block, size < sim::kVersionBlockBytes ? size : sim::kVersionBlockBytes);
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
  LogCall("VerQueryValueA", {Str(subBlock)});
  if (!block || !subBlock || std::strcmp(subBlock, "\\") != 0) return FALSE;
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  WORD valueLength;
  DWORD signature;
  std::memcpy(&valueLength, bytes + 2, 2);
  std::memcpy(&signature, bytes + sim::kFixedInfoOffset, 4);
  // Only a block that GetFileVersionInfoA filled has the root's signature.
  if (valueLength != sizeof(VS_FIXEDFILEINFO) || signature != sim::kFixedSignature) return FALSE;
  *buffer = const_cast<unsigned char*>(bytes + sim::kFixedInfoOffset);
  *length = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}
