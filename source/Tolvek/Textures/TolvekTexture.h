#pragma once
// The translator of one render-kit texture content into a tree of SDK
// texture shaders. A subclass creates its root shader by class name and
// fills its inputs from the content; the base chooses and fills the
// coordinate generator from the content's projection, wraps the types whose
// colour adjustments the render kit applies in an adjustment translator, and
// owns the translators of the content's child textures.

#include <memory>
#include <string>

#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

class ITolvekSceneServer;
class CTolvekPalvio;
class CTolvekMpxAdjustment;
class CUlMpxContent;
class CUlMpxTexture;
namespace Orvex {
namespace Effects {
class IParameter;
class IShader;
}  // namespace Effects
}  // namespace Orvex

class CTolvekTexture {
 public:
  using IShader = Orvex::Effects::IShader;
  using IParameter = Orvex::Effects::IParameter;

  // The parent is the object that owns this translator (a texture or
  // material translator, or null); subclasses hand it on to the
  // translators they create.
  CTolvekTexture(ITolvekSceneServer* sceneServer, void* parent);
  // Deletes the adjustment wrapper, gives the coordinate generator and the
  // root shader back to the effects manager, deletes the child translators.
  virtual ~CTolvekTexture();
  CTolvekTexture(const CTolvekTexture&) = delete;
  CTolvekTexture& operator=(const CTolvekTexture&) = delete;

  // The shader the owner plugs in: the adjustment wrapper's for the types
  // that are not used directly, else the class's own. Null (with a console
  // line) before there is one.
  virtual IShader* GetRootShader();
  // The class's own root shader; null (with a console line) before
  // CreateShader.
  virtual IShader* GetUnadjustedRootShader();
  // Creates the root shader and fills it from the content; false, changing
  // nothing, when there is a root shader already.
  virtual bool CreateShader(const CUlMpxContent& content) = 0;
  // Fills the shaders from the content (a texture content); false when
  // there is no root shader, the content is no texture or an input fails.
  virtual bool Update(const CUlMpxContent& content);
  // Brings environment-mapped coordinates up to date with the camera, then
  // finalizes every child translator.
  virtual bool Finalize();
  // One input of the root shader; an unknown name is an error.
  virtual bool VisitShaderParameter(const std::string& name, IParameter* parameter) = 0;
  // One input of the coordinate generator.
  virtual bool VisitCoordGenParameter(const std::string& name, IParameter* parameter);
  // Makes the coordinate generator fit the content's projection, fills it
  // and plugs it into the parameter.
  virtual bool SetCoordGen(const CUlMpxContent& content, IParameter* parameter);
  // The mapping transform as a 4 x 4 float matrix.
  virtual bool GetLocalTransform(const CUlMpxContent& content, IParameter* parameter);
  // The environment projection number.
  virtual bool GetEnvironmentMappingMode(const CUlMpxContent& content, IParameter* parameter);

  void SetInvert(bool invert) { m_bInvert = invert; }
  void SetIsEnvironment(bool environment) { m_bEnvironment = environment; }
  void SetProjectionOverride(bool override, int projection) {
    m_bProjectionOverride = override;
    m_iOverrideProjection = projection;
  }
  // Gives another translator this one's environment, invert and projection
  // override settings (a translator that works through an inner one).
  void CopySettingsTo(CTolvekTexture& other) const {
    other.SetIsEnvironment(m_bEnvironment);
    other.SetInvert(m_bInvert);
    other.SetProjectionOverride(m_bProjectionOverride, m_iOverrideProjection);
  }
  // A transform applied after the content's local mapping; the translator
  // keeps its own copy.
  void SetExtraTransform(const KV_Xform& xform);
  // True when the content sits in a material's bump slot (recomputed by
  // every update).
  bool UsesLinearWorkflow() const { return m_bUsesLinearWorkflow; }
  // The content type the class translates.
  const KV_UUID& TypeId() const { return m_typeId; }

  // Whether a type's own root shader reaches the owner (true) or goes
  // through the adjustment wrapper (false, the bitmap and procedural types).
  static bool UseRootShaderDirectly(const KV_UUID& type);

  // A parameter visit that gives every shader held by the input back to the
  // effects manager and clears its element; always true.
  bool ReleaseDefaultsVisitor(const std::string& name, IParameter* parameter);
  // Runs that visit over a shader's inputs; true for a null shader.
  bool ReleaseDefaults(IShader* shader);

 protected:
  // The convention of every CreateShader: false when a root shader exists;
  // else creates the class, clears its default sub-shaders and updates.
  bool CreateRootShader(const char* className, const CUlMpxContent& content);
  // The same after giving back a root shader made before, for the classes
  // whose CreateShader starts afresh.
  bool RecreateRootShader(const char* className, const CUlMpxContent& content);
  // Runs between the release of the new root shader's defaults and its
  // first update; nothing by default.
  virtual void PrepareRootShader() {}
  // The visit of the root shader's inputs with VisitShaderParameter.
  bool VisitRootShader();
  // Writes "MPX texture: Unknown shader parameter: " and the name; false.
  bool UnknownParameter(const std::string& name) const;
  // The same with the class's own wording in front of the name.
  bool UnknownParameter(const std::string& name, const wchar_t* prefix) const;
  // The standard checks of every parameter visit: content and parameter.
  bool CanVisit(const IParameter* parameter) const { return m_pCurrentContent != nullptr && parameter != nullptr; }

  ITolvekSceneServer* SceneServer() const { return m_pSceneServer; }
  CTolvekPalvio* Session() const;
  void* Parent() const { return m_pParent; }
  void SetTypeId(const KV_UUID& type) { m_typeId = type; }
  // For the classes with an update of their own: whether the content sits
  // in a material's bump slot.
  void SetUsesLinearWorkflow(bool uses) { m_bUsesLinearWorkflow = uses; }
  // The content being applied (or its inverted copy); null outside updates.
  const CUlMpxTexture* CurrentContent() const { return m_pCurrentContent; }
  const KV_Xform* ExtraTransform() const { return m_pExtraTransform.get(); }
  IShader*& RootShader() { return m_pRootShader; }
  // Child translators: each subclass appends its entries in its constructor
  // and keeps their positions.
  KV_SimpleArray<CTolvekTexture*>& Children() { return m_children; }
  // Sets the parameter to a transform (host convention) as the SDK's
  // 4 x 4 matrix.
  static bool SetTransformParameter(const KV_Xform& xform, IParameter* parameter);

 private:
  class CurrentContentScope;

  ITolvekSceneServer* m_pSceneServer;
  KV_UUID m_typeId;
  void* m_pParent;
  CTolvekMpxAdjustment* m_pAdjustment = nullptr;
  KV_SimpleArray<CTolvekTexture*> m_children;
  bool m_bInvert = false;
  bool m_bEnvironment = false;
  std::unique_ptr<KV_Xform> m_pExtraTransform;
  bool m_bProjectionOverride = false;
  int m_iOverrideProjection = 0;
  bool m_bUsesLinearWorkflow = false;
  const CUlMpxTexture* m_pCurrentContent = nullptr;
  IShader* m_pRootShader = nullptr;
  IShader* m_pCoordGen = nullptr;
};
