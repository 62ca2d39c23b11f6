/*
 * Feeds the waves shader from a content: plain values through the row table, and the wave-width
 * texture through its own setter. That setter keeps a translator in a child entry while the
 * texture is in use and drops it otherwise, plugging in a black shader instead. The on/off input
 * and the texture input both ask WaveWidthTexture, so they follow the same test.
 */
#include "Textures/TolvekMpxWaves.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>

#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekMaterialHelpers.h"

namespace {

using Row = CTolvekMpx2ColorBase::ParameterRow;
const Row kRows[] = {
    {"m_iType", Row::kInt, L"wave-type"},
    {"m_fContrast1", Row::kFloat, L"contrast1"},
    {"m_fContrast2", Row::kFloat, L"contrast2"},
    {"m_fWaveWidth", Row::kFloat, L"wave-width"},
};

// The entry this class appends in its constructor. The number holds only while the base
// constructor has appended exactly two before it.
constexpr int kWaveWidthEntry = 2;

}  // namespace

CTolvekMpxWaves::CTolvekMpxWaves(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpx2ColorBase(sceneServer, parent) {
  SetTypeId(uuidWavesTextureType);
  Children().Append(nullptr);  // the wave-width texture
}

CTolvekMpxWaves::~CTolvekMpxWaves() { TolvekReleaseShader(Session(), m_pBlackShader); }

bool CTolvekMpxWaves::CreateShader(const CUlMpxContent& content) { return CreateRootShader("TextureMpxWaves", content); }

bool CTolvekMpxWaves::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  if (const std::optional<bool> result = VisitRowParameter(name, parameter, kRows)) return *result;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_iDowaveWidthTexture") return parameter->Set(WaveWidthTexture(content) != nullptr ? 1 : 0);
  if (name == "m_rWaveWidthTexture") return SetWaveWidthTexture(content, parameter);
  return UnknownParameter(name);
}

const CUlMpxContent* CTolvekMpxWaves::WaveWidthTexture(const CUlMpxContent& content) {
  const CUlMpxContent* child = content.FindChild(L"wave-width-tex");
  if (CUlMpxTexture::Cast(child) == nullptr) return nullptr;
  return content.GetParameter(L"wave-width-tex-on").AsBool() ? child : nullptr;
}

// The entry is held by reference, so SetTexture and the cleanup below both work on the stored
// pointer.
bool CTolvekMpxWaves::SetWaveWidthTexture(const CUlMpxContent& content, IParameter* parameter) {
  CTolvekTexture*& entry = Children()[kWaveWidthEntry];
  if (const CUlMpxContent* child = WaveWidthTexture(content)) {
    if (SetTexture(SceneServer(), this, *child, false, false, &entry)) return parameter->Set(entry->GetRootShader());
  }
  // Reached when the texture is absent, switched off or not translatable. The entry must be null
  // after the deletion, or the next SetTexture would be handed a dangling pointer.
  delete entry;
  entry = nullptr;
  // Made on first need and kept for later visits; without a session or an effects manager the
  // input is left unset and the call fails.
  if (m_pBlackShader == nullptr) {
    if (Session() == nullptr || Session()->GetMgrEffects() == nullptr) return false;
    m_pBlackShader = Session()->GetMgrEffects()->CreateShader("TextureBlack");
    if (m_pBlackShader == nullptr) return false;
  }
  return parameter->Set(m_pBlackShader);
}
