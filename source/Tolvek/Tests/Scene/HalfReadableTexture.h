#pragma once
// A bitmap texture for the change runs' late read failures: its image opens
// (the evaluator answers at the origin), but while the test's flag is set
// its rows fail from half way up, as a file cut short after its first rows.
// An evaluator takes the flag as it is when it is made.

#include <atomic>

#include <ulvane/MpxTexture.h>

class HalfReadableTexture : public CUlMpxTexture {
 public:
  explicit HalfReadableTexture(const std::atomic<bool>& rowsFail)
      : CUlMpxTexture(KV_UuidFromString("7E57C0DE-0000-4000-8000-0000000000CC"), L"half-readable-texture"),
        m_rowsFail(rowsFail) {}
  CUlMpxContent* MakeCopy() const override {
    auto* copy = new HalfReadableTexture(m_rowsFail);
    copy->CopyStateFrom(*this);
    return copy;
  }
  CUlMpxTextureEvaluator* NewTextureEvaluator() const override { return new Evaluator(m_rowsFail); }

 private:
  // Magenta wherever it reads.
  class Evaluator : public CUlMpxTextureEvaluator {
   public:
    explicit Evaluator(bool rowsFail) : m_rowsFail(rowsFail) {}
    bool GetColor(const KV_3dPoint& uvw, const KV_3dVector&, const KV_3dVector&, CUlMpxColor& out) const override {
      out = CUlMpxColor(1.0f, 0.0f, 1.0f, 1.0f);
      return !m_rowsFail || uvw.y < 0.5;
    }

   private:
    bool m_rowsFail;
  };

  const std::atomic<bool>& m_rowsFail;
};
