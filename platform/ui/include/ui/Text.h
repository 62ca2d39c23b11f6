#pragma once
// Fonts as records and a fixed-metric text measurement: every character of a
// font is `CharacterWidth(height)` wide and `height` high.

#include <string>

#include <ui/Handles.h>

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int FIXED_PITCH = 1;
constexpr int VARIABLE_PITCH = 2;
constexpr int FF_ROMAN = 0x10;
constexpr int FF_SWISS = 0x20;
constexpr int FF_MODERN = 0x30;
// Height used when a font asks for 0 or when no font is given.
constexpr int kDefaultFontHeight = 16;

struct FontInfo {
  int height;
  int weight;
  int pitchAndFamily;
  std::string face;
};

HFONT CreateFont(int height, int weight, int pitchAndFamily, const char* face);
BOOL GetFontInfo(HFONT font, FontInfo* out);
BOOL DeleteFont(HFONT font);

// Width of one character of a font of that height: half the height, rounded
// up, at least 1.
int CharacterWidth(int height);
// Extent of one line of text (line feeds are not interpreted); a null font
// measures with kDefaultFontHeight.
SIZE MeasureText(HFONT font, const std::string& text);
