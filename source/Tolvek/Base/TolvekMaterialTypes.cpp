/*
 * Maps contents to type uuids and those uuids to translator classes. An advanced material is first
 * resolved through its base-shader parameter, so its shaders count as separate types; other
 * contents keep their own type. The class is then chosen by comparing the effective type with host
 * types and, if the older renderer is current, with a table of its types.
 */
#include "Base/TolvekMaterialTypes.h"

#include <string>

#include <palvio/Palvio.h>
#include <ulvane/MpxContent.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekMPXDisplayMaterial.h"
#include "Utilities/QFTString.h"

namespace {

// Linear search with an exact, case-sensitive comparison; the id text is parsed anew on each call.
KV_UUID PalvioType(const wchar_t* name) {
  for (const PalvioContentType& type : kPalvioContentTypes)
    if (std::wstring(type.name) == name) return KV_UuidFromString(type.id);
  return KV_UUID{};
}

// Defines a function that parses its uuid on the first call and returns the same object
// afterwards. The macro ignores the enclosing namespace, so functions expanded further down have
// external linkage.
#define TOLVEK_OWN_TYPE(function, text)           \
  const KV_UUID& function() {                     \
    static const KV_UUID type = KV_UuidFromString(text); \
    return type;                                  \
  }

}  // namespace

const KV_UUID& TolvekPalvioAdvancedMaterialType() {
  // Kept in a static because GetMaterialTypeId compares against it for each content, and
  // PalvioType would search and parse every time.
  static const KV_UUID type = PalvioType(L"palvio-pam");
  return type;
}

KV_UUID TolvekPalvioContentType(const wchar_t* name) { return PalvioType(name); }

TOLVEK_OWN_TYPE(TolvekPAMDefaultType, "C41E7D20-6B3A-4F19-8E52-0A7D93B6F101")
TOLVEK_OWN_TYPE(TolvekPAMLambertType, "C41E7D20-6B3A-4F19-8E52-0A7D93B6F102")
TOLVEK_OWN_TYPE(TolvekPAMOrenNayarType, "C41E7D20-6B3A-4F19-8E52-0A7D93B6F103")
TOLVEK_OWN_TYPE(TolvekPAMVelvetType, "C41E7D20-6B3A-4F19-8E52-0A7D93B6F104")
TOLVEK_OWN_TYPE(TolvekPAMPaperType, "C41E7D20-6B3A-4F19-8E52-0A7D93B6F105")
TOLVEK_OWN_TYPE(TolvekPAMCarPaintType, "C41E7D20-6B3A-4F19-8E52-0A7D93B6F106")
TOLVEK_OWN_TYPE(TolvekSimulatedMaterialType, "C41E7D20-6B3A-4F19-8E52-0A7D93B6F1FF")

KV_UUID GetPAMTypeId(const CUlMpxContent& content) {
  const CQFTString base(content.GetParameter(L"base-shader").AsString().c_str());
  // Holds function pointers rather than uuids, so only the matching shader's type is fetched.
  const struct {
    const wchar_t* name;
    const KV_UUID& (*type)();
  } shaders[] = {{L"car-paint", TolvekPAMCarPaintType}, {L"default", TolvekPAMDefaultType},
                 {L"lambert", TolvekPAMLambertType},    {L"oren-nayar", TolvekPAMOrenNayarType},
                 {L"velvet", TolvekPAMVelvetType},      {L"paper", TolvekPAMPaperType}};
  for (const auto& shader : shaders)
    if (base.CompareNoCase(shader.name) == 0) return shader.type();
  return KV_UUID{};
}

KV_UUID GetMaterialTypeId(const CUlMpxContent& content) {
  return content.TypeId() == TolvekPalvioAdvancedMaterialType() ? GetPAMTypeId(content) : content.TypeId();
}

// Takes the renderer state as an argument, so the result depends only on the content and the flag.
// With base-shader "Velvet" the effective type is TolvekPAMVelvetType, which gives kPAMVelvet when
// the flag is true and kSimulated when it is false.
TolvekMaterialClass TolvekMaterialClassFor(const CUlMpxContent& content, bool olderRendererCurrent) {
  const KV_UUID type = GetMaterialTypeId(content);
  if (type == uuidBlendMaterialType) return TolvekMaterialClass::kBlend;
  if (type == uuidBasicMaterialType) return TolvekMaterialClass::kBasic;
  if (type == TolvekDisplayMaterialTypeUuid()) return TolvekMaterialClass::kDisplay;
  // The three tests above come before this one because their classes apply whichever renderer is
  // current.
  if (!olderRendererCurrent) return TolvekMaterialClass::kSimulated;
  using Class = TolvekMaterialClass;
  // Each name must exist in kPalvioContentTypes: PalvioType returns nil for others, and such a row
  // would match a content whose base shader is unknown. Car-paint has no row, so it ends as
  // kSimulated.
  const struct {
    KV_UUID type;
    Class translator;
  } rows[] = {{PalvioType(L"palvio-advanced-blend"), Class::kAdvancedBlend},
              {PalvioType(L"palvio-chrome"), Class::kChrome},
              {PalvioType(L"palvio-glass"), Class::kGlass},
              {PalvioType(L"palvio-porcelain"), Class::kPorcelain},
              {TolvekPAMDefaultType(), Class::kPAMDefault},
              {TolvekPAMLambertType(), Class::kPAMLambert},
              {TolvekPAMOrenNayarType(), Class::kPAMOrenNayar},
              {TolvekPAMVelvetType(), Class::kPAMVelvet},
              {TolvekPAMPaperType(), Class::kPAMPaper},
              {PalvioType(L"palvio-brightness"), Class::kBrightness},
              {PalvioType(L"palvio-angular-blend"), Class::kAngularBlend},
              {PalvioType(L"palvio-world-angular-blend"), Class::kWorldAngularBlend},
              {PalvioType(L"palvio-fresnel-blend"), Class::kFresnelBlend},
              {PalvioType(L"palvio-double-sided"), Class::kDoubleSided},
              {PalvioType(L"palvio-shellac"), Class::kShellac},
              {PalvioType(L"palvio-shadow-matte"), Class::kShadowMatte},
              {PalvioType(L"palvio-utility"), Class::kUtility}};
  for (const auto& row : rows)
    if (type == row.type) return row.translator;
  return Class::kSimulated;
}

bool TolvekOlderRendererCurrent() {
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  return plugIn != nullptr && plugIn->RenderEngineIsPalvio2();
}
