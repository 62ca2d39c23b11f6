#pragma once
// The meshes of the older renderer's plane primitives, which the document
// keeps as block instances: a finite plane is a unit square placed by the
// instance's transform; an infinite plane (while the older renderer is the
// render engine) is a large square on the instance's plane, sized from the
// scene so that it reaches far past everything in it.

#include <memory>

#include <ulvane/KvBasics.h>
#include <ulvane/KvMesh.h>
#include <ulvane/KvXform.h>

// Half the side of an infinite plane's square per unit of the scene's
// larger horizontal extent, and the scene extent that adds one division.
constexpr double kTolvekInfinitePlaneScale = 50.0;
constexpr double kTolvekInfinitePlaneExtentPerDivision = 150.0;
constexpr int kTolvekInfinitePlaneMaxDivisions = 50;

// Divisions each way of an infinite plane over a scene of this larger
// horizontal extent: 2 and one more per 150 units (truncated), at most 50.
int TolvekInfinitePlaneDivisions(double extent);

// The plane's mesh with texture coordinates of a planar mapping on the
// world XY plane (-0.5 to 0.5 each way) in the instance's own space, so
// that a finite plane's square runs from 0 to 1 each way.
// `infinite` asks for the infinite form; null when the host cannot mesh it
// (e.g. a transform that flattens the plane).
std::unique_ptr<KV_Mesh> TolvekMakePlanePrimitiveMesh(const KV_Xform& instanceXform, bool infinite,
                                                      const KV_BoundingBox& sceneBounds);
