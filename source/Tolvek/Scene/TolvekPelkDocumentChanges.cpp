/*
 * Compares two snapshots of the document's settings and reports which kinds of scene work their
 * differences ask for. Each flag is worked out on its own from ranges of rows or single rows, and
 * a row may feed several flags: a change of kDirectOn sets both background and lightSlots. Texture
 * copies are compared by render CRC and feed background alone.
 */
#include "Scene/TolvekPelkDocumentChanges.h"

#include <initializer_list>

#include <ulvane/MpxTexture.h>

#include "Base/TolvekPelkDocumentData.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;

// Both ends are included, and a first row after the last gives false. The ranges rest on the order
// of the Row enum: a row inserted between two ends joins that range without any change here.
bool AnyDiffers(const CTolvekPelkDocumentData& a, const CTolvekPelkDocumentData& b, Row first, Row last) {
  for (int row = first; row <= last; ++row)
    if (a.Value(static_cast<Row>(row)) != b.Value(static_cast<Row>(row))) return true;
  return false;
}

bool AnyDiffers(const CTolvekPelkDocumentData& a, const CTolvekPelkDocumentData& b, std::initializer_list<Row> rows) {
  for (Row row : rows)
    if (AnyDiffers(a, b, row, row)) return true;
  return false;
}

bool CopiesDiffer(const CUlMpxTexture* a, const CUlMpxTexture* b) {
  // The null tests come first because RenderCRC is called through both pointers; gaining or losing
  // a copy is left to the row comparisons.
  return a && b && a->RenderCRC() != b->RenderCRC();
}

}  // namespace

CTolvekPelkDocumentChanges CTolvekPelkDocumentChanges::Between(const CTolvekPelkDocumentData& held,
                                                               const CTolvekPelkDocumentData& next) {
  using D = CTolvekPelkDocumentData;
  const bool textureCopy = CopiesDiffer(held.PlanarBackground(), next.PlanarBackground()) ||
                           CopiesDiffer(held.ReflectionMap(), next.ReflectionMap()) ||
                           CopiesDiffer(held.SkylightMap(), next.SkylightMap());
  CTolvekPelkDocumentChanges changes;
  changes.lights = AnyDiffers(held, next, D::kShadows, D::kAreaLights);
  changes.background = textureCopy || AnyDiffers(held, next, D::kPlanarBackgroundOn, D::kReflectionMap) ||
                       AnyDiffers(held, next, {D::kDirectOn}) ||
                       AnyDiffers(held, next, D::kDirectSkyLight, D::kSkyLightTransparentShadows);
  changes.rayProbes = AnyDiffers(held, next, D::kForce2Sided, D::kDepthTotal) ||
                      AnyDiffers(held, next, D::kSecondaryEffects, D::kRefractionsGlossy) ||
                      AnyDiffers(held, next, {D::kDirectSkyLight}) || AnyDiffers(held, next, D::kGIOn, D::kGIMultiplier);
  changes.lightSlots = AnyDiffers(held, next, {D::kDefaultLighting}) ||
                       AnyDiffers(held, next, D::kDirectOn, D::kSkyLightUseEnvironment) ||
                       AnyDiffers(held, next, D::kSkylightMapOn, D::kSkyLightTransparentShadows);
  return changes;
}
