#pragma once
// Type identities of the material translators. Contents of the host and of
// the older renderer keep their own type uuids; the advanced material's base
// shaders (and the unsupported car-paint one) and the simulated fallback get
// fixed uuids of the plug-in's own, since a content's effective type is
// compared with a material's stored type to decide between an update and a
// new material.

#include <ulvane/KvBasics.h>

class CUlMpxContent;

// The translator classes in the order the factory tests them.
enum class TolvekMaterialClass {
  kBlend,
  kBasic,
  kDisplay,
  kAdvancedBlend,
  kChrome,
  kGlass,
  kPorcelain,
  kPAMDefault,
  kPAMLambert,
  kPAMOrenNayar,
  kPAMVelvet,
  kPAMPaper,
  kBrightness,
  kAngularBlend,
  kWorldAngularBlend,
  kFresnelBlend,
  kDoubleSided,
  kShellac,
  kShadowMatte,
  kUtility,
  kSimulated,
};

// The older renderer's advanced material content type.
const KV_UUID& TolvekPalvioAdvancedMaterialType();
// The older renderer's content type of the name ("palvio-chrome", ...); the
// nil uuid for a name it does not register.
KV_UUID TolvekPalvioContentType(const wchar_t* name);
// Effective types of the advanced material's base shaders.
const KV_UUID& TolvekPAMDefaultType();
const KV_UUID& TolvekPAMLambertType();
const KV_UUID& TolvekPAMOrenNayarType();
const KV_UUID& TolvekPAMVelvetType();
const KV_UUID& TolvekPAMPaperType();
const KV_UUID& TolvekPAMCarPaintType();
// The simulated fallback's type.
const KV_UUID& TolvekSimulatedMaterialType();

// The effective type of a content: its type, or for an advanced material
// the type of its base shader.
KV_UUID GetMaterialTypeId(const CUlMpxContent& content);
// The type named by the content's "base-shader" (without regard to case);
// the nil uuid for an unknown or missing one.
KV_UUID GetPAMTypeId(const CUlMpxContent& content);

// The class that translates the content. The older renderer's own types
// have their classes only while it is the current render engine; every
// other content falls to the simulated material.
TolvekMaterialClass TolvekMaterialClassFor(const CUlMpxContent& content, bool olderRendererCurrent);
// Whether the older renderer is the host's current render engine (false
// without a plug-in object).
bool TolvekOlderRendererCurrent();
