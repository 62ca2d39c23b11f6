// A primitive's uniform values, blocks and starting globals as its
// program's code reads them in one frame.
#pragma once

#include "frame/Snapshot.h"
#include "jit/Abi.h"

#include <cstdint>
#include <vector>

namespace quarvel::trace {

// The program's uniform block: initialiser defaults, then the values set on
// the primitive; primitive handles become frame-local indices and samplers
// the frame's texture images (none for dead textures).
std::vector<uint8_t> PrepareUniforms(const Snapshot& snapshot, const PrimitiveSnapshot& primitive);

// One QvBlock per uniform block of the program, in the code's order: the
// bound buffer's bytes, or none.
std::vector<QvBlock> PrepareBlocks(const PrimitiveSnapshot& primitive);

// The tracing stage's globals before setup: initialisers, and mutable
// uniforms starting from their uniform's value.
std::vector<uint8_t> PrepareGlobals(const PrimitiveSnapshot& primitive, const std::vector<uint8_t>& uniforms);

// The bound buffers' copies the blocks point into, to be held as long as they are read.
std::vector<BlockBytes> HeldBlocks(const PrimitiveSnapshot& primitive);

// Bytes of the ray attributes the program declares (its part of the payload).
size_t PayloadBytes(const PrimitiveSnapshot& primitive);

}  // namespace quarvel::trace
