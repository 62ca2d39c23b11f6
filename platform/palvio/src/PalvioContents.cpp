/*
 * Supplies the content types listed in kPalvioContentTypes to the render kit. RegisterContentTypes
 * adds one factory per table row, and its maker builds a material or environment object whose
 * constructor fills in the parameters that DefaultsOf gives for the type name. Materials can also
 * reduce themselves to a classic KV_Material, working from their current parameter values. The
 * type name is the key throughout, so the table, DefaultsOf and SimulateMaterial must spell it
 * alike.
 */
#include "PalvioContents.h"

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include <palvio/Palvio.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContentFactories.h>

namespace palvio {
namespace {
using Params = std::vector<std::pair<const wchar_t*, CUlMpxVariant>>;

const CUlMpxColor kWhite(1, 1, 1), kBlack(0, 0, 0), kGrey(0.5f, 0.5f, 0.5f);

// Parameters the translators read, with their defaults, per type name.
// Gradient stops are numbered from 1 ("color-1", "angle-1", ...).
Params DefaultsOf(const std::wstring& name) {
  if (name == L"palvio-advanced-blend") return {{L"amount", 0.5}};
  if (name == L"palvio-chrome")
    return {{L"color", CUlMpxColor(0.8f, 0.8f, 0.8f)}, {L"basicrefl-filter-color", kWhite}, {L"highlight-level", 0.5},
            {L"highlight-glossiness", 0.8}, {L"highlight-soften", 0.1}, {L"highlight-gain", 1.0},
            {L"highlight-specular-color", kWhite}, {L"highlight-shape", L"phong"}, {L"glossyrefl-glossiness-on", false},
            {L"glossyrefl-gloss-focus", 0.5}, {L"decay-on", false}, {L"decay-mode", L"linear"}, {L"decay-end", 10.0}};
  // None of these names is among the colours SimulateMaterial looks for, so glass leaves the
  // diffuse colour of its output alone. The focus parameter is "glossyrefl-focus" here but
  // "glossyrefl-gloss-focus" in chrome; names do not carry over between types.
  if (name == L"palvio-glass")
    return {{L"refraction-ior", 1.5}, {L"refraction-filter-color", kWhite}, {L"refraction-red", 1.0}, {L"refraction-green", 1.0},
            {L"refraction-blue", 1.0}, {L"refraction-glossiness-on", false}, {L"refraction-gloss-focus", 0.5},
            {L"refraction-ac-enable-on", false}, {L"refraction-absorb-color", kWhite},
            {L"refraction-absorption-type", L"linear"}, {L"refraction-start", 0.0}, {L"refraction-end", 1.0},
            {L"refraction-absorb-color-subnode-on", false}, {L"refraction-absorb-color-subnode-amount", 1.0},
            {L"highlight-shape", L"phong"}, {L"highlight-glossiness", 0.9}, {L"highlight-specular-color", kWhite},
            {L"highlight-soften", 0.1}, {L"highlight-gain", 0.5}, {L"basicrefl-enable-on", true}, {L"basicrefl-fresnel-on", true}, {L"basicrefl-ior", 1.5},
            {L"basicrefl-filter-color", kWhite}, {L"glossyrefl-glossiness-on", false}, {L"glossyrefl-focus", 0.5},
            {L"highlight-level", 0.5}, {L"decay-on", false}, {L"decay-color", kBlack}, {L"decay-mode", L"linear"},
            {L"decay-end", 10.0}};
  // Spelled "hilight-" where chrome and glass have "highlight-", and the glossiness starts at 60.0
  // against their 0.8 and 0.9, so these entries cannot be shared with theirs.
  if (name == L"palvio-porcelain")
    return {{L"color", CUlMpxColor(0.9f, 0.9f, 0.88f)}, {L"reflectivity", 0.3}, {L"reflect-tint", kWhite},
            {L"hilight-level", 0.6}, {L"hilight-specular-color", kWhite}, {L"hilight-glossiness", 60.0},
            {L"hilight-soften", 0.1}, {L"hilight-gain", 0.5}, {L"fresnel-ior", 1.5}};
  // "base-color" is the entry that becomes the diffuse colour in SimulateMaterial.
  if (name == L"palvio-pam")
    return {{L"base-shader", L"lambert"}, {L"base-color", kGrey}, {L"base-use-os-as-tx-on", false},
            {L"ams-reflect-color", kBlack}, {L"ams-reflect-tint-color", kWhite}, {L"ams-opacity-color", kWhite}, {L"ams-luminosity-color", kBlack},
            {L"ams-luminosity-amount", 0.0}, {L"ams-velvet-lock-to-sheen-on", false}, {L"hl-ams-specular-level", 0.0},
            {L"hl-ams-soften", 0.1}, {L"hl-ams-gain", 0.5},
            {L"ams-diffuse-color", kGrey}, {L"ams-diffuse-amount", 1.0}, {L"highlight-shader", L"phong"},
            {L"hl-ams-specular-color", kWhite}, {L"hl-ams-glossiness", 0.5}, {L"ams-default-ior", 1.5}};
  if (name == L"palvio-brightness") return {{L"Cs", kWhite}, {L"Amount", 1.0}, {L"IncludeBackFaces", false}};
  if (name == L"palvio-angular-blend")
    return {{L"Cs1", kWhite}, {L"Cs2", kBlack}, {L"A_Start", 0.0}, {L"A_End", 90.0},
            {L"A_Decay", 1.0}, {L"B_Additive", false}, {L"CustomCurve", false}};
  if (name == L"palvio-world-angular-blend")
    return {{L"CsX", CUlMpxColor(1, 0, 0)}, {L"CsY", CUlMpxColor(0, 1, 0)}, {L"CsZ", CUlMpxColor(0, 0, 1)}};
  if (name == L"palvio-fresnel-blend") return {{L"inColor1", kWhite}, {L"inColor2", kBlack}, {L"inIOR", 1.5}};
  if (name == L"palvio-double-sided") return {{L"Cs1", kWhite}, {L"Cs2", kBlack}};
  if (name == L"palvio-shellac") return {{L"amount", 0.5}};
  // Has a reflectivity but no colour that SimulateMaterial knows: by default it sets reflectivity
  // to 0.0 and leaves the diffuse colour as it was.
  if (name == L"palvio-shadow-matte")
    return {{L"reflectivity", 0.0}, {L"reflection-amount", 0.0}, {L"matte-2-sided-on", true}, {L"matte-faceted-on", false},
            {L"base-transparent-shadows-on", true}, {L"base-facemap-on", false}, {L"base-generate-caustics-on", false}};
  // "bp-color" is not in the colour list of SimulateMaterial, so it does not reach the classic
  // material.
  if (name == L"palvio-utility")
    return {{L"bp-color", kGrey}, {L"bp-base-subnode-on", true}, {L"bp-base-subnode-amount", 1.0},
            {L"gi-rec-on", true}, {L"gi-rec-level", 1.0}, {L"gi-gen-on", true}, {L"gi-gen-level", 1.0}};
  // The same on, amount and sampling triple three times, for the prefixes "blur-back", "blur-gi"
  // and "blur-refl".
  if (name == L"palvio-gi-environment") {
    Params p;
    p = {{L"blur-back-on", false}, {L"blur-back-amount", 1.0}, {L"blur-back-sampling", 8},
         {L"blur-gi-on", false},   {L"blur-gi-amount", 1.0},   {L"blur-gi-sampling", 8},
         {L"blur-refl-on", false}, {L"blur-refl-amount", 1.0}, {L"blur-refl-sampling", 8}};
    return p;
  }
  // "julian-day" and "daylight-mins" are whole numbers, while "time" and the angles are doubles.
  if (name == L"palvio-physical-sky")
    return {{L"use-doc-sun-on", true}, {L"latitude", 51.5}, {L"longitude", 0.0}, {L"std-meridian", 0.0},
            {L"julian-day", 172}, {L"time", 12.0}, {L"daylight-on", false}, {L"daylight-mins", 60},
            {L"north", 0.0}, {L"turbidity", 3.0}, {L"energy-scale", 1.0}, {L"render-sun-on", true}};
  if (name == L"palvio-gradient-2")
    return {{L"color-1", CUlMpxColor(0.2f, 0.3f, 0.6f)}, {L"angle-1", 90.0}, {L"color-2", kWhite}, {L"angle-2", -90.0}};
  // Keeps the end angles of gradient-2, 90 and -90, and puts a stop at 0 between them, so the last
  // stop is number 3 here.
  if (name == L"palvio-gradient-3")
    return {{L"color-1", CUlMpxColor(0.2f, 0.3f, 0.6f)}, {L"angle-1", 90.0}, {L"color-2", kWhite}, {L"angle-2", 0.0},
            {L"color-3", kGrey}, {L"angle-3", -90.0}};
  if (name == L"palvio-global-fog")
    return {{L"bg-color", kGrey}, {L"fog-color", kWhite}, {L"fog-background-on", false}, {L"near-range", 0.0},
            {L"far-range", 100.0}, {L"near-percent", 0.0}, {L"far-percent", 100.0}};
  // A name without a branch gets no parameters and no error. A new row in kPalvioContentTypes
  // therefore needs a branch above if its content is to start with any.
  return {};
}

// The classic material of a type: the main colour, see-through glass and
// mirror-like chrome; blends and wrappers show their first colour.
class CPalvioMaterial : public CUlMpxMaterial {
 public:
  explicit CPalvioMaterial(const PalvioContentType& type) : CUlMpxMaterial(KV_UuidFromString(type.id), type.name) {
    for (const auto& [param, value] : DefaultsOf(type.name)) SetParameter(param, value);
  }
  KV_UUID RenderEngineId() const override { return KV_UuidFromString(PALVIO_PLUGIN_ID); }
  KV_UUID PlugInId() const override { return KV_UuidFromString(PALVIO_PLUGIN_ID); }
  // Writes only what the type can supply; other fields of out keep what the caller put there.
  void SimulateMaterial(KV_Material& out, bool forDataOnly = false) const override {
    (void)forDataOnly;
    // The first name present wins. With the defaults above a type has at most one of the six:
    // chrome and porcelain "color", pam "base-color", angular-blend and double-sided "Cs1",
    // brightness "Cs", world-angular-blend "CsX" and fresnel-blend "inColor1".
    for (const wchar_t* colour : {L"color", L"base-color", L"Cs1", L"Cs", L"CsX", L"inColor1"})
      if (HasParameter(colour)) {
        out.SetDiffuse(GetParameter(colour).AsColor().OnColor());
        break;
      }
    const std::wstring name = TypeName();
    // Glass and chrome get fixed strengths, 0.9 transparency and full reflectivity; only the index
    // of refraction follows a glass parameter, 1.5 by default. Other types pass on "reflectivity"
    // if they have it, such as 0.3 for a new porcelain.
    if (name == L"palvio-glass") {
      out.SetTransparency(0.9);
      out.m_index_of_refraction = GetParameter(L"refraction-ior").AsDouble();
    } else if (name == L"palvio-chrome") {
      out.SetReflectivity(1.0);
    } else if (HasParameter(L"reflectivity")) {
      out.SetReflectivity(GetParameter(L"reflectivity").AsDouble());
    }
    // The plug-in id and the instance id name the content this material was made from.
    out.m_plugin_id = KV_UuidFromString(PALVIO_PLUGIN_ID);
    out.m_rdk_material_instance_id = InstanceId();
  }
};

// Takes its defaults the same way as the material class, but adds no simulation of its own.
class CPalvioEnvironment : public CUlMpxEnvironment {
 public:
  explicit CPalvioEnvironment(const PalvioContentType& type) : CUlMpxEnvironment(KV_UuidFromString(type.id), type.name) {
    for (const auto& [param, value] : DefaultsOf(type.name)) SetParameter(param, value);
  }
  KV_UUID RenderEngineId() const override { return KV_UuidFromString(PALVIO_PLUGIN_ID); }
  KV_UUID PlugInId() const override { return KV_UuidFromString(PALVIO_PLUGIN_ID); }
};
}  // namespace

void RegisterContentTypes(CUlMpxContentFactories& factories, const CUlMpxPlugIn* owner) {
  for (const PalvioContentType& type : kPalvioContentTypes) {
    // Any kind other than "material" is built as an environment, so a third kind in the table
    // would need its own case here.
    const bool material = std::wcscmp(type.kind, L"material") == 0;
    CUlMpxContentFactory::Maker maker;
    // Capturing by reference holds after the loop because type refers to an element of the
    // constexpr table, which lives as long as the module. Looping over copies would leave the
    // makers with dangling references.
    if (material) maker = [&type]() -> CUlMpxContent* { return new CPalvioMaterial(type); };
    else maker = [&type]() -> CUlMpxContent* { return new CPalvioEnvironment(type); };
    factories.Add(CUlMpxContentFactory(KV_UuidFromString(type.id), type.kind, type.name, maker), owner);
  }
}
}  // namespace palvio
