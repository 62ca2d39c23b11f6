#pragma once
// What the reflection and refraction components share: three ray probes
// (none, specular, glossy) of which the probe mode selects one, a glossy
// integrator, the filter-colour and gloss-focus channels, the focus remap
// and the choice of probe from the material and the older renderer's
// document settings. Each direction names its probe classes, its integrator
// and its document switches, and fills the probes' inputs with its own
// visitor.

#include <string>

#include <Orvex/Vector.h>

#include "Base/TolvekPelkDocumentData.h"
#include "Materials/ITolvekMaterialComponent.h"

class CTolvekTexture;
class KV_Color;
class ITolvekSceneServer;
namespace Orvex {
namespace Render {
class IIntegrator;
}
}  // namespace Orvex

class CTolvekProbeComponent : public ITolvekMaterialComponent {
 public:
  using Row = CTolvekPelkDocumentData::Row;
  // What a direction names: its probe classes, its integrator's name and
  // its two document switches.
  struct Direction {
    const char* specularClass;
    const char* glossyClass;
    const char* integratorName;
    Row enabled;
    Row glossy;
  };
  // Gives back each probe with the channels and remap it holds, deletes the
  // two texture translators and releases the integrator.
  ~CTolvekProbeComponent() override;
  CTolvekProbeComponent(const CTolvekProbeComponent&) = delete;
  CTolvekProbeComponent& operator=(const CTolvekProbeComponent&) = delete;

  // The probe of the mode (null while it was never made).
  Orvex::Effects::IShader* GetShader() override;
  // The null probe (mode 0) and, once, the glossy integrator; false only
  // without an integrator.
  bool Create(const CUlMpxContent& content) override;
  // Specular probe made once, glossy probe once it is wanted, then the
  // probes' inputs (null, specular, glossy; none after the first that fails).
  bool Update(const CUlMpxContent& content) override;
  // Null probe unless secondary effects and this direction are on; then the
  // glossy probe while glossy rays are on and the material wants them.
  void ApplyRenderSettings() override;

  virtual const wchar_t* GetFilterColorName() const = 0;
  virtual const wchar_t* GetFilterColorTextureName() const { return GetFilterColorName(); }
  virtual const wchar_t* GetGlossFocusName() const = 0;
  virtual const wchar_t* GetGlossFocusTextureName() const { return GetGlossFocusName(); }
  virtual const wchar_t* GetGlossyOnName() const = 0;
  virtual bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) = 0;
  // The filter colour's channel (red, green, blue, alpha with the
  // linear-workflow gamma).
  virtual bool SetFilterColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // The gloss focus unchanged in all four components.
  virtual bool SetFocusTexture(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetGlossyIntegrator(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // A "RemapFloatNull" (another class there is replaced).
  virtual bool SetFocusRemap(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

  int GetProbeMode() const { return m_iProbeMode; }
  bool IsGlossyWanted() const { return m_bGlossyWanted; }
  Orvex::Render::IIntegrator* GetGlossyIntegrator() const { return m_pGlossyIntegrator; }
  Orvex::Effects::IShader* GetProbe(int mode) const;

 protected:
  CTolvekProbeComponent(ITolvekSceneServer* sceneServer, const Direction& direction)
      : m_pSceneServer(sceneServer), m_direction(direction) {}

  // The content's glossy switch (`GetGlossyOnName`).
  virtual bool WantsGlossy(const CUlMpxContent& content);
  // The probes for a glossy decision, then the visit with the content as
  // current content.
  bool UpdateProbes(const CUlMpxContent& content, bool glossy);
  // The handlers the visitors share; false for another name.
  bool VisitShared(const std::string& name, Orvex::Effects::IParameter* parameter, bool& result);
  // The decay inputs of probes that never decay: off, distance 1 and the
  // environment primitive; false for another name.
  bool VisitFixedDecay(const std::string& name, Orvex::Effects::IParameter* parameter, bool& result);
  // The constant-colour filter of a classic simulation: the content's field
  // while it has one, else the classic colour (both with the gamma).
  bool SetSimulatedFilter(const CUlMpxContent& content, const KV_Color& classic,
                          Orvex::Effects::IParameter* parameter);
  // The constant-colour focus of a classic simulation's glossy amount a
  // (`GetGlossFocusName`): 1 - a x a while the content has the field, else 1.
  bool SetSimulatedFocus(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // The unknown-input line with the prefix; false.
  bool Unknown(const char* owner, const std::string& name) const;
  // The scene's environment primitive into the input; left alone (true)
  // when the scene has none.
  bool SetEnvironmentPrimitive(Orvex::Effects::IParameter* parameter);
  // A channel of one child slot of the content into the input.
  bool SetChannel(const CUlMpxContent& content, const wchar_t* childSlot, const Orvex::Vector4f& value, bool focus,
                  Orvex::Effects::IParameter* parameter);
  ITolvekSceneServer* SceneServer() const { return m_pSceneServer; }
  const CUlMpxContent* CurrentContent() const { return m_pCurrentContent; }

 private:
  bool MakeProbe(Orvex::Effects::IShader*& probe, const char* className);
  bool VisitProbes();

  ITolvekSceneServer* m_pSceneServer;
  Direction m_direction;
  int m_iProbeMode = 0;
  Orvex::Effects::IShader* m_pNullProbe = nullptr;
  Orvex::Effects::IShader* m_pSpecularProbe = nullptr;
  Orvex::Effects::IShader* m_pGlossyProbe = nullptr;
  CTolvekTexture* m_pFilterColorTexture = nullptr;
  CTolvekTexture* m_pFocusTexture = nullptr;
  bool m_bGlossyWanted = false;
  Orvex::Render::IIntegrator* m_pGlossyIntegrator = nullptr;
  const CUlMpxContent* m_pCurrentContent = nullptr;
};
