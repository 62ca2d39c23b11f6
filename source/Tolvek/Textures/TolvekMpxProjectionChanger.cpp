/*
 * Fills the inputs of a re-projecting shader from a content's projection names, angles and source
 * image. The visit dispatches by input name to virtual setters, so the HDR class changes just
 * where the source comes from and inherits the rest. Both kinds of source keep their translator in
 * child entry 0: the plain changer fills it from a child content, the HDR class from the content
 * itself, multiplied by a constant colour. Helper shaders are held in members and released by the
 * destructor of the class that owns them.
 */
#include "Textures/TolvekMpxProjectionChanger.h"

#include <cwctype>

#include <ulvane/MpxTexture.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekMpxBitmap.h"
#include "Textures/TolvekTextureTypes.h"
#include "Utilities/QFTServices.h"

namespace {

// Walks both strings until one ends or a character differs. The strings match only if both end
// together: "emaps" against "emap" stops at i = 4 with one character left over and gives false.
bool SameWithoutCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != L'\0'; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return i == a.size() && b[i] == L'\0';
}

}  // namespace

// Each number is stored beside its name, not taken from its position, because the order does not
// follow the values: hemispherical (9) stands before same-as-input (8). Returning an index would
// give wrong numbers.
int ProjectionTypeFromName(const std::wstring& name) {
  static const struct {
    const wchar_t* name;
    int value;
  } kProjections[] = {{L"planar", 1},
                      {L"light-probe", 2},
                      {L"equirect", 3},
                      {L"cube-map", 4},
                      {L"vertical-cross-cube-map", 5},
                      {L"horizontal-cross-cube-map", 6},
                      {L"emap", 7},
                      {L"hemispherical", 9},
                      {L"same-as-input", 8}};
  for (const auto& projection : kProjections)
    if (SameWithoutCase(name, projection.name)) return projection.value;
  return 0;
}

CTolvekMpxProjectionChanger::CTolvekMpxProjectionChanger(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpxProjectionChanger(sceneServer, parent, uuidProjectionChangerTextureType) {}

CTolvekMpxProjectionChanger::CTolvekMpxProjectionChanger(ITolvekSceneServer* sceneServer, void* parent,
                                                         const KV_UUID& type)
    : CTolvekTexture(sceneServer, parent) {
  // Derived classes pass their own type id through this constructor, so they get the child entry
  // too. SetSource indexes entry 0 without a size check and depends on it being appended here.
  SetTypeId(type);
  Children().Append(nullptr);  // 0: the source texture's translator
}

CTolvekMpxProjectionChanger::~CTolvekMpxProjectionChanger() { TolvekReleaseShader(Session(), m_pBlackShader); }

bool CTolvekMpxProjectionChanger::CreateShader(const CUlMpxContent& content) {
  return CreateRootShader("TextureMpxProjectionChanger", content);
}

// CanVisit has to pass before CurrentContent is dereferenced. The setters are virtual, so
// "m_aSource" reaches the override when the object is an HDR or EXR texture.
bool CTolvekMpxProjectionChanger::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_rCoordGen") return SetCoordGen(content, parameter);
  if (name == "m_aSource") return SetSource(content, parameter);
  if (name == "m_iInputProjectionType") return SetInputProjectionType(content, parameter);
  if (name == "m_iOutputProjectionType") return SetOutputProjectionType(content, parameter);
  if (name == "m_iAzimuthAltitudeNotZero") return SetAzimuthAltitudeNotZero(content, parameter);
  if (name == "m_altitude") return SetAltitude(content, parameter);
  if (name == "m_azimuth") return SetAzimuth(content, parameter);
  return UnknownParameter(name);
}

// The translator in entry 0 is dereferenced only after SetTexture has succeeded. A missing child,
// a child that is no texture and a failed translation all lead to the black shader, so the call
// fails only if that shader cannot be had or the input refuses the value.
bool CTolvekMpxProjectionChanger::SetSource(const CUlMpxContent& content, IParameter* parameter) {
  const CUlMpxContent* child = content.FindChild(L"input-texture");
  if (child != nullptr && CUlMpxTexture::Cast(child) != nullptr &&
      SetTexture(SceneServer(), this, *child, false, false, &Children()[0]))
    return parameter->Set(Children()[0]->GetRootShader());
  if (!SetToShader(Session(), m_pBlackShader, CQFTString(L"TextureBlack"))) return false;
  return parameter->Set(m_pBlackShader);
}

// An unknown or empty name is not an error here: it sets the input to 0.
bool CTolvekMpxProjectionChanger::SetInputProjectionType(const CUlMpxContent& content, IParameter* parameter) {
  return parameter->Set(ProjectionTypeFromName(content.GetParameter(L"input-projection").AsString()));
}

bool CTolvekMpxProjectionChanger::SetOutputProjectionType(const CUlMpxContent& content, IParameter* parameter) {
  return parameter->Set(ProjectionTypeFromName(content.GetParameter(L"output-projection").AsString()));
}

// The flag is 0 only when both angles are zero within the tolerance. Altitude 0 with azimuth 90
// gives 1, as does altitude 90 with azimuth 0.
bool CTolvekMpxProjectionChanger::SetAzimuthAltitudeNotZero(const CUlMpxContent& content, IParameter* parameter) {
  const bool zero = QFTIsFuzzyEqual(content.GetParameter(L"altitude").AsDouble(), 0.0, 3) &&
                    QFTIsFuzzyEqual(content.GetParameter(L"azimuth").AsDouble(), 0.0, 3);
  return parameter->Set(zero ? 0 : 1);
}

bool CTolvekMpxProjectionChanger::SetAzimuth(const CUlMpxContent& content, IParameter* parameter) {
  return parameter->Set(content.GetParameter(L"azimuth").AsFloat());
}

bool CTolvekMpxProjectionChanger::SetAltitude(const CUlMpxContent& content, IParameter* parameter) {
  return parameter->Set(content.GetParameter(L"altitude").AsFloat());
}

CTolvekMpxHDRBitmap::CTolvekMpxHDRBitmap(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpxHDRBitmap(sceneServer, parent, uuidHDRTextureType) {}

CTolvekMpxHDRBitmap::CTolvekMpxHDRBitmap(ITolvekSceneServer* sceneServer, void* parent, const KV_UUID& type)
    : CTolvekMpxProjectionChanger(sceneServer, parent, type) {}

CTolvekMpxHDRBitmap::~CTolvekMpxHDRBitmap() {
  TolvekReleaseShader(Session(), m_pMultiplyShader);
  TolvekReleaseShader(Session(), m_pFactorShader);
}

// Unlike the base version, there is no black fallback: if the image cannot be read, a warning is
// printed and the input is not set.
bool CTolvekMpxHDRBitmap::SetSource(const CUlMpxContent& content, IParameter* parameter) {
  // A reference to the child entry, so that the deletion and the new translator below change the
  // entry itself. A copied pointer would leave the entry pointing at a deleted object.
  CTolvekTexture*& child = Children()[0];
  if (child != nullptr && child->TypeId() == TolvekHDRChildTextureType()) {
    child->Update(content);
  } else {
    delete child;
    child = new CTolvekHDRChild(SceneServer(), this);
    if (!child->CreateShader(content)) {
      if (Session() != nullptr && Session()->GetConsole() != nullptr)
        Session()->GetConsole()->Warning("%s", "MPX HDR bitmap:: Failed to read hdr bitmap\n");
      return false;
    }
  }
  if (m_pMultiplyShader == nullptr) {
    if (!SetToShader(Session(), m_pMultiplyShader, CQFTString(L"TextureMultiply"))) return false;
    // Defaults are released once, straight after creation and before the two inputs are plugged in
    // below.
    ReleaseDefaults(m_pMultiplyShader);
  }
  if (!SetToShader(Session(), m_pFactorShader, CQFTString(L"TextureConstantColor"))) return false;
  const float multiplier = content.GetParameter(L"multiplier").AsFloat();
  // The same value in all three components scales the image without shifting its hue: a multiplier
  // of 2 gives (2, 2, 2).
  m_pFactorShader->SetParameter(nullptr, "m_vColor", Orvex::Vector3f(multiplier, multiplier, multiplier));
  // Plugged in again on each call, because the child may have been replaced above and its shader
  // with it.
  m_pMultiplyShader->SetParameter(nullptr, "m_rTexture", child->GetUnadjustedRootShader());
  m_pMultiplyShader->SetParameter(nullptr, "m_rFactor", m_pFactorShader);
  return parameter->Set(m_pMultiplyShader);
}

// Differs from the HDR texture in its type id alone; the source is still built through
// CTolvekHDRChild.
CTolvekMpxOpenEXRBitmap::CTolvekMpxOpenEXRBitmap(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpxHDRBitmap(sceneServer, parent, uuidEXRTextureType) {}
