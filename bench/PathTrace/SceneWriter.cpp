/*
 * Generates the benchmark scene, a square grid of spheres resting on a ground quad, as OBJ text
 * with a one-material MTL file beside it. Each sphere's vertices are written before its faces, and
 * a running number carries the OBJ numbering from one sphere to the next and on to the ground.
 * Text is gathered in a buffer and reaches the stream in large blocks.
 */
#include "SceneWriter.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

namespace PathTrace {

namespace {

// Used by both files: the OBJ's usemtl must name the material that the MTL defines.
const char* const kMaterialName = "diffuse";

// The stream must outlive this object, whose destructor writes what is still buffered.
class ObjText {
 public:
  explicit ObjText(std::ostream& out) : out_(out) { buffer_.reserve(kFlushSize + 256); }
  ~ObjText() { Flush(); }

  void Vertex(double x, double y, double z) {
    buffer_ += 'v';
    // Narrowed to float so that to_chars writes the shortest text that reads back as the same
    // float.
    Number(static_cast<float>(x));
    Number(static_cast<float>(y));
    Number(static_cast<float>(z));
    EndLine();
  }
  void Face(int64_t a, int64_t b, int64_t c) {
    buffer_ += 'f';
    Number(a);
    Number(b);
    Number(c);
    EndLine();
  }
  void Line(const std::string& text) {
    buffer_ += text;
    EndLine();
  }

 private:
  static constexpr size_t kFlushSize = 1 << 20;

  template <typename T>
  void Number(T value) {
    // Room enough for the longest 64-bit integer, 20 characters with its sign, and for a
    // shortest-form float.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    buffer_ += ' ';
    buffer_.append(text, result.ptr);
  }
  void EndLine() {
    buffer_ += '\n';
    if (buffer_.size() >= kFlushSize) Flush();
  }
  void Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

  std::ostream& out_;
  std::string buffer_;
};

}  // namespace

int64_t SceneTriangleCount(const SceneLayout& layout) {
  const int64_t spheres = static_cast<int64_t>(layout.spheresPerSide) * layout.spheresPerSide;
  // Two triangles per cell of the sphere's grid, plus two for the ground: 10 spheres per side with
  // 32 segments and 16 rings give 102,400 + 2. The cells at the poles count in full, although one
  // of their triangles has practically no area.
  return spheres * 2 * layout.segments * layout.rings + 2;
}

void WriteSceneObj(std::ostream& out, const SceneLayout& layout, const std::string& materialFile) {
  ObjText obj(out);
  obj.Line("# " + std::to_string(SceneTriangleCount(layout)) + " triangles");
  obj.Line("mtllib " + materialFile);
  obj.Line(std::string("usemtl ") + kMaterialName);
  const int n = layout.spheresPerSide, segments = layout.segments, rings = layout.rings;
  // Centres the grid on the origin: three spheres per side sit at -1, 0 and 1 spacings, four at
  // -1.5 to 1.5.
  const double middle = (n - 1) / 2.0;
  int64_t first = 1;  // OBJ numbers vertices from 1
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      // A centre height equal to the radius makes the sphere touch the ground at y = 0.
      const double cx = (i - middle) * layout.spacing, cy = layout.radius, cz = (k - middle) * layout.spacing;
      // Rings from the top pole down; each ring has `segments` vertices (the poles repeat theirs).
      for (int r = 0; r <= rings; ++r) {
        const double theta = std::numbers::pi * r / rings;
        for (int s = 0; s < segments; ++s) {
          const double phi = 2.0 * std::numbers::pi * s / segments;
          obj.Vertex(cx + layout.radius * std::sin(theta) * std::cos(phi), cy + layout.radius * std::cos(theta),
                     cz + layout.radius * std::sin(theta) * std::sin(phi));
        }
      }
      // Counter-clockwise seen from outside.
      for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
          const int64_t a = first + static_cast<int64_t>(r) * segments + s;
          // The last segment wraps to the first vertex of the ring, so the seam needs no second
          // column of vertices.
          const int64_t b = first + static_cast<int64_t>(r) * segments + (s + 1) % segments;
          const int64_t c = a + segments, d = b + segments;
          obj.Face(a, b, c);
          obj.Face(b, d, c);
        }
      // Moves past this sphere's vertices: with 8 segments and 4 rings that is 40, so the second
      // sphere starts at 41.
      first += static_cast<int64_t>(rings + 1) * segments;
    }
  const double h = layout.groundHalfSize;
  // After the loops `first` is the number of this corner, and the faces below count from it.
  obj.Vertex(-h, 0, -h);
  obj.Vertex(h, 0, -h);
  obj.Vertex(h, 0, h);
  obj.Vertex(-h, 0, h);
  // Facing up.
  obj.Face(first, first + 2, first + 1);
  obj.Face(first, first + 3, first + 2);
}

void WriteSceneMaterials(std::ostream& out, const SceneLayout& layout) {
  out << "newmtl " << kMaterialName << "\nKd " << layout.diffuse << ' ' << layout.diffuse << ' ' << layout.diffuse
      << "\nKs 0 0 0\n";
}

bool WriteSceneFiles(const std::string& folder, const SceneLayout& layout, std::string& objPath, std::string& error) {
  objPath = folder + "/scene.obj";
  const std::string mtlPath = folder + "/scene.mtl";
  std::ofstream materials(mtlPath, std::ios::binary | std::ios::trunc);
  if (materials) WriteSceneMaterials(materials, layout);
  std::ofstream obj(objPath, std::ios::binary | std::ios::trunc);
  // The material file is named without its folder because both files lie in the same one.
  if (obj) WriteSceneObj(obj, layout, "scene.mtl");
  // Closed before the test, so a failure while flushing the last data is noticed too; a failed
  // open also leaves its stream in the failed state.
  materials.close();
  obj.close();
  if (!materials || !obj) {
    error = "cannot write the scene files " + objPath + " and " + mtlPath;
    return false;
  }
  return true;
}

}  // namespace PathTrace
