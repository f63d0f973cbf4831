// The simulated desktop's keyboard input after the hook chain: the key state,
// SendInput, and the delivery of every event the low-level chain passes on
// to the program in front.
#include <cstring>
#include <deque>

#include "platform/sim/state.h"

namespace sim {

using internal::Arg;
using internal::LogCall;
using state::Find;
using state::W;
using state::Win;

namespace {

struct KeyState {
  bool down[256];
  // Alt went down and no other key has gone down since: its release is then
  // a system key-up, the one that opens a menu bar.
  bool altAlone;
  // The key went down since the last GetAsyncKeyState of it (the low bit).
  bool pressedSince[256];
};

KeyState& Keys() {
  static KeyState keys;
  return keys;
}

// Input that waits for the low-level chain: an event is taken only after
// the one before it has been through the chain and gone on.
struct PendingKey {
  UINT message;
  DWORD vkCode;
  DWORD flags;
  int code;
  DWORD scanCode;
  bool injected;    // from SendInput: kind and flags follow the key state when taken
  KEYBDINPUT input;
};

struct InputQueue {
  std::deque<PendingKey> waiting;
  bool delivering = false;
};

InputQueue& Input() {
  static InputQueue queue;
  return queue;
}

internal::ResetHook resetKeys([] {
  std::memset(&Keys(), 0, sizeof(KeyState));
  Input().waiting.clear();
  Input().delivering = false;
});

bool IsAlt(DWORD vk) { return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU; }

// Window messages name the keys without their side, low-level hooks with it.
DWORD Sideless(DWORD vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

bool IsKeyUp(UINT message) { return message == WM_KEYUP || message == WM_SYSKEYUP; }

std::string DescribeInput(const INPUT& input) {
  if (input.type != INPUT_KEYBOARD) return "input type " + std::to_string(input.type);
  std::string text = std::to_string(input.ki.wVk);
  if (input.ki.dwFlags & KEYEVENTF_EXTENDEDKEY) text += " extended";
  text += (input.ki.dwFlags & KEYEVENTF_KEYUP) ? " up" : " down";
  return text;
}

}  // namespace

namespace internal {

void KeyPassed(UINT message, DWORD vkCode, DWORD flags) {
  KeyState& keys = Keys();
  bool up = IsKeyUp(message);
  if (vkCode < 256) {
    DWORD sideless = Sideless(vkCode);
    if (!up && !IsAlt(vkCode) && keys.down[VK_MENU]) keys.altAlone = false;
    if (IsAlt(vkCode)) keys.altAlone = !up && (keys.altAlone || !keys.down[VK_MENU]);
    if (!up) keys.pressedSince[vkCode] = keys.pressedSince[sideless] = true;
    keys.down[vkCode] = !up;
    keys.down[sideless] = !up;
  }

  // The program in front gets it in its thread's queue, as its window
  // message, keys without their side.
  Win* front = Find(W().foreground);
  if (!front) return;
  LPARAM lParam = 1;
  if (flags & LLKHF_EXTENDED) lParam |= 1L << 24;
  if (flags & LLKHF_ALTDOWN) lParam |= 1L << 29;
  if (up) lParam |= static_cast<LPARAM>(0xC0000000u);
  Message m{front->handle, message, static_cast<WPARAM>(Sideless(vkCode)), lParam};
  W().posted[front->handle].push_back(m);
  if (front->proc || front->wndProc)
    W().threads[front->thread].queue.push_back(
        MSG{m.window, m.message, m.wParam, m.lParam, W().now, {0, 0}});
}

}  // namespace internal

std::vector<Message> KeyMessages(HWND window) {
  std::vector<Message> keys;
  for (const Message& m : PostedTo(window))
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYDOWN ||
        m.message == WM_SYSKEYUP)
      keys.push_back(m);
  return keys;
}

bool KeyDown(DWORD vkCode) { return vkCode < 256 && Keys().down[vkCode]; }

void KeyUnseen(DWORD vkCode, bool down) {
  if (vkCode >= 256) return;
  if (down)
    Keys().pressedSince[vkCode] = Keys().pressedSince[Sideless(vkCode)] = true;
  Keys().down[vkCode] = down;
  Keys().down[Sideless(vkCode)] = down;
  if (IsAlt(vkCode)) Keys().altAlone = false;
}

namespace {

// The kind and flags of an injected key as the window system decides them
// from the key state at the moment the event is taken.
void InjectedKind(const KEYBDINPUT& key, UINT* message, DWORD* flags) {
  bool up = (key.dwFlags & KEYEVENTF_KEYUP) != 0;
  bool extended = (key.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0;
  DWORD vk = key.wVk & 0xFF;
  bool alt = Keys().down[VK_MENU];
  bool control = Keys().down[VK_CONTROL];
  if (IsAlt(vk))
    *message = up ? (alt && Keys().altAlone && !control ? WM_SYSKEYUP : WM_KEYUP)
                  : (control ? WM_KEYDOWN : WM_SYSKEYDOWN);
  else if (vk == VK_F10 || (alt && !control))
    *message = up ? WM_SYSKEYUP : WM_SYSKEYDOWN;
  else
    *message = up ? WM_KEYUP : WM_KEYDOWN;
  *flags = LLKHF_INJECTED;
  if (up) *flags |= LLKHF_UP;
  if (extended) *flags |= LLKHF_EXTENDED;
  if (IsAlt(vk) ? !up : alt) *flags |= LLKHF_ALTDOWN;
}

LRESULT Take(PendingKey& key) {
  if (key.injected) {
    InjectedKind(key.input, &key.message, &key.flags);
    key.vkCode = key.input.wVk & 0xFF;
    key.scanCode = key.input.wScan;
  }
  return internal::KeyChain(key.message, key.vkCode, key.flags, key.code, key.scanCode);
}

// Takes the waiting events in turn until none is left.
void Drain() {
  InputQueue& queue = Input();
  while (!queue.waiting.empty()) {
    PendingKey key = queue.waiting.front();
    queue.waiting.pop_front();
    Take(key);
  }
  queue.delivering = false;
}

}  // namespace

LRESULT KeyEvent(UINT message, DWORD vkCode, DWORD flags, int code, DWORD scanCode) {
  PendingKey key{message, vkCode, flags, code, scanCode, false, KEYBDINPUT{}};
  InputQueue& queue = Input();
  if (queue.delivering) {
    queue.waiting.push_back(key);
    return 0;
  }
  queue.delivering = true;
  LRESULT result = Take(key);
  Drain();
  return result;
}

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

UINT SendInput(UINT count, LPINPUT inputs, int size) {
  std::string list = "{";
  for (UINT i = 0; inputs && i < count; ++i)
    list += (i ? ", " : "") + sim::DescribeInput(inputs[i]);
  list += "}";
  LogCall("SendInput", {Arg(count), inputs ? list : "0",
                        size == static_cast<int>(sizeof(INPUT)) ? "sizeof(INPUT)" : Arg(size)});
  if (size != static_cast<int>(sizeof(INPUT)) || !inputs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  sim::InputQueue& queue = sim::Input();
  for (UINT i = 0; i < count; ++i) {
    if (inputs[i].type != INPUT_KEYBOARD) continue;
    queue.waiting.push_back(sim::PendingKey{0, 0, 0, HC_ACTION, 0, true, inputs[i].ki});
  }
  // Behind whatever input already waits; taken now when nothing is being
  // taken, else after the event in the chain and those before it.
  if (!queue.delivering) {
    queue.delivering = true;
    sim::Drain();
  }
  return count;
}

SHORT GetAsyncKeyState(int vk) {
  LogCall("GetAsyncKeyState", {Arg(vk)});
  if (vk < 0 || vk >= 256) return 0;
  SHORT state = sim::KeyDown(static_cast<DWORD>(vk)) ? static_cast<SHORT>(0x8000) : 0;
  bool& pressed = sim::Keys().pressedSince[vk];
  if (pressed) state |= 1;
  pressed = false;
  return state;
}
