// The benchmark's scene as OBJ text: a square grid of UV spheres standing on
// a ground square, every surface of one diffuse material.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace PathTrace {

struct SceneLayout {
  int spheresPerSide = 10;
  int segments = 96;  // around each sphere
  int rings = 48;     // pole to pole
  float radius = 1.0f;
  float spacing = 2.2f;  // between neighbouring centres
  float groundHalfSize = 44.0f;
  float diffuse = 0.7f;
};

// Two triangles per segment and ring on every sphere (the ones at the poles
// have no area), plus the two of the ground.
int64_t SceneTriangleCount(const SceneLayout& layout);

// The OBJ text, which names the material library `materialFile`.
void WriteSceneObj(std::ostream& out, const SceneLayout& layout, const std::string& materialFile);
void WriteSceneMaterials(std::ostream& out, const SceneLayout& layout);

// Writes `<folder>/scene.obj` and `<folder>/scene.mtl`; false with a message when a file cannot be written.
bool WriteSceneFiles(const std::string& folder, const SceneLayout& layout, std::string& objPath, std::string& error);

}  // namespace PathTrace
