#pragma once
// Environment projections of images: numbers, names and the mapping between
// image coordinates (u right, v up, both 0..1) and directions (z up; the
// centre of an equirect image and of a light probe looks along +y).

#include <ulvane/KvBasics.h>
#include <ulvane/MpxVariant.h>

constexpr int kUlMpxSameAsInput = -1;

// Names as contents spell them ("equirect" or "spherical", "light-probe" or
// "lightprobe", "emap", "planar", "box", the cube-map crosses, "hemispherical",
// "automatic", "same-as-input"), compared without regard to case.
int UlMpxProjectionFromName(const std::wstring& name, int unknown);
// Texts by name; numbers as they are when they name a projection.
int UlMpxProjectionFromVariant(const CUlMpxVariant& value, int unknown);
// Automatic projection of an image of the given size, by its aspect.
int UlMpxAutomaticProjection(int width, int height);
// False outside the projection's image (or for box and automatic).
bool UlMpxProjectionToDirection(int projection, double u, double v, KV_3dVector& direction);
bool UlMpxProjectionFromDirection(int projection, const KV_3dVector& direction, double& u, double& v);
