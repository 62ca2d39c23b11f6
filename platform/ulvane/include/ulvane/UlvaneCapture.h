#pragma once
// Pictures of a view drawn for prints, view captures and file thumbnails.
// Each draws through a clone of the view's display pipeline with a viewport
// of its own, so the view itself is not disturbed.

#include <string>

#include <ulvane/UlvaneDib.h>

class CUlvaneView;

// The largest side of a printed or captured picture, and the most tiles a
// side of a print is cut into.
constexpr int kUlvaneMaxCaptureSide = 16384;
constexpr int kUlvaneMaxPrintTiles = 16;

// The tiles a side of a print is cut into: clamped to 1..16, and to at
// most one tile a pixel.
int UlvanePrintTiles(int tiles, int width, int height);

// Draws the view's picture of width x height in capture mode, cut into
// tiles x tiles tiles (clamped to 1..16, and to at most one tile a pixel)
// that are drawn one after another and composed. For each tile the clone
// is given the capture bitmap and the tile description, draws into a
// bitmap of the tile's size and is asked to capture its frame; the tile's
// picture is the capture bitmap when the pipeline filled it, else what it
// drew. Answers an empty text on success, else why not.
std::string UlvaneCaptureView(CUlvaneView& view, int width, int height, int tiles, CUlvaneUiDib& picture);

// The view's picture as it shows it: drawn at the view's own size through
// the view's own pipeline (not a clone, and not in capture mode), which is
// then asked to capture its frame. Answers an empty text on success.
std::string UlvaneCaptureViewAsShown(CUlvaneView& view, CUlvaneUiDib& picture);

// The view's thumbnail of width x height, drawn without a draw target;
// empty when it cannot be drawn.
CUlvaneUiDib UlvaneDrawThumbnail(CUlvaneView& view, int width, int height);
