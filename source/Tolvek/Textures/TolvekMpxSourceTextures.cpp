/*
 * Connects shaders that read other textures to the translators of a content's child textures. Each
 * class appends its child entries in the constructor, and its visit passes an entry and a slot
 * name to one shared helper, which returns the child's root shader or null. On null the setter
 * plugs in a plain black or red shader, so a missing child does not fail the visit. The mask and
 * the cube map get their fallback when it is first needed, while the perturbing texture makes both
 * of its own before its root shader.
 */
#include "Textures/TolvekMpxSourceTextures.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekShaders.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Utilities/QFTString.h"

namespace {

// The root shader of the translator kept in the slot for the content's
// texture child in the named slot; null when there is no such child or it
// cannot be translated.
Orvex::Effects::IShader* ChildTextureShader(ITolvekSceneServer* sceneServer, void* owner,
                                            const CUlMpxContent& content, const wchar_t* slot,
                                            CTolvekTexture** translator) {
  const CUlMpxContent* child = content.FindChild(slot);
  // Null means "use the fallback" to the callers, which treat an absent child, a child of another
  // kind and a failed translation alike.
  if (child == nullptr || CUlMpxTexture::Cast(child) == nullptr) return nullptr;
  if (!SetTexture(sceneServer, owner, *child, false, false, translator)) return nullptr;
  // The translator is read back through the pointer because SetTexture may have filled or replaced
  // the entry. This is reached only after it reported success.
  return (*translator)->GetRootShader();
}

}  // namespace

CTolvekMpxMask::CTolvekMpxMask(ITolvekSceneServer* sceneServer, void* parent) : CTolvekTexture(sceneServer, parent) {
  SetTypeId(uuidMaskTextureType);
  Children().Append(nullptr);  // 0: the source texture's translator
}

CTolvekMpxMask::~CTolvekMpxMask() { TolvekReleaseShader(Session(), m_pBlackShader); }

bool CTolvekMpxMask::CreateShader(const CUlMpxContent& content) { return CreateRootShader("TextureMpxMask", content); }

bool CTolvekMpxMask::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_rCoordGen") return SetCoordGen(content, parameter);
  if (name == "m_aSource") return SetSource(content, parameter);
  if (name == "m_iMaskType") return SetMaskType(content, parameter);
  return UnknownParameter(name);
}

// A usable source returns before the black shader is touched, so a mask whose source translates
// does not ask for one.
bool CTolvekMpxMask::SetSource(const CUlMpxContent& content, IParameter* parameter) {
  if (IShader* source = ChildTextureShader(SceneServer(), this, content, L"source-texture", &Children()[0]))
    return parameter->Set(source);
  if (!SetToShader(Session(), m_pBlackShader, CQFTString(L"TextureBlack"))) return false;
  return parameter->Set(m_pBlackShader);
}

bool CTolvekMpxMask::SetMaskType(const CUlMpxContent& content, IParameter* parameter) {
  return parameter->Set(MaskType(content.GetParameter(L"mask-type").AsString()));
}

// The position in the array is the number handed to the shader, so the order must stay: "blue"
// matches at i = 3 and returns 3. Unknown text returns 0, which the caller cannot tell from
// "luminance".
int CTolvekMpxMask::MaskType(const std::wstring& name) {
  const wchar_t* const names[] = {L"luminance", L"red", L"green", L"blue", L"alpha"};
  const CQFTString text(name.c_str());
  for (int i = 0; i < 5; ++i)
    if (text == names[i]) return i;
  return 0;
}

// The order of the two entries matters: SetSource uses entry 0 and SetPerturb entry 1, both
// without a size check.
CTolvekMpxPerturb::CTolvekMpxPerturb(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekTexture(sceneServer, parent) {
  SetTypeId(uuidPerturbingTextureType);
  Children().Append(nullptr);  // 0: the source texture's translator
  Children().Append(nullptr);  // 1: the perturbing texture's translator
}

CTolvekMpxPerturb::~CTolvekMpxPerturb() {
  TolvekReleaseShader(Session(), m_pBlackShader);
  TolvekReleaseShader(Session(), m_pRedShader);
}

bool CTolvekMpxPerturb::CreateShader(const CUlMpxContent& content) {
  // A second call is refused while a root shader exists, before the fallbacks are touched.
  if (RootShader() != nullptr) return false;
  // Both fallbacks must exist before any input is visited, since SetSource and SetPerturb hand
  // these members over without making them. Failing here leaves no root shader behind.
  if (!SetToShader(Session(), m_pBlackShader, CQFTString(L"TextureBlack")) ||
      !SetToShader(Session(), m_pRedShader, CQFTString(L"TextureRed")))
    return false;
  return CreateRootShader("TextureMpxPerturb", content);
}

bool CTolvekMpxPerturb::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_rCoordGen") return SetCoordGen(content, parameter);
  if (name == "m_rSource") return SetSource(content, parameter);
  if (name == "m_rPerturb") return SetPerturb(content, parameter);
  if (name == "m_fAmount") return parameter->Set(content.GetParameter(L"amount").AsFloat());
  return UnknownParameter(name);
}

// An unusable source shows as plain red, while an unusable perturbing texture below becomes black.
bool CTolvekMpxPerturb::SetSource(const CUlMpxContent& content, IParameter* parameter) {
  IShader* source = ChildTextureShader(SceneServer(), this, content, L"source", &Children()[0]);
  return parameter->Set(source != nullptr ? source : m_pRedShader);
}

bool CTolvekMpxPerturb::SetPerturb(const CUlMpxContent& content, IParameter* parameter) {
  IShader* perturb = ChildTextureShader(SceneServer(), this, content, L"perturb", &Children()[1]);
  return parameter->Set(perturb != nullptr ? perturb : m_pBlackShader);
}

CTolvekMpxCubeMap::CTolvekMpxCubeMap(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekTexture(sceneServer, parent) {
  SetTypeId(uuidCubeMapTextureType);
  // One entry for each face, in the order of the names in SetFaces; the same index picks the name,
  // the entry and the element of the shader input.
  for (int i = 0; i < 6; ++i) Children().Append(nullptr);  // the faces' translators
}

CTolvekMpxCubeMap::~CTolvekMpxCubeMap() { TolvekReleaseShader(Session(), m_pBlackShader); }

bool CTolvekMpxCubeMap::CreateShader(const CUlMpxContent& content) {
  return CreateRootShader("TextureMpxCubeMap", content);
}

bool CTolvekMpxCubeMap::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_rCoordGen") return SetCoordGen(content, parameter);
  if (name == "m_aTextures") return SetFaces(content, parameter);
  return UnknownParameter(name);
}

// If setting element 2 fails, allSet turns false and elements 3 to 5 are not set, yet the loop
// goes on so that their translators still follow the content. The result is then false.
bool CTolvekMpxCubeMap::SetFaces(const CUlMpxContent& content, IParameter* parameter) {
  const wchar_t* const faces[6] = {L"x-positive", L"x-negative", L"y-positive",
                                   L"y-negative", L"z-positive", L"z-negative"};
  bool allSet = true;
  for (int i = 0; i < 6; ++i) {
    IShader* face = ChildTextureShader(SceneServer(), this, content, faces[i], &Children()[i]);
    if (face == nullptr) {
      // All faces without a texture share this one shader. Failing to get it ends the loop at
      // once, so the faces after this one are not translated in this call.
      if (!SetToShader(Session(), m_pBlackShader, CQFTString(L"TextureBlack"))) return false;
      face = m_pBlackShader;
    }
    if (allSet) allSet = parameter->Set(face, i);
  }
  return allSet;
}
