#pragma once
// One API primitive outside any mesh, shaded by one effect whose root is one
// shader. The kind chooses the effect (surface or prefix ray), the prefix of
// the effect's name and whether a new root is applied at once when the effect
// is already compiled. Owned by whoever constructs it; not an entity.

#include <string>

#include <quarvel/quarvel.h>

namespace Orvex {

class IQuarvelContext;
class IQVPrimitive;

namespace Effects {
class IEffect;
class IMgrEffects;
class IReferenceEffect;
class IShader;
}  // namespace Effects

namespace Entities {

struct EffectKindSurface;
struct EffectKindPrefix;

template <class Kind>
class EffectPrimitive {
 public:
  EffectPrimitive() = default;
  ~EffectPrimitive();
  EffectPrimitive(const EffectPrimitive&) = delete;
  EffectPrimitive& operator=(const EffectPrimitive&) = delete;

  // Keeps context, manager and name and creates the API primitive; true when
  // it exists.
  bool Init(IQuarvelContext* context, Effects::IMgrEffects* manager, const std::string& name);
  // Makes the shader the effect's root, creating the effect and its reference
  // effect on first use. A shader this replaces is not destroyed: it goes
  // back to the caller, who owns it from then on.
  bool ApplyShader(Effects::IShader* shader);
  // Destroys the current shader and effect and builds new ones around a new
  // shader of the class.
  bool ApplyShader(const std::string& shaderClassName);
  // Compiles what is not compiled and brings the values to the primitive.
  bool Update();
  // Destroys effect, shader and API primitive and forgets the manager, so
  // ApplyShader fails until Init runs again. Harmless twice.
  void Shutdown();

  // 0 without an API primitive (before Init, after Shutdown or a failed Init).
  QVprimitive GetPrimitiveHandle() const;
  IQVPrimitive* GetIQVPrimitive() const { return _pPrimitive; }
  Effects::IShader* GetShader() const { return _pShader; }
  Effects::IEffect* GetEffect() const { return _pEffect; }

 private:
  void _ReleaseEffectAndShader();

  IQuarvelContext* _pContext = nullptr;
  Effects::IMgrEffects* _pMgrEffects = nullptr;
  Effects::IEffect* _pEffect = nullptr;
  Effects::IReferenceEffect* _pReferenceEffect = nullptr;
  IQVPrimitive* _pPrimitive = nullptr;
  Effects::IShader* _pShader = nullptr;
  std::string _sName;
};

extern template class EffectPrimitive<EffectKindSurface>;
extern template class EffectPrimitive<EffectKindPrefix>;

}  // namespace Entities
}  // namespace Orvex
