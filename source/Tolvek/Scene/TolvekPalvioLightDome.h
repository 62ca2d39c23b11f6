#pragma once
// A light dome: the sky around the scene as one "LightDome" shader under a
// "LightInstanceStandard". The dome's texture (or its constant colour) is
// read into a latitude-longitude image that an importance sampler turns
// into directions with colours for a direction-colour integrator; the
// texture's azimuth and the x turn of its rotation only turn the sky (the
// image is read with that orientation zeroed, so turning it reads
// nothing). The image is read again only when the texture renders
// differently or the constant colour changes.
//
// The document's switches: the dome lights only while its own switch and
// direct illumination are on; while shadows are off its "LightDome" casts
// with a "ShadowNull" of its own and gets its own shadow shader back when
// they are on again. Both shadow shaders belong to the dome; the input only
// points at one of them.

#include <cstdint>
#include <memory>

#include <ui/Handles.h>
#include <ulvane/KvBasics.h>

#include <Orvex/Color.h>
#include <Orvex/Matrix.h>
#include <Orvex/Render/ImportanceSamplerSphere.h>

#include "Scene/TolvekLightWrapper.h"
#include "Scene/TolvekPelkLightDomeData.h"

class CUlMpxTextureEvaluator;

class CTolvekPalvioLightDome : public CTolvekLightWrapper {
 public:
  explicit CTolvekPalvioLightDome(ITolvekSceneServer* sceneServer);
  ~CTolvekPalvioLightDome() override;

  bool ApplyDocumentSettings() override;
  bool VisitInstanceParameter(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  bool VisitLightParameter(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // First build: the instance shader, the dome's id, then Refresh.
  virtual bool Create(const CTolvekPelkLightDomeData& data);
  // Applies changed data of the same dome; false for another dome's data
  // and when an input cannot be filled.
  virtual bool Refresh(const CTolvekPelkLightDomeData& data);

  // The texture content the image was read from; nil for a constant colour.
  const KV_UUID& GetSourceTextureUuid() const { return m_sourceTextureId; }
  // The render CRC the image was read at (0 for a constant colour) and the
  // constant colour (-1, -1, -1 while the image is a texture's or none).
  uint32_t ImageCRC() const { return m_uImageCRC; }
  Orvex::Color3f ImageColor() const { return m_imageColor; }
  const Orvex::Render::ImportanceSamplerSphere& Sampler() const { return m_sampler; }
  Orvex::Render::IIntegrator* DomeIntegrator() const { return m_pDomeIntegrator; }

  // The evaluator read into size.cx x size.cy colours (each side clamped
  // to 1..4096 and written back), rows in parallel, the texture's top row
  // first; colours get the linear-workflow conversion when `hdr` is set.
  // Null when an evaluation fails or the image cannot be had.
  static std::unique_ptr<Orvex::Color3f[]> ReadTextureImage(bool hdr, const CUlMpxTextureEvaluator& evaluator,
                                                            SIZE& size);
  // The sky's turn: a quarter turn about z, then the texture's azimuth and
  // the x component of its rotation (in turns); the quarter turn alone
  // without a texture.
  static Orvex::Matrix33f SkyRotation(const CUlMpxTexture* texture);

 protected:
  void AcquireIntegratorsFor(Orvex::Effects::IShader* geometry) override;
  bool IsOwnedShader(const Orvex::Effects::IShader* shader) const override;
  bool IsIntegratorShader(const Orvex::Effects::IShader* shader) const override;

 private:
  enum class Rebuild { kUnchanged, kRebuilt, kFailed };
  // Gives back everything but the instance shader: the instance's inputs,
  // the dome's shadow shaders, its integrator and its sky image.
  void ReleaseDome();
  Rebuild RebuildSampler(const CTolvekPelkLightDomeData& data);
  // The constant colour's image, unless the sampler holds it already.
  Rebuild RebuildConstantSampler(const Orvex::Color3f& colour);
  bool InitSampler(const Orvex::Color3f* image, int width, int height);
  Orvex::Render::IIntegrator* Integrator();
  bool SetIntegratorInput(Orvex::Effects::IParameter* parameter);
  bool SetShadowInput(Orvex::Effects::IParameter* parameter);
  // Points the input at the dome's own shadow shader, or at its shadows-off
  // "ShadowNull" while the document's shadows are off.
  bool PointShadowInput(Orvex::Effects::IParameter* parameter, bool documentShadows);
  bool DocumentShadowsOn() const;
  // Multiplier times colour of the current data (linear workflow on).
  Orvex::Color3f DataColour(const CTolvekPelkLightDomeData& data) const;

  Orvex::Render::ImportanceSamplerSphere m_sampler;
  Orvex::Render::IIntegrator* m_pDomeIntegrator = nullptr;
  uint32_t m_uImageCRC = 0;
  Orvex::Color3f m_imageColor{-1.0f, -1.0f, -1.0f};
  KV_UUID m_sourceTextureId{};
  const CTolvekPelkLightDomeData* m_pCurrentDomeData = nullptr;
  // The dome's own switch as last refreshed.
  bool m_bDomeOn = false;
  Orvex::Effects::IShader* m_pDomeShadow = nullptr;
  Orvex::Effects::IShader* m_pShadowsOffShader = nullptr;
};
