// The key state, translation of keys into characters and typing for tests.
#include <set>

#include <ui/Keyboard.h>
#include <ui/Messages.h>
#include <ui/TestControl.h>
#include <ui/Window.h>

#include "Internal.h"

namespace ui::detail {
namespace {

// Keeps the set of keys that count as held down, and turns keys and text into messages for the
// focused window. SetKeyDown() changes the set and GetKeyState() answers from it, which
// CharacterOfKey() uses to choose the case of letters. PressKey() and TypeText() leave the set
// alone.
std::set<int>& KeysDown() {
  static std::set<int> keys;
  return keys;
}

}  // namespace

void ResetKeyboard() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  KeysDown().clear();
}

int CharacterOfKey(int key) {
  switch (key) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
      return key;
    default:
      break;
  }
  if (key >= '0' && key <= '9') return key;
  // A held key reads as 0x8000, which is negative as a short. Without Shift, 65 ('A') becomes 97
  // ('a').
  if (key >= 'A' && key <= 'Z') return GetKeyState(VK_SHIFT) < 0 ? key : key - 'A' + 'a';
  return 0;
}

}  // namespace ui::detail

using namespace ui::detail;

short GetKeyState(int virtualKey) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  return KeysDown().count(virtualKey) ? static_cast<short>(0x8000) : 0;
}

namespace ui::test {

void SetKeyDown(int virtualKey, bool down) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  if (down)
    KeysDown().insert(virtualKey);
  else
    KeysDown().erase(virtualKey);
}

BOOL PressKey(int virtualKey) {
  HWND focus = GetFocus();
  if (focus == nullptr) return FALSE;
  // Both messages are posted, so the window sees them only once its queue is processed.
  PostMessage(focus, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
  PostMessage(focus, WM_KEYUP, static_cast<WPARAM>(virtualKey), 1);
  return TRUE;
}

BOOL TypeText(const std::string& text) {
  HWND focus = GetFocus();
  if (focus == nullptr) return FALSE;
  // The unsigned type keeps bytes from 0x80 up from turning into negative values.
  for (unsigned char c : text) PostMessage(focus, WM_CHAR, c, 1);
  return TRUE;
}

}  // namespace ui::test
