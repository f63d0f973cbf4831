// The simulated desktop's shared machinery: handles, names, the call log, reset.
#include <cstdio>
#include <unordered_map>

#include "platform/sim/internal.h"

namespace sim {
namespace internal {
namespace {

// Hands out handle values, keeps readable names for handles that were given one, and records calls
// as lines of text that use those names. The log, names and reset list are function-local statics,
// so a ResetHook constructed during another source file's static initialisation finds its list
// ready. Reset ends the threads first, then clears this shared state and runs the registered
// hooks.
uintptr_t nextHandle = 0x10000;
std::unordered_map<const void*, std::string>& Names() {
  static std::unordered_map<const void*, std::string> names;
  return names;
}
std::vector<std::string>& CallLog() {
  static std::vector<std::string> log;
  return log;
}
std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

// The counter moves before it is read: after a reset the first handle is 0x10004, the next
// 0x10008.
void* NewHandle() {
  nextHandle += 4;
  return reinterpret_cast<void*>(nextHandle);
}

void SetName(const void* handle, const std::string& name) { Names()[handle] = name; }

std::string NameOf(const void* handle) {
  if (!handle) return "0";
  auto it = Names().find(handle);
  if (it != Names().end()) return it->second;
  return std::to_string(reinterpret_cast<uintptr_t>(handle));
}

std::string Arg(const void* handle) { return NameOf(handle); }
std::string Arg(long long number) { return std::to_string(number); }
std::string Str(const char* text) {
  if (!text) return "0";
  return std::string("\"") + text + "\"";
}

void LogCall(const std::string& name, const std::vector<std::string>& args) {
  std::string line = name + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line += ", ";
    line += args[i];
  }
  line += ")";
  CallLog().push_back(line);
}

ResetHook::ResetHook(void (*reset)()) { Resets().push_back(reset); }

}  // namespace internal

void Reset() {
  // Threads of the last test end first, through their own code.
  internal::StopThreads();
  // Old handle values come round again from here, so the names must go too, or a new handle could
  // be logged under an old name.
  internal::nextHandle = 0x10000;
  internal::Names().clear();
  internal::CallLog().clear();
  // Hooks run in the order they registered, which C++ leaves open between source files; none may
  // rely on another having run.
  for (auto reset : internal::Resets()) reset();
}

const std::vector<std::string>& Log() { return internal::CallLog(); }

std::vector<std::string> LogOf(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& line : internal::CallLog()) {
    // The text before the first parenthesis must match a wanted name exactly; the break keeps a
    // name listed twice from doubling the line.
    std::string name = line.substr(0, line.find('('));
    for (const std::string& wanted : names) {
      if (name == wanted) {
        out.push_back(line);
        break;
      }
    }
  }
  return out;
}

void ClearLog() { internal::CallLog().clear(); }

}  // namespace sim
