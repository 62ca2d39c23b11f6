#pragma once
// The base of every material translator: one host material content becomes
// one SDK material whose effect is compiled from the root component's
// "SurfaceRoot" tree. The base holds the component slots, the surface
// shader, the reflection and refraction switches, the name and the CRCs by
// which materials are shared, the child materials of blend-like materials,
// and the steps every update shares: the parameter visit over the surface
// shader, the ray-probe refresh from the render settings, the atmosphere and
// the occluder flag of every instance that uses the material. Subclasses
// create and release the surface shader and the components; the destructor
// reports every part they left behind.

#include <initializer_list>
#include <string>

#include <ulvane/KvBasics.h>

#include <Orvex/Entities/MaterialEffect.h>

#include "Utilities/QFTString.h"

class CTolvekTexture;
class CUlMpxContent;
class ITolvekMaterialComponent;
class ITolvekSceneServer;
namespace Orvex {
namespace Effects {
class IParameter;
class IReferenceEffect;
class IShader;
}  // namespace Effects
namespace Entities {
class IPrimitiveInstance;
}
}  // namespace Orvex

class CTolvekMaterialWrapper : public Orvex::Entities::MaterialEffect {
 public:
  // The owner link starts null whatever is given; parents detach and delete
  // their children themselves.
  CTolvekMaterialWrapper(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekMaterialWrapper() override;
  CTolvekMaterialWrapper(const CTolvekMaterialWrapper&) = delete;
  CTolvekMaterialWrapper& operator=(const CTolvekMaterialWrapper&) = delete;

  using Orvex::Entities::MaterialEffect::Update;
  // Builds the shader tree and initialises the SDK material.
  virtual bool Create(const CUlMpxContent& content) = 0;
  // Brings an existing material in step with its content; an equal render
  // CRC changes nothing (unless TranslateAgain asks). The CRCs are stored
  // once the components and ray probes succeeded, also when one input of
  // the visit failed (the result is then false).
  virtual bool Update(const CUlMpxContent& content);
  // Update that translates the content again although its render CRC is
  // the one translated, and has the child materials translate theirs again:
  // a bitmap the translation was given turned out unreadable after all.
  bool TranslateAgain(const CUlMpxContent& content);
  virtual bool UpdateRayProbes();
  virtual void UpdateAtmosphere();
  virtual bool UpdateView() { return true; }
  virtual void UpdateBackground() {}
  // Empties every child slot holding the material; the list keeps its length.
  virtual void RemoveSubMaterial(CTolvekMaterialWrapper* material);
  virtual void DetachOwner() { m_pOwner = nullptr; }
  virtual Orvex::Effects::IShader* GetRootShader();
  virtual Orvex::Effects::IShader* GetSurfaceShader() { return m_pSurfaceShader; }
  virtual bool IsRefractive();
  virtual bool IsReflective();
  // True when the bump component has a bump switched on.
  virtual bool HasBump();
  virtual uint32_t GetCRC() const { return m_uRenderCRC; }
  virtual uint32_t GetStructureCRC() const { return m_uStructureCRC; }
  virtual const CQFTString& GetName() const { return m_sName; }
  // Sets one input of the surface shader from the current content.
  virtual bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) = 0;
  // Releases the sub-shader one input holds, at destruction.
  virtual bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) = 0;
  // Partition 0 of the instance is an occluder unless the material refracts
  // or the instance casts no shadow.
  virtual bool UpdateOccluder(Orvex::Entities::IPrimitiveInstance* instance, int partition);
  // Each updates its component with the content and plugs its shader into
  // the parameter; false without the component.
  virtual bool ConnectHighlight(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetHighlightLevel(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool ConnectReflection(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool ConnectRefraction(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool ConnectBump(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual const wchar_t* GetHighlightLevelName() const = 0;
  virtual const wchar_t* GetHighlightLevelTextureName() const { return GetHighlightLevelName(); }

  // The parameter holds the scene's light manager.
  bool SetLightManager(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // The reference effect made for the instance's first referenced partition.
  Orvex::Effects::IReferenceEffect* FindInstanceShader(Orvex::Entities::IPrimitiveInstance* instance);
  // Releases the default sub-shaders the library put into the shader's
  // inputs, keeping the three accumulators; true, also for a null shader.
  bool ReleaseDefaultsVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);
  bool ReleaseDefaults(Orvex::Effects::IShader* shader);

  const KV_UUID& GetTypeId() const { return m_typeId; }
  int GetChildCount() const { return m_aChildren.Count(); }
  CTolvekMaterialWrapper* GetChild(int index) const { return m_aChildren[index]; }
  CTolvekMaterialWrapper* GetOwner() const { return m_pOwner; }

 protected:
  // The creation every translator shares: the surface shader of the class
  // with its defaults released, the components' Create (root first), the
  // name, the SDK material's Init and the first Update. A failure gives
  // back the surface shader and the SDK effect made so far.
  bool CreateShared(const CUlMpxContent& content, const char* surfaceClass);
  // The components' Create in the material's order (root, highlight,
  // reflection, refraction, bump here), stopping at the first failure.
  virtual bool CreateComponents(const CUlMpxContent& content);
  // Runs after the components are made and before the SDK material's Init;
  // nothing here.
  virtual void PrepareSurface() {}
  // Create of each present component in the order given; false at the first
  // failure or without a root component.
  bool CreateInOrder(const CUlMpxContent& content, std::initializer_list<ITolvekMaterialComponent*> components);
  // Binds the surface's vertex-colour coordinate to the stream of the
  // engine ("_______CoordVertexColors" under the older renderer).
  void BindVertexColors(bool olderRendererCurrent);
  // Shutdown, the release visit over the surface shader and its release.
  void ReleaseSurface();
  // Deletes the root, highlight, reflection, refraction and bump components
  // and the highlight-level texture, nulling their fields.
  void DeleteBaseParts();
  // The parameter visit over the surface shader with the content as the
  // current content; false without a surface shader.
  bool VisitSurface(const CUlMpxContent& content);
  // The steps after the visit: the root's update, the ray probes, the root's
  // surface, the SDK material's update and the render CRC. False (storing
  // nothing) when the root or the probes fail.
  bool CompleteUpdate(const CUlMpxContent& content);
  // Whether Update has nothing to do: the content's render CRC is the one
  // translated and no new translation was asked for.
  bool IsTranslated(const CUlMpxContent& content) const;
  // Empties every element of a shader-valued input, giving back what it
  // held (a channel with its blend; a library default goes with the
  // emptied element).
  void ReleaseInputShaders(Orvex::Effects::IParameter* parameter);
  // The inputs the base serves ("m_rAccumColor" accepted unchanged, the
  // highlight, its level, the two probes, the bump and the light manager):
  // true with the handler's result in `result`, false for another name.
  bool VisitBaseInput(const std::string& name, const CUlMpxContent& content, Orvex::Effects::IParameter* parameter,
                      bool& result);
  // The level channel of `GetHighlightLevelName` times the scale (the
  // texture of `GetHighlightLevelTextureName`) into the input; false only
  // when the input has no shader slot or the channel fails.
  bool SetHighlightLevelChannel(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter, float scale);
  // The unknown-input line "<owner>::ParameterVisitor: Unknown shader
  // parameter: <name>"; false.
  bool UnknownInput(const char* owner, const std::string& name) const;
  // Element 0 of the input holds a shader of the class (SetDefaultShader).
  bool SetDefaultInput(Orvex::Effects::IParameter* parameter, const char* className);
  // The release step of the older renderer's translators: an input on the
  // keep list stays; any other gives back what it holds, after the inputs
  // of a held shader of one of the `descend` classes were visited with
  // ReleaseVisitor. Always true.
  bool ReleaseUnlessKept(const std::string& name, Orvex::Effects::IParameter* parameter,
                         std::initializer_list<const char*> keep, std::initializer_list<const char*> descend);
  ITolvekSceneServer* SceneServer() const { return m_pSceneServer; }
  const CUlMpxContent* CurrentContent() const { return m_pCurrentContent; }
  // Prints one line through the session (never a format).
  void Print(const CQFTString& text) const;

  ITolvekMaterialComponent* m_pRootComponent = nullptr;
  ITolvekMaterialComponent* m_pHighlightComponent = nullptr;
  ITolvekMaterialComponent* m_pReflectionComponent = nullptr;
  ITolvekMaterialComponent* m_pRefractionComponent = nullptr;
  CTolvekTexture* m_pHighlightLevelTexture = nullptr;
  ITolvekMaterialComponent* m_pBumpComponent = nullptr;
  Orvex::Effects::IShader* m_pSurfaceShader = nullptr;
  bool m_bReflectionOn = false;
  bool m_bRefractionOn = false;
  bool m_bReflectionsAllowed = true;
  bool m_bRefractionsAllowed = true;
  CQFTString m_sName;
  uint32_t m_uStructureCRC = 0;
  KV_SimpleArray<CTolvekMaterialWrapper*> m_aChildren;
  CTolvekMaterialWrapper* m_pOwner = nullptr;
  KV_UUID m_typeId{};
  uint32_t m_uRenderCRC = 0;

 private:
  // The next Update translates again whatever the CRC (TranslateAgain).
  void MarkForTranslation();
  bool Connect(ITolvekMaterialComponent* component, const CUlMpxContent& content,
               Orvex::Effects::IParameter* parameter);
  // Sets the probe and its switch of one direction on the surface shader.
  void ApplyProbe(ITolvekMaterialComponent* component, const char* probeInput, const char* switchInput,
                  bool enabled);
  bool VisitInstance(Orvex::Entities::IPrimitiveInstance* instance, int partition);

  ITolvekSceneServer* m_pSceneServer;
  const CUlMpxContent* m_pCurrentContent = nullptr;
  bool m_bTranslateAgain = false;
};
