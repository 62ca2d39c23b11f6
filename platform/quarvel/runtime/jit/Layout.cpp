// Layouts and initial-value images.
#include "jit/Layout.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace quarvel::jit {
namespace {

using compiler::BaseType;
using compiler::ConstantValue;
using compiler::Type;

// Writes the scalars of one value of type starting at values[next].
void WriteValue(const Type& type, const std::vector<compiler::Scalar>& values, size_t& next, uint8_t*& out) {
  // A plain value goes through the loop once. An array of three vec2 takes 6 entries of values and
  // writes 24 bytes.
  const int count = type.IsArray() ? type.arrayLength : 1;
  const Type element = type.Element();
  for (int e = 0; e < count; ++e) {
    if (element.base == BaseType::Struct) {
      // next and out are references shared by the whole recursion, so a member starts exactly
      // where the one before it ended, with no padding in between.
      for (const compiler::Member& member : element.structure->members) WriteValue(member.type, values, next, out);
      continue;
    }
    // A sampler fills eight zero bytes but uses up a single entry of values. The two cursors move
    // by different steps here, and both must move for the members after it to land right.
    if (element.IsSampler()) {
      std::memset(out, 0, 8);
      out += 8;
      ++next;
      continue;
    }
    for (int c = 0; c < element.Components(); ++c) {
      // A list shorter than the type reads as default scalars from there on. The words are still
      // written and out still advances, so the bytes covered depend on the type alone.
      const compiler::Scalar s = next < values.size() ? values[next] : compiler::Scalar{};
      ++next;
      int32_t word = 0;
      switch (element.ComponentBase()) {
        case BaseType::Float: std::memcpy(&word, &s.f, 4); break;
        case BaseType::Bool: word = s.b ? 1 : 0; break;
        case BaseType::Int: word = s.i; break;
        default: word = 0; break;  // primitives: only the null primitive is a constant
      }
      // out is a byte pointer with no promised alignment, so the word is copied rather than stored
      // through a cast pointer.
      std::memcpy(out, &word, 4);
      out += 4;
    }
  }
}

// The initialiser constant of a variable declared with symbol, or null.
const ConstantValue* InitialiserOf(const compiler::LinkedStage& stage, const compiler::Symbol* symbol) {
  // Symbols are compared by address, so an equally named variable with another symbol does not
  // match. A matching declarator without a constant initialiser is passed over and the search goes
  // on. The result points into the stage's declarations and is valid only as long as they are.
  for (const auto& unit : stage.units)
    for (const compiler::TopLevel& item : unit->items) {
      if (item.kind != compiler::TopLevel::Kind::Variables) continue;
      for (const compiler::Declarator& d : item.variables->declarators)
        if (d.symbol == symbol && d.initializer && d.initializer->constant) return &*d.initializer->constant;
    }
  return nullptr;
}

// Calls visit(item) for every uniform block declaration of a stage, in
// declaration order.
template <typename Visit>
void ForEachBlock(const compiler::LinkedStage& stage, Visit visit) {
  // One name can be visited several times, from several units or stages. The callers drop the
  // repeats.
  for (const auto& unit : stage.units)
    for (const compiler::TopLevel& item : unit->items)
      if (item.kind == compiler::TopLevel::Kind::Struct && item.structure->block && item.structure->info) visit(item);
}

// Appends to a list that may already hold another stage's blocks. BlockLayouts relies on this: it
// passes the same list for both stages, and a name keeps the index it got first.
void AddBlocks(const compiler::LinkedStage& stage, std::vector<BlockLayout>& blocks) {
  ForEachBlock(stage, [&](const compiler::TopLevel& item) {
    // A later declaration of a known name is dropped whole, without comparing its members to the
    // first one's.
    if (BlockIndex(blocks, item.structure->name) >= 0) return;
    BlockLayout block;
    block.name = item.structure->name;
    for (const compiler::Member& member : item.structure->info->members) {
      // The offset is the total before this member is added. A vec3 followed by float[4] gets
      // offsets 0 and 12, elementBytes 12 and 4, and declaredBytes ends at 28.
      BlockMemberLayout layout{member.name, member.type, block.declaredBytes, compiler::SizeInBytes(member.type.Element())};
      block.declaredBytes += compiler::SizeInBytes(member.type);
      block.members.push_back(layout);
    }
    blocks.push_back(std::move(block));
  });
}

// The vertex stage's declarators of one storage kind, the first of each name.
std::vector<const compiler::Declarator*> VertexDeclarations(const compiler::LinkedProgram& program, compiler::Symbol::Storage storage) {
  std::vector<const compiler::Declarator*> found;
  // Without a vertex stage the list is empty, so there are no attributes and the vertex record
  // holds just the tracing stage's varyings.
  if (!program.vertex.present) return found;
  for (const auto& unit : program.vertex.units)
    for (const compiler::TopLevel& item : unit->items) {
      if (item.kind != compiler::TopLevel::Kind::Variables) continue;
      for (const compiler::Declarator& d : item.variables->declarators) {
        if (d.symbol == nullptr || d.symbol->storage != storage) continue;
        // Compares by name, since units that repeat a declaration have declarators of their own.
        // The pointers kept refer into the program and must not outlive it.
        if (std::none_of(found.begin(), found.end(), [&](const compiler::Declarator* f) { return f->name == d.name; }))
          found.push_back(&d);
      }
    }
  return found;
}

// The size is the packed size of the declared type. AttributeRecord replaces it afterwards,
// because its slots have a fixed width.
compiler::VariableLayout LayoutOf(const compiler::Declarator& d, long long offset) {
  compiler::VariableLayout layout;
  layout.name = d.name;
  layout.type = d.type;
  layout.typeName = compiler::TypeName(d.type);
  layout.size = compiler::SizeInBytes(d.type);
  layout.offset = offset;
  layout.symbol = d.symbol;
  return layout;
}

}  // namespace

std::vector<BlockLayout> BlockLayouts(const compiler::LinkedProgram& program) {
  std::vector<BlockLayout> blocks;
  if (program.vertex.present) AddBlocks(program.vertex, blocks);
  AddBlocks(program.tracing, blocks);
  return blocks;
}

std::vector<std::string_view> BlockNames(const compiler::LinkedProgram& program) {
  std::vector<std::string_view> names;
  auto add = [&](const compiler::TopLevel& item) {
    const std::string_view name = item.structure->name;
    // The same stage order and the same first-of-a-name rule as AddBlocks, so index i means the
    // same block in both lists. A change to either rule has to be made in both places.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  if (program.vertex.present) ForEachBlock(program.vertex, add);
  ForEachBlock(program.tracing, add);
  return names;
}

int BlockIndex(const std::vector<BlockLayout>& blocks, const std::string& name) {
  for (size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

// The end of the tracing stage's varyings in the vertex record.
long long TracingVaryingBytes(const compiler::LinkedProgram& program) {
  long long bytes = 0;
  // Takes the furthest end instead of adding sizes, so the varyings need not be sorted by offset.
  // Offsets 0 and 12 with sizes 12 and 8 give 20; no varyings give 0.
  for (const compiler::VariableLayout& v : program.varyings) bytes = std::max(bytes, v.offset + v.size);
  return bytes;
}

// The varyings only the vertex stage declares, in order of first declaration.
std::vector<const compiler::Declarator*> VertexOnlyVaryings(const compiler::LinkedProgram& program) {
  std::vector<const compiler::Declarator*> found = VertexDeclarations(program, compiler::Symbol::Storage::Varying);
  // remove_if keeps the order of what remains, which fixes the offsets VertexRecord hands out.
  found.erase(std::remove_if(found.begin(), found.end(),
                             [&](const compiler::Declarator* d) {
                               return std::any_of(program.varyings.begin(), program.varyings.end(),
                                                  [&](const compiler::VariableLayout& v) { return v.name == d->name; });
                             }),
              found.end());
  return found;
}

}  // namespace

VertexRecordLayout VertexRecord(const compiler::LinkedProgram& program) {
  VertexRecordLayout record;
  // The tracing stage's layouts are copied with their offsets untouched; additions go behind their
  // end.
  record.varyings = program.varyings;
  record.bytes = TracingVaryingBytes(program);
  for (const compiler::Declarator* d : VertexOnlyVaryings(program)) {
    // The new varying starts at the current end. With 20 bytes so far, a vec2 gets offset 20 and
    // the record grows to 28.
    record.varyings.push_back(LayoutOf(*d, record.bytes));
    record.bytes += record.varyings.back().size;
  }
  return record;
}

long long VertexRecordBytes(const compiler::LinkedProgram& program) {
  long long bytes = TracingVaryingBytes(program);
  // Adds the same SizeInBytes that LayoutOf stores as the size, over the same list, so the total
  // equals the one VertexRecord reaches.
  for (const compiler::Declarator* d : VertexOnlyVaryings(program)) bytes += compiler::SizeInBytes(d->type);
  return bytes;
}

std::vector<const compiler::Declarator*> AttributeDeclarations(const compiler::LinkedProgram& program) {
  return VertexDeclarations(program, compiler::Symbol::Storage::Attribute);
}

std::vector<compiler::VariableLayout> AttributeRecord(const compiler::LinkedProgram& program) {
  std::vector<compiler::VariableLayout> attributes;
  for (const compiler::Declarator* d : AttributeDeclarations(program)) {
    // The count before the push is the slot number, so the third attribute starts at byte 32.
    attributes.push_back(LayoutOf(*d, static_cast<long long>(attributes.size()) * kAttributeBytes));
    // LayoutOf set the packed size, 8 for a vec2, but a slot takes 16 bytes whatever the type.
    attributes.back().size = kAttributeBytes;
  }
  return attributes;
}

void WriteConstant(const ConstantValue& value, uint8_t* out) {
  size_t next = 0;
  // WriteValue advances this function's own copy of out; the caller's pointer stays at the start
  // of the value.
  WriteValue(value.type, value.values, next, out);
}

std::vector<uint8_t> InitialGlobals(const compiler::LinkedStage& stage) {
  std::vector<uint8_t> image(static_cast<size_t>(stage.globalBytes), 0);
  for (const compiler::VariableLayout& global : stage.globals) {
    // Layouts without a symbol and those of another storage kind keep the zeros the image was
    // filled with.
    if (global.symbol == nullptr || global.symbol->storage != compiler::Symbol::Storage::Global) continue;
    if (const ConstantValue* initial = InitialiserOf(stage, global.symbol))
      WriteConstant(*initial, image.data() + global.offset);
  }
  return image;
}

namespace {

// The constant initialisers of a stage's uniforms by name, the last met in
// unit and item order where several units declare one (the linker made sure
// they agree).
std::unordered_map<std::string_view, const ConstantValue*> UniformInitialisers(const compiler::LinkedStage& stage) {
  // The keys are views of the declarators' names and the values point at their constants, so the
  // map must not outlive the program.
  std::unordered_map<std::string_view, const ConstantValue*> initialisers;
  if (!stage.present) return initialisers;
  for (const auto& unit : stage.units)
    for (const compiler::TopLevel& item : unit->items) {
      if (item.kind != compiler::TopLevel::Kind::Variables) continue;
      for (const compiler::Declarator& d : item.variables->declarators)
        if (d.symbol != nullptr && d.initializer && d.initializer->constant &&
            (d.symbol->storage == compiler::Symbol::Storage::Uniform ||
             d.symbol->storage == compiler::Symbol::Storage::MutableUniform))
          initialisers[d.name] = &*d.initializer->constant;
    }
  return initialisers;
}

}  // namespace

// Runs for every drawn primitive at every frame: one walk of each stage's
// declarations, not one per uniform.
std::vector<uint8_t> DefaultUniforms(const compiler::LinkedProgram& program) {
  std::vector<uint8_t> image(static_cast<size_t>(program.uniformBytes), 0);
  // With no uniforms neither stage is walked; the image still has uniformBytes bytes.
  if (program.uniforms.empty()) return image;
  // The vertex stage's initialiser first, then the tracing stage's.
  const std::unordered_map<std::string_view, const ConstantValue*> stages[] = {UniformInitialisers(program.vertex),
                                                                               UniformInitialisers(program.tracing)};
  for (const compiler::VariableLayout& uniform : program.uniforms)
    for (const auto& initialisers : stages) {
      auto found = initialisers.find(uniform.name);
      if (found == initialisers.end()) continue;
      WriteConstant(*found->second, image.data() + uniform.offset);
      // Without the break the tracing stage's constant would overwrite the vertex stage's. A
      // uniform found in neither map stays zero.
      break;
    }
  return image;
}

std::vector<UniformCopy> MutableUniformCopies(const compiler::LinkedProgram& program, const compiler::LinkedStage& stage) {
  std::vector<UniformCopy> copies;
  for (const compiler::VariableLayout& global : stage.globals) {
    if (global.symbol == nullptr || global.symbol->storage != compiler::Symbol::Storage::MutableUniform) continue;
    // Uniform and global are paired by name. A mutable uniform with no partner in the uniform
    // block gets no copy and starts from the zeros of InitialGlobals. The byte count is the
    // global's size.
    for (const compiler::VariableLayout& uniform : program.uniforms)
      if (uniform.name == global.name) copies.push_back({uniform.offset, global.offset, global.size});
  }
  return copies;
}

}  // namespace quarvel::jit
