// Font records and fixed-metric text measurement.
#include <map>

#include <ui/Text.h>

#include "Internal.h"

namespace {

// Allocated once and never freed, so lookups still work while static objects are destroyed at
// exit. Callers hold StateLock().
std::map<uintptr_t, FontInfo>& Fonts() {
  static auto& fonts = *new std::map<uintptr_t, FontInfo>();
  return fonts;
}

}  // namespace

using namespace ui::detail;

HFONT CreateFont(int height, int weight, int pitchAndFamily, const char* face) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  HFONT font = MakeHandle<HFONT>(NextHandleValue());
  Fonts()[HandleValue(font)] = {height, weight, pitchAndFamily, face ? face : ""};
  return font;
}

BOOL GetFontInfo(HFONT font, FontInfo* out) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  auto found = Fonts().find(HandleValue(font));
  if (found == Fonts().end()) return FALSE;
  // A null out turns the call into a plain check that the font exists.
  if (out) *out = found->second;
  return TRUE;
}

BOOL DeleteFont(HFONT font) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  return Fonts().erase(HandleValue(font)) != 0;
}

int CharacterWidth(int height) {
  if (height < 0) height = -height;
  if (height == 0) height = kDefaultFontHeight;
  // Half the height, rounded up: 13 gives 7, and so does -13 because the sign was dropped above.
  int width = (height + 1) / 2;
  return width > 0 ? width : 1;
}

SIZE MeasureText(HFONT font, const std::string& text) {
  FontInfo info{kDefaultFontHeight, FW_NORMAL, 0, ""};
  // An unknown font leaves the defaults in info, since GetFontInfo writes only on success. Width
  // counts bytes: "abc" at height 13 measures 21 by 13.
  if (font != nullptr) GetFontInfo(font, &info);
  int height = info.height < 0 ? -info.height : info.height;
  if (height == 0) height = kDefaultFontHeight;
  return {static_cast<int32_t>(text.size()) * CharacterWidth(height), height};
}
