/*
 * Turns projection names, numbers and image sizes into a projection, and maps image points to
 * directions and back. The two mapping functions are inverses, case by case, so a change to a
 * formula or an axis in one needs the matching change in the other. The cross projections share
 * two face tables, which both directions of the mapping read. Points or directions that a
 * projection does not cover are reported by a false result.
 */
#include "MpxProjection.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include <ulvane/MpxTexture.h>

namespace {
constexpr double kPi = 3.14159265358979323846;

struct Name {
  const wchar_t* text;
  int projection;
};
// Several spellings may share a number; a cube map named without an orientation is a vertical
// cross.
const Name kNames[] = {{L"automatic", CUlMpxTexture::env_automatic},
                       {L"equirect", CUlMpxTexture::env_equirect},
                       {L"spherical", CUlMpxTexture::env_equirect},
                       {L"light-probe", CUlMpxTexture::env_light_probe},
                       {L"lightprobe", CUlMpxTexture::env_light_probe},
                       {L"emap", CUlMpxTexture::env_emap},
                       {L"planar", CUlMpxTexture::env_planar},
                       {L"box", CUlMpxTexture::env_box},
                       {L"cube-map", CUlMpxTexture::env_vertical_cross},
                       {L"cubemap", CUlMpxTexture::env_vertical_cross},
                       {L"vertical-cross-cube-map", CUlMpxTexture::env_vertical_cross},
                       {L"vertical-cross-cubemap", CUlMpxTexture::env_vertical_cross},
                       {L"horizontal-cross-cube-map", CUlMpxTexture::env_horizontal_cross},
                       {L"horizontal-cross-cubemap", CUlMpxTexture::env_horizontal_cross},
                       {L"hemispherical", CUlMpxTexture::env_hemispherical},
                       {L"same-as-input", kUlMpxSameAsInput}};

// A cube face in a cross image: its cell and the directions of its centre,
// its right and its up.
struct Face {
  int column, row;  // row counted from the top
  KV_3dVector centre, right, up;
};
// Neighbouring cells must meet at a common edge. The -y face hangs below the -z face, so its up is
// -z: its top edge then joins the lower edge of the face above.
const Face kVerticalCross[6] = {{1, 0, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {0, 1, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                {1, 1, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {2, 1, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
                                {1, 2, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {1, 3, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
// Only the -y face differs from the vertical cross: it sits to the right of the +x face and
// therefore stands upright, with its right towards -x.
const Face kHorizontalCross[6] = {{1, 0, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, {0, 1, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                  {1, 1, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {2, 1, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
                                  {1, 2, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {3, 1, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}};

double Dot(const KV_3dVector& a, const KV_3dVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector comes back unchanged, which lets callers detect it by its length.
KV_3dVector Unit(const KV_3dVector& v) {
  const double l = std::sqrt(Dot(v, v));
  return l > 0 ? KV_3dVector(v.x / l, v.y / l, v.z / l) : v;
}

// Finds the cell under (u, v), then moves from the face's centre along its right and up. In the 3
// x 4 vertical cross (0.5, 0.625) gives x = 1.5, y = 1.5, so cell (1, 1) with a = b = 0, which is
// the direction +y.
bool CrossToDirection(const Face (&faces)[6], int columns, int rows, double u, double v, KV_3dVector& d) {
  if (u < 0 || u > 1 || v < 0 || v > 1) return false;
  const double x = u * columns, y = (1.0 - v) * rows;
  // At u = 1 or v = 0 the product equals the cell count; the minimum keeps that border in the last
  // cell.
  const int column = std::min(int(x), columns - 1), row = std::min(int(y), rows - 1);
  for (const Face& f : faces) {
    if (f.column != column || f.row != row) continue;
    const double a = 2.0 * (x - column) - 1.0, b = 1.0 - 2.0 * (y - row);
    d = Unit(KV_3dVector(f.centre.x + a * f.right.x + b * f.up.x, f.centre.y + a * f.right.y + b * f.up.y,
                         f.centre.z + a * f.right.z + b * f.up.z));
    return true;
  }
  return false;  // an empty cell of the cross
}

// The face whose centre lies closest to d wins, the earlier one on a tie. For d = (0.6, 0.8, 0) in
// the vertical cross that is +y with c = 0.8, so a = 0.75, b = 0 and (u, v) = (0.625, 0.625).
bool CrossFromDirection(const Face (&faces)[6], int columns, int rows, const KV_3dVector& d, double& u, double& v) {
  const Face* best = nullptr;
  for (const Face& f : faces)
    if (!best || Dot(d, f.centre) > Dot(d, best->centre)) best = &f;
  const double c = Dot(d, best->centre);
  if (!(c > 0)) return false;
  // Dividing by c projects d onto the face's plane at distance 1; the clamp stops rounding from
  // leaving the cell.
  const double a = std::clamp(Dot(d, best->right) / c, -1.0, 1.0), b = std::clamp(Dot(d, best->up) / c, -1.0, 1.0);
  u = (best->column + (a + 1.0) / 2.0) / columns;
  v = 1.0 - (best->row + (1.0 - b) / 2.0) / rows;
  return true;
}
}  // namespace

int UlMpxProjectionFromName(const std::wstring& name, int unknown) {
  for (const Name& n : kNames)
    if (KV_wString(name).CompareNoCase(n.text) == 0) return n.projection;
  return unknown;
}

int UlMpxProjectionFromVariant(const CUlMpxVariant& value, int unknown) {
  switch (value.VariantType()) {
    case CUlMpxVariant::Type::String: return UlMpxProjectionFromName(value.AsString(), unknown);
    case CUlMpxVariant::Type::Integer:
    case CUlMpxVariant::Type::Float:
    case CUlMpxVariant::Type::Double: {
      const int n = value.AsInteger();
      // This range test needs the projection numbers to run without gaps from same-as-input up to
      // hemispherical, the highest.
      return n >= kUlMpxSameAsInput && n <= CUlMpxTexture::env_hemispherical ? n : unknown;
    }
    default: return unknown;
  }
}

// The aspect must match exactly: 1024 x 768 is a horizontal cross (3072 on both sides), while 1025
// x 768 falls through to equirect.
int UlMpxAutomaticProjection(int width, int height) {
  if (width <= 0 || height <= 0) return CUlMpxTexture::env_equirect;
  if (width == height) return CUlMpxTexture::env_light_probe;
  if (width * 3 == height * 4) return CUlMpxTexture::env_horizontal_cross;
  if (width * 4 == height * 3) return CUlMpxTexture::env_vertical_cross;
  return CUlMpxTexture::env_equirect;
}

bool UlMpxProjectionToDirection(int projection, double u, double v, KV_3dVector& d) {
  const double a = 2.0 * u - 1.0, b = 2.0 * v - 1.0, r = std::sqrt(a * a + b * b);
  switch (projection) {
    case CUlMpxTexture::env_equirect: {
      const double phi = 2.0 * kPi * (u - 0.5), lat = kPi * (v - 0.5);
      d = KV_3dVector(std::cos(lat) * std::sin(phi), std::cos(lat) * std::cos(phi), std::sin(lat));
      return true;
    }
    case CUlMpxTexture::env_light_probe: {
      if (r > 1.0) return false;
      // The angle from +y grows evenly with r, reaching -y at the rim. Dividing by r turns (a, b)
      // into a unit vector, which the centre has no need of.
      const double alpha = r * kPi, s = r > 0 ? std::sin(alpha) / r : 0.0;
      d = KV_3dVector(s * a, std::cos(alpha), s * b);
      return true;
    }
    case CUlMpxTexture::env_emap: {
      if (r > 1.0) return false;
      // The image is a mirror ball: n is the ball's normal at this point, and d is the view
      // reflected there. The centre has n = (0, -1, 0) and reflects back along -y; the rim gives
      // +y.
      const KV_3dVector n(a, -std::sqrt(std::max(0.0, 1.0 - r * r)), b);
      const double k = 2.0 * n.y;  // 2 (view . n), the view looking along +y
      d = Unit(KV_3dVector(-k * n.x, 1.0 - k * n.y, -k * n.z));
      return true;
    }
    case CUlMpxTexture::env_planar: d = Unit(KV_3dVector(a, 1.0, b)); return true;
    case CUlMpxTexture::env_hemispherical: {
      if (r > 1.0) return false;
      // The centre looks straight up and the rim along the horizon.
      const double alt = (1.0 - r) * kPi / 2.0, c = r > 0 ? std::cos(alt) / r : 0.0;
      d = KV_3dVector(c * a, c * b, std::sin(alt));
      return true;
    }
    case CUlMpxTexture::env_vertical_cross: return CrossToDirection(kVerticalCross, 3, 4, u, v, d);
    case CUlMpxTexture::env_horizontal_cross: return CrossToDirection(kHorizontalCross, 4, 3, u, v, d);
    default: return false;
  }
}

bool UlMpxProjectionFromDirection(int projection, const KV_3dVector& direction, double& u, double& v) {
  const KV_3dVector d = Unit(direction);
  // After Unit the squared length is about 1, or 0 for a zero vector; the negated test also
  // rejects NaN.
  if (!(Dot(d, d) > 0.5)) return false;
  switch (projection) {
    case CUlMpxTexture::env_equirect:
      u = std::atan2(d.x, d.y) / (2.0 * kPi) + 0.5;
      v = std::asin(std::clamp(d.z, -1.0, 1.0)) / kPi + 0.5;
      return true;
    case CUlMpxTexture::env_light_probe: {
      // The angle from +y sets the distance from the centre: +x has r = 0.5 and h = 1, so u = 0.75
      // and v = 0.5.
      const double r = std::acos(std::clamp(d.y, -1.0, 1.0)) / kPi, h = std::sqrt(d.x * d.x + d.z * d.z);
      u = 0.5 + (h > 0 ? 0.5 * r * d.x / h : 0.0);
      v = 0.5 + (h > 0 ? 0.5 * r * d.z / h : 0.0);
      return true;
    }
    case CUlMpxTexture::env_emap: {
      // The normal that reflects +y into d points along d minus the view, the reverse of the step
      // in UlMpxProjectionToDirection.
      KV_3dVector n(d.x, d.y - 1.0, d.z);
      // For d = +y the difference vanishes and the whole rim would fit, so one rim point is
      // chosen.
      if (Dot(n, n) < 1e-24) n = KV_3dVector(1, 0, 0);  // straight ahead: the rim
      n = Unit(n);
      u = 0.5 + 0.5 * n.x, v = 0.5 + 0.5 * n.z;
      return true;
    }
    case CUlMpxTexture::env_planar:
      if (!(d.y > 0)) return false;
      u = 0.5 + 0.5 * d.x / d.y, v = 0.5 + 0.5 * d.z / d.y;
      // u and v are already written here, so on false they may lie outside 0..1.
      return u >= 0 && u <= 1 && v >= 0 && v <= 1;
    case CUlMpxTexture::env_hemispherical: {
      if (d.z < 0) return false;
      const double r = 1.0 - std::asin(std::clamp(d.z, 0.0, 1.0)) / (kPi / 2.0), h = std::sqrt(d.x * d.x + d.y * d.y);
      u = 0.5 + (h > 0 ? 0.5 * r * d.x / h : 0.0);
      v = 0.5 + (h > 0 ? 0.5 * r * d.y / h : 0.0);
      return true;
    }
    case CUlMpxTexture::env_vertical_cross: return CrossFromDirection(kVerticalCross, 3, 4, d, u, v);
    case CUlMpxTexture::env_horizontal_cross: return CrossFromDirection(kHorizontalCross, 4, 3, d, u, v);
    default: return false;
  }
}
