#pragma once
// The display-mode manager. Init acquires the ambient-occlusion integrator,
// makes the shared accumulator primitive "Display Mode Accumulator" and the
// four display materials (each a surface effect whose root is a shader of a
// class of "StdEffectClasses_DisplayModes.orfx"); SetDisplayMode assigns one
// of them as display material to every partition of every instance and
// holds the instances' own materials' updates meanwhile.
//
// Lifecycle and materials live in MgrDisplayModes.cpp, switching modes in
// MgrDisplayModesSwitch.cpp.
#include <functional>
#include <string>

#include <Orvex/Render/IMgrDisplayModes.h>

namespace Orvex::Entities {
class DefaultPrimitive;
class MaterialEffect;
}  // namespace Orvex::Entities

namespace Orvex::Render {

class IIntegrator;
class MgrRender;

class MgrDisplayModes : public IMgrDisplayModes {
 public:
  // Each display mode's material: its shader class and material name, and
  // whether it samples the ambient-occlusion integrator.
  struct MaterialSpec {
    const char* shaderClass;
    const char* materialName;
    bool usesAOIntegrator;
  };
  // Modes 1 to 4 in order.
  static const MaterialSpec kMaterials[kDisplayModeCount - 1];
  static constexpr const char kAccumulatorName[] = "Display Mode Accumulator";
  static constexpr const char kAccumulatorClass[] = "SurfaceAccumulator";
  static constexpr const char kAOIntegratorName[] = "DisplayModeAO";

  MgrDisplayModes() = default;
  // Shuts down.
  ~MgrDisplayModes() override;
  MgrDisplayModes(const MgrDisplayModes&) = delete;
  MgrDisplayModes& operator=(const MgrDisplayModes&) = delete;

  // The manager whose session's render lock guards the switches and which
  // restarts the frame; set before Init. Null allowed.
  void SetMgrRender(MgrRender* manager) { _pMgrRender = manager; }

  bool Init(IMgrConsole* console, IQuarvelContext* context, Effects::IMgrEffects* effects,
            IMgrIntegrators* integrators, PrimInstanceIterator* instances) override;
  // Returns to mode 0 first when another mode is set (restarting an open
  // session), so the own materials update again; then the materials, the
  // integrator and the accumulator go. It reaches the instances through the
  // display materials' references, never through the iterator: the client
  // may have destroyed its world storage (and the iterator with it) first.
  void Shutdown() override;
  bool SetDisplayMode(DisplayMode mode, bool restart) override;
  DisplayMode GetDisplayMode() override { return _eDisplayMode; }
  void NotifySceneChanged(bool restart) override;
  void NotifyShadersChanged(bool restart) override;
  bool SetTransparencyAccumulatorShader(Effects::IShader* shader) override;

  bool SetAOMaxRays(int rays) override { return Store(_iAOMaxRays, rays); }
  bool SetAOLimitRadius(bool limit) override { return Store(_bAOLimitRadius, limit); }
  bool SetAOMaxRadius(float radius) override { return Store(_fAOMaxRadius, radius); }
  bool SetAOShowReversedNormals(bool show) override { return Store(_bAOShowReversedNormals, show); }
  bool SetAOColors(Color3f color1, Color3f color2, Vector3f alignment) override;
  bool SetIBLTexture(IQVTexImage2D* texture) override { return Store(_pIBLTexture, texture); }
  bool SetSLLightDirection(Vector3f direction) override { return Store(_vSLLightDirection, direction); }
  bool SetSLLightColor(Color3f color) override { return Store(_cSLLightColor, color); }
  bool SetSLAmbientColor(Color3f color) override { return Store(_cSLAmbientColor, color); }
  bool SetSLShadowOn(bool on) override { return Store(_bSLShadowOn, on); }
  bool SetSLShadowIntens(float intensity) override { return Store(_fSLShadowIntens, intensity); }
  bool SetSLLimitRadius(bool limit) override { return Store(_bSLLimitRadius, limit); }
  bool SetSLRadius(float radius) override { return Store(_fSLRadius, radius); }
  bool SetSLDiffuseColor(Color3f color) override { return Store(_cSLDiffuseColor, color); }
  bool SetSLSpecularOn(bool on) override { return Store(_bSLSpecularOn, on); }
  bool SetSLSpecularGloss(float gloss) override { return Store(_fSLSpecularGloss, gloss); }
  bool SetSLReflectOn(bool on) override { return Store(_bSLReflectOn, on); }
  bool SetSLReflectFilterColor(Color3f color) override { return Store(_cSLReflectFilterColor, color); }

  // What the manager made, for its users and tests: the shader and material
  // of modes 1 to 4 (null for another mode or before they exist).
  Effects::IShader* GetDisplayShader(DisplayMode mode) const;
  Entities::MaterialEffect* GetDisplayMaterial(DisplayMode mode) const;
  Entities::DefaultPrimitive* GetAccumulator() const { return _pAccumulator; }
  IIntegrator* GetAOIntegrator() const { return _pAOIntegrator; }

  // Building blocks of the steps above, for clients that assemble their own.
  // Creates the shader and the material when missing and initialises a new
  // material; false at the first step that fails (what was made stays).
  bool _CreateMaterial(const std::string& shaderClass, const std::string& materialName, Effects::IShader*& shader,
                       Entities::MaterialEffect*& material);
  // Shuts down and deletes the material, then destroys the shader.
  void _DestroyMaterial(Effects::IShader*& shader, Entities::MaterialEffect*& material);
  // Assigns the material (null: none) to every partition of every instance
  // and holds or releases the own materials' updates; no lock.
  void _ApplyDisplayMaterial(Entities::MaterialEffect* material);

 protected:
  bool _CreateMaterials();
  void _DestroyMaterials();
  // Sends the stored values to the four shaders in a fixed order; stops and
  // answers false at the first parameter that is refused.
  bool _UpdateMaterials();
  bool _SetDisplayMode(int mode, bool restart);
  // Gives the instances a display material still serves their own materials
  // back (mode 0) without the iterator.
  void _ReturnToOwnMaterials(bool restart);

 private:
  template <typename T>
  static bool Store(T& field, const T& value) {
    field = value;
    return true;
  }
  // The visit of _ApplyDisplayMaterial for one instance.
  bool _ApplyToInstance(Entities::IPrimitiveInstance* instance);
  // Runs assign under the session's render lock, stores the mode, then
  // restarts the frame when asked and a session is open.
  void _Switch(DisplayMode mode, bool restart, const std::function<void()>& assign);
  bool SessionOpen() const;

  DisplayMode _eDisplayMode = kDisplayMode_Own;
  MgrRender* _pMgrRender = nullptr;
  IQuarvelContext* _pContext = nullptr;
  IMgrConsole* _pConsole = nullptr;
  Effects::IMgrEffects* _pMgrEffects = nullptr;
  IMgrIntegrators* _pMgrIntegrators = nullptr;
  PrimInstanceIterator* _pInstances = nullptr;
  IIntegrator* _pAOIntegrator = nullptr;
  Entities::DefaultPrimitive* _pAccumulator = nullptr;
  Entities::MaterialEffect* _apMaterials[kDisplayModeCount - 1] = {};
  Effects::IShader* _apShaders[kDisplayModeCount - 1] = {};
  int _iAOMaxRays = 4;
  bool _bAOLimitRadius = false;
  float _fAOMaxRadius = 10.0f;
  bool _bAOShowReversedNormals = false;
  Color3f _cAOColor1{1.0f, 1.0f, 0.2f};
  Color3f _cAOColor2{0.0f, 0.0f, 0.6f};
  Vector3f _vAOAlignment{1.0f, 0.0f, 0.0f};
  IQVTexImage2D* _pIBLTexture = nullptr;
  Vector3f _vSLLightDirection{1.0f, 2.0f, 1.0f};
  Color3f _cSLLightColor{1.0f, 0.95f, 0.9f};
  Color3f _cSLAmbientColor{0.1f, 0.1f, 0.2f};
  bool _bSLShadowOn = true;
  float _fSLShadowIntens = 0.6f;
  bool _bSLLimitRadius = false;
  float _fSLRadius = 1.0f;
  Color3f _cSLDiffuseColor{0.8f, 0.8f, 0.8f};
  bool _bSLSpecularOn = true;
  float _fSLSpecularGloss = 0.6f;
  bool _bSLReflectOn = true;
  Color3f _cSLReflectFilterColor{0.05f, 0.05f, 0.05f};
  // The material the running visit assigns.
  Entities::MaterialEffect* _pApplying = nullptr;
};

}  // namespace Orvex::Render
