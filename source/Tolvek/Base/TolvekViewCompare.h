#pragma once
// Whether two views show the same picture: viewports compared exactly
// (within 1e-10) or, while the camera tracker is enabled or the projection
// fuzz is on, within the fuzz's distance and angle, and the views' images.

class KV_3dmView;
class KV_Viewport;

// Equal image flags and image file names equal without regard to case.
bool TolvekSameViewImage(const KV_3dmView& a, const KV_3dmView& b);
// Within TolvekProjectionFuzz's DistanceError and AngleErrorDegrees.
bool TolvekSameViewportFuzzy(const KV_Viewport& a, const KV_Viewport& b);
bool TolvekSameViewport(const KV_Viewport& a, const KV_Viewport& b);
bool TolvekSameView(const KV_3dmView& a, const KV_3dmView& b);
