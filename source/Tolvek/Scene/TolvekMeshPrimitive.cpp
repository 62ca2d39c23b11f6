#include "Scene/TolvekMeshPrimitive.h"

#include <cmath>
#include <cstring>

#include <Orvex/Matrix.h>

#include "Shell/TolvekGeometryConversions.h"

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
    v[i] = static_cast<float>(static_cast<double>(signedWord) / 2147483647.0);
  }
  // Three zero words have no direction: such an object keeps its place.
  if (zero) return;
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (float& c : v) c = c / length * 0.0001f;
  m_xformOffset = KV_Xform::Translation(KV_3dVector(v[0], v[1], v[2]));
}

void CTolvekMeshPrimitiveInstanceServer::SetTransform(const KV_Xform& xform) {
  if (!m_bOffsetReady) MakeOffset();
  Orvex::Matrix44f matrix;
  TolvekXformToMatrix44f(xform * m_xformOffset, matrix);
  SetObjToWorldMatrix(Orvex::Matrix34f(matrix));
}
