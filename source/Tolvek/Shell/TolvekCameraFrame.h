#pragma once
// The rendered image over the camera tracker's video frame, with its logo,
// in the pipeline's back buffer.

class CUlvaneDisplayPipeline;
class CUlvaneUiDib;

// The camera tracker's logo (it keeps it), or null.
const CUlvaneUiDib* TolvekGetLogoImage();
// Locks the tracker's current camera frame; when it has pixels, composites a
// copy of the rendered image over it, stamps the logo at the pipeline's
// viewport and copies the result to the back buffer. The frame is always
// unlocked again. True when the back buffer received the composite.
bool TolvekDrawCameraFrame(CUlvaneDisplayPipeline& pipeline, const CUlvaneUiDib& rendered);
// A rendered frame into the pipeline's back buffer as the view shows it:
// over the camera frame while the tracker is on (TolvekDrawCameraFrame);
// otherwise, or while the tracker has no frame yet, a copy with the
// tracker's logo stamped in when it gives one, else the frame itself. True
// when the back buffer received it.
bool TolvekCopyFrameToBackBuffer(CUlvaneDisplayPipeline& pipeline, const CUlvaneUiDib& frame);
