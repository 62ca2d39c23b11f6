// The display-mode manager's lifecycle: the ambient-occlusion integrator, the
// shared accumulator primitive, the four display materials and the values
// their shaders take.
#include <Orvex/Render/MgrDisplayModes.h>

#include <new>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IMgrIntegrators.h>

namespace Orvex::Render {

// Row i serves display mode i + 1, because kDisplayMode_Own has no material. The rows must keep
// the order of the mode values: _UpdateMaterials and the getters index the shader and material
// arrays with mode - 1.
const MgrDisplayModes::MaterialSpec MgrDisplayModes::kMaterials[kDisplayModeCount - 1] = {
    {"SurfaceDisplayMode_AO", "DisplayMode_AO_Material", true},
    {"SurfaceDisplayMode_AO_Gooch", "DisplayMode_AO_Gooch_Material", true},
    {"SurfaceDisplayMode_SimpleLighting", "DisplayMode_Simple_Material", false},
    {"SurfaceDisplayMode_FastIBL", "DisplayMode_AO_FastIBL_Material", true},
};

namespace {

Vector3f AsVector(const Color3f& color) { return Vector3f(color.r, color.g, color.b); }

// Sets parameters of one shader after another while every earlier one was
// taken.
class ParameterChain {
 public:
  template <typename T>
  ParameterChain& Set(Effects::IShader* shader, const char* name, const T& value) {
    // A null shader counts as a refused parameter, and after a refusal nothing further is set.
    if (m_ok) m_ok = shader != nullptr && shader->SetParameter(nullptr, name, value);
    return *this;
  }
  bool Ok() const { return m_ok; }

 private:
  bool m_ok = true;
};

}  // namespace

MgrDisplayModes::~MgrDisplayModes() { Shutdown(); }

// Stops at the first null argument, so the later fields are left as they were. The managers must
// be stored before _CreateMaterials runs, since it takes them from the fields.
bool MgrDisplayModes::Init(IMgrConsole* console, IQuarvelContext* context, Effects::IMgrEffects* effects,
                           IMgrIntegrators* integrators, PrimInstanceIterator* instances) {
  if (console == nullptr) {
    ORVEX_ASSERT_AT(false, "pMgrConsole != NULL", "Source/MgrDisplayModes", __LINE__, nullptr);
    return false;
  }
  _pConsole = console;
  // Each argument is kept as soon as it passed its test.
  auto keep = [this](auto* argument, auto*& field, const char* message) {
    if (argument == nullptr) {
      _pConsole->Error("%s", message);
      return false;
    }
    field = argument;
    return true;
  };
  if (!keep(context, _pContext, "MgrDisplayModes needs a valid IQuarvelContext\n") ||
      !keep(effects, _pMgrEffects, "MgrDisplayModes needs a valid IMgrEffects\n") ||
      !keep(integrators, _pMgrIntegrators, "MgrDisplayModes needs a valid IMgrIntegrators\n") ||
      !keep(instances, _pInstances, "MgrDisplayModes needs a valid PrimInstanceIterator\n"))
    return false;
  if (!_CreateMaterials()) {
    _pConsole->Error("MgrDisplayModes failed to create display material\n");
    return false;
  }
  return true;
}

// Also runs from the destructor. A second call finds the mode back at kDisplayMode_Own and the
// pointers null, so it has nothing left to undo.
void MgrDisplayModes::Shutdown() {
  // Left in another mode, the instances' own materials would stay frozen once
  // the display materials are gone.
  if (_eDisplayMode != kDisplayMode_Own) _ReturnToOwnMaterials(SessionOpen());
  _DestroyMaterials();
}

// Builds what the display modes share first, then one shader and material for each row of
// kMaterials. On failure the objects made so far stay in their fields, where _DestroyMaterials
// finds them.
bool MgrDisplayModes::_CreateMaterials() {
  if (_pAOIntegrator == nullptr) {
    _pAOIntegrator = _pMgrIntegrators->AcquireIntegrator(IMgrIntegrators::kIntegrator_CosineLobe);
    if (_pAOIntegrator == nullptr) return false;
    _pAOIntegrator->SetName(kAOIntegratorName);
  }
  // Tells the integrator manager how many rays the ambient-occlusion shaders may use;
  // _UpdateMaterials gives them the same _iAOMaxRays, so the two have to change together.
  _pMgrIntegrators->RequestNumSamplesPerPass(_pAOIntegrator, _iAOMaxRays);

  if (_pAccumulator == nullptr) {
    _pAccumulator = new (std::nothrow) Entities::DefaultPrimitive();
    if (_pAccumulator == nullptr) return false;
    if (!_pAccumulator->Init(_pContext, _pMgrEffects, kAccumulatorName)) return false;
    if (!_pAccumulator->ApplyShader(std::string(kAccumulatorClass))) return false;
  }

  for (int i = 0; i < kDisplayModeCount - 1; ++i) {
    const MaterialSpec& spec = kMaterials[i];
    if (!_CreateMaterial(spec.shaderClass, spec.materialName, _apShaders[i], _apMaterials[i])) return false;
    // A shader of another library may lack either input; the mode then
    // renders without it.
    _apShaders[i]->SetParameter(nullptr, "m_hAccumulator", _pAccumulator->GetIQVPrimitive());
    // SurfaceDisplayMode_SimpleLighting is the one row without the flag and gets no integrator.
    if (spec.usesAOIntegrator)
      _apShaders[i]->SetParameter(nullptr, "m_rAOIntegrator", _pAOIntegrator->GetIntegratorShader());
  }
  // The result is not passed on, so a shader that refuses a value does not make the creation fail.
  _UpdateMaterials();
  return true;
}

// The references are the caller's array slots. They are filled as soon as an object exists, so a
// later failure still leaves it reachable for _DestroyMaterial. An existing shader or material is
// kept rather than made again.
bool MgrDisplayModes::_CreateMaterial(const std::string& shaderClass, const std::string& materialName,
                                      Effects::IShader*& shader, Entities::MaterialEffect*& material) {
  if (_pMgrEffects == nullptr) return false;
  if (shader == nullptr) {
    shader = _pMgrEffects->CreateShader(shaderClass);
    if (shader == nullptr) return false;
  }
  if (material != nullptr) return true;
  material = new (std::nothrow) Entities::MaterialEffect();
  if (material == nullptr) return false;
  return material->Init(_pMgrEffects, shader, materialName);
}

// The material goes first because it was initialised with the shader. Both slots end up null,
// whatever was in them.
void MgrDisplayModes::_DestroyMaterial(Effects::IShader*& shader, Entities::MaterialEffect*& material) {
  if (material != nullptr) {
    material->Shutdown();
    delete material;
    material = nullptr;
  }
  if (shader != nullptr && _pMgrEffects != nullptr) _pMgrEffects->DestroyShader(shader);
  shader = nullptr;
}

// The shaders were handed the integrator's shader and the accumulator's primitive, so they are
// destroyed before either of those is given up.
void MgrDisplayModes::_DestroyMaterials() {
  for (int i = 0; i < kDisplayModeCount - 1; ++i) _DestroyMaterial(_apShaders[i], _apMaterials[i]);
  if (_pAOIntegrator != nullptr && _pMgrIntegrators != nullptr) _pMgrIntegrators->ReleaseIntegrator(_pAOIntegrator);
  _pAOIntegrator = nullptr;
  if (_pAccumulator != nullptr) {
    _pAccumulator->Shutdown();
    delete _pAccumulator;
    _pAccumulator = nullptr;
  }
}

bool MgrDisplayModes::_UpdateMaterials() {
  Effects::IShader* const ao = _apShaders[kDisplayMode_AO - 1];
  Effects::IShader* const gooch = _apShaders[kDisplayMode_AOGooch - 1];
  Effects::IShader* const simple = _apShaders[kDisplayMode_SimpleLighting - 1];
  Effects::IShader* const ibl = _apShaders[kDisplayMode_AOFastIBL - 1];
  // One chain runs through all four shaders: a value refused by the ao shader leaves the gooch,
  // simple and ibl shaders with what they had before. False therefore means that the values are
  // only partly updated.
  ParameterChain chain;
  chain.Set(ao, "m_iMaxAORays", _iAOMaxRays)
      .Set(ao, "m_bLimitRadius", _bAOLimitRadius)
      .Set(ao, "m_fRadius", _fAOMaxRadius)
      .Set(ao, "m_bShowReversedNormals", _bAOShowReversedNormals);
  chain.Set(gooch, "m_iMaxAORays", _iAOMaxRays)
      .Set(gooch, "m_bLimitRadius", _bAOLimitRadius)
      .Set(gooch, "m_fRadius", _fAOMaxRadius)
      .Set(gooch, "m_vColor1", AsVector(_cAOColor1))
      .Set(gooch, "m_vColor2", AsVector(_cAOColor2))
      .Set(gooch, "m_vAlignment", _vAOAlignment);
  chain.Set(simple, "m_vLightDirection", _vSLLightDirection)
      .Set(simple, "m_vLightColor", AsVector(_cSLLightColor))
      .Set(simple, "m_vAmbientLight", AsVector(_cSLAmbientColor))
      .Set(simple, "m_bShadowOn", _bSLShadowOn)
      .Set(simple, "m_fShadowIntens", _fSLShadowIntens)
      .Set(simple, "m_bLimitRadius", _bSLLimitRadius)
      .Set(simple, "m_fRadius", _fSLRadius)
      .Set(simple, "m_vDiffuseColor", AsVector(_cSLDiffuseColor))
      .Set(simple, "m_bSpecularOn", _bSLSpecularOn)
      .Set(simple, "m_fSpecularGloss", _fSLSpecularGloss)
      .Set(simple, "m_bReflectOn", _bSLReflectOn)
      .Set(simple, "m_vReflectFilterColor", AsVector(_cSLReflectFilterColor));
  chain.Set(ibl, "m_iMaxAORays", _iAOMaxRays)
      .Set(ibl, "m_bLimitRadius", _bAOLimitRadius)
      .Set(ibl, "m_fRadius", _fAOMaxRadius);
  // Without a texture the parameter is not touched, and the chain's result does not depend on it.
  if (_pIBLTexture != nullptr) chain.Set(ibl, "m_sBitmap", _pIBLTexture->GetQVTexture());
  return chain.Ok();
}

// Only stores the values. The gooch shader receives them when _UpdateMaterials next runs, for
// instance through NotifyShadersChanged or a change of mode.
bool MgrDisplayModes::SetAOColors(Color3f color1, Color3f color2, Vector3f alignment) {
  _cAOColor1 = color1;
  _cAOColor2 = color2;
  _vAOAlignment = alignment;
  return true;
}

// Null for kDisplayMode_Own, for a value outside the modes, and for a mode whose shader does not
// exist. The test also keeps mode - 1 inside the array.
Effects::IShader* MgrDisplayModes::GetDisplayShader(DisplayMode mode) const {
  return mode > kDisplayMode_Own && mode < kDisplayModeCount ? _apShaders[mode - 1] : nullptr;
}

// Follows the same indexing as GetDisplayShader, so both return the pair made from one kMaterials
// row.
Entities::MaterialEffect* MgrDisplayModes::GetDisplayMaterial(DisplayMode mode) const {
  return mode > kDisplayMode_Own && mode < kDisplayModeCount ? _apMaterials[mode - 1] : nullptr;
}

}  // namespace Orvex::Render
