/*
 * Fills the shader inputs that two-colour procedural textures share. A subclass describes its
 * simple inputs as table rows, and VisitRowParameter answers a name from the shared inputs first
 * and then from the rows. SetTextures refreshes both colour channels before it hands them to the
 * shader, in plain or swapped order. The noise permutation is requested by a flag that
 * PrepareRootShader reads while the root shader is being created.
 */
#include "Textures/TolvekMpx2ColorBase.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"

#include "Base/TolvekColorConversions.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekNoiseTables.h"
#include "Textures/TolvekTextureChannels.h"

namespace {

// Parameter names of one colour, so that a single loop can serve both.
struct ColourSlot {
  const wchar_t* colour;  // also the child slot
  const wchar_t* on;
  const wchar_t* amount;
};
const ColourSlot kOne = {L"color-one", L"texture-on-one", L"texture-amount-one"};
const ColourSlot kTwo = {L"color-two", L"texture-on-two", L"texture-amount-two"};

}  // namespace

CTolvekMpx2ColorBase::CTolvekMpx2ColorBase(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekTexture(sceneServer, parent) {
  Children().Append(nullptr);  // colour one's texture
  Children().Append(nullptr);  // colour two's texture
}

CTolvekMpx2ColorBase::~CTolvekMpx2ColorBase() {
  TolvekReleaseChannelShader(SceneServer(), &m_pColorOneShader);
  TolvekReleaseChannelShader(SceneServer(), &m_pColorTwoShader);
}

bool CTolvekMpx2ColorBase::SetTextures(const CUlMpxContent& content, IParameter* parameter) {
  // Decided on the document's content by the update (the content here is a
  // copy for an inverted texture, with no material above it).
  const bool linearWorkflow = UsesLinearWorkflow();
  // Addresses of the members, because the channel call may put another shader into them.
  IShader** const shaders[] = {&m_pColorOneShader, &m_pColorTwoShader};
  const ColourSlot* const slots[] = {&kOne, &kTwo};
  for (int i = 0; i < 2; ++i) {
    float colour[4];
    TolvekVariantToColor4f(colour, linearWorkflow, content.GetParameter(slots[i]->colour));
    SetColorOrTextureFromParameters(SceneServer(), this, content, slots[i]->colour, slots[i]->on, slots[i]->amount,
                                    Orvex::Vector4f(colour[0], colour[1], colour[2], colour[3]), false, false,
                                    &Children()[i], shaders[i]);
  }
  // Swapping exchanges the array elements alone. Each colour keeps its own child entry and shader,
  // so toggling it rebuilds nothing.
  const bool swap = content.GetParameter(L"swap-colors").AsBool();
  // Without a parameter the channels are still refreshed, just not bound.
  if (parameter != nullptr) {
    parameter->Set(swap ? m_pColorTwoShader : m_pColorOneShader, 0);
    parameter->Set(swap ? m_pColorOneShader : m_pColorTwoShader, 1);
  }
  return true;
}

std::optional<bool> CTolvekMpx2ColorBase::VisitRowParameter(const std::string& name, IParameter* parameter,
                                                            const ParameterRow* rows, size_t count) {
  // The content is dereferenced unchecked, so callers must have passed CanVisit first, as
  // VisitRowsOnly does.
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_rCoordGen") return SetCoordGen(content, parameter);
  if (name == "m_aTextures") return SetTextures(content, parameter);
  for (size_t i = 0; i < count; ++i) {
    const ParameterRow& row = rows[i];
    if (name != row.input) continue;
    // Returns before the source is read, so a row of this kind needs no source name.
    if (row.kind == ParameterRow::kLeftAlone) return true;
    const CUlMpxVariant value = content.GetParameter(row.source);
    switch (row.kind) {
      case ParameterRow::kInt: return parameter->Set(value.AsInteger());
      case ParameterRow::kBool: return parameter->Set(value.AsBool() ? 1 : 0);
      case ParameterRow::kFloat: return parameter->Set(value.AsFloat());
      case ParameterRow::kLeftAlone: break;
    }
  }
  // An empty result means that the name is unknown here, whereas false means that a known input
  // could not be set.
  return std::nullopt;
}

bool CTolvekMpx2ColorBase::CreateRootShaderWithPerlinPerm(const char* className, const CUlMpxContent& content) {
  // Must be set before CreateRootShader, which reaches PrepareRootShader along the way.
  m_bBindPerlinPerm = true;
  return CreateRootShader(className, content);
}

void CTolvekMpx2ColorBase::PrepareRootShader() {
  if (!m_bBindPerlinPerm) return;
  CTolvekNoiseTables* tables = SceneServer() != nullptr ? SceneServer()->GetNoiseTables() : nullptr;
  // Without a scene server, noise tables or permutation image, the input is left as it is and
  // creation goes on.
  if (Orvex::IQVTexImage2D* permutation = tables != nullptr ? tables->GetPerlinPerm() : nullptr)
    RootShader()->SetParameter(nullptr, "m_sPerlinPerm", Orvex::Effects::QVtexture(permutation->GetQVTexture()));
}
