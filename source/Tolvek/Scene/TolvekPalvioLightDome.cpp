#include "Scene/TolvekPalvioLightDome.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <future>

#include <ulvane/MpxTexture.h>
#include <ulvane/MpxVariant.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IMgrIntegrators.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekBackgroundReads.h"
#include "Base/TolvekColorConversions.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekTextureRows.h"

using Orvex::Color3f;
using Orvex::Matrix33f;
using Orvex::Matrix44f;
using Orvex::Vector3f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;
using Orvex::Render::IIntegrator;
using Orvex::Render::IIntegratorDirColor;
using Orvex::Render::IMgrIntegrators;
using Orvex::Render::ImportanceSamplerSphere;
using Row = CTolvekPelkLightDomeData::Row;
using DocRow = CTolvekPelkDocumentData::Row;

namespace {

constexpr int kConstantImageSide = 512;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kFullTurn = 6.2831855f;
// The lookup grid of the sampler against the image, each way.
constexpr double kLookupShare = 0.6;
// Parameter changes made while rendering.
constexpr int kRenderContext = 3;

// A copy of the texture with its azimuth (when it has one) and the x turn
// of its rotation zeroed: the image of the sky before the sky is turned.
std::unique_ptr<CUlMpxTexture> UprightCopy(const CUlMpxTexture& texture) {
  std::unique_ptr<CUlMpxContent> copy(texture.MakeCopy());
  std::unique_ptr<CUlMpxTexture> upright(CUlMpxTexture::Cast(copy.get()));
  if (!upright) return nullptr;
  copy.release();
  if (!upright->GetParameter(L"azimuth").IsNull())
    upright->SetParameter(L"azimuth", CUlMpxVariant(0.0f), kRenderContext);
  const KV_3dVector rotation = upright->Rotation();
  upright->SetRotation(KV_3dVector(0, rotation.y, rotation.z), kRenderContext);
  return upright;
}

}  // namespace

// A texture's image read on the background reads' thread, and the dome's
// sampler made of it there: nothing reads the sampler until AwaitSky has
// waited for the read (under the sky lock), and the read touches nothing
// else of the dome. The evaluator is
// made there too (it decodes the image file), from a changer only the read
// holds.
struct CTolvekPalvioLightDome::SkyRead {
  const CTolvekPalvioLightDome* dome = nullptr;
  std::unique_ptr<CUlMpxTexture> changer;
  bool hdr = false;
  SIZE size{};
  bool read = false;
  bool samplerMade = false;
  // The dome's colour, for the sky when the read fails.
  Color3f fallback;
  // Ready once the read has run on the background reads' thread.
  std::future<void> done;

  // Memory that cannot be had (the host's decode, the image, the sampler's
  // tables) fails the read, as does anything else the host's evaluator
  // throws: the dome lights with its colour then. Nothing is thrown at the
  // waiter, which may be the dome's destructor.
  void Run(TolvekRowThreads who) {
    try {
      const std::unique_ptr<CUlMpxTextureEvaluator> evaluator(changer->NewTextureEvaluator());
      TolvekRawTexels<Color3f> image = evaluator ? ReadTextureImage(hdr, *evaluator, size, who) : nullptr;
      read = image != nullptr;
      if (read) samplerMade = dome->InitSampler(image.get(), size.cx, size.cy);
    } catch (...) {
      read = false;
      samplerMade = false;
    }
  }
};

CTolvekPalvioLightDome::CTolvekPalvioLightDome(ITolvekSceneServer* sceneServer) : CTolvekLightWrapper(sceneServer) {}

CTolvekPalvioLightDome::~CTolvekPalvioLightDome() {
  ReleaseDome();
  ReleaseInstanceShader();
}

KV_UUID CTolvekPalvioLightDome::GetSourceTextureUuid() const {
  std::lock_guard<std::mutex> lock(m_sourceLock);
  return m_sourceTextureId;
}

void CTolvekPalvioLightDome::SetSourceTextureUuid(const KV_UUID& id) const {
  std::lock_guard<std::mutex> lock(m_sourceLock);
  m_sourceTextureId = id;
}

uint32_t CTolvekPalvioLightDome::ImageCRC() const {
  AwaitSky();
  return m_uImageCRC;
}

Color3f CTolvekPalvioLightDome::ImageColor() const {
  AwaitSky();
  return m_imageColor;
}

const ImportanceSamplerSphere& CTolvekPalvioLightDome::Sampler() const {
  AwaitSky();
  return m_sampler;
}

bool CTolvekPalvioLightDome::SkySampler::WarpSamples(int numSequences, int fillLength, const Orvex::Vector2f* samples,
                                                     Vector3f* directions, Color3f* colours) const {
  // Held while sampling: a change run on another thread may not replace
  // the sampler meanwhile.
  std::lock_guard<std::mutex> lock(m_dome.m_skyLock);
  m_dome.AwaitSkyLocked();
  // A sampler that could not be made holds no tables: the dome gives no
  // light (the samples stay zero) until a refresh makes one.
  if (m_dome.m_sampler.GetLookupImage() == nullptr) return false;
  return m_dome.m_sampler.WarpSamples(numSequences, fillLength, samples, directions, colours);
}

void CTolvekPalvioLightDome::ReleaseDome() {
  // The instance's inputs are given back while this class still answers
  // for its own shaders and its integrator's.
  ReleaseParameterShaders(GetLightInstanceShader());
  for (IShader** owned : {&m_pDomeShadow, &m_pShadowsOffShader}) {
    ReleaseParameterShaders(*owned);
    ReleaseShader(*owned);
  }
  if (m_pDomeIntegrator != nullptr) {
    if (auto* dirColor = dynamic_cast<IIntegratorDirColor*>(m_pDomeIntegrator)) dirColor->SetImportanceSampler(nullptr);
    CTolvekPalvio* session = Session();
    if (IMgrIntegrators* integrators = session ? session->GetMgrIntegrators() : nullptr)
      integrators->ReleaseIntegrator(m_pDomeIntegrator);
    m_pDomeIntegrator = nullptr;
  }
  std::lock_guard<std::mutex> lock(m_skyLock);
  AwaitSkyLocked();
  m_sampler.Shutdown();
  // Nothing is held: switched on again, the sky is read afresh.
  m_uImageCRC = 0;
  m_imageColor = Color3f(-1.0f, -1.0f, -1.0f);
  SetSourceTextureUuid(KV_UUID());
}

// Building -------------------------------------------------------------------

bool CTolvekPalvioLightDome::Create(const CTolvekPelkLightDomeData& data) {
  if (!CreateInstanceShader(true)) return false;
  SetLightId(data.m_uuidDome);
  SetActive(false);
  return Refresh(data);
}

bool CTolvekPalvioLightDome::Refresh(const CTolvekPelkLightDomeData& data) {
  if (data.m_uuidDome != LightId()) {
    PrintError("Mismatching UUIDs in LightDome update\n");
    return false;
  }
  m_bDomeOn = data.Value(Row::kOn).AsBool();
  SetActive(m_bDomeOn);
  if (!m_bDomeOn) {
    // Switched off, the dome holds what a dome created off holds: its
    // instance alone (no "LightDome", no integrator and its sample arrays,
    // no sky image).
    ReleaseDome();
    return true;
  }
  IShader* instance = GetLightInstanceShader();
  if (instance == nullptr) return false;
  instance->SetParameter(nullptr, "m_mLightToWorld", Matrix44f());
  instance->SetParameter(nullptr, "m_mWorldToLight", Matrix44f());
  m_pCurrentDomeData = &data;
  const bool visited = VisitShader(instance, &CTolvekLightWrapper::VisitInstanceParameter);
  m_pCurrentDomeData = nullptr;
  // The document's switches decide whether the dome lights; they govern
  // also a dome whose update failed.
  const bool applied = ApplyDocumentSettings();
  return visited && applied;
}

// Document switches ----------------------------------------------------------

bool CTolvekPalvioLightDome::DocumentShadowsOn() const {
  ITolvekSceneServer* server = SceneServer();
  if (server == nullptr) return true;
  const CTolvekPelkDocumentData* document = server->LockPelkDocumentData();
  const bool shadows = document == nullptr || document->Value(DocRow::kShadows).AsBool();
  server->UnlockPelkDocumentData();
  return shadows;
}

bool CTolvekPalvioLightDome::ApplyDocumentSettings() {
  ITolvekSceneServer* server = SceneServer();
  if (server == nullptr) return false;
  const CTolvekPelkDocumentData* document = server->LockPelkDocumentData();
  if (document == nullptr) {
    server->UnlockPelkDocumentData();
    return false;
  }
  const bool direct = document->Value(DocRow::kDirectOn).AsBool();
  const bool shadows = document->Value(DocRow::kShadows).AsBool();
  server->UnlockPelkDocumentData();
  SetActive(m_bDomeOn && direct);

  IShader* instance = GetLightInstanceShader();
  IParameter* light = instance ? instance->GetParameter("m_rLight") : nullptr;
  IShader* dome = nullptr;
  if (light == nullptr || !light->Get(dome) || dome == nullptr || m_pDomeShadow == nullptr) return true;
  return PointShadowInput(dome->GetParameter("m_rShadow"), shadows);
}

bool CTolvekPalvioLightDome::PointShadowInput(IParameter* parameter, bool documentShadows) {
  if (parameter == nullptr) return false;
  if (documentShadows && m_pDomeShadow != nullptr) return parameter->Set(m_pDomeShadow);
  if (!SetToShader(Session(), m_pShadowsOffShader, CQFTString("ShadowNull"))) return false;
  return parameter->Set(m_pShadowsOffShader);
}

bool CTolvekPalvioLightDome::IsOwnedShader(const IShader* shader) const {
  return shader != nullptr && (shader == m_pDomeShadow || shader == m_pShadowsOffShader ||
                               CTolvekLightWrapper::IsOwnedShader(shader));
}

bool CTolvekPalvioLightDome::IsIntegratorShader(const IShader* shader) const {
  if (m_pDomeIntegrator != nullptr && shader == m_pDomeIntegrator->GetIntegratorShader()) return true;
  return CTolvekLightWrapper::IsIntegratorShader(shader);
}

// Visitors -------------------------------------------------------------------

bool CTolvekPalvioLightDome::VisitInstanceParameter(const std::string& name, IParameter* parameter) {
  if (m_pCurrentDomeData == nullptr || parameter == nullptr) return false;
  if (name == "m_rLight") return FillHeldShader(parameter, "LightDome", &CTolvekLightWrapper::VisitLightParameter);
  if (name == "m_mLightToWorld" || name == "m_mWorldToLight" || name == "m_bIsIlluminating") return true;
  PrintError("Palvio Lightdome: unknown light shader parameter: " + name + "\n");
  return false;
}

bool CTolvekPalvioLightDome::VisitLightParameter(const std::string& name, IParameter* parameter) {
  if (m_pCurrentDomeData == nullptr || parameter == nullptr) return false;
  const CTolvekPelkLightDomeData& data = *m_pCurrentDomeData;
  if (name == "m_vColor") {
    const Color3f colour = data.Texture() ? DataColour(data) : Color3f(1, 1, 1);
    return parameter->Set(Vector3f(colour.r, colour.g, colour.b));
  }
  if (name == "m_rShadow") return SetShadowInput(parameter);
  if (name == "m_iMaxSamplesPerShade") {
    const int samples = data.Value(Row::kMinSamples).AsInteger();
    CTolvekPalvio* session = Session();
    IMgrIntegrators* integrators = session ? session->GetMgrIntegrators() : nullptr;
    if (integrators != nullptr && Integrator() != nullptr) integrators->RequestNumSamplesPerPass(m_pDomeIntegrator, samples);
    return parameter->Set(samples);
  }
  if (name == "m_mSkyTM") return parameter->Set(SkyRotation(data.Texture()));
  if (name == "m_rIntegrator") return SetIntegratorInput(parameter);
  if (name == "m_fIllumDiffuse") return parameter->Set(1.0f);
  if (name == "m_fIllumSpecular") return parameter->Set(0.0f);
  if (name == "m_fDomeRadius" || name == "m_bIsVisible") return true;
  PrintError("Palvio Lightdome: unknown light shader parameter: " + name + "\n");
  return false;
}

bool CTolvekPalvioLightDome::SetShadowInput(IParameter* parameter) {
  IShader* held = nullptr;
  if (!parameter->Get(held)) return false;
  const CTolvekPelkLightDomeData& data = *m_pCurrentDomeData;
  const bool on = data.Value(Row::kShadowsOn).AsBool();
  if (!ReplaceShaderByName(on ? "ShadowSharp" : "ShadowNull", m_pDomeShadow)) {
    // The input never keeps pointing at a shader that was given back.
    PointShadowInput(parameter, false);
    return false;
  }
  if (on) {
    m_pDomeShadow->SetParameter(nullptr, "m_fBias", data.Value(Row::kShadowsBias).AsFloat());
    if (Orvex::Entities::DefaultPrimitive* accumulator = SceneServer()->GetDefaultPrimitive())
      m_pDomeShadow->SetParameter(nullptr, "m_hAccumulator", accumulator->GetIQVPrimitive());
    m_pDomeShadow->SetParameter(nullptr, "m_iDoTransparency", data.Value(Row::kShadowsTransparency).AsBool() ? 1 : 0);
  }
  return PointShadowInput(parameter, DocumentShadowsOn());
}

// Sky rotation ---------------------------------------------------------------

Matrix33f CTolvekPalvioLightDome::SkyRotation(const CUlMpxTexture* texture) {
  Matrix33f sky;
  sky.IdentityMatrix();
  sky.RotateZ(kQuarterTurn);
  if (texture != nullptr) {
    const CUlMpxVariant azimuth = texture->GetParameter(L"azimuth");
    if (!azimuth.IsNull()) sky.RotateZ(azimuth.AsFloat());
    sky.RotateZ(static_cast<float>(texture->Rotation().x) * kFullTurn);
  }
  return sky;
}

Color3f CTolvekPalvioLightDome::DataColour(const CTolvekPelkLightDomeData& data) const {
  float rgb[3];
  TolvekVariantToColor3f(rgb, true, data.Value(Row::kColor));
  const float multiplier = data.Value(Row::kMultiplier).AsFloat();
  return Color3f(multiplier * rgb[0], multiplier * rgb[1], multiplier * rgb[2]);
}

// Integrator and sampler -----------------------------------------------------

IIntegrator* CTolvekPalvioLightDome::Integrator() {
  if (m_pDomeIntegrator == nullptr) {
    CTolvekPalvio* session = Session();
    IMgrIntegrators* integrators = session ? session->GetMgrIntegrators() : nullptr;
    if (integrators == nullptr) return nullptr;
    m_pDomeIntegrator = integrators->AcquireIntegrator(IMgrIntegrators::kIntegrator_DirColor);
  }
  if (m_pDomeIntegrator != nullptr) m_pDomeIntegrator->SetName("Light dome integrator");
  return m_pDomeIntegrator;
}

void CTolvekPalvioLightDome::AcquireIntegratorsFor(IShader*) {
  // The dome's only integrator: its samples are asked for before the
  // integrator input is visited.
  Integrator();
}

bool CTolvekPalvioLightDome::SetIntegratorInput(IParameter* parameter) {
  IIntegrator* integrator = Integrator();
  if (integrator == nullptr) return false;
  const Rebuild rebuilt = RebuildSampler(*m_pCurrentDomeData);
  if (rebuilt == Rebuild::kFailed) return false;
  auto* dirColor = dynamic_cast<IIntegratorDirColor*>(integrator);
  if (dirColor == nullptr || !dirColor->SetImportanceSampler(&m_skySampler)) return false;
  if (rebuilt == Rebuild::kRebuilt && !integrator->Invalidate()) return false;
  return parameter->Set(integrator->GetIntegratorShader());
}

CTolvekPalvioLightDome::Rebuild CTolvekPalvioLightDome::RebuildSampler(const CTolvekPelkLightDomeData& data) {
  if (!data.Value(Row::kOn).AsBool()) {
    SetActive(false);
    return Rebuild::kUnchanged;
  }
  SetActive(true);
  // The read under way and the sampler change only under the sky lock.
  std::lock_guard<std::mutex> lock(m_skyLock);
  if (const CUlMpxTexture* texture = data.Texture()) {
    SetSourceTextureUuid(data.Value(Row::kTextureInstance).AsUuid());
    // The data's texture is never touched: the image is read from a copy
    // with the sky's turn zeroed, so the turn alone reads nothing again.
    std::unique_ptr<CUlMpxTexture> upright = UprightCopy(*texture);
    const uint32_t crc = upright ? upright->RenderCRC() : 0;
    // The same image as the one read (or being read): nothing to wait for.
    if (upright && crc == m_uImageCRC) return Rebuild::kUnchanged;
    AwaitSkyLocked();  // a read of another image ends first
    auto read = std::make_unique<SkyRead>();
    if (upright) {
      const int resolution = data.Value(Row::kResolution).AsInteger();
      TolvekGetPixelSize(*texture, read->size, resolution, resolution);
      read->changer = TolvekMakeProjectionChanger(*upright, data.m_iProjection, 1);
      read->hdr = texture->IsHDRCapable();
    }
    if (read->changer) {
      read->dome = this;
      read->fallback = DataColour(data);
      m_uImageCRC = crc;
      m_imageColor = Color3f(-1, -1, -1);
      SkyRead* reading = read.get();
      read->done = TolvekBackgroundReads::Get().Post([reading] { reading->Run(TolvekRowThreads::kBackground); });
      if (!read->done.valid()) read->Run(TolvekRowThreads::kAll);  // no thread to be had: read at once
      m_pSkyRead = std::move(read);
      return Rebuild::kRebuilt;
    }
    PrintWarning("Palvio Lightdome: the dome texture could not be read; the dome lights with its colour\n");
    m_uImageCRC = 0;
    // The texture's id stays: its edit (a mended file name) queues the dome
    // again, which then reads it.
    return RebuildConstantSampler(DataColour(data));
  }
  AwaitSkyLocked();
  SetSourceTextureUuid(KV_UUID());
  return RebuildConstantSampler(DataColour(data));
}

void CTolvekPalvioLightDome::AwaitSky() const {
  std::lock_guard<std::mutex> lock(m_skyLock);
  AwaitSkyLocked();
}

void CTolvekPalvioLightDome::AwaitSkyLocked() const {
  if (!m_pSkyRead) return;
  std::unique_ptr<SkyRead> read = std::move(m_pSkyRead);
  if (read->done.valid()) read->done.get();
  if (read->read && read->samplerMade) return;
  // A sampler left half made is made again of the constant colour; when
  // even that cannot be had, the dome gives no light. The texture's id
  // stays while the data names it: an edit of the texture (its file put
  // right) queues the dome again, and the image CRC of 0 reads it afresh.
  m_uImageCRC = 0;
  if (RebuildConstantSampler(read->fallback) == Rebuild::kFailed)
    PrintError("Palvio Lightdome: no sampler of the dome texture or of its colour could be made; the dome gives no "
               "light\n");
  else
    PrintWarning(read->read ? "Palvio Lightdome: the sampler of the dome texture could not be made; the dome lights "
                              "with its colour\n"
                            : "Palvio Lightdome: the dome texture could not be read; the dome lights with its colour\n");
}

CTolvekPalvioLightDome::Rebuild CTolvekPalvioLightDome::RebuildConstantSampler(const Color3f& colour) const {
  if (colour.r == m_imageColor.r && colour.g == m_imageColor.g && colour.b == m_imageColor.b) return Rebuild::kUnchanged;
  constexpr size_t kTexels = static_cast<size_t>(kConstantImageSide) * kConstantImageSide;
  // Each texel written once, with the colour.
  TolvekRawTexels<Color3f> image(TolvekNewTexels<Color3f>(kTexels, TolvekFreeTexels()));
  if (image) std::uninitialized_fill_n(image.get(), kTexels, colour);
  m_uImageCRC = 0;
  // Without an image the sampler is emptied too: nothing samples the one
  // it held as if it were the colour's, and the next refresh tries again.
  if (!InitSampler(image.get(), kConstantImageSide, kConstantImageSide)) {
    m_imageColor = Color3f(-1.0f, -1.0f, -1.0f);
    return Rebuild::kFailed;
  }
  m_imageColor = colour;
  return Rebuild::kRebuilt;
}

bool CTolvekPalvioLightDome::InitSampler(const Color3f* image, int width, int height) const {
  if (!m_sampler.Shutdown()) return false;
  if (image == nullptr) return false;
  m_sampler.SetCoordinateSystem(ImportanceSamplerSphere::kZUp);
  // The lookup grid is 0.6 of the image each way, at least one cell.
  const int lookupWidth = std::max(1, static_cast<int>(std::trunc(width * kLookupShare)));
  const int lookupHeight = std::max(1, static_cast<int>(std::trunc(height * kLookupShare)));
  try {
    return m_sampler.Init(width, height, image, false, lookupWidth, lookupHeight, ImportanceSamplerSphere::kEqualAngle);
  } catch (const std::bad_alloc&) {
    // The tables' memory could not be had: no sampler, none half made.
    m_sampler.Shutdown();
    return false;
  }
}

TolvekRawTexels<Color3f> CTolvekPalvioLightDome::ReadTextureImage(bool hdr, const CUlMpxTextureEvaluator& evaluator,
                                                                  SIZE& size, TolvekRowThreads who) {
  TolvekRawTexels<Color3f> image;
  int width = size.cx, height = size.cy;
  TolvekReadTextureRows<1>(evaluator, width, height, image,
                           [hdr](CUlMpxColor& colour, Color3f* out) { TolvekColorToColor3f(hdr, colour, &out->r); },
                           who);
  size.cx = width;
  size.cy = height;
  return image;
}
