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

// Faces that meet at more than this angle (between their normals, in
// degrees) meet at a crease: a box's faces (90 degrees) get a normal each,
// while a sphere or a round pillar meshed with at least nine segments
// around (40 degrees between neighbours) stays smooth.
constexpr double kUlvaneCreaseAngleDegrees = 40.0;

// Gives a mesh that has no vertex normals the normals the host renders it
// with. At every vertex, each face takes the area-weighted normal of the
// faces there that lie within the crease angle of its own; faces that see
// the same set of faces share the vertex, other sets get a copy of it (with
// its double-precision position, texture coordinates and colour). Faces
// without area keep the vertex's first copy. A sphere keeps its vertices; a
// box of 8 corners becomes 24 vertices, 4 a face, each with its face's
// normal. False, with nothing changed, for an invalid mesh or one that has
// vertex normals already.
bool UlvaneMeshNormalsWithCreases(KV_Mesh& mesh, double creaseAngleDegrees = kUlvaneCreaseAngleDegrees);

// Gives a mesh that has vertex normals but no texture coordinates the
// coordinates the host renders it with: the box projection of the world
// axes in model units (a box mapping on the world XY plane with unit
// intervals): each vertex is projected along the world axis its normal
// leans on most, (x, y) for a normal along z, (x, z) along y and (y, z)
// along x. With the normals split at creases, every face of a box gets the
// coordinates of its own plane, so a procedural texture shows on each face.
// False, with nothing changed, for an invalid mesh, one without vertex
// normals and one that has texture coordinates.
bool UlvaneMeshDefaultTextureCoordinates(KV_Mesh& mesh);
