/*
 * Supplies the render kit with a texture that shows the camera frame and an environment with blur
 * settings. The texture holds no picture itself: each new evaluator takes the frame that is
 * current at that moment and samples it from then on. Newer pictures therefore need a new
 * evaluator, and the stamp from EVF shows when the frame number has moved.
 */
#include "VispundContents.h"

#include <cmath>
#include <cwchar>

#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneDib.h>
#include <vispund/Vispund.h>

#include "VispundCamera.h"

namespace vispund {
namespace {
// Evaluates one camera frame, kept alive by the evaluator; v runs up.
class CVideoEvaluator : public CUlMpxTextureEvaluator {
 public:
  explicit CVideoEvaluator(CameraFrame frame) : m_frame(std::move(frame)) {}
  bool GetColor(const KV_3dPoint& uvw, const KV_3dVector&, const KV_3dVector&, CUlMpxColor& out) const override {
    const CUlvaneUiDib* dib = m_frame.dib.get();
    // Without a frame, or with a coordinate that floor cannot wrap, the call fails and out stays
    // untouched.
    if (!dib || dib->Width() < 1 || dib->Height() < 1 || !std::isfinite(uvw.x) || !std::isfinite(uvw.y)) return false;
    // Only the fraction counts, so the picture tiles: u = -0.25 reads at 0.75.
    const double u = uvw.x - std::floor(uvw.x), v = uvw.y - std::floor(uvw.y);
    const int x = std::min(dib->Width() - 1, static_cast<int>(u * dib->Width()));
    // Row 0 is the top, hence 1 - v. In a frame 4 high, v = 0.625 gives 1.5 and so row 1, while v
    // = 0 gives 4, which min brings back to the last row, 3.
    const int y = std::min(dib->Height() - 1, static_cast<int>((1.0 - v) * dib->Height()));
    uint32_t c = 0;
    if (!dib->GetPixel(x, y, c)) return false;
    out = CUlMpxColor((c & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, ((c >> 16) & 255) / 255.0f, dib->GetAlpha(x, y) / 255.0f);
    return true;
  }
  void GetSize(int& width, int& height) const override {
    width = ClampSize(m_frame.dib ? m_frame.dib->Width() : 1);
    height = ClampSize(m_frame.dib ? m_frame.dib->Height() : 1);
  }

 private:
  CameraFrame m_frame;
};

class CVideoTexture : public CUlMpxTexture {
 public:
  CVideoTexture()
      : CUlMpxTexture(KV_UuidFromString(VISPUND_VIDEO_TEXTURE_TYPE_ID), VISPUND_VIDEO_TEXTURE_TYPE_NAME) {}
  KV_UUID PlugInId() const override { return KV_UuidFromString(VISPUND_PLUGIN_ID); }
  CUlMpxTextureEvaluator* NewTextureEvaluator() const override { return new CVideoEvaluator(CurrentFrame()); }
  // "IsVispundVideoSource" (uint32_t* stamp): the current frame number.
  void* EVF(const wchar_t* functionName, void* data) override {
    if (functionName && std::wcscmp(functionName, L"IsVispundVideoSource") == 0) {
      // data may be null when the caller only asks whether this is such a texture; the non-null
      // return is the yes.
      if (data) *static_cast<uint32_t*>(data) = CurrentFrame().number;
      return this;
    }
    return CUlMpxTexture::EVF(functionName, data);
  }
};

// The environment texture sits in the child slot "texture"; each of its
// three uses (background, GI, reflections) may be blurred.
class CGIEnvironment : public CUlMpxEnvironment {
 public:
  CGIEnvironment()
      : CUlMpxEnvironment(KV_UuidFromString(VISPUND_GI_ENVIRONMENT_TYPE_ID), VISPUND_GI_ENVIRONMENT_TYPE_NAME) {
    for (const wchar_t* use : {L"blur-back-", L"blur-gi-", L"blur-refl-"}) {
      const std::wstring prefix(use);
      // Gives names such as "blur-gi-on". The literals fix the stored types, 1.0 a double and 8 an
      // integer, so keep the decimal point.
      SetParameter((prefix + L"on").c_str(), CUlMpxVariant(false));
      SetParameter((prefix + L"amount").c_str(), CUlMpxVariant(1.0));
      SetParameter((prefix + L"sampling").c_str(), CUlMpxVariant(8));
    }
  }
  KV_UUID PlugInId() const override { return KV_UuidFromString(VISPUND_PLUGIN_ID); }
};
}  // namespace

void CVispundMpxPlugIn::RegisterContent(CUlMpxContentFactories& factories) {
  // Id and name are the macros the constructors hand to their base, so a content reports the type
  // it was asked for by.
  factories.Add(CUlMpxContentFactory(KV_UuidFromString(VISPUND_VIDEO_TEXTURE_TYPE_ID), L"texture",
                                     VISPUND_VIDEO_TEXTURE_TYPE_NAME, [] { return new CVideoTexture; }),
                this);
  factories.Add(CUlMpxContentFactory(KV_UuidFromString(VISPUND_GI_ENVIRONMENT_TYPE_ID), L"environment",
                                     VISPUND_GI_ENVIRONMENT_TYPE_NAME, [] { return new CGIEnvironment; }),
                this);
}
}  // namespace vispund
