// A small reader of triangle meshes in OBJ text: positions (`v`), normals
// (`vn`) and faces (`f`, polygons cut into fans). Everything else is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace PathTrace {

struct ObjMesh {
  std::vector<float> positions;         // x, y, z per vertex
  std::vector<float> normals;           // x, y, z per normal
  std::vector<uint32_t> triangles;      // three position numbers (from 0) per triangle
  std::vector<uint32_t> normalCorners;  // three normal numbers per triangle; empty unless every corner names one

  size_t TriangleCount() const { return triangles.size() / 3; }
};

// False with "line N: what" in `error` for text that is not a mesh: a number
// that does not parse or is not finite, a face of fewer than three corners,
// a vertex or normal number out of range.
bool ParseObj(std::string_view text, ObjMesh& mesh, std::string& error);
bool ReadObjFile(const std::string& path, ObjMesh& mesh, std::string& error);

}  // namespace PathTrace
