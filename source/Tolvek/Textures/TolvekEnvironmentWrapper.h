#pragma once
// The scene's environment: one default primitive "Background" shaded by a
// "SurfaceEnvironmentPalvioGI", whose inputs say what camera, reflection
// and global-illumination rays see when they leave the scene. A subclass
// per environment content type supplies the three textures; the base adds
// what does not depend on the type: the display mode's own background
// (colour, two- or four-colour gradient, wallpaper) for camera rays, the
// older renderer's background and reflection override textures blended by
// their amounts, and the scene's atmosphere.

#include <string>

#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

#include <Orvex/Effects/IShader.h>

class CTolvekEnvironmentSettings;
class CTolvekPalvio;
class CTolvekTexture;
class CUlMpxTexture;
class ITolvekSceneServer;
namespace Orvex {
namespace Effects {
class IParameter;
class IShader;
}  // namespace Effects
namespace Entities {
class DefaultPrimitive;
}
}  // namespace Orvex

class CTolvekEnvironmentWrapper {
 public:
  using IShader = Orvex::Effects::IShader;
  using IParameter = Orvex::Effects::IParameter;

  // Override slots of the base; subclasses append theirs after these.
  enum OverrideSlot { kBackgroundOverride = 0, kReflectOverride = 1, kGIOverride = 2, kDisplayOverride = 3, kBaseSlots };

  explicit CTolvekEnvironmentWrapper(ITolvekSceneServer* sceneServer);
  // Shuts the primitive down, gives every shader back and deletes the
  // override textures.
  virtual ~CTolvekEnvironmentWrapper();
  CTolvekEnvironmentWrapper(const CTolvekEnvironmentWrapper&) = delete;
  CTolvekEnvironmentWrapper& operator=(const CTolvekEnvironmentWrapper&) = delete;

  virtual bool HasAtmosphere() { return m_pAtmosphere != nullptr; }
  virtual IShader* GetAtmosphere() { return m_pAtmosphere; }
  // The first build: the primitive, its surface shader and the black
  // texture, then Update. False when the primitive exists already.
  virtual bool Init(const CTolvekEnvironmentSettings& settings);
  // Later changes: the display background, the surface shader's inputs
  // (VisitShaderParameter), then the textures.
  virtual bool Update(const CTolvekEnvironmentSettings& settings);
  // The background, reflection and GI inputs with the override textures.
  virtual bool UpdateTextures();
  // The atmosphere inputs from the scene's atmosphere shader.
  virtual bool UpdateAtmosphere();
  virtual IShader* GetBackgroundTexture() = 0;
  virtual IShader* GetReflectionTexture() = 0;
  virtual IShader* GetGITexture() = 0;
  // One input of the surface shader, while Update visits it.
  virtual bool VisitShaderParameter(const std::string& name, IParameter* parameter) = 0;
  virtual bool SetAtmosphereShader(IParameter* parameter);
  // 1 unless the scene's atmosphere is "AtmosphereNull".
  virtual bool SetDoAtmosphere(IParameter* parameter);
  // The override slot of a name; -1 for a name of no slot.
  virtual int GetOverrideSlotIndex(const std::wstring& name);

  // The environment content type the wrapper was made for.
  const KV_UUID& TypeId() const { return m_typeId; }
  // What the surface shader shows camera rays, or null.
  IShader* GetEnvironmentTexture();
  Orvex::Entities::DefaultPrimitive* GetEnvironmentPrimitive() const { return m_pEnvironmentPrimitive; }
  IShader* GetSurfaceShader() const;
  // Makes, updates or removes the texture in an override slot from the
  // older renderer's document data; answers the texture's blend amount, or
  // -1 when the slot holds no texture.
  float SetupOverrideTexture(const std::wstring& slot, int projection);
  // The display mode's background shaders for camera rays.
  bool UpdateViewBackground(const CTolvekEnvironmentSettings& settings);

 protected:
  void SetTypeId(const KV_UUID& type) { m_typeId = type; }
  ITolvekSceneServer* SceneServer() const { return m_pSceneServer; }
  CTolvekPalvio* Session() const;
  // The settings being applied; null outside Update's visit.
  const CTolvekEnvironmentSettings* CurrentSettings() const { return m_pCurrentSettings; }
  // The override textures by slot; subclasses append their slots.
  KV_SimpleArray<CTolvekTexture*>& OverrideTextures() { return m_overrideTextures; }
  CTolvekTexture* OverrideTexture(int slot) const;
  // The root shader of a slot's texture, or null.
  IShader* OverrideRootShader(int slot) const;
  void DeleteOverrideTexture(int slot);
  // Makes the slot's texture translate the texture with the projection
  // override: the translator kept while its type is the texture's, else a
  // new one from the texture factory. On failure the slot is emptied.
  bool SetOverrideTexture(int slot, const CUlMpxTexture& texture, int projection);
  void SetReflectionProjection(int projection) { m_iReflectionProjection = projection; }
  IShader* BlackTexture() const { return m_pBlackTexture; }
  void SetAtmosphereMember(IShader* atmosphere) { m_pAtmosphere = atmosphere; }
  // The surface inputs most environments set alike: the GI and reflection
  // inputs left to UpdateTextures, the atmosphere, refraction through the
  // reflection texture, and an opaque alpha unless the camera tracker is
  // enabled. True when the name is one of them, with the set's result.
  bool VisitCommonSurfaceInput(const std::string& name, IParameter* parameter, bool& result);
  // Visits the shader's inputs with the settings current.
  bool VisitParametersWith(const CTolvekEnvironmentSettings& settings, IShader& shader,
                           Orvex::Effects::IShader::VisitorParameter& visitor);
  // Prints an error line through the session.
  void PrintError(const std::string& text) const;

 private:
  // The display modes' parts of UpdateViewBackground.
  bool SetViewColour(const CTolvekEnvironmentSettings& settings);
  bool SetViewGradient(const CTolvekEnvironmentSettings& settings, bool fourPoints);
  bool SetViewBitmap(const CTolvekEnvironmentSettings& settings);
  // The renderer's capture transform; false without one.
  bool GetCaptureTransform(KV_Xform& xform) const;
  // A "TextureConstantColor" of the colour (linear workflow applied).
  bool SetColourShader(IShader*& shader, const float colour[3]);
  // The blend of the wrapper's own texture towards an override by amount.
  bool SetMix(IShader*& mix, IShader*& mask, float amount, IShader* own, IShader* override);
  // What rays see of the wrapper's own texture and a slot's override of
  // the amount: the blend of the two (0 < amount < 1), the override alone
  // (amount within a thousandth of 1) or the own texture. False when the
  // blend cannot be made.
  bool WithOverride(float amount, int slot, IShader* own, IShader*& mix, IShader*& mask, IShader*& shown);

  KV_UUID m_typeId{};
  ITolvekSceneServer* m_pSceneServer;
  int m_iReflectionProjection = 2;
  const CTolvekEnvironmentSettings* m_pCurrentSettings = nullptr;
  KV_SimpleArray<CTolvekTexture*> m_overrideTextures;
  IShader* m_pBackgroundMix = nullptr;
  IShader* m_pBackgroundMask = nullptr;
  IShader* m_pReflectionMix = nullptr;
  IShader* m_pReflectionMask = nullptr;
  IShader* m_pBlackTexture = nullptr;
  IShader* m_pViewBackground = nullptr;
  IShader* m_pViewColourA = nullptr;
  IShader* m_pViewColourB = nullptr;
  IShader* m_pViewColourC = nullptr;
  IShader* m_pViewColourD = nullptr;
  IShader* m_pViewColourM = nullptr;
  IShader* m_pViewCoordGen = nullptr;
  Orvex::Entities::DefaultPrimitive* m_pEnvironmentPrimitive = nullptr;
  IShader* m_pAtmosphere = nullptr;
};
