#pragma once
// Three values of the raytraced view's display mode that decide how the
// materials shade: faceted shading, single-sided surfaces and whether the
// document's own lights light the view.

#include <ulvane/MpxVariant.h>

class CDisplayPipelineAttributes;

class CTolvekRenderSettings {
 public:
  CTolvekRenderSettings() = default;
  CTolvekRenderSettings(const CTolvekRenderSettings&) = default;
  CTolvekRenderSettings& operator=(const CTolvekRenderSettings&) = default;
  virtual ~CTolvekRenderSettings() = default;

  bool operator!=(const CTolvekRenderSettings& other) const;
  bool operator==(const CTolvekRenderSettings& other) const { return !(*this != other); }

  // From the display mode; without one, neither switch is on and the
  // document's lights are used.
  void Set(const CDisplayPipelineAttributes* attributes);

  CUlMpxVariant m_vFlag1;             // every material shades faceted
  CUlMpxVariant m_vFlag2;             // every material is single-sided
  CUlMpxVariant m_vDocumentLighting;  // the document's own lights light the view
};
