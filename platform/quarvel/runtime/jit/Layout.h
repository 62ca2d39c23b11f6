// Packed storage layouts the generated code and the runtime share: uniform
// blocks (the value-buffer layout), the vertex record, and byte images of
// initial values (globals, uniform defaults).
#pragma once

#include "compiler/LinkedProgram.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::jit {

struct BlockMemberLayout {
  std::string name;
  compiler::Type type;
  long long offset = 0;        // bytes from the start of the buffer
  long long elementBytes = 0;  // one element (the whole member when not an array)
};

// One uniform block of a program, as its buffer holds it: members packed
// without padding. The last member may be indexed past its declared length
// up to the whole elements the buffer holds.
struct BlockLayout {
  std::string name;
  std::vector<BlockMemberLayout> members;
  long long declaredBytes = 0;
};

// The program's uniform blocks by name, vertex stage first, in order of first
// declaration; QvInvocation::blocks follows this order.
std::vector<BlockLayout> BlockLayouts(const compiler::LinkedProgram& program);
// The names of BlockLayouts, in its order, without the members' layouts
// (views of the program's names).
std::vector<std::string_view> BlockNames(const compiler::LinkedProgram& program);
// Index of the block in BlockLayouts, or -1.
int BlockIndex(const std::vector<BlockLayout>& blocks, const std::string& name);

// The vertex record the vertex stage writes: the tracing stage's varyings at
// their offsets (so the record's start interpolates into the tracing layout),
// then varyings only the vertex stage declares.
struct VertexRecordLayout {
  std::vector<compiler::VariableLayout> varyings;
  long long bytes = 0;
};
VertexRecordLayout VertexRecord(const compiler::LinkedProgram& program);
// VertexRecord(program).bytes, without the record's layouts.
long long VertexRecordBytes(const compiler::LinkedProgram& program);

// The vertex stage's attribute record (QvInvocation::payload in the vertex
// stage): every attribute as four floats (missing y and z 0, missing w 1), in
// order of first declaration; a shader reads the components its type has.
constexpr long long kAttributeBytes = 16;
std::vector<compiler::VariableLayout> AttributeRecord(const compiler::LinkedProgram& program);
// The declarations of AttributeRecord's attributes, in its order.
std::vector<const compiler::Declarator*> AttributeDeclarations(const compiler::LinkedProgram& program);

// Writes a constant in the packed layout of its type (bools as int32 0/1,
// matrices column-major); out holds SizeInBytes(value.type) bytes.
void WriteConstant(const compiler::ConstantValue& value, uint8_t* out);

// The stage's globals before setup: initialisers, zero elsewhere (mutable
// uniforms zero too: their start is the uniform's value, see MutableUniformCopies).
std::vector<uint8_t> InitialGlobals(const compiler::LinkedStage& stage);
// The uniform block of a primitive whose host set nothing: initialisers, zero elsewhere.
std::vector<uint8_t> DefaultUniforms(const compiler::LinkedProgram& program);

// Where each mutable uniform of a stage starts from: bytes to copy from the
// uniform block into the globals before setup.
struct UniformCopy {
  long long uniformOffset = 0;
  long long globalOffset = 0;
  long long bytes = 0;
};
std::vector<UniformCopy> MutableUniformCopies(const compiler::LinkedProgram& program, const compiler::LinkedStage& stage);

}  // namespace quarvel::jit
