// Evaluators of image textures: the basic bitmap, and HDR and EXR images
// (read as RGBE data) seen through their projections, scaled by their
// multiplier. An image that cannot be read gives an evaluator that answers
// false. Under the document's linear workflow the basic bitmap's colours
// are decoded with its gamma, as the materials' own colours are, so a
// bitmap of one colour shows that colour; HDR and EXR images hold linear
// values already, and a bitmap in a material's bump slot holds heights,
// which are read as they are.

#include <algorithm>
#include <cmath>

#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneImage.h>

#include "MpxTextureEvaluators.h"

namespace {
// The image of the texture's "filename", found beside its document (the
// active one for a texture in no document) or along the search path; null
// when it cannot be read.
std::shared_ptr<const CUlvaneImage> LoadTextureImage(const CUlMpxTexture& t) {
  const std::string name = KV_Narrow(t.GetParameter(L"filename").AsString());
  const CUlvaneDoc* doc = t.Document() ? t.Document() : UlvaneApp().ActiveDoc();
  std::string path;
  if (name.empty() || !UlvaneResolveImagePath(name, doc, path)) return nullptr;
  auto image = std::make_shared<CUlvaneImage>();
  if (!UlvaneLoadImage(path, *image).empty() || image->IsEmpty()) return nullptr;
  return image;
}

// Samples an image at (u, v) (v up, repeating), bilinear when filtered.
class ImageSource : public CUlMpxTextureEvaluator {
 public:
  ImageSource(std::shared_ptr<const CUlvaneImage> image, bool filter) : m_image(std::move(image)), m_filter(filter) {}
  bool GetColor(const KV_3dPoint& uvw, const KV_3dVector&, const KV_3dVector&, CUlMpxColor& out) const override {
    if (!m_image || !std::isfinite(uvw.x) || !std::isfinite(uvw.y)) return false;
    const int w = m_image->Width(), h = m_image->Height();
    const double x = (uvw.x - std::floor(uvw.x)) * w, y = (1.0 - (uvw.y - std::floor(uvw.y))) * h;
    auto texel = [&](int i, int j) { return m_image->Pixel(((i % w) + w) % w, ((j % h) + h) % h); };
    if (!m_filter) {
      const float* p = texel(int(x), int(y));
      out = CUlMpxColor(p[0], p[1], p[2], p[3]);
      return true;
    }
    const double fx = x - 0.5, fy = y - 0.5;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const double tx = fx - x0, ty = fy - y0;
    float c[4];
    for (int k = 0; k < 4; ++k) {
      const double top = texel(x0, y0)[k] * (1 - tx) + texel(x0 + 1, y0)[k] * tx;
      const double bottom = texel(x0, y0 + 1)[k] * (1 - tx) + texel(x0 + 1, y0 + 1)[k] * tx;
      c[k] = float(top * (1 - ty) + bottom * ty);
    }
    out = CUlMpxColor(c[0], c[1], c[2], c[3]);
    return true;
  }
  void GetSize(int& width, int& height) const override {
    width = m_image ? ClampSize(m_image->Width()) : 1024;
    height = m_image ? ClampSize(m_image->Height()) : 1024;
  }

 private:
  std::shared_ptr<const CUlvaneImage> m_image;
  bool m_filter;
};

// Whether the texture sits in a material's bump slot, through the textures
// above it. A copy without parents (renderers evaluate copies) answers for
// the document's content of the same instance.
bool InBumpSlot(const CUlMpxTexture& t) {
  const CUlMpxContent* top = &t;
  if (!t.Parent() && t.InstanceId() != KV_nil_uuid)
    if (const CUlMpxContent* original = UlMpxFindContentInstance(t.InstanceId())) top = original;
  const CUlMpxContent* parent = top->Parent();
  while (parent && CUlMpxTexture::Cast(parent)) top = parent, parent = parent->Parent();
  const CUlMpxMaterial* material = CUlMpxMaterial::Cast(parent);
  return material && KV_wString(top->ChildSlotName()).CompareNoCase(material->BumpTextureChildSlotName().c_str()) == 0;
}

// The gamma that decodes the bitmap's colours: the document's linear-workflow
// gamma (the active document's for a texture in none), or 0 for none.
float DecodingGamma(const CUlMpxTexture& t) {
  const CUlvaneDoc* doc = t.Document() ? t.Document() : UlvaneApp().ActiveDoc();
  if (!doc || !doc->Properties().m_linear_workflow || InBumpSlot(t)) return 0.0f;
  return doc->Properties().m_linear_workflow_gamma;
}

class BitmapEvaluator : public CUlMpxMappedEvaluator {
 public:
  explicit BitmapEvaluator(const CUlMpxTexture& t)
      : CUlMpxMappedEvaluator(t),
        m_source(LoadTextureImage(t), t.GetParameter(L"filter").AsSmartBool(true, true)),
        m_gamma(DecodingGamma(t)) {}
  bool Sample(const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const override {
    if (!m_source.GetColor(p, dx, dy, out)) return false;
    if (m_gamma > 0.0f) out.ApplyLinearWorkflowGamma(m_gamma);
    return true;
  }
  void GetSize(int& width, int& height) const override { m_source.GetSize(width, height); }

 private:
  ImageSource m_source;
  float m_gamma;
};
}  // namespace

CUlMpxTextureEvaluator* UlMpxNewBitmapEvaluator(const CUlMpxTexture& t) { return new BitmapEvaluator(t); }

CUlMpxTextureEvaluator* UlMpxNewHdrEvaluator(const CUlMpxTexture& t) {
  std::shared_ptr<const CUlvaneImage> image = LoadTextureImage(t);
  if (!image) return new BitmapEvaluator(t);  // answers false, as a missing bitmap does
  const CUlMpxVariant m = t.GetParameter(L"multiplier");
  return UlMpxNewProjectionEvaluator(
      t, std::make_unique<ImageSource>(std::move(image), t.GetParameter(L"filter").AsSmartBool(true, true)),
      m.IsNull() ? 1.0f : m.AsFloat());
}
