// The varyings of a ray program as hits deliver them: where each lies in the
// vertex record (the tracing stage's packed layout), how many floats it has
// and how the primitive's transform applies to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::compiler {
struct LinkedProgram;
}

namespace quarvel::trace {

enum class VaryingTransform {
  None,       // plain varying: unchanged
  Point,      // transformed varying vec4: M * x
  Normal,     // transformed varying vec3: (M3^-1)^T * x
  Direction,  // transformed invariant varying vec3/vec4: M3 * xyz, w unchanged
};

struct VaryingSlot {
  std::string name;
  uint32_t offset = 0;  // bytes
  uint32_t floats = 0;
  VaryingTransform transform = VaryingTransform::None;
  bool read = true;  // false: the program never reads it, so a hit leaves it zero
};

struct VaryingLayout {
  std::vector<VaryingSlot> slots;
  uint32_t bytes = 0;

  // The layout of a linked program's varyings; the transform comes from the
  // declarations of either stage ("transformed varying", "transformed invariant varying"),
  // whether it is read from the tracing stage's main and what that calls.
  static VaryingLayout Of(const compiler::LinkedProgram& program);
  // The slot that starts at offset, or null.
  const VaryingSlot* AtOffset(uint32_t offset) const;
};

}  // namespace quarvel::trace
