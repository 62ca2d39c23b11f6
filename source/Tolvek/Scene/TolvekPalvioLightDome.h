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
// A texture's image is read, and the sampler made of it, on the plug-in's
// background reads' thread (Base/TolvekBackgroundReads.h) while the change
// run goes on (the materials compile meanwhile); the
// sampler's first use (the integrator's samples before a pass, or the
// accessors below) waits for it. A read that fails, runs out of memory or
// gives an image no sampler can be made of lights the dome with its
// constant colour then, with the warning a read at once printed. A dome
// whose colour's sampler cannot be made either (its memory runs out) gives
// no light until a refresh makes one.
//
// Threads: built, refreshed and released by the thread that applies the
// scene's changes; the sampler is used by the render thread's passes; the
// source texture's id is asked for by the UI thread on any texture edit.
// Locks: the sky lock (the sky's read and the sampler) before the source
// lock, which is a leaf; neither is held while calling out of the dome.
//
// The document's switches: the dome lights only while its own switch and
// direct illumination are on; while shadows are off its "LightDome" casts
// with a "ShadowNull" of its own and gets its own shadow shader back when
// they are on again. Both shadow shaders belong to the dome; the input only
// points at one of them.

#include <cstdint>
#include <memory>
#include <mutex>

#include <ui/Handles.h>
#include <ulvane/KvBasics.h>

#include <Orvex/Color.h>
#include <Orvex/Matrix.h>
#include <Orvex/Render/IImportanceSamplerDirColor.h>
#include <Orvex/Render/ImportanceSamplerSphere.h>

#include "Base/TolvekTextureRows.h"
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

  // The texture content the dome's data names (also while its image is read,
  // and when the read failed and the dome lights with its colour); nil
  // without a texture. Answered at once, on any thread.
  KV_UUID GetSourceTextureUuid() const;
  // Each of the three below waits for a read under way first.
  // The render CRC the image was read at (0 for a constant colour) and the
  // constant colour (-1, -1, -1 while the image is a texture's or none).
  uint32_t ImageCRC() const;
  Orvex::Color3f ImageColor() const;
  const Orvex::Render::ImportanceSamplerSphere& Sampler() const;
  Orvex::Render::IIntegrator* DomeIntegrator() const { return m_pDomeIntegrator; }

  // The evaluator read into size.cx x size.cy colours (each side clamped
  // to 1..4096 and written back), rows in parallel, the texture's top row
  // first; colours get the linear-workflow conversion when `hdr` is set.
  // Null when an evaluation fails or the image cannot be had. A read on
  // the background reads' thread takes its turn with the other background
  // reads (Base/TolvekTextureRows.h).
  static TolvekRawTexels<Orvex::Color3f> ReadTextureImage(bool hdr, const CUlMpxTextureEvaluator& evaluator, SIZE& size,
                                                          TolvekRowThreads who = TolvekRowThreads::kAll);
  // The sky's turn: a quarter turn about z, then the texture's azimuth and
  // the x component of its rotation (in turns); the quarter turn alone
  // without a texture.
  static Orvex::Matrix33f SkyRotation(const CUlMpxTexture* texture);

 protected:
  void AcquireIntegratorsFor(Orvex::Effects::IShader* geometry) override;
  bool IsOwnedShader(const Orvex::Effects::IShader* shader) const override;
  bool IsIntegratorShader(const Orvex::Effects::IShader* shader) const override;
  // Makes the sampler of an image (width x height colours): false, with
  // the sampler emptied, without an image or when the sampler's tables
  // cannot be had. Called on the sky's thread for a texture's image, so an
  // override must be safe there; a dome whose sampler cannot be made lights
  // with its colour, or, when not even that sampler can be made, gives no
  // light (an error) and fails a refresh that sees it.
  virtual bool InitSampler(const Orvex::Color3f* image, int width, int height) const;

 private:
  enum class Rebuild { kUnchanged, kRebuilt, kFailed };
  struct SkyRead;
  // The integrator's sampler: the dome's, once a read under way is in it.
  class SkySampler final : public Orvex::Render::IImportanceSamplerDirColor {
   public:
    explicit SkySampler(const CTolvekPalvioLightDome& dome) : m_dome(dome) {}
    bool WarpSamples(int numSequences, int fillLength, const Orvex::Vector2f* samples, Orvex::Vector3f* directions,
                     Orvex::Color3f* colours) const override;

   private:
    const CTolvekPalvioLightDome& m_dome;
  };
  // Waits for the sky's read under way, if any (the sampler of its image,
  // or of the constant colour when the read or the sampler failed). The
  // second form is for a caller that holds the sky lock.
  void AwaitSky() const;
  void AwaitSkyLocked() const;
  void SetSourceTextureUuid(const KV_UUID& id) const;
  // Gives back everything but the instance shader: the instance's inputs,
  // the dome's shadow shaders, its integrator and its sky image.
  void ReleaseDome();
  Rebuild RebuildSampler(const CTolvekPelkLightDomeData& data);
  // The constant colour's image, unless the sampler holds it already.
  Rebuild RebuildConstantSampler(const Orvex::Color3f& colour) const;
  Orvex::Render::IIntegrator* Integrator();
  bool SetIntegratorInput(Orvex::Effects::IParameter* parameter);
  bool SetShadowInput(Orvex::Effects::IParameter* parameter);
  // Points the input at the dome's own shadow shader, or at its shadows-off
  // "ShadowNull" while the document's shadows are off.
  bool PointShadowInput(Orvex::Effects::IParameter* parameter, bool documentShadows);
  bool DocumentShadowsOn() const;
  // Multiplier times colour of the current data (linear workflow on).
  Orvex::Color3f DataColour(const CTolvekPelkLightDomeData& data) const;

  // The sampler and what its image is: made final by the first use after a
  // read on another thread (AwaitSky), hence mutable. The sky lock guards
  // the read under way and the sampler: the change run starts and replaces
  // reads while the render thread's passes (or another thread's capture)
  // may be the first to need the sampler, and only one of them may join
  // the read and make the sampler final.
  mutable std::mutex m_skyLock;
  mutable Orvex::Render::ImportanceSamplerSphere m_sampler;
  mutable uint32_t m_uImageCRC = 0;
  mutable Orvex::Color3f m_imageColor{-1.0f, -1.0f, -1.0f};
  mutable std::unique_ptr<SkyRead> m_pSkyRead;
  SkySampler m_skySampler{*this};
  // The source lock guards the id alone: the UI thread reads it on texture
  // edits without waiting for a read that the sky lock may be held over.
  mutable std::mutex m_sourceLock;
  mutable KV_UUID m_sourceTextureId{};
  Orvex::Render::IIntegrator* m_pDomeIntegrator = nullptr;
  const CTolvekPelkLightDomeData* m_pCurrentDomeData = nullptr;
  // The dome's own switch as last refreshed.
  bool m_bDomeOn = false;
  Orvex::Effects::IShader* m_pDomeShadow = nullptr;
  Orvex::Effects::IShader* m_pShadowsOffShader = nullptr;
};
