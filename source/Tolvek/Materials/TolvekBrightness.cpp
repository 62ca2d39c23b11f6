/*
 * Fills a brightness surface by answering the surface's parameter visit, one input name at a time.
 * Create checks the content type, and later visits read the current content, so the visitor fails
 * when there is none. The source and the brightness each have a texture wrapper that stays with
 * the object between visits and is freed in the destructor.
 */
#include "Materials/TolvekBrightness.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>

#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekRootComponent.h"
#include "Textures/TolvekTexture.h"

using Orvex::Vector4f;
using Orvex::Effects::IParameter;

CTolvekBrightness::CTolvekBrightness(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekChildSurfaceMaterial(sceneServer, owner, TolvekPalvioContentType(L"palvio-brightness"), 0,
                                  new CTolvekBasicRootComponent(sceneServer)) {}

CTolvekBrightness::~CTolvekBrightness() {
  // Runs before the deletes, so the surface gives up its inputs while both texture wrappers still
  // exist.
  ReleaseShared();
  delete m_pSourceTexture;
  m_pSourceTexture = nullptr;
  delete m_pBrightnessTexture;
  m_pBrightnessTexture = nullptr;
}

bool CTolvekBrightness::Create(const CUlMpxContent& content) { return CreateOfType(content, "SurfaceBrightness"); }

bool CTolvekBrightness::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  // Counts as handled with the input left untouched; without this line the name would end in
  // UnknownInput.
  if (name == "m_rAccumColor") return true;
  if (name == "m_rSource")
    return TolvekSetChannelInput(SceneServer(), *content, L"Cs", TolvekFieldColor4(*content, L"Cs"), &m_pSourceTexture,
                                 parameter);
  if (name == "m_rBrightness") {
    // One number fills all four components: an Amount of 0.5 gives the channel (0.5, 0.5, 0.5,
    // 0.5).
    const float amount = content->GetParameter(L"Amount").AsFloat();
    return TolvekSetChannelInput(SceneServer(), *content, L"Amount", Vector4f(amount, amount, amount, amount),
                                 &m_pBrightnessTexture, parameter);
  }
  if (name == "m_iDoBackface") return parameter->Set(content->GetParameter(L"IncludeBackFaces").AsBool() ? 1 : 0);
  return UnknownInput("Brightness", name);
}
