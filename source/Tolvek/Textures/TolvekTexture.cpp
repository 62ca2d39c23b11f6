/*
 * Builds a root shader and a coordinate generator for one texture content and keeps both filled
 * from it. CreateRootShader makes the shader, strips its default sub-shaders and calls Update,
 * which sets the current content, builds or refreshes the adjustment wrapper for the types that
 * need one, then visits the root shader's inputs. SetCoordGen picks the generator class and visits
 * its inputs in the same way. That visit reads m_pCurrentContent, so it works only while an Update
 * is running. Finalize needs no content: it refreshes the camera rotation and passes down the tree
 * of children.
 */
#include "Textures/TolvekTexture.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Matrix.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekGeometryConversions.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekMpxAdjustment.h"
#include "Textures/TolvekShaderDefaults.h"
#include "Textures/TolvekTextureTypes.h"

using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

// Makes the content (or an inverted copy of it) the current content for the
// length of one update, and on every way out, failures included, clears it
// again and deletes the copy.
class CTolvekTexture::CurrentContentScope {
 public:
  // When there is a copy, current refers to it. Moving the unique_ptr hands over ownership without
  // moving the object, so the reference stays valid for the life of the scope.
  CurrentContentScope(CTolvekTexture& texture, std::unique_ptr<CUlMpxContent> copy, const CUlMpxTexture& current)
      : m_texture(texture), m_copy(std::move(copy)) {
    m_texture.m_pCurrentContent = &current;
  }
  // The body runs before m_copy is destroyed, so the translator is never left pointing at a
  // deleted copy.
  ~CurrentContentScope() { m_texture.m_pCurrentContent = nullptr; }
  CurrentContentScope(const CurrentContentScope&) = delete;
  CurrentContentScope& operator=(const CurrentContentScope&) = delete;

 private:
  CTolvekTexture& m_texture;
  std::unique_ptr<CUlMpxContent> m_copy;
};

namespace {

// The types whose root shader reaches the owner through the adjustment
// wrapper: the bitmaps, the procedurals, the mask, cube map and projection
// changer, and the plug-in's bump, normal-map and vertex-colour textures.
bool IsAdjustedType(const KV_UUID& type) {
  // Holds addresses, but the loop compares the ids by value. A type found neither here nor in the
  // three tests below counts as direct, which also makes GetLocalTransform ignore the content's
  // own mapping.
  const KV_UUID* const adjusted[] = {
      &uuidBasicTextureType,        &uuidHDRTextureType,          &uuidEXRTextureType,
      &uuid2DCheckerTextureType,    &uuidBasicCheckerTextureType, &uuidBasicTileTextureType,
      &uuidWavesTextureType,        &uuidBasicFBmTextureType,     &uuidBasicTurbulenceTextureType,
      &uuidPerlinMarbleTextureType, &uuidNoiseTextureType,        &uuidSingleColorTextureType,
      &uuidPerturbingTextureType,   &uuidBlendTextureType,        &uuidBasicGradientTextureType,
      &uuidCubeMapTextureType,      &uuidMaskTextureType,         &uuidProjectionChangerTextureType,
      &uuidAdvancedDotTextureType,  &uuidWoodTextureType,         &uuidMarbleTextureType,
      &uuidGraniteTextureType,      &uuidStuccoTextureType};
  for (const KV_UUID* id : adjusted)
    if (*id == type) return true;
  return type == TolvekAnalyticBumpTextureType() || type == TolvekNormalMapTextureType() ||
         type == TolvekVertexColorTextureType();
}

// The coordinate generator of a projection mode; null for an unknown mode.
const char* CoordGenOfProjection(int mode) {
  switch (mode) {
    case CUlMpxTexture::mapping_channel: return "CoordGenMpxUVW";
    case CUlMpxTexture::view: return "CoordGenMpxView";
    case CUlMpxTexture::wcs: return "CoordGenMpxWCS";
    case CUlMpxTexture::environment: return "CoordGenMpxEnvironment";
    case CUlMpxTexture::wcs_box: return "CoordGenMpxWCSBoxmapping";
    case CUlMpxTexture::screen: return "CoordGenMpxScreen";
    default: return nullptr;
  }
}

// The upper-left 3 x 3 part of the scene's world-to-camera matrix.
Orvex::Matrix33f WorldToCameraRotation(ITolvekSceneServer* sceneServer) {
  return Orvex::Matrix33f(Orvex::Matrix34f(Orvex::Matrix44f(sceneServer->GetWorldToCamera())));
}

}  // namespace

CTolvekTexture::CTolvekTexture(ITolvekSceneServer* sceneServer, void* parent)
    : m_pSceneServer(sceneServer), m_pParent(parent) {}

// The wrapper was handed this translator when it was made, so it goes first, while the shaders and
// children still exist. Shaders are released through Session(), so the scene server has to outlive
// the translator.
CTolvekTexture::~CTolvekTexture() {
  delete m_pAdjustment;
  m_pAdjustment = nullptr;
  TolvekReleaseShader(Session(), m_pCoordGen);
  TolvekReleaseShader(Session(), m_pRootShader);
  m_pExtraTransform.reset();
  for (CTolvekTexture* child : m_children) delete child;
  m_children.Destroy();
}

CTolvekPalvio* CTolvekTexture::Session() const {
  return m_pSceneServer != nullptr ? m_pSceneServer->GetSession() : nullptr;
}

IShader* CTolvekTexture::GetRootShader() {
  if (UseRootShaderDirectly(m_typeId)) return GetUnadjustedRootShader();
  // A wrapped type has nothing to hand out until an Update has built the wrapper, even if
  // m_pRootShader exists.
  if (m_pAdjustment != nullptr) return m_pAdjustment->GetRootShader();
  if (Session() != nullptr) Session()->Print(CQFTString(L"Texture: Returning NULL from GetRootShader\n"));
  return nullptr;
}

IShader* CTolvekTexture::GetUnadjustedRootShader() {
  if (m_pRootShader == nullptr && Session() != nullptr)
    Session()->Print(CQFTString(L"Texture: Returning NULL from GetUnadjustedRootShader\n"));
  return m_pRootShader;
}

bool CTolvekTexture::Update(const CUlMpxContent& content) {
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
  if (m_pRootShader == nullptr || texture == nullptr) return false;
  m_bUsesLinearWorkflow = TolvekIsBumpTexture(*texture);

  // An inverted texture is applied from a copy; the document's content is
  // left as it is.
  std::unique_ptr<CUlMpxContent> copy;
  if (m_bInvert) {
    copy.reset(texture->MakeCopy());
    CUlMpxTexture* inverted = CUlMpxTexture::Cast(copy.get());
    if (inverted == nullptr) return false;
    // The flag is toggled, not set: with m_bInvert on, a content that is already inverted comes
    // out uninverted.
    inverted->SetAdjustmentInvert(!inverted->AdjustmentInvert(), 3);
    texture = inverted;
  }
  const CurrentContentScope scope(*this, std::move(copy), *texture);

  if (!UseRootShaderDirectly(m_typeId)) {
    if (m_pAdjustment != nullptr) {
      if (!m_pAdjustment->Update(*texture)) return false;
    } else {
      // Built on the first update and reused by later ones. A failure here returns before the root
      // shader's inputs are filled.
      m_pAdjustment = new CTolvekMpxAdjustment(m_pSceneServer, nullptr);
      if (!m_pAdjustment->CreateForTexture(*texture, this)) return false;
    }
  }
  return VisitRootShader();
}

bool CTolvekTexture::VisitRootShader() {
  IShader::VisitorParameter visitor(this, &CTolvekTexture::VisitShaderParameter);
  return m_pRootShader->VisitParameters(visitor);
}

bool CTolvekTexture::Finalize() {
  // The camera can move without a content change, so the rotation is set again here without an
  // Update. Other generators that take the rotation keep the value from their last SetCoordGen.
  if (m_pCoordGen != nullptr && m_pCoordGen->GetClassName() == "CoordGenEnvironmentMap")
    m_pCoordGen->SetParameter(nullptr, "m_mWorldToCamera", WorldToCameraRotation(m_pSceneServer));
  for (CTolvekTexture* child : m_children)
    if (child != nullptr) child->Finalize();
  return true;
}

bool CTolvekTexture::SetCoordGen(const CUlMpxContent& content, IParameter* parameter) {
  const char* className = "CoordGenMpxUVW";
  // The environment flag wins over a projection override, which wins over the content's own mode.
  // With both flags on the class is CoordGenEnvironmentMap; with neither, a wcs_box content gets
  // CoordGenMpxWCSBoxmapping.
  if (m_bEnvironment) {
    className = "CoordGenEnvironmentMap";
  } else if (m_bProjectionOverride) {
    className = "CoordGenMpxEnvironment";
  } else {
    const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
    const char* byMode = texture != nullptr ? CoordGenOfProjection(texture->ProjectionMode()) : nullptr;
    if (byMode != nullptr) {
      className = byMode;
    } else if (Session() != nullptr && Session()->GetConsole() != nullptr) {
      Session()->GetConsole()->Warning("%s",
                                       "Texture::SetCoordGen: Unknown projection type, defaulting to mesh texcoords\n");
    }
  }
  if (!SetToShader(Session(), m_pCoordGen, CQFTString(className))) return false;
  IShader::VisitorParameter visitor(this, &CTolvekTexture::VisitCoordGenParameter);
  // The generator is filled before it is plugged in, so a failed input leaves the parameter
  // untouched. A null parameter is noticed only after that, once the generator has been made and
  // filled.
  if (!m_pCoordGen->VisitParameters(visitor)) return false;
  return parameter != nullptr && parameter->Set(m_pCoordGen);
}

bool CTolvekTexture::VisitCoordGenParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  if (name == "m_mLocalTransform") return GetLocalTransform(*m_pCurrentContent, parameter);
  if (name == "m_mWorldToCamera") return parameter->Set(WorldToCameraRotation(m_pSceneServer));
  if (name == "m_iEnvProjType") return GetEnvironmentMappingMode(*m_pCurrentContent, parameter);
  return UnknownParameter(name);
}

bool CTolvekTexture::GetLocalTransform(const CUlMpxContent& content, IParameter* parameter) {
  KV_Xform xform = KV_Xform::Identity();
  // Direct types take the extra transform alone, or identity without one. For wrapped types it is
  // multiplied on the right of the content's mapping; matrix products do not commute, so the order
  // matters.
  if (UseRootShaderDirectly(m_typeId)) {
    if (m_pExtraTransform) xform = *m_pExtraTransform;
  } else {
    if (const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content)) xform = texture->LocalMappingTransform();
    if (m_pExtraTransform) xform = xform * *m_pExtraTransform;
  }
  return SetTransformParameter(xform, parameter);
}

bool CTolvekTexture::SetTransformParameter(const KV_Xform& xform, IParameter* parameter) {
  Orvex::Matrix44f matrix;
  TolvekXformToMatrix44f(xform, matrix);
  return parameter != nullptr && parameter->Set(Orvex::Matrix44f(Orvex::Matrix34f(matrix)));
}

bool CTolvekTexture::GetEnvironmentMappingMode(const CUlMpxContent& content, IParameter* parameter) {
  if (parameter == nullptr) return false;
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
  int mode = 0;
  // Override 4 is resolved on a throwaway copy; any other override number is passed on as it is,
  // so 2 gives 2. Without an override the content's own mode is used, or 0 if the content is no
  // texture.
  if (m_bProjectionOverride && m_iOverrideProjection == 4) {
    // What the host makes of an automatic mapping once the texture is
    // environment-projected; automatic itself reads as equirect.
    std::unique_ptr<CUlMpxContent> copy(content.MakeCopy());
    CUlMpxTexture* probe = CUlMpxTexture::Cast(copy.get());
    if (probe == nullptr) return false;
    // Both settings go on the copy before the mode is read back, so the answer is for an
    // environment-projected texture and the document's content does not change.
    probe->SetProjectionMode(CUlMpxTexture::environment, 3);
    probe->SetEnvironmentMappingMode(CUlMpxTexture::env_automatic, 3);
    mode = probe->EnvironmentMappingMode();
    if (mode == CUlMpxTexture::env_automatic) mode = CUlMpxTexture::env_equirect;
  } else if (m_bProjectionOverride) {
    mode = m_iOverrideProjection;
  } else if (texture != nullptr) {
    mode = texture->EnvironmentMappingMode();
  }
  return parameter->Set(mode);
}

void CTolvekTexture::SetExtraTransform(const KV_Xform& xform) { m_pExtraTransform = std::make_unique<KV_Xform>(xform); }

bool CTolvekTexture::UseRootShaderDirectly(const KV_UUID& type) { return !IsAdjustedType(type); }

bool CTolvekTexture::ReleaseDefaultsVisitor(const std::string& name, IParameter* parameter) {
  (void)name;
  TolvekReleaseParameterShaders(Session(), parameter);
  return true;
}

bool CTolvekTexture::ReleaseDefaults(IShader* shader) {
  if (shader == nullptr) return true;
  IShader::VisitorParameter visitor(this, &CTolvekTexture::ReleaseDefaultsVisitor);
  return shader->VisitParameters(visitor);
}

bool CTolvekTexture::CreateRootShader(const char* className, const CUlMpxContent& content) {
  if (m_pRootShader != nullptr || Session() == nullptr || Session()->GetMgrEffects() == nullptr) return false;
  m_pRootShader = Session()->GetMgrEffects()->CreateShader(className);
  if (m_pRootShader == nullptr) return false;
  // The defaults go before PrepareRootShader runs, so a sub-shader that a subclass plugs in there
  // is not released with them.
  ReleaseDefaults(m_pRootShader);
  PrepareRootShader();
  // If this update fails, the new shader stays in m_pRootShader, and a second CreateRootShader is
  // then refused.
  return Update(content);
}

bool CTolvekTexture::RecreateRootShader(const char* className, const CUlMpxContent& content) {
  // CreateRootShader refuses to run while m_pRootShader is set, so the old shader has to be
  // released and its pointer cleared first.
  TolvekReleaseShader(Session(), m_pRootShader);
  return CreateRootShader(className, content);
}

bool CTolvekTexture::UnknownParameter(const std::string& name) const {
  return UnknownParameter(name, L"MPX texture: Unknown shader parameter: ");
}

bool CTolvekTexture::UnknownParameter(const std::string& name, const wchar_t* prefix) const {
  if (Session() != nullptr) Session()->Print(CQFTString(prefix) + CQFTString(name.c_str()) + L"\n");
  return false;
}
