// System colours, stock objects, debug output and sleeping.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <ui/System.h>
#include <ui/TestControl.h>
#include <ui/Text.h>

#include "Internal.h"

namespace ui::detail {
namespace {

std::vector<std::wstring>& DebugTexts() {
  static std::vector<std::wstring> texts;
  return texts;
}

// The environment is read on each call. Unset, empty or exactly "0" means off; any other value,
// even "00", means on.
bool DebugOutputToStderr() {
  const char* value = std::getenv("ORVEX_DEBUG_OUTPUT");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

void ResetDebugOutput() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  DebugTexts().clear();
}

}  // namespace ui::detail

using namespace ui::detail;

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_3DFACE: return RGB(240, 240, 240);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);
  }
}

HGDIOBJ GetStockObject(int object) {
  if (object != DEFAULT_GUI_FONT) return nullptr;
  // Created on the first request and then shared, so repeated calls return the same handle. With
  // its height of 13, CharacterWidth gives 7 per character.
  static HFONT font = CreateFont(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "Default GUI");
  return font;
}

void OutputDebugStringW(const wchar_t* text) {
  // Null is recorded as an empty string. The lock covers just the append, so the stderr write
  // below does not hold up other users of the shared state.
  const std::wstring copy = text ? text : L"";
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    DebugTexts().push_back(copy);
  }
  if (DebugOutputToStderr()) std::fputs(Utf8FromWide(copy.c_str()).c_str(), stderr);
}

void OutputDebugString(const char* text) { OutputDebugStringW(WideFromUtf8(text ? text : "").c_str()); }

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

namespace ui::test {

std::vector<std::wstring> DebugOutput() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  // Returns a copy made under the lock, so the caller can walk it while other threads keep
  // appending.
  return DebugTexts();
}

}  // namespace ui::test
