#include "Shell/TolvekRenderSettingsCRC.h"

#include <ulvane/KvViewport.h>

#include "Utilities/QFTCRCAccumulator.h"

namespace {
// A colour as its Windows RGB value: red in the low byte, no alpha.
int32_t WindowsRGB(const KV_Color& colour) {
  return static_cast<int32_t>(static_cast<uint32_t>(colour.Red()) | static_cast<uint32_t>(colour.Green()) << 8 |
                              static_cast<uint32_t>(colour.Blue()) << 16);
}
}  // namespace

// Eight members in a fixed order: the ambient light, the background style,
// the antialias and shadow-map styles, the background colour, the
// background picture's file name, the gradient's bottom colour and whether
// the picture is scaled to fit.
uint32_t TolvekRenderSettingsCRC(const KV_3dmRenderSettings& settings) {
  CQFTCRCAccumulator crc(100);
  crc.AddInt(WindowsRGB(settings.m_ambient_light));
  crc.AddInt(settings.m_background_style);
  crc.AddInt(settings.m_antialias_style);
  crc.AddInt(settings.m_shadowmap_style);
  crc.AddInt(WindowsRGB(settings.m_background_color));
  crc.AddString(settings.m_background_bitmap_filename.Str().c_str());
  crc.AddInt(WindowsRGB(settings.m_background_bottom_color));
  crc.AddInt(settings.m_bScaleBackgroundToFit ? 1 : 0);
  return crc.CRC();
}
