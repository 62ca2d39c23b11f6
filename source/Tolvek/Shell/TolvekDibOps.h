#pragma once
// Pixel work on the host's device-independent bitmaps: copies between
// colour depths, bilinear sampling, the composite of the rendered image over
// a camera-tracking video frame and the logo stamp. The loops over columns
// run on the OpenMP runtime's threads (static schedule); each iteration
// writes pixels of its own.

#include <cstdint>

#include <ui/Bitmap.h>

class CUlvaneUiDib;
class KV_Viewport;

// Copies the top-left width x height pixels from source to target memory
// (each described by its header), converting between 24 and 32 bits; a
// source without alpha gives alpha 255.
void TolvekCopyDibColumns(const BITMAPINFOHEADER* targetHeader, const BITMAPINFOHEADER* sourceHeader, void* targetBits,
                          const void* sourceBits, int height, int width);

// A new bitmap (the caller deletes it) of the source's size and depth (at
// least 24 bits) holding the source's pixels; null when it cannot be made.
CUlvaneUiDib* TolvekCopyDib(const CUlvaneUiDib& source);

// The colour at (x, y) in pixels, interpolated between the four pixels
// around it; the last row and column, and places past them, take the nearest
// pixel. Places outside the bitmap (negative ones too) are moved onto its
// edge first, so nothing outside it is read.
void TolvekSampleDibBilinear(const BITMAPINFOHEADER* header, const void* bits, double x, double y, uint8_t& red,
                             uint8_t& green, uint8_t& blue);

// Every pixel of the composite that is not opaque shows the camera frame
// (stretched over the composite) behind it in the share 1 - alpha / 255 and
// becomes opaque.
void TolvekCompositeOverCameraFrame(CUlvaneUiDib& composite, const CUlvaneUiDib& camera);

// Blends the logo by its alpha over the target with its top-left corner at
// the screen place of the world point (2, 2, 0) of the viewport, counted
// from the target's bottom edge; only the part inside the target is drawn.
void TolvekStampLogo(const KV_Viewport& viewport, CUlvaneUiDib& target, const CUlvaneUiDib& logo);
