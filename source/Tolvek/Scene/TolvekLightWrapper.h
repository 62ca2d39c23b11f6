#pragma once
// One host light as a tree of SDK light shaders rooted at a
// "LightInstanceStandard" shader, built from the older renderer's settings
// of the light. The settings choose the geometry, decay, focus and shadow
// classes; every input of each shader is filled by name through the five
// visitors. Area-like geometries sample their surface through a rectangular
// and a disk integrator that the wrapper acquires when a class first needs
// them. The document's direct-illumination and shadow switches decide
// whether the light is active and which shadow shader it casts with.
//
// Ownership: the geometry, decay, focus, emission, texture and projector
// shaders belong to the input that holds them; the instance shader, the
// shadow shaders and a portal's inner area light belong to the wrapper;
// integrator shaders belong to their integrators.

#include <string>

#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

#include "Scene/TolvekPelkLightData.h"
#include "Utilities/QFTString.h"

class CTolvekPalvio;
class ITolvekSceneServer;
namespace Orvex {
namespace Effects {
class IParameter;
class IShader;
}  // namespace Effects
namespace Render {
class IIntegrator;
}
}  // namespace Orvex

class CTolvekLightWrapper {
 public:
  explicit CTolvekLightWrapper(ITolvekSceneServer* sceneServer);
  virtual ~CTolvekLightWrapper();
  CTolvekLightWrapper(const CTolvekLightWrapper&) = delete;
  CTolvekLightWrapper& operator=(const CTolvekLightWrapper&) = delete;

  virtual Orvex::Effects::IShader* GetLightInstanceShader() { return m_pInstanceShader; }
  // Takes the light's id and name, makes the instance shader and builds the
  // tree; false when a step fails (the caller then deletes the wrapper).
  virtual bool Init(const CTolvekPelkLightData& data);
  // Rebuilds the tree from changed data of the same light; false for data of
  // another light and when an input cannot be filled.
  virtual bool Update(const CTolvekPelkLightData& data);
  // The document's direct-illumination switches (active flag) and its
  // shadow switch (the shadow shader the geometry casts with).
  virtual bool ApplyDocumentSettings();
  virtual void SetActive(bool active) { m_bActive = active; }
  virtual bool IsActive() { return m_bActive; }
  // Inputs of "LightInstanceStandard", of the geometry shader (and of a
  // portal's inner area light), of the shadow, focus and decay shaders. Each
  // answers false at once outside Update and for a null input.
  virtual bool VisitInstanceParameter(const std::string& name, Orvex::Effects::IParameter* parameter);
  virtual bool VisitLightParameter(const std::string& name, Orvex::Effects::IParameter* parameter);
  virtual bool VisitShadowParameter(const std::string& name, Orvex::Effects::IParameter* parameter);
  virtual bool VisitFocusParameter(const std::string& name, Orvex::Effects::IParameter* parameter);
  virtual bool VisitDecayParameter(const std::string& name, Orvex::Effects::IParameter* parameter);

  const KV_UUID& LightId() const { return m_lightId; }
  const CQFTString& Name() const { return m_sName; }
  // The light's own switch as last applied (the document's switches aside).
  bool IsEnabled() const { return m_bEnabled; }
  // The integrators acquired so far (null until a class needs one).
  Orvex::Render::IIntegrator* RectangularIntegrator() const { return m_pRectIntegrator; }
  Orvex::Render::IIntegrator* DiskIntegrator() const { return m_pDiskIntegrator; }

 protected:
  // Makes the holder hold a shader of the class: one of that class is kept,
  // another is given back with its sub-shaders first; a new one starts with
  // its shader-valued inputs empty. False when the class cannot be created.
  bool ReplaceShaderByName(const char* className, Orvex::Effects::IShader*& holder);
  // Empties every shader-valued input of the shader, depth first, giving
  // back what the tree owns. Shaders the wrapper owns and integrator shaders
  // are only taken out of their inputs.
  void ReleaseParameterShaders(Orvex::Effects::IShader* shader);
  // The light-to-world transform of the data's light for its geometry
  // (identity for an unknown one).
  static KV_Xform LightToWorld(const CTolvekPelkLightData& data);
  // Gives back the instance shader's tree and makes a new
  // "LightInstanceStandard", its library defaults cleared when asked; false
  // when it cannot be created.
  bool CreateInstanceShader(bool clearDefaults);
  // Gives back the instance shader with its tree.
  void ReleaseInstanceShader();
  ITolvekSceneServer* SceneServer() const { return m_pSceneServer; }
  CTolvekPalvio* Session() const;
  // One error line through the session, one warning on its console.
  void PrintError(const std::string& text) const;
  void PrintWarning(const std::string& text) const;
  void SetLightId(const KV_UUID& light) { m_lightId = light; }
  void ReleaseShader(Orvex::Effects::IShader*& shader);

  using Visitor = bool (CTolvekLightWrapper::*)(const std::string&, Orvex::Effects::IParameter*);
  // The class of a held sub-shader is made (or kept), its inputs filled by
  // the visitor and the shader put back into the input, also when the visit
  // fails (the input then holds the new shader, which the tree owns).
  bool FillHeldShader(Orvex::Effects::IParameter* parameter, const char* className, Visitor visitor);
  bool VisitShader(Orvex::Effects::IShader* shader, Visitor visitor);
  // Acquires, before a geometry's visit, the integrators its inputs ask
  // for, so that the samples-per-shade request reaches existing ones.
  virtual void AcquireIntegratorsFor(Orvex::Effects::IShader* geometry);
  // Shaders that sit in the tree but belong to the wrapper itself or to one
  // of its integrators: the release visit only takes them out.
  virtual bool IsOwnedShader(const Orvex::Effects::IShader* shader) const;
  virtual bool IsIntegratorShader(const Orvex::Effects::IShader* shader) const;

 private:
  bool SetGeometry(Orvex::Effects::IParameter* parameter);
  bool SetDecay(Orvex::Effects::IParameter* parameter);
  bool SetFocus(Orvex::Effects::IParameter* parameter);
  bool SetShadow(Orvex::Effects::IParameter* parameter);
  bool SetAreaLight(Orvex::Effects::IParameter* parameter);
  const char* ShadowClass();
  Orvex::Render::IIntegrator* Integrator(bool disk);
  bool SetIntegrator(Orvex::Effects::IParameter* parameter, bool disk);
  // Values of the current data.
  bool Flag(CTolvekPelkLightData::Row row) const;
  float Number(CTolvekPelkLightData::Row row) const;
  float Length(CTolvekPelkLightData::Row row) const;
  std::wstring Text(CTolvekPelkLightData::Row row) const;
  std::wstring Geometry() const { return Text(CTolvekPelkLightData::kGeometry); }
  bool IsDiscShadow() const;

  ITolvekSceneServer* m_pSceneServer;
  KV_UUID m_lightId{};
  CQFTString m_sName;
  Orvex::Effects::IShader* m_pInstanceShader = nullptr;
  Orvex::Effects::IShader* m_pShadowShader = nullptr;
  Orvex::Effects::IShader* m_pShadowsOffShader = nullptr;
  bool m_bEnabled = false;
  Orvex::Render::IIntegrator* m_pDiskIntegrator = nullptr;
  Orvex::Render::IIntegrator* m_pRectIntegrator = nullptr;
  bool m_bActive = false;
  bool m_bGeneralShadowSettings = false;
  Orvex::Effects::IShader* m_pAreaLightShader = nullptr;
  // 0 point-like, 1 area-like, -1 before a geometry was chosen.
  int m_iAreaFlag = -1;
  const CTolvekPelkLightData* m_pCurrentData = nullptr;
};
