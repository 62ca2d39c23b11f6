/*
 * Turns one material channel into an RGBA float image and decides whether a texture calls for
 * that. A bake finds the channel's child texture, makes an evaluator and first fills the whole
 * image at plain texture coordinates. Only for world projections does it then go over the object's
 * meshes, painting each face's texels with the texture at the matching world point. That second
 * pass must come last, since it overwrites the first.
 */
#include "MpxBaking.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <ulvane/KvMesh.h>
#include <ulvane/MpxObjectData.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneObject.h>

std::wstring MpxChannelSlot(const CUlMpxMaterial& m, int channel) {
  switch (channel) {
    case 1: return m.DiffuseTextureChildSlotName();
    case 2: return m.BumpTextureChildSlotName();
    case 3: return m.TransparencyTextureChildSlotName();
    case 86: return m.EnvironmentTextureChildSlotName();
    default: return L"";
  }
}

bool MpxTextureNeedsBaking(const CUlvaneObject* object, const CUlMpxContent* content) {
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(content);
  if (!object || !texture) return false;
  const CUlMpxObjectDataAccess data(object);
  // One decal is enough, so the iterator is advanced once; the unique_ptr deletes it on either
  // outcome.
  if (std::unique_ptr<CUlMpxDecalIterator> decals{data.NewDecalIterator(UlvaneApp().GetDefaultRenderApp())}; decals && decals->Next())
    return true;
  if (data.GetUsedMappingChannels().size() > 1) return true;
  const int p = texture->ProjectionMode();
  return p != CUlMpxTexture::mapping_channel && p != CUlMpxTexture::environment;
}

namespace {
struct Vertex {
  KV_3dPoint world;
  double u, v;
};

// Fills the texels whose centres lie in the triangle with the texture at
// the triangle's world point there.
bool Rasterise(const CUlMpxTextureEvaluator& e, const Vertex& a, const Vertex& b, const Vertex& c, int size,
               std::vector<float>& rgba) {
  // Twice the signed area in texture space. Its sign cancels in the weights below, so faces of
  // either winding work.
  const double area = (b.u - a.u) * (c.v - a.v) - (c.u - a.u) * (b.v - a.v);
  // A triangle with no area covers no texel and would divide by zero; it is skipped as a success.
  // The negated test also catches NaN.
  if (!(std::fabs(area) > 1e-14)) return true;
  // Texel i has its centre at (i + 0.5) / size, hence the half. With size 4, t = 0.3 gives 0.7, so
  // lo is 0 and hi is 1. Coordinates outside 0 to 1 are cut off at the border, not wrapped.
  const auto lo = [size](double t) { return std::clamp(int(std::floor(t * size - 0.5)), 0, size - 1); };
  const auto hi = [size](double t) { return std::clamp(int(std::ceil(t * size - 0.5)), 0, size - 1); };
  const KV_3dVector zero(0, 0, 0);
  for (int y = lo(std::min({a.v, b.v, c.v})); y <= hi(std::max({a.v, b.v, c.v})); ++y)
    for (int x = lo(std::min({a.u, b.u, c.u})); x <= hi(std::max({a.u, b.u, c.u})); ++x) {
      const double u = (x + 0.5) / size, v = (y + 0.5) / size;
      // Barycentric weights: for corners (0,0), (1,0), (0,1) the point (0.25, 0.25) gets wb = wc =
      // 0.25 and wa = 0.5.
      const double wb = ((u - a.u) * (c.v - a.v) - (c.u - a.u) * (v - a.v)) / area;
      const double wc = ((b.u - a.u) * (v - a.v) - (u - a.u) * (b.v - a.v)) / area;
      const double wa = 1.0 - wb - wc;
      // The small tolerance keeps centres on an edge shared by two faces from being lost to
      // rounding; the face drawn later wins.
      if (wa < -1e-9 || wb < -1e-9 || wc < -1e-9) continue;
      const KV_3dPoint p(wa * a.world.x + wb * b.world.x + wc * c.world.x, wa * a.world.y + wb * b.world.y + wc * c.world.y,
                         wa * a.world.z + wb * b.world.z + wc * c.world.z);
      CUlMpxColor color;
      if (!e.GetColor(p, zero, zero, color)) return false;
      // v grows upwards while row 0 is the top, so with size 4, y = 0 lands in row 3.
      float* texel = &rgba[(size_t(size - 1 - y) * size + size_t(x)) * 4];
      texel[0] = color.FRed(), texel[1] = color.FGreen(), texel[2] = color.FBlue(), texel[3] = color.FAlpha();
    }
  return true;
}

// The object's meshes with texture coordinates of the mapping channel (or
// their own).
std::vector<KV_Mesh> MeshesToBake(const CUlvaneObject* object, int mappingChannel) {
  std::vector<KV_Mesh> meshes;
  if (!object) return meshes;
  std::vector<const KV_Mesh*> own;
  object->GetMeshes(own);
  KV_TextureMapping mapping;
  KV_Xform xform;
  const bool mapped = mappingChannel != 0 && CUlMpxObjectDataAccess(object).Mapping(mappingChannel, mapping, xform);
  for (const KV_Mesh* m : own) {
    if (!m) continue;
    KV_Mesh copy = *m;
    // The mapping is applied to a copy, so the object's own mesh stays unchanged.
    if (mapped) copy.SetTextureCoordinates(mapping, &xform, false);
    // MpxBakeChannel reads m_T for each face corner, so meshes without coordinates must not get
    // through.
    if (copy.HasTextureCoordinates()) meshes.push_back(std::move(copy));
  }
  return meshes;
}
}  // namespace

bool MpxBakeChannel(const CUlvaneObject* object, int mappingChannel, const KV_Xform& objectToWorld,
                    const CUlMpxMaterial& material, int channel, int size, std::vector<float>& rgba) {
  const std::wstring slot = MpxChannelSlot(material, channel);
  const CUlMpxTexture* texture = slot.empty() ? nullptr : CUlMpxTexture::Cast(material.FindChild(slot.c_str()));
  std::unique_ptr<CUlMpxTextureEvaluator> e(texture ? texture->NewTextureEvaluator() : nullptr);
  if (!e) return false;
  // The buffer follows the clamped size, so a caller must index it with that size, as
  // MPX_BakeTexture does by clamping first.
  size = CUlMpxTextureEvaluator::ClampSize(size);
  rgba.assign(size_t(size) * size * 4, 0.0f);
  const KV_3dVector zero(0, 0, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      CUlMpxColor c;
      if (!e->GetColor(KV_3dPoint((x + 0.5) / size, (y + 0.5) / size, 0), zero, zero, c)) return false;
      float* texel = &rgba[(size_t(size - 1 - y) * size + size_t(x)) * 4];
      texel[0] = c.FRed(), texel[1] = c.FGreen(), texel[2] = c.FBlue(), texel[3] = c.FAlpha();
    }
  const int p = texture->ProjectionMode();
  const bool world = p == CUlMpxTexture::wcs || p == CUlMpxTexture::wcs_box;
  if (!world) return true;  // texture coordinates are the lookup already
  for (const KV_Mesh& m : MeshesToBake(object, mappingChannel))
    for (const KV_MeshFace& f : m.m_F) {
      auto vertex = [&m, &objectToWorld](int i) {
        const KV_3fPoint& p = m.m_V[i];
        return Vertex{objectToWorld * KV_3dPoint(p.x, p.y, p.z), m.m_T[i].x, m.m_T[i].y};
      };
      if (!Rasterise(*e, vertex(f.vi[0]), vertex(f.vi[1]), vertex(f.vi[2]), size, rgba)) return false;
      // A quad is split along the diagonal from corner 0 to corner 2.
      if (f.IsQuad() && !Rasterise(*e, vertex(f.vi[0]), vertex(f.vi[2]), vertex(f.vi[3]), size, rgba)) return false;
    }
  return true;
}
