#pragma once
// A renderer whose per-pixel work is a renderer effect: a shader of one
// library class, root of a renderer effect that is referenced on the
// context's null primitive (so its program is the frame program). Before
// every pass the numbers of the pass, the frame orientation and the
// adaptive-sampling state go into the shader's parameters; the pass itself
// is one frame render of the ray-tracing API.
//
// The multi-pass and texture-bake renderers differ only in the class, the
// type of their pass interface, whether UpdateEffect updates the effects
// manager, and how the first pass of a frame starts (_StartFrame).

#include <memory>
#include <string>

#include <Orvex/FastDelegate.h>
#include <Orvex/Render/RendererBase.h>

namespace Orvex::Effects {
class IEffect;
class IReferenceEffect;
}  // namespace Orvex::Effects

namespace Orvex::Render {

class RendererEffectBase : public RendererBase {
 public:
  ~RendererEffectBase() override;

  // The pass interface, whatever the type asked for.
  InterfaceBase* GetInterface(int type) override;
  // Creates the shader of the class, binds the integrators, makes the
  // renderer effect around the shader and its reference on the context's
  // null primitive. A renderer that was initialised is shut down first.
  bool Init(IRendererControl* control, IQuarvelContext* context, IFrameBuffer* frameBuffer,
            Effects::IMgrEffects* mgrEffects, IMgrIntegrators* mgrIntegrators) override;
  void Shutdown() override;

  virtual bool UpdateEffect(int passIndex, int initialPass, int maxPasses, int samplesPerPass);
  virtual bool RenderPass(int& passIncrement, double& renderMs, double& passMs);
  // Stops the frame in flight; its RenderPass then answers false.
  virtual bool AbortPass();

  Effects::IEffect* GetEffect() const { return m_effect; }
  Effects::IReferenceEffect* GetEffectReference() const { return m_reference; }

 protected:
  RendererEffectBase(const char* className, int interfaceType, bool updateEffectsAfterParameters);

  // The first pass of a frame: the viewport and the clear.
  virtual void _StartFrame() = 0;
  // After the API's render call, whatever it answered.
  virtual void _AfterRenderCall() {}

  int m_initialPass = 0;
  int m_maxPasses = 0;
  int m_passIndex = 0;
  int m_samplesPerPass = 0;

 private:
  class PassInterface;

  bool _SetPassParameters();
  bool _OnEffectDeleted(Effects::IEffect* effect);

  const std::string m_className;
  const bool m_updateEffectsAfterParameters;
  Effects::IEffect* m_effect = nullptr;
  Effects::IReferenceEffect* m_reference = nullptr;
  std::unique_ptr<PassInterface> m_interface;
  fastdelegate::FastDelegate1<Effects::IEffect*, bool> m_onEffectDeleted;
};

}  // namespace Orvex::Render
