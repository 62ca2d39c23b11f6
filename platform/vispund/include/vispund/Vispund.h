#pragma once
// The camera tracker's stand-in plug-in ("Vispund.ulp"): its plug-in uuid,
// module name, content types and the one getter the render plug-in calls.
//
// `VP_GetParameter` (name, value) sets the value to null, then answers:
//   "IsEnabled"         bool: the active document's user string
//                       "vispund/enabled" ("bool:1") or the test control's
//                       switch; absent is false;
//   "LogoImage"         pointer to the module's 64 x 24 logo (`CUlvaneUiDib`)
//                       while "vispund/logo" is on, else null; the logo
//                       stays valid until the module is unloaded;
//   "LockCameraFrame"   pointer to the current camera frame (`CUlvaneUiDib`),
//                       valid until the matching "UnlockCameraFrame"; a new
//                       frame is made only while no frame is locked;
//   "UnlockCameraFrame" ends the lock (ignored without one).
// Other names (and a null name) leave the value null and answer false.

#define VISPUND_PLUGIN_ID L"8E2A7C14-3F5B-4D96-B0A1-9C8D7E6F5A31"
#define VISPUND_MODULE_NAME "Vispund.ulp"

// Content types: the video texture showing the camera frame and the
// camera-tracking GI environment.
#define VISPUND_VIDEO_TEXTURE_TYPE_ID L"8E2A7C14-3F5B-4D96-B0A1-9C8D7E6F5A32"
#define VISPUND_VIDEO_TEXTURE_TYPE_NAME L"vispund-video-texture"
#define VISPUND_GI_ENVIRONMENT_TYPE_ID L"8E2A7C14-3F5B-4D96-B0A1-9C8D7E6F5A33"
#define VISPUND_GI_ENVIRONMENT_TYPE_NAME L"vispund-gi-environment"

// Document user strings the module reads.
#define VISPUND_ENABLED_KEY L"vispund/enabled"
#define VISPUND_LOGO_KEY L"vispund/logo"
#define VISPUND_CAMERA_FRAME_FILE_KEY L"vispund/camera-frame-file"

// The logo's size.
constexpr int kVispundLogoWidth = 64;
constexpr int kVispundLogoHeight = 24;

class CUlMpxVariant;

extern "C" {
typedef bool (*VP_GetParameterFn)(const wchar_t* name, CUlMpxVariant& value);
}
