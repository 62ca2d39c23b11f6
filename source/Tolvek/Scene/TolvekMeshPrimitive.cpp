/*
 * Gives a drawn mesh its visibility and its place. Visibility is split between the instance's
 * occluder flag and two inputs of the material's root shader, overridden for this instance alone.
 * Placement combines the caller's transform with a tiny translation, derived from the seed on the
 * first SetTransform and reused by later calls.
 */
#include "Scene/TolvekMeshPrimitive.h"

#include <cmath>
#include <cstring>

#include <Orvex/Matrix.h>
#include <Orvex/Effects/ILocalParameter.h>
#include <Orvex/Effects/IReferenceEffect.h>

#include "Base/TolvekGeometryConversions.h"
#include "Materials/TolvekMaterialWrapper.h"

namespace {

// Sets the instance's own value of one input of the material's root shader.
template <class T>
void SetInstanceValue(Orvex::Effects::IReferenceEffect& reference, Orvex::Effects::IShader* root, const char* name,
                      const T& value) {
  if (Orvex::Effects::ILocalParameter* local = reference.AcquireParameterLocal(root, name)) local->Set(value);
}

}  // namespace

void CTolvekMeshPrimitiveInstance::ApplyVisibility(CTolvekMaterialWrapper& material) {
  // The occluder flag is set even when the material has no instance shader for this object; the
  // two shader values are then skipped.
  SetIsOccluder(!material.IsRefractive() && CastsShadows(), 0);
  if (Orvex::Effects::IReferenceEffect* reference = material.FindInstanceShader(this)) {
    SetInstanceValue(*reference, material.GetRootShader(), "m_bReceiveShadows", m_bReceivesShadows);
    SetInstanceValue(*reference, material.GetRootShader(), "m_iRayClassVisMask", m_iRayClassMask);
  }
}

CTolvekMeshPrimitiveInstanceServer::CTolvekMeshPrimitiveInstanceServer(const UUID& seed) : m_uuidSeed(seed) {}

void CTolvekMeshPrimitiveInstanceServer::MakeOffset() {
  m_bOffsetReady = true;
  unsigned char bytes[sizeof(UUID)];
  std::memcpy(bytes, &m_uuidSeed, sizeof bytes);
  float v[3];
  bool zero = true;
  for (int i = 0; i < 3; ++i) {
    const uint32_t word = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                          static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    const int32_t signedWord = static_cast<int32_t>(word);
    zero = zero && signedWord == 0;
    // The scale drops out below, but keeps the squares small; a lone word of 1 still gives a
    // nonzero length.
    v[i] = static_cast<float>(static_cast<double>(signedWord) / 2147483647.0);
  }
  // Three zero words have no direction: such an object keeps its place.
  if (zero) return;
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Only the direction depends on the seed: words 2147483647, 0, 0 give (0.0001, 0, 0).
  for (float& c : v) c = c / length * 0.0001f;
  m_xformOffset = KV_Xform::Translation(KV_3dVector(v[0], v[1], v[2]));
}

void CTolvekMeshPrimitiveInstanceServer::SetTransform(const KV_Xform& xform) {
  if (!m_bOffsetReady) MakeOffset();
  Orvex::Matrix44f matrix;
  // The offset acts first, in object space, so a scale in xform also scales it.
  TolvekXformToMatrix44f(xform * m_xformOffset, matrix);
  SetObjToWorldMatrix(Orvex::Matrix34f(matrix));
}
