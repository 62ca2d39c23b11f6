/*
 * Models a camera with its frustum and screen port and derives the transforms between world,
 * camera, clip and screen coordinates. The setters check their input before storing it, and
 * GetXform() builds its matrices from the stored state at each call. Lens length is not stored: it
 * is read from and written to the frustum, which lets a port change keep it. A CRC over render
 * settings is computed here too.
 */
#include <ulvane/KvViewport.h>

#include <cmath>
#include <cstdlib>

// Uses the initial near distance and port, so the frustum starts with half its smaller side at 12
// / 50 = 0.24 of the near distance.
KV_Viewport::KV_Viewport() { SetCamera35mmLensLength(50.0); }

bool KV_Viewport::SetCameraFrame(const KV_3dPoint& location, const KV_3dVector& direction, const KV_3dVector& up) {
  KV_3dVector d = direction;
  if (!d.Unitize()) return false;
  const double along = KV_DotProduct(up, d);
  KV_3dVector u = up;
  // An up direction that is already a unit perpendicular is kept exactly.
  if (std::fabs(along) > 1e-15 || std::fabs(up.Length() - 1.0) > 1e-15) {
    // Removes the part of up along the view. With direction (0, 0, -1) and up (0, 1, 1) the rest
    // is (0, 1, 0). An up parallel to the view leaves nothing and fails before any member is
    // changed.
    u = up - d * along;
    if (!u.Unitize()) return false;
  }
  m_location = location;
  m_direction = d;
  m_up = u;
  return true;
}

KV_3dVector KV_Viewport::CameraX() const {
  // Direction cross up points to the right: (0, 0, -1) and (0, 1, 0) give (1, 0, 0).
  KV_3dVector x = KV_CrossProduct(m_direction, m_up);
  x.Unitize();
  return x;
}

bool KV_Viewport::SetFrustum(double l, double r, double b, double t, double n, double f) {
  // The negated comparisons also refuse NaN. Near has to be positive for parallel views as well.
  if (!(l < r) || !(b < t) || !(n > 0.0) || !(f > n)) return false;
  m_left = l, m_right = r, m_bottom = b, m_top = t, m_near = n, m_far = f;
  return true;
}

void KV_Viewport::GetFrustum(double* l, double* r, double* b, double* t, double* n, double* f) const {
  // Callers pass null for the values they don't need.
  if (l) *l = m_left;
  if (r) *r = m_right;
  if (b) *b = m_bottom;
  if (t) *t = m_top;
  if (n) *n = m_near;
  if (f) *f = m_far;
}

bool KV_Viewport::SetCamera35mmLensLength(double lens) {
  if (!(lens > 0.0)) return false;
  // A 35 mm frame is 36 x 24 mm; the smaller side of the port sees 24 mm.
  const double w = ScreenPortWidth() > 0 ? ScreenPortWidth() : 1;
  const double h = ScreenPortHeight() > 0 ? ScreenPortHeight() : 1;
  // 12 is half of the 24 mm side, scaled from the lens length to the near distance.
  const double halfSmall = 12.0 / lens * m_near;
  // The larger side grows with the aspect ratio. Lens 50, near 1 and a 200 x 100 port give half
  // sizes 0.48 and 0.24. The new frustum is symmetric, so an earlier off-centre shift is lost.
  const double hx = w >= h ? halfSmall * w / h : halfSmall;
  const double hy = w >= h ? halfSmall : halfSmall * h / w;
  return SetFrustum(-hx, hx, -hy, hy, m_near, m_far);
}

double KV_Viewport::Camera35mmLensLength() const {
  // Reverses SetCamera35mmLensLength(): with near 1, a half side of 0.24 gives 12 / 0.24 = 50.
  const double halfSmall = std::min(m_right - m_left, m_top - m_bottom) / 2;
  return halfSmall > 0 ? 12.0 * m_near / halfSmall : 0.0;
}

bool KV_Viewport::SetScreenPort(int left, int right, int bottom, int top) {
  // Left must be below right, but bottom and top may come in either order, since y may run up or
  // down.
  if (right <= left || bottom == top) return false;
  const double lens = Camera35mmLensLength();
  m_portLeft = left, m_portRight = right, m_portBottom = bottom, m_portTop = top;
  // Setting the same lens again refits the frustum to the new aspect ratio. A parallel view keeps
  // its frustum.
  if (m_perspective && lens > 0) SetCamera35mmLensLength(lens);
  return true;
}

void KV_Viewport::GetScreenPort(int* l, int* r, int* b, int* t) const {
  if (l) *l = m_portLeft;
  if (r) *r = m_portRight;
  if (b) *b = m_portBottom;
  if (t) *t = m_portTop;
}

int KV_Viewport::ScreenPortHeight() const { return std::abs(m_portBottom - m_portTop); }

KV_3dVector KV_Viewport::CameraY() const { return m_up; }
// The camera looks along its negative z axis, so points in front of it have negative z.
KV_3dVector KV_Viewport::CameraZ() const { return -m_direction; }

double KV_Viewport::TargetDistance(bool useFrustumCenter) const {
  // Measured along the view direction, not straight to the target. A target beside or behind the
  // camera gives no positive distance and falls through to the default.
  const double along = KV_DotProduct(m_target - m_location, m_direction);
  if (along > 0.0) return along;
  return useFrustumCenter ? (m_near + m_far) / 2 : 0.0;
}

bool KV_Viewport::GetXform(KV_CoordinateSystem from, KV_CoordinateSystem to, KV_Xform& xform) const {
  // The enumerators serve as indices below: steps[i] leads from system i to system i + 1, so their
  // order must match the chain.
  if (from < KV_world_cs || from > KV_screen_cs || to < KV_world_cs || to > KV_screen_cs) return false;
  // Steps going up the chain world -> camera -> clip -> screen.
  KV_Xform steps[3];
  steps[0].WorldToCamera(m_location, CameraX(), CameraY(), CameraZ());
  KV_Xform clip;
  const double l = m_left, r = m_right, b = m_bottom, t = m_top, n = m_near, f = m_far;
  if (m_perspective) {
    clip[0][0] = 2 * n / (r - l), clip[0][2] = (r + l) / (r - l);
    clip[1][1] = 2 * n / (t - b), clip[1][2] = (t + b) / (t - b);
    // Depth ends up at -1 on the near plane and 1 on the far plane after the division by w.
    clip[2][2] = -(f + n) / (f - n), clip[2][3] = -2 * f * n / (f - n);
    // Makes w the distance in front of the camera, so the division shrinks far objects.
    clip[3][2] = -1;
  } else {
    clip[0][0] = 2 / (r - l), clip[0][3] = -(r + l) / (r - l);
    clip[1][1] = 2 / (t - b), clip[1][3] = -(t + b) / (t - b);
    // The same depth range as in perspective, but linear, with w staying 1.
    clip[2][2] = -2 / (f - n), clip[2][3] = -(f + n) / (f - n);
    clip[3][3] = 1;
  }
  steps[1] = clip;
  KV_Xform screen(1.0);
  const double width = m_portRight - m_portLeft;
  const double height = m_portBottom - m_portTop;  // positive when y runs down
  screen[0][0] = width / 2, screen[0][3] = m_portLeft + width / 2;
  // Clip y = 1 lands on the port's top and -1 on its bottom, whichever way y runs.
  screen[1][1] = -height / 2, screen[1][3] = m_portTop + height / 2;
  // Moves depth from the range -1 to 1 into 0 to 1.
  screen[2][2] = 0.5, screen[2][3] = 0.5;
  steps[2] = screen;

  xform = KV_Xform::Identity();
  if (from == to) return true;
  const int a = from, b2 = to;
  if (a < b2) {
    // Each new step is multiplied on the left, because the rightmost matrix acts first on a point.
    for (int i = a; i < b2; ++i) xform = steps[i] * xform;
    return true;
  }
  // Going down, the upward chain is built and then inverted. If it is singular the result is false
  // and xform still holds the upward transform.
  for (int i = b2; i < a; ++i) xform = steps[i] * xform;
  return xform.Invert();
}

// Compares doubles exactly, without tolerance. The target point takes no part.
bool KV_Viewport::operator==(const KV_Viewport& o) const {
  return m_perspective == o.m_perspective && m_location == o.m_location && m_direction == o.m_direction && m_up == o.m_up &&
         m_left == o.m_left && m_right == o.m_right && m_bottom == o.m_bottom && m_top == o.m_top && m_near == o.m_near &&
         m_far == o.m_far && m_portLeft == o.m_portLeft && m_portRight == o.m_portRight && m_portBottom == o.m_portBottom &&
         m_portTop == o.m_portTop;
}

uint32_t KV_3dmRenderSettings::DataCRC(uint32_t crc) const {
  const uint32_t colours[3] = {m_ambient_light.Packed(), m_background_color.Packed(), m_background_bottom_color.Packed()};
  crc = KV_CRC32(crc, sizeof colours, colours);
  // Flags and enumerations are widened to 32 bits, so their own sizes don't affect the CRC.
  const int32_t ints[] = {m_background_style, m_bUseHiddenLights, m_bDepthCue, m_bFlatShade, m_bRenderBackfaces,
                          m_bRenderPoints, m_bRenderCurves, m_bRenderAnnotation, m_antialias_style, m_shadowmap_style,
                          m_image_width, m_image_height, m_bCustomImageSize, m_bScaleBackgroundToFit};
  crc = KV_CRC32(crc, sizeof ints, ints);
  crc = m_background_bitmap_filename.DataCRC(crc);
  return KV_CRC32(crc, sizeof m_image_dpi, &m_image_dpi);
}
