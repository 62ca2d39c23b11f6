/*
 * Brings a rendered frame to the back buffer, drawing any camera image or logo into a temporary
 * copy so that the caller's frame stays unchanged. The camera composite is tried first, and when
 * it yields nothing the frame still goes out by the plain route.
 */
#include "Shell/TolvekCameraFrame.h"

#include <memory>

#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneDib.h>
#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvaneView.h>

#include "Base/TolvekVispundLink.h"
#include "Shell/TolvekDibOps.h"

namespace {

// The bitmap stays the tracker's: callers must not delete it.
const CUlvaneUiDib* TrackerBitmap(const wchar_t* parameter) {
  CUlMpxVariant value;
  CTolvekVispundLink::Get().GetParameter(parameter, value);
  return value.IsNull() ? nullptr : static_cast<const CUlvaneUiDib*>(value.AsPointer());
}

// The tracker's logo, when it gives one, stamped where the pipeline's
// viewport places the logo anchor.
void StampLogo(const CUlvaneDisplayPipeline& pipeline, CUlvaneUiDib& target) {
  const CUlvaneUiDib* logo = TolvekGetLogoImage();
  if (logo != nullptr && pipeline.GetViewport() != nullptr) TolvekStampLogo(pipeline.GetViewport()->VP(), target, *logo);
}

}  // namespace

const CUlvaneUiDib* TolvekGetLogoImage() { return TrackerBitmap(L"LogoImage"); }

bool TolvekDrawCameraFrame(CUlvaneDisplayPipeline& pipeline, const CUlvaneUiDib& rendered) {
  bool copied = false;
  const CUlvaneUiDib* camera = TrackerBitmap(L"LockCameraFrame");
  if (camera != nullptr && camera->FindDIBBits() != nullptr && camera->Width() > 0 && camera->Height() > 0) {
    const std::unique_ptr<CUlvaneUiDib> composite(TolvekCopyDib(rendered));
    if (composite) {
      // The logo is stamped after compositing so that it lies on top of both images.
      TolvekCompositeOverCameraFrame(*composite, *camera);
      StampLogo(pipeline, *composite);
      copied = pipeline.CopyToBackBuffer(*composite);
    }
  }
  // Reading this parameter is what releases the frame; the value is ignored. It runs even when no
  // frame came back or the copy failed, so no early return may be added above, and camera must not
  // be used below.
  CUlMpxVariant unlocked;
  CTolvekVispundLink::Get().GetParameter(L"UnlockCameraFrame", unlocked);
  return copied;
}

bool TolvekCopyFrameToBackBuffer(CUlvaneDisplayPipeline& pipeline, const CUlvaneUiDib& frame) {
  if (CTolvekVispundLink::Get().IsEnabled() && TolvekDrawCameraFrame(pipeline, frame)) return true;
  if (TolvekGetLogoImage() != nullptr) {
    const std::unique_ptr<CUlvaneUiDib> stamped(TolvekCopyDib(frame));
    if (stamped) {
      StampLogo(pipeline, *stamped);
      return pipeline.CopyToBackBuffer(*stamped);
    }
  }
  return pipeline.CopyToBackBuffer(frame);
}
