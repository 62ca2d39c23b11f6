#pragma once
// The mesh instance tests place: four points of the unit square, partition 0
// two triangles, partition 1 one, one normal and coordinate set 0 "Coord"
// equal to the positions (no tangents).

#include "Meshes/TestMeshServer.h"

namespace Orvex::Entities::Testing {

inline MeshData TwoPartitionMesh() {
  MeshData mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  mesh.normals = {{0, 0, 1}};
  mesh.faces = {{{0, 1, 2}, {0, 2, 3}}, {{1, 2, 3}}};
  for (const Faces& faces : mesh.faces) mesh.normalFaces.push_back(Faces(faces.size(), Face{0, 0, 0}));
  mesh.sets = {{0, CoordSetData{"Coord", mesh.positions, mesh.faces, false}}};
  mesh.setCount = 1;
  return mesh;
}

}  // namespace Orvex::Entities::Testing
