/*
 * Picks the class that translates a texture type and makes a new object of it.
 * CreateTextureWrapper searches the constant table kRows first, then the map that
 * TolvekRegisterTextureClass fills, and at last turns to the evaluated-texture class, so an
 * unknown type still gets a translator. All three routes end in a function of the Maker signature,
 * which passes on the scene server and the parent. A registration affects only lookups made after
 * it; translators already handed out stay as they are.
 */
#include "Textures/TolvekTextureFactory.h"

#include <map>
#include <new>

#include <ulvane/MpxTexture.h>

#include "Textures/TolvekBumpTextures.h"
#include "Textures/TolvekEvaluatedTexture.h"
#include "Textures/TolvekMaterialBasedTextures.h"
#include "Textures/TolvekMpxBitmap.h"
#include "Textures/TolvekMpxProjectionChanger.h"
#include "Textures/TolvekMpxAdjustment.h"
#include "Textures/TolvekTextureTypes.h"
#include "Textures/TolvekVertexColorTexture.h"
#include "Textures/TolvekMpxAdvancedDot.h"
#include "Textures/TolvekMpxBlend.h"
#include "Textures/TolvekMpxCompositeTextures.h"
#include "Textures/TolvekMpxGradient.h"
#include "Textures/TolvekMpxSourceTextures.h"
#include "Textures/TolvekMpxChecker.h"
#include "Textures/TolvekMpxFbm.h"
#include "Textures/TolvekMpxNoise.h"
#include "Textures/TolvekMpxPerlinMarble.h"
#include "Textures/TolvekMpxTile.h"
#include "Textures/TolvekMpxWaves.h"

namespace {

using Maker = TolvekTextureMaker;

// One instantiation per class gives a plain function whose address fits Maker. T needs a
// constructor taking these two arguments and must convert to CTolvekTexture*. The nothrow form
// turns a failed allocation of the object into null instead of an exception.
template <class T>
CTolvekTexture* Make(ITolvekSceneServer* sceneServer, void* parent) {
  return new (std::nothrow) T(sceneServer, parent);
}

struct Row {
  // Held by address, so the uuid must live as long as the table; the accessor functions qualify
  // because they return references to static objects.
  const KV_UUID* type;
  Maker make;
};

// Compared in order; the first equal type decides. The render kit's other
// texture types get rows here as their translators are written; until then
// they are translated like any unknown type.
const Row kRows[] = {
    {&uuid2DCheckerTextureType, &Make<CTolvekMpx2DChecker>},
    {&uuidBasicCheckerTextureType, &Make<CTolvekMpx3DChecker>},
    {&uuidBasicTileTextureType, &Make<CTolvekMpxTile>},
    {&uuidWavesTextureType, &Make<CTolvekMpxWaves>},
    {&uuidBasicFBmTextureType, &Make<CTolvekMpxFbm>},
    {&uuidBasicTurbulenceTextureType, &Make<CTolvekMpxTurbulence>},
    {&uuidPerlinMarbleTextureType, &Make<CTolvekMpxPerlinMarble>},
    {&uuidNoiseTextureType, &Make<CTolvekMpxNoise>},
    {&uuidSingleColorTextureType, &Make<CTolvekMpxSingleColor>},
    {&uuidTextureAdjustmentTextureType, &Make<CTolvekMpxAdjustment>},
    {&TolvekAnalyticBumpTextureType(), &Make<CTolvekAnalyticBump>},
    {&TolvekNormalMapTextureType(), &Make<CTolvekNormalMap>},
    {&TolvekVertexColorTextureType(), &Make<CTolvekVertexColorTexture>},
    {&uuidAdvancedDotTextureType, &Make<CTolvekMpxAdvancedDot>},
    {&uuidBasicTextureType, &Make<CTolvekMpxBitmap>},
    {&uuidHDRTextureType, &Make<CTolvekMpxHDRBitmap>},
    {&uuidEXRTextureType, &Make<CTolvekMpxOpenEXRBitmap>},
    {&uuidProjectionChangerTextureType, &Make<CTolvekMpxProjectionChanger>},
    {&uuidBlendTextureType, &Make<CTolvekMpxBlend>},
    {&uuidBasicGradientTextureType, &Make<CTolvekMpxGradient>},
    {&uuidMaskTextureType, &Make<CTolvekMpxMask>},
    {&uuidPerturbingTextureType, &Make<CTolvekMpxPerturb>},
    {&uuidCubeMapTextureType, &Make<CTolvekMpxCubeMap>},
    {&uuidWoodTextureType, &Make<CTolvekMpxWood>},
    {&uuidMarbleTextureType, &Make<CTolvekMpxMarble>},
    {&uuidGraniteTextureType, &Make<CTolvekMpxGranite>},
    {&uuidStuccoTextureType, &Make<CTolvekMpxStucco>},
    {&TolvekFresnelBlendTextureType(), &Make<CTolvekFresnelBlendTexture>},
    {&TolvekAngularBlendTextureType(), &Make<CTolvekAngularBlendTexture>},
    {&TolvekWorldAngularBlendTextureType(), &Make<CTolvekWorldAngularBlendTexture>},
};

// The translator of every type without a class of its own: the host
// evaluates the texture into an image.
const Maker MakeFallback = &Make<CTolvekEvaluatedTexture>;

// Built on the first call, so a registration made while another file's static objects are being
// initialised already finds a working map. It has no lock of its own, so registrations must not
// overlap lookups from other threads.
std::map<KV_UUID, Maker>& RegisteredClasses() {
  static std::map<KV_UUID, Maker> classes;
  return classes;
}

}  // namespace

// A type that also has a row in kRows can be stored here, but the row is found first and the
// stored maker is not reached.
void TolvekRegisterTextureClass(const KV_UUID& type, TolvekTextureMaker make) {
  if (make == nullptr)
    RegisteredClasses().erase(type);
  else
    RegisteredClasses()[type] = make;
}

CTolvekTexture* CreateTextureWrapper(const KV_UUID& type, ITolvekSceneServer* sceneServer, void* parent) {
  for (const Row& row : kRows)
    if (*row.type == type) return row.make(sceneServer, parent);
  const auto registered = RegisteredClasses().find(type);
  // The maker can be called unchecked because a null one is erased rather than stored. If it
  // returns null, that null goes to the caller and the fall-back is not tried.
  if (registered != RegisteredClasses().end()) return registered->second(sceneServer, parent);
  return MakeFallback(sceneServer, parent);
}
