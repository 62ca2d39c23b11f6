// What a successful link produces: both stages' checked units, the resolved
// calls and entry points, the layouts of globals, uniforms, varyings and ray
// attributes, and the facts the runtime needs. Shared and never changed after
// the link; it holds the checked units itself, so deleting the shaders later
// does not touch it.
#pragma once

#include "compiler/Ast.h"
#include "compiler/Builtins.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarvel::compiler {

// One variable of the program with its place in its storage area.
struct VariableLayout {
  std::string name;
  Type type;
  std::string typeName;
  long long offset = 0;  // bytes from the start of its area
  long long size = 0;    // bytes
  int location = -1;     // uniforms: the program's uniform location
  const Symbol* symbol = nullptr;  // the declaration that gives the initialiser (or the first one)
};

struct LinkedStage {
  bool present = false;
  ShaderKind kind = ShaderKind::Ray;
  std::vector<std::shared_ptr<const Unit>> units;
  std::vector<std::string> shaderNames;  // parallel to units
  const Function* main = nullptr;
  const Function* setup = nullptr;       // tracing stage only; may be null
  // Every declaration of a function that some unit calls, to the one definition it runs.
  std::map<const Function*, const Function*> definitionOf;
  std::vector<VariableLayout> globals;   // plain globals and mutable uniforms, packed
  long long globalBytes = 0;
  // The slot in globals of every unit's declaration of a global.
  std::map<const Symbol*, size_t> globalSlot;
  long long deepestCallChainBytes = 0;   // locals along the deepest call chain
};

struct LinkedProgram {
  LinkedStage vertex;   // present only with ray programs
  LinkedStage tracing;  // always present
  std::vector<VariableLayout> uniforms;   // in location order, packed
  long long uniformBytes = 0;
  std::vector<VariableLayout> varyings;   // the tracing stage's varyings, packed
  std::vector<std::string> varyingsRead;  // those the tracing stage's main (or what it calls) names, sorted
  // The built-in variables the tracing stage's main (or what it calls, or
  // the services of the built-in functions it calls) reads, sorted: the
  // runtime provides only these to each ray it delivers.
  std::vector<std::string> builtinsRead;
  std::vector<VariableLayout> rayAttributes;  // offsets are the context's payload offsets
  // The linked texts (each unit's, joined) with their kinds, in link order:
  // shared with the shaders, read only by ContentHash.
  std::vector<std::pair<ShaderKind, std::shared_ptr<const std::string>>> sources;
  // A hash of the texts, their kinds, the ray attributes' offsets and the
  // uniforms' locations (made when asked: nothing at run time needs it).
  uint64_t ContentHash() const;
  // What the native code depends on, generated names renumbered (CodeKey.h),
  // and its hash: programs with equal keys share their code.
  std::string codeKey;
  uint64_t codeHash = 0;
  bool setupWritesGlobals = false;
  bool setupReadsFrameBuiltins = false;  // frame number, viewport, frame buffer size, ray depth limit
  bool setupReadsTextures = false;       // calls a texture lookup or size function
  // What the vertex stage reads of its primitive beyond the attributes.
  std::vector<std::string> vertexUniforms;  // uniforms and mutable uniforms, by name
  std::vector<std::string> vertexBlocks;    // uniform blocks, by name
  bool vertexReadsTextures = false;
  bool vertexReadsTransform = false;        // the primitive's matrices
};

// The bytes of the payload the program's ray attributes take: up to the end
// of the one placed last (0: it has none).
inline long long PayloadBytes(const LinkedProgram& program) {
  long long bytes = 0;
  for (const VariableLayout& attribute : program.rayAttributes) bytes = std::max(bytes, attribute.offset + attribute.size);
  return bytes;
}

}  // namespace quarvel::compiler
