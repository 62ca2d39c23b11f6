// The renderer effect of the multi-pass and texture-bake renderers: set-up,
// the per-pass parameters, the pass and shutting down.

#include <Orvex/Render/RendererEffectBase.h>

#include <algorithm>

#include <quarvel/quarvel_streams.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Effects/SetParameterIfChanged.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/ManualTimer.h>
#include <Orvex/Result.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Render/IAdaptiveFrameSampler.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IMgrIntegrators.h>

namespace Orvex::Render {

class RendererEffectBase::PassInterface : public IRendererInterfaceMultiPass {
 public:
  PassInterface(RendererEffectBase& renderer, int type) : m_renderer(renderer), m_type(type) {}
  int GetType() override { return m_type; }
  bool UpdateEffect(int passIndex, int initialPass, int maxPasses, int samplesPerPass) override {
    return m_renderer.UpdateEffect(passIndex, initialPass, maxPasses, samplesPerPass);
  }
  bool RenderPass(int& passIncrement, double& renderMs, double& passMs) override {
    return m_renderer.RenderPass(passIncrement, renderMs, passMs);
  }
  bool AbortPass() override { return m_renderer.AbortPass(); }

 private:
  RendererEffectBase& m_renderer;
  const int m_type;
};

RendererEffectBase::RendererEffectBase(const char* className, int interfaceType, bool updateEffectsAfterParameters)
    : m_className(className),
      m_updateEffectsAfterParameters(updateEffectsAfterParameters),
      m_interface(std::make_unique<PassInterface>(*this, interfaceType)),
      m_onEffectDeleted(this, &RendererEffectBase::_OnEffectDeleted) {}

RendererEffectBase::~RendererEffectBase() { RendererEffectBase::Shutdown(); }

InterfaceBase* RendererEffectBase::GetInterface(int) { return m_interface.get(); }

bool RendererEffectBase::Init(IRendererControl* control, IQuarvelContext* context, IFrameBuffer* frameBuffer,
                              Effects::IMgrEffects* mgrEffects, IMgrIntegrators* mgrIntegrators) {
  // A second Init would hold the first one's shader, effect and integrators.
  if (m_rendererShader != nullptr || m_effect != nullptr) Shutdown();
  IMgrConsole* console = GetMgrConsole();
  if (mgrEffects == nullptr) return false;
  Result result;
  Effects::IShader* shader = mgrEffects->CreateShader(m_className, &result);
  if (shader == nullptr) {
    Effects::PrintResult(result, console);
    return false;
  }
  if (!_BaseInit(control, context, frameBuffer, mgrEffects, mgrIntegrators, shader)) {
    // Refused arguments leave the shader unowned.
    if (m_rendererShader != shader) mgrEffects->DestroyShader(shader);
    return false;
  }
  m_effect = mgrEffects->CreateEffectRenderer();
  if (m_effect == nullptr) return false;
  m_effect->SetName(m_className);
  m_effect->AddListenerDelete(m_onEffectDeleted);
  if (!m_effect->SetRoot(shader)) return false;
  m_reference = m_effect->CreateReference(context->GetNullPrimitive());
  return m_reference != nullptr;
}

bool RendererEffectBase::_OnEffectDeleted(Effects::IEffect* effect) {
  if (effect == m_effect) {
    m_effect = nullptr;
    // The effect takes its references with it.
    m_reference = nullptr;
  }
  return true;
}

void RendererEffectBase::Shutdown() {
  if (m_mgrEffects != nullptr) {
    if (m_effect != nullptr) m_mgrEffects->DestroyEffectRenderer(m_effect);
    if (m_rendererShader != nullptr) m_mgrEffects->DestroyShader(m_rendererShader);
  }
  if (m_effect != nullptr && m_reference != nullptr) m_effect->DestroyReference(m_reference);
  m_reference = nullptr;
  m_effect = nullptr;
  _BaseShutdown();
  m_mgrEffects = nullptr;
  m_mgrIntegrators = nullptr;
}

bool RendererEffectBase::UpdateEffect(int passIndex, int initialPass, int maxPasses, int samplesPerPass) {
  m_passIndex = passIndex;
  m_initialPass = initialPass;
  m_maxPasses = maxPasses;
  m_samplesPerPass = samplesPerPass;
  if (!_BaseUpdate()) return false;
  m_mgrIntegrators->Update(passIndex, maxPasses, samplesPerPass);
  const bool set = _SetPassParameters();
  if (m_updateEffectsAfterParameters && m_mgrEffects != nullptr) m_mgrEffects->Update();
  return set;
}

bool RendererEffectBase::_SetPassParameters() {
  Effects::IShader* shader = m_rendererShader;
  const Vector2f orientation(m_flipX ? -1.0f : 1.0f, m_flipY ? -1.0f : 1.0f);
  IQVTexImage2D* control = m_sampler != nullptr ? m_sampler->GetControlTexture() : nullptr;
  const Effects::QVtexture controlTexture = control != nullptr ? control->GetQVTexture() : nullptr;
  return Effects::SetParameterIfChanged(shader, nullptr, "m_iPassIndex", m_passIndex) &&
         Effects::SetParameterIfChanged(shader, nullptr, "m_iInitialPass", m_initialPass) &&
         Effects::SetParameterIfChanged(shader, nullptr, "m_iMaxNumPasses", m_maxPasses) &&
         Effects::SetParameterIfChanged(shader, nullptr, "m_iSamplesPerPass", m_samplesPerPass) &&
         Effects::SetParameterIfChanged(shader, nullptr, "m_vFrameOrientation", orientation) &&
         Effects::SetParameterIfChanged(shader, nullptr, "m_iAdaptiveSamplingEnabled", m_sampler != nullptr ? 1 : 0) &&
         Effects::SetParameterIfChanged(shader, nullptr, "m_iMinPasses", 1) &&
         Effects::SetParameterIfChanged(shader, nullptr, "m_sAdaptSampler", controlTexture);
}

bool RendererEffectBase::RenderPass(int& passIncrement, double& renderMs, double& passMs) {
  ManualTimer passTimer;
  renderMs = 0.0;
  passMs = 0.0;
  if (m_context == nullptr || m_frameBuffer == nullptr) return false;
  if (m_passIndex == m_initialPass) _StartFrame();

  // The sampler's test of this pass reads only what the passes before left:
  // it runs beside the pass.
  if (m_sampler != nullptr) m_sampler->StartPassTest(m_passIndex, m_frameBuffer);
  // The pass's random streams are numbered by its place in the frame, so a
  // frame renders the same picture however many frames the context ran
  // before it (an edit's restart comes after a number of passes that
  // depends on timing). A fractional pass takes the numbers of pass 0: a
  // pixel's first sample is then the same whichever pass takes it.
  qvFrameParameter1i(QV_FRAME_NUMBER, std::max(m_passIndex, 0));
  ManualTimer renderTimer;
  const int rendered = m_context->RenderFrame();
  renderMs = renderTimer.Elapsed();
  _AfterRenderCall();
  if (rendered != IQuarvelContext::kRendered) {
    if (m_sampler != nullptr) m_sampler->WaitPassTest();
    return false;
  }

  m_frameBuffer->SetPassInfo(m_passIndex, m_maxPasses);
  if (m_sampler != nullptr) m_sampler->SetPassResult(m_passIndex, m_frameBuffer);
  passMs = passTimer.Elapsed();
  passIncrement = 1;
  return true;
}

bool RendererEffectBase::AbortPass() {
  if (m_context != nullptr) m_context->Stop();
  return true;
}

}  // namespace Orvex::Render
