#pragma once
// Viewports of the geometry library: a camera (location, direction, up), a
// frustum in camera coordinates and a screen port in pixels.
//
// Coordinate systems: world, camera (x right, y up, looking down -z), clip
// (the frustum mapped onto [-1, 1]^3) and screen (pixels, x from the port's
// left, y from the port's top downwards, z from 0 near to 1 far).

#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

enum KV_CoordinateSystem { KV_world_cs = 0, KV_camera_cs = 1, KV_clip_cs = 2, KV_screen_cs = 3 };
enum KV_ViewProjection { KV_unknown_view = 0, KV_parallel_view = 1, KV_perspective_view = 2 };

class KV_Viewport {
 public:
  KV_Viewport();
  bool IsPerspectiveProjection() const { return m_perspective; }
  bool IsParallelProjection() const { return !m_perspective; }
  void SetProjection(bool perspective) { m_perspective = perspective; }
  KV_ViewProjection Projection() const { return m_perspective ? KV_perspective_view : KV_parallel_view; }

  // Direction and up must not be parallel; up is made perpendicular.
  bool SetCameraFrame(const KV_3dPoint& location, const KV_3dVector& direction, const KV_3dVector& up);
  KV_3dPoint CameraLocation() const { return m_location; }
  KV_3dVector CameraDirection() const { return m_direction; }
  KV_3dVector CameraUp() const { return m_up; }
  KV_3dVector CameraX() const;  // right
  KV_3dVector CameraY() const;  // up
  KV_3dVector CameraZ() const;  // backwards (the camera looks down -z)
  KV_3dPoint TargetPoint() const { return m_target; }
  // Distance from the camera to the target along the view direction. A target
  // that is not in front of the camera gives the middle of the near and far
  // distances when `useFrustumCenter` is set, else 0.
  double TargetDistance(bool useFrustumCenter) const;
  void SetTargetPoint(const KV_3dPoint& target) { m_target = target; }

  bool SetFrustum(double left, double right, double bottom, double top, double nearDist, double farDist);
  void GetFrustum(double* left, double* right, double* bottom, double* top, double* nearDist, double* farDist) const;
  double FrustumLeft() const { return m_left; }
  double FrustumRight() const { return m_right; }
  double FrustumBottom() const { return m_bottom; }
  double FrustumTop() const { return m_top; }
  double FrustumNear() const { return m_near; }
  double FrustumFar() const { return m_far; }
  // Perspective frustum from a 35 mm lens length and the port's aspect.
  bool SetCamera35mmLensLength(double lensLength);
  double Camera35mmLensLength() const;

  bool SetScreenPort(int left, int right, int bottom, int top);
  void GetScreenPort(int* left, int* right, int* bottom, int* top) const;
  int ScreenPortWidth() const { return m_portRight - m_portLeft; }
  int ScreenPortHeight() const;

  // Transform taking points from one coordinate system to another.
  bool GetXform(KV_CoordinateSystem from, KV_CoordinateSystem to, KV_Xform& xform) const;
  // Both camera and frustum equal.
  bool operator==(const KV_Viewport& other) const;
  bool operator!=(const KV_Viewport& other) const { return !(*this == other); }

  KV_UUID m_viewport_id;

 private:
  bool m_perspective = true;
  KV_3dPoint m_location{0, 0, 10};
  KV_3dVector m_direction{0, 0, -1};
  KV_3dVector m_up{0, 1, 0};
  KV_3dPoint m_target{0, 0, 0};
  double m_left = -0.5, m_right = 0.5, m_bottom = -0.5, m_top = 0.5, m_near = 1.0, m_far = 1000.0;
  int m_portLeft = 0, m_portRight = 640, m_portBottom = 480, m_portTop = 0;
};

// A named view: viewport, view type and the wallpaper/traced image fields.
class KV_3dmView {
 public:
  enum ViewType { model_view_type = 0, page_view_type = 1, nested_view_type = 2 };
  KV_Viewport m_vp;
  ViewType m_view_type = model_view_type;
  KV_wString m_name;
  KV_wString m_image_file_name;  // traced image of the view, may be empty
  bool m_image_gray = false;
  bool m_image_hidden = false;
  KV_UUID m_display_mode_id;
};

// Document render settings.
class KV_3dmRenderSettings {
 public:
  KV_Color m_ambient_light{0, 0, 0};
  KV_Color m_background_color{160, 160, 160};
  KV_Color m_background_bottom_color{160, 160, 160};
  int m_background_style = 0;  // 0 solid, 1 image, 2 gradient, 3 environment
  bool m_bUseHiddenLights = false;
  bool m_bDepthCue = false;
  bool m_bFlatShade = false;
  bool m_bRenderBackfaces = true;
  bool m_bRenderPoints = false;
  bool m_bRenderCurves = false;
  bool m_bRenderAnnotation = false;
  int m_antialias_style = 1;
  // Picture shown behind the scene with background style 1.
  KV_wString m_background_bitmap_filename;
  bool m_bScaleBackgroundToFit = false;
  bool ScaleBackgroundToFit() const { return m_bScaleBackgroundToFit; }
  void SetScaleBackgroundToFit(bool on) { m_bScaleBackgroundToFit = on; }
  int m_shadowmap_style = 1;
  int m_image_width = 640;
  int m_image_height = 480;
  bool m_bCustomImageSize = false;
  double m_image_dpi = 72.0;
  uint32_t DataCRC(uint32_t current) const;
};
