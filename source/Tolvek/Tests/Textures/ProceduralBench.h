#pragma once
// Helpers of the procedural texture tests: translators whose child entries
// a test may read, and host contents with colour children.

#include <memory>

#include <ulvane/MpxTexture.h>

#include "Textures/TolvekTexture.h"
#include "TranslationFixture.h"

// A translator class with its child entries open to the test.
template <class Translator>
class ExposedTexture : public Translator {
 public:
  using Translator::Translator;
  CTolvekTexture* Child(int entry) { return this->Children()[entry]; }
};

// Adds a texture of the type to the content's child slot and answers it
// (owned by the content).
inline CUlMpxTexture* AddChildTexture(CUlMpxContent& content, const wchar_t* slot, const KV_UUID& type) {
  std::unique_ptr<CUlMpxTexture> child = NewTextureContent(type);
  child->SetChildSlotName(slot);
  CUlMpxTexture* kept = child.get();
  return content.AddChild(child.release()) ? kept : nullptr;
}
