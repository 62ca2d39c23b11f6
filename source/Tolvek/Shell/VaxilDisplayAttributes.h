#pragma once
// The attributes record of the raytraced display mode: the host's record
// with defaults that give the mode a plain shaded look under the ray-traced
// image (object materials, the document's lights, no background of the
// mode's own) and the plug-in's display pipeline.

#include <ulvane/UlvaneDisplayAttrs.h>

class CVaxilDisplayAttributes : public CDisplayPipelineAttributes {
  DECLARE_DYNCREATE(CVaxilDisplayAttributes)
 public:
  // Runs Defaults, so that a new record carries the mode's uuid and
  // pipeline from its creation on.
  CVaxilDisplayAttributes();
  const wchar_t* EnglishName() const override;
  const wchar_t* LocalName() const override;
  void Defaults() override;
};
