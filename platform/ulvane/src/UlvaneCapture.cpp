#include <ulvane/UlvaneCapture.h>

#include <algorithm>
#include <memory>

#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvaneView.h>

namespace {
void CopyInto(CUlvaneUiDib& target, const CUlvaneUiDib& source, int left, int top) {
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      uint32_t c = 0;
      if (source.GetPixel(x, y, c)) target.SetPixel(left + x, top + y, c, 255);
    }
}


// Draws one part of the picture (a tile, or all of it) with the pipeline
// into a bitmap of its size and asks the pipeline for its frame; the part
// is the capture bitmap when the pipeline filled it, else what it drew.
std::string DrawPart(CUlvaneDisplayPipeline& pipeline, bool captureMode, int width, int height, int number, CUlvaneUiDib& picture,
                     int left, int top) {
  CUlvaneUiDib capture, drawn;
  if (!capture.CreateDib(width, height, 32)) return "no memory for a tile";
  pipeline.SetCaptureTarget(captureMode, &capture);
  std::string failure;
  if (!pipeline.DrawToDib(drawn, width, height, pipeline.DisplayAttrs())) {
    failure = "the view could not be drawn (tile " + std::to_string(number) + ")";
  } else {
    pipeline.SetCapture(true);
    pipeline.CaptureFrameBuffer(true);
    CopyInto(picture, pipeline.CaptureWanted() ? drawn : capture, left, top);
  }
  pipeline.SetCaptureTarget(false, nullptr);
  return failure;
}

// The viewport a clone of the view's pipeline draws a picture through: the
// view's camera at the picture's size. The clone keeps a pointer to it to
// its end (a pipeline's end may still read its viewport), so the caller
// makes it before the clone, and it goes after the clone.
std::unique_ptr<CUlvaneViewport> PictureViewport(CUlvaneView& view, int width, int height) {
  auto viewport = std::make_unique<CUlvaneViewport>(view.MainViewport());
  viewport->VPForChange().SetScreenPort(0, width, height, 0);
  return viewport;
}
}  // namespace

int UlvanePrintTiles(int tiles, int width, int height) { return std::max(1, std::min({std::clamp(tiles, 1, kUlvaneMaxPrintTiles), width, height})); }

std::string UlvaneCaptureView(CUlvaneView& view, int width, int height, int tiles, CUlvaneUiDib& picture) {
  if (width < 1 || height < 1 || width > kUlvaneMaxCaptureSide || height > kUlvaneMaxCaptureSide)
    return "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is refused (sides of 1 to " +
           std::to_string(kUlvaneMaxCaptureSide) + ")";
  tiles = UlvanePrintTiles(tiles, width, height);
  // Made before the clone, which points at it.
  const std::unique_ptr<CUlvaneViewport> viewport = PictureViewport(view, width, height);
  const CUlvaneDisplayPipeline* source = view.DisplayPipeline();
  std::unique_ptr<CUlvaneDisplayPipeline> clone = source ? source->MakeClone() : nullptr;
  if (!clone) return "the view has no display pipeline to draw with";
  if (!picture.CreateDib(width, height, 32)) return "no memory for the picture";

  double l = 0, r = 0, b = 0, t = 0, n = 0, f = 0;
  viewport->VP().GetFrustum(&l, &r, &b, &t, &n, &f);
  clone->SetViewport(viewport.get());
  std::string failure;
  for (int ty = 0; ty < tiles && failure.empty(); ++ty)
    for (int tx = 0; tx < tiles && failure.empty(); ++tx) {
      const RECT tile{int32_t(int64_t(width) * tx / tiles), int32_t(int64_t(height) * ty / tiles), int32_t(int64_t(width) * (tx + 1) / tiles),
                      int32_t(int64_t(height) * (ty + 1) / tiles)};
      const int tw = tile.right - tile.left, th = tile.bottom - tile.top;
      if (tiles > 1) {
        // The tile's size with the whole picture's frustum.
        viewport->VPForChange().SetScreenPort(0, tw, th, 0);
        viewport->VPForChange().SetFrustum(l, r, b, t, n, f);
        clone->SetTile(width, height, tile);
      } else {
        clone->SetTile(0, -1, RECT{0, 0, 0, 0});
      }
      failure = DrawPart(*clone, true, tw, th, ty * tiles + tx + 1, picture, tile.left, tile.top);
    }
  if (!failure.empty()) picture.DestroyDib();
  return failure;
}

std::string UlvaneCaptureViewAsShown(CUlvaneView& view, CUlvaneUiDib& picture) {
  CUlvaneDisplayPipeline* pipeline = view.DisplayPipeline();
  if (!pipeline) return "the view has no display pipeline to draw with";
  if (!picture.CreateDib(view.Width(), view.Height(), 32)) return "no memory for the picture";
  const std::string failure = DrawPart(*pipeline, false, view.Width(), view.Height(), 1, picture, 0, 0);
  if (!failure.empty()) picture.DestroyDib();
  return failure;
}

CUlvaneUiDib UlvaneDrawThumbnail(CUlvaneView& view, int width, int height) {
  CUlvaneUiDib out;
  if (width < 1 || height < 1 || width > kUlvaneMaxCaptureSide || height > kUlvaneMaxCaptureSide) return out;
  // Made before the clone, which points at it.
  const std::unique_ptr<CUlvaneViewport> viewport = PictureViewport(view, width, height);
  const CUlvaneDisplayPipeline* source = view.DisplayPipeline();
  std::unique_ptr<CUlvaneDisplayPipeline> clone = source ? source->MakeClone() : nullptr;
  if (!clone) return out;
  clone->SetViewport(viewport.get());
  if (clone->DrawWithoutTarget(width, height)) out = clone->BackBuffer();
  return out;
}
