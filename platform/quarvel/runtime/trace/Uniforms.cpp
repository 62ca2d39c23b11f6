#include "trace/Uniforms.h"

#include "compiler/LinkedProgram.h"
#include "jit/Layout.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quarvel::trace {
namespace {

void ResolveHandles(const Snapshot& snapshot, const compiler::VariableLayout& layout, uint8_t* bytes) {
  const compiler::Type& type = layout.type;
  const int elements = type.IsArray() ? type.arrayLength : 1;
  if (type.base == compiler::BaseType::Primitive) {
    for (int e = 0; e < elements; ++e) {
      uint32_t handle = 0;
      std::memcpy(&handle, bytes + 4 * e, 4);
      const uint32_t local = snapshot.LocalIndex(handle);
      std::memcpy(bytes + 4 * e, &local, 4);
    }
  } else if (type.IsSampler()) {
    for (int e = 0; e < elements; ++e) {
      uint64_t id = 0;
      std::memcpy(&id, bytes + 8 * e, 8);
      const uint64_t resolved = snapshot.textures->Resolve(id);
      std::memcpy(bytes + 8 * e, &resolved, 8);
    }
  }
}

}  // namespace

std::vector<uint8_t> PrepareUniforms(const Snapshot& snapshot, const PrimitiveSnapshot& primitive) {
  const compiler::LinkedProgram& program = *primitive.program;
  std::vector<uint8_t> block = jit::DefaultUniforms(program);
  static const std::map<int, std::vector<uint8_t>> kNone;
  const std::map<int, std::vector<uint8_t>>& values = primitive.uniformValues ? *primitive.uniformValues : kNone;
  for (const compiler::VariableLayout& layout : program.uniforms) {
    uint8_t* bytes = block.data() + layout.offset;
    auto value = values.find(layout.location);
    if (layout.location >= 0 && value != values.end())
      std::memcpy(bytes, value->second.data(), std::min<size_t>(value->second.size(), static_cast<size_t>(layout.size)));
    ResolveHandles(snapshot, layout, bytes);
  }
  return block;
}

std::vector<QvBlock> PrepareBlocks(const PrimitiveSnapshot& primitive) {
  std::vector<QvBlock> blocks;
  // Only the blocks' names and order: their members' layouts are the generated code's.
  for (const std::string_view wanted : jit::BlockNames(*primitive.program)) {
    QvBlock block{nullptr, 0};
    for (const auto& [name, bytes] : primitive.blocks)
      if (name == wanted && bytes && !bytes->empty()) block = QvBlock{bytes->data(), bytes->size()};
    blocks.push_back(block);
  }
  return blocks;
}

std::vector<BlockBytes> HeldBlocks(const PrimitiveSnapshot& primitive) {
  std::vector<BlockBytes> held;
  for (const auto& [name, bytes] : primitive.blocks) held.push_back(bytes);
  return held;
}

std::vector<uint8_t> PrepareGlobals(const PrimitiveSnapshot& primitive, const std::vector<uint8_t>& uniforms) {
  const compiler::LinkedProgram& program = *primitive.program;
  std::vector<uint8_t> globals = jit::InitialGlobals(program.tracing);
  for (const jit::UniformCopy& copy : jit::MutableUniformCopies(program, program.tracing))
    std::memcpy(globals.data() + copy.globalOffset, uniforms.data() + copy.uniformOffset, static_cast<size_t>(copy.bytes));
  return globals;
}

size_t PayloadBytes(const PrimitiveSnapshot& primitive) {
  return static_cast<size_t>(compiler::PayloadBytes(*primitive.program));
}

}  // namespace quarvel::trace
