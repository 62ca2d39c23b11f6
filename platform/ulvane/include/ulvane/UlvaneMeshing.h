#pragma once
// Meshers of the host application.

#include <ulvane/KvMesh.h>
#include <ulvane/KvPlane.h>

// The most divisions a mesher makes along one direction.
constexpr int kUlvaneMaxMeshDivisions = 4096;

// A new mesh (the caller deletes it) of nx x ny quads on the plane, covering
// the x interval along the plane's x axis and the y interval along its y
// axis. Vertex (i, j) is at x.ParameterAt(i / nx), y.ParameterAt(j / ny) and
// has index j (nx + 1) + i; quads run i first, then j, with the corners (i, j),
// (i+1, j), (i+1, j+1), (i, j+1). A reversed interval therefore reverses the
// order. Every vertex has the plane's normal and the texture coordinates
// (i / nx, j / ny). Null for a count below 1 or above kUlvaneMaxMeshDivisions,
// an invalid plane and an interval of length 0 or with an infinite end.
KV_Mesh* UlvaneMeshPlane(const KV_Plane& plane, const KV_Interval& x, const KV_Interval& y, int nx, int ny);

// A new mesh (the caller deletes it) of a sphere: `segments` quads around
// (4 to kUlvaneMaxMeshDivisions) and segments / 2 bands from pole to pole,
// with unit normals pointing outwards. Null for a radius that is not
// positive and finite, or a count out of range.
KV_Mesh* UlvaneMeshSphere(const KV_3dPoint& center, double radius, int segments);
