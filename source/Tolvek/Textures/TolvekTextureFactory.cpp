#include "Textures/TolvekTextureFactory.h"

#include <new>

#include <ulvane/MpxTexture.h>

#include "Textures/TolvekMpxAdjustment.h"

namespace {

using Maker = CTolvekTexture* (*)(ITolvekSceneServer*, void*);

template <class T>
CTolvekTexture* Make(ITolvekSceneServer* sceneServer, void* parent) {
  return new (std::nothrow) T(sceneServer, parent);
}

struct Row {
  const KV_UUID* type;
  Maker make;
};

// Compared in order; the first equal type decides. The render kit's other
// texture types get rows here as their translators are written; until then
// they are translated like any unknown type.
const Row kRows[] = {
    {&uuidTextureAdjustmentTextureType, &Make<CTolvekMpxAdjustment>},
};

// The translator of every type without a class of its own; none yet.
CTolvekTexture* MakeFallback(ITolvekSceneServer*, void*) { return nullptr; }

}  // namespace

CTolvekTexture* CreateTextureWrapper(const KV_UUID& type, ITolvekSceneServer* sceneServer, void* parent) {
  for (const Row& row : kRows)
    if (*row.type == type) return row.make(sceneServer, parent);
  return MakeFallback(sceneServer, parent);
}
