// The link of one program: stage split, calls per stage, variables merged by
// name, layouts, content hash and the context's ray attributes.
#include "compiler/Linker.h"

#include "compiler/Checker.h"
#include "compiler/CodeKey.h"
#include "compiler/LinkerCalls.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace quarvel::compiler {
namespace {

// Merges the checked units of one program into a LinkedProgram. LinkUnits splits the inputs into a
// vertex and a tracing stage, has the calls of each resolved, merges each stage's variables by
// name and packs them into storage areas. Uniforms are then joined across both stages, varyings
// matched, ray attributes placed through the shared registry, and facts and keys made from the
// filled program. The steps build on one another, so their order matters. A LinkError thrown on
// the way ends up as the log, with no program.
const char* StorageName(Symbol::Storage storage) {
  switch (storage) {
    case Symbol::Storage::Uniform: return "uniform";
    case Symbol::Storage::MutableUniform: return "mutable uniform";
    case Symbol::Storage::Attribute: return "attribute";
    case Symbol::Storage::Varying: return "varying";
    case Symbol::Storage::RayAttribute: return "ray attribute";
    default: return "global";
  }
}

// Floats are compared by their bits: two NaNs of the same pattern count as equal, while 0.0 and
// -0.0 count as different.
bool SameConstant(const ConstantValue& a, const ConstantValue& b) {
  if (a.values.size() != b.values.size()) return false;
  for (size_t i = 0; i < a.values.size(); ++i)
    if (a.values[i].i != b.values[i].i || a.values[i].b != b.values[i].b ||
        std::memcmp(&a.values[i].f, &b.values[i].f, sizeof(float)) != 0)
      return false;
  return true;
}

// One variable of a stage as the units declare it.
struct Merged {
  VariableLayout layout;
  Symbol::Storage storage = Symbol::Storage::Global;
  std::string shader;  // the first shader that declares it
  const Expr* initializer = nullptr;
  std::string initializerShader;
  // Every unit's own declaration of the variable, so that LayOutGlobals can lead each of them to
  // the one shared slot.
  std::vector<const Symbol*> symbols;
};

struct StageVariables {
  std::vector<Merged> list;  // in order of first declaration
  // Positions in list by name: views of the units' declarators' names,
  // which the link's units keep.
  std::unordered_map<std::string_view, size_t> index;

  // The pointer refers into list, so it holds only while nothing more is added.
  const Merged* Find(const std::string& name) const {
    auto it = index.find(name);
    return it == index.end() ? nullptr : &list[it->second];
  }
};

// Goes through the units in link order. The first declaration of a name makes the entry; later
// ones must agree with it in storage and type, and may add an initialiser if none was seen yet.
StageVariables MergeVariables(const LinkedStage& stage) {
  StageVariables merged;
  for (size_t u = 0; u < stage.units.size(); ++u) {
    const std::string& shader = stage.shaderNames[u];
    for (const TopLevel& item : stage.units[u]->items) {
      if (item.kind != TopLevel::Kind::Variables) continue;
      for (const Declarator& d : item.variables->declarators) {
        const Symbol* symbol = d.symbol;
        if (symbol == nullptr || symbol->storage == Symbol::Storage::Const) continue;  // constants are per unit
        // The position stored is the one the new entry gets from the push_back below; nothing may
        // be added to list in between.
        auto [at, added] = merged.index.try_emplace(d.name, merged.list.size());
        if (added) {
          Merged m;
          m.layout.name = d.name;
          m.layout.type = d.type;
          m.layout.typeName = TypeName(d.type);
          m.layout.size = SizeInBytes(d.type);
          m.layout.symbol = symbol;
          m.storage = symbol->storage;
          m.shader = shader;
          m.symbols.push_back(symbol);
          if (d.initializer) {
            m.initializer = d.initializer.get();
            m.initializerShader = shader;
          }
          merged.list.push_back(std::move(m));
          continue;
        }
        Merged* seen = &merged.list[at->second];
        if (seen->storage != symbol->storage)
          throw LinkError(Quote(d.name) + " is a " + StorageName(seen->storage) + " in shader " + Quote(seen->shader) +
                          " and a " + StorageName(symbol->storage) + " in shader " + Quote(shader));
        if (seen->layout.typeName != TypeName(d.type))
          throw LinkError(std::string(StorageName(symbol->storage)) + " " + Quote(d.name) + " is " +
                          seen->layout.typeName + " in shader " + Quote(seen->shader) + " and " + TypeName(d.type) +
                          " in shader " + Quote(shader));
        seen->symbols.push_back(symbol);
        if (!d.initializer) continue;
        // The first initialiser wins and its symbol replaces that of the first declaration. With
        // "float k;" in one unit and "float k = 2.0;" in two others, the third is accepted because
        // its constant is equal; 3.0 there would fail. Two initialisers that are not both
        // constants are refused, since they cannot be compared.
        if (seen->initializer == nullptr) {
          seen->initializer = d.initializer.get();
          seen->initializerShader = shader;
          seen->layout.symbol = symbol;
        } else if (!seen->initializer->constant || !d.initializer->constant ||
                   !SameConstant(*seen->initializer->constant, *d.initializer->constant)) {
          throw LinkError(Quote(d.name) + " : initialized differently in shaders " + Quote(seen->initializerShader) +
                          " and " + Quote(shader));
        }
      }
    }
  }
  return merged;
}

// Places the layouts end to end in the order given, without alignment gaps: sizes 12, 4 and 16 get
// offsets 0, 12 and 16, and bytes becomes 32. The total starts again from zero, so anything added
// to it earlier is lost.
std::vector<VariableLayout> Pack(std::vector<VariableLayout> layouts, long long& bytes) {
  bytes = 0;
  for (VariableLayout& layout : layouts) {
    layout.offset = bytes;
    bytes += layout.size;
  }
  return layouts;
}

// Uniforms that hold a vec3 or ivec3 (or an array of them) end 4 bytes after
// their last value, so that generated code may read any of those vectors as
// one 16-byte load (jit/CodeGen.cpp, Generator::Load), even the last one.
long long UniformReadPadding(const std::vector<VariableLayout>& uniforms) {
  const bool any = std::any_of(uniforms.begin(), uniforms.end(), [](const VariableLayout& uniform) {
    return uniform.type.size == 3 && (uniform.type.base == BaseType::Float || uniform.type.base == BaseType::Int);
  });
  // A 16-byte load of a 12-byte vector touches 4 bytes more; a lone vec3 thus makes the area 16
  // bytes instead of 12.
  return any ? 4 : 0;
}

void LayOutGlobals(LinkedStage& stage, const StageVariables& variables, const std::string& stageName) {
  for (const Merged& m : variables.list) {
    if (m.storage != Symbol::Storage::Global && m.storage != Symbol::Storage::MutableUniform) continue;
    // The slot is the index the push_back below will fill, so this must come before it. Pack keeps
    // the order, and the slots stay valid.
    for (const Symbol* symbol : m.symbols) stage.globalSlot[symbol] = stage.globals.size();
    stage.globals.push_back(m.layout);
  }
  stage.globals = Pack(std::move(stage.globals), stage.globalBytes);
  if (stage.globalBytes > kMaxGlobalBytes)
    throw LinkError("the globals of the " + stageName + " stage are larger than 64 KiB");
}

// FNV-1a over the text of the program.
void Hash(uint64_t& hash, std::string_view text) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // An extra step closes each text, so that "ab" followed by "c" does not hash like "a" followed
  // by "bc".
  hash ^= 0xff;
  hash *= 1099511628211ull;
}

struct Split {
  // Both lists point into the caller's inputs, which must outlive the split.
  std::vector<const LinkInput*> vertex;
  std::vector<const LinkInput*> tracing;
};

Split SplitStages(const std::vector<LinkInput>& inputs) {
  Split split;
  for (const LinkInput& input : inputs) {
    if (input.kind == ShaderKind::Vertex) {
      split.vertex.push_back(&input);
      continue;
    }
    // Comparing with the first tracing shader is enough, because every one accepted before had its
    // kind.
    if (!split.tracing.empty() && split.tracing.front()->kind != input.kind)
      throw LinkError(std::string("shaders of different kinds (") + KindName(split.tracing.front()->kind) + " and " +
                      KindName(input.kind) + ") in one program");
    split.tracing.push_back(&input);
  }
  if (split.tracing.empty()) throw LinkError("the program has no ray, frame or prefix ray shader");
  if (!split.vertex.empty() && split.tracing.front()->kind != ShaderKind::Ray)
    throw LinkError(std::string("a vertex shader goes only with ray shaders, not with ") +
                    KindName(split.tracing.front()->kind) + " shaders");
  return split;
}

// Copies the shared pointers, so the program keeps its units alive by itself. units and
// shaderNames grow together, as an index into one is used for the other.
void FillStage(LinkedStage& stage, const std::vector<const LinkInput*>& inputs) {
  stage.present = !inputs.empty();
  if (!stage.present) return;
  stage.kind = inputs.front()->kind;
  for (const LinkInput* input : inputs) {
    stage.units.push_back(input->unit);
    stage.shaderNames.push_back(input->shaderName);
  }
}

}  // namespace

// Only LinkError is turned into a log; any other exception passes to the caller. The program is
// handed to the output as the last step, so a failed link never shows a partly filled one.
LinkOutput LinkUnits(const std::vector<LinkInput>& inputs, const std::map<std::string, int>& uniformLocations,
                     RayAttributeRegistry& registry) {
  LinkOutput output;
  try {
    auto program = std::make_shared<LinkedProgram>();
    const Split split = SplitStages(inputs);
    FillStage(program->vertex, split.vertex);
    FillStage(program->tracing, split.tracing);
    const std::string tracingName = KindName(program->tracing.kind);

    // Stays empty without a vertex stage, so the uniform loop and the varying lookup below need no
    // special case.
    StageVariables vertexVariables;
    if (program->vertex.present) {
      // Calls come first: a stage without 'main' or with an unresolved call fails here before its
      // variables are looked at.
      LinkCalls(program->vertex, "vertex", false);
      vertexVariables = MergeVariables(program->vertex);
      LayOutGlobals(program->vertex, vertexVariables, "vertex");
    }
    LinkCalls(program->tracing, tracingName, true);
    StageVariables tracingVariables = MergeVariables(program->tracing);
    LayOutGlobals(program->tracing, tracingVariables, tracingName);

    // Uniforms are one across both stages; they are laid out in location order.
    std::vector<VariableLayout> uniforms;
    std::unordered_map<std::string_view, size_t> uniformIndex;  // views of the merged names
    for (StageVariables* variables : {&vertexVariables, &tracingVariables})
      for (const Merged& m : variables->list) {
        // A mutable uniform is laid out twice: here among the uniforms, and in the globals of each
        // stage that declares it.
        if (m.storage != Symbol::Storage::Uniform && m.storage != Symbol::Storage::MutableUniform) continue;
        auto [at, added] = uniformIndex.try_emplace(m.layout.name, uniforms.size());
        if (added) {
          uniforms.push_back(m.layout);
          auto location = uniformLocations.find(m.layout.name);
          // A name the caller gave no location stays in the program with -1 rather than failing
          // the link.
          uniforms.back().location = location == uniformLocations.end() ? -1 : location->second;
        } else if (uniforms[at->second].typeName != m.layout.typeName) {
          throw LinkError("uniform " + Quote(m.layout.name) + " is " + uniforms[at->second].typeName +
                          " in the vertex stage and " + m.layout.typeName + " in the " + tracingName + " stage");
        }
      }
    // Names without a location (none when the object model links) go last, in declaration order.
    std::stable_sort(uniforms.begin(), uniforms.end(), [](const VariableLayout& a, const VariableLayout& b) {
      // The cast turns -1 into the largest unsigned value, so uniforms without a location sort
      // after all others, and the stable sort keeps their order.
      return static_cast<unsigned>(a.location) < static_cast<unsigned>(b.location);
    });
    program->uniforms = std::move(uniforms);
    program->uniforms = Pack(std::move(program->uniforms), program->uniformBytes);
    // The padding must be added after Pack, which sets the total anew.
    program->uniformBytes += UniformReadPadding(program->uniforms);

    // Varyings: the tracing stage reads what the vertex stage writes, with the same type.
    for (const Merged& m : tracingVariables.list) {
      if (m.storage != Symbol::Storage::Varying) continue;
      // Types are compared only when both stages declare the name as a varying; one that the
      // vertex stage lacks still gets its place.
      if (const Merged* written = vertexVariables.Find(m.layout.name)) {
        if (written->storage == Symbol::Storage::Varying && written->layout.typeName != m.layout.typeName)
          throw LinkError("varying " + Quote(m.layout.name) + " is " + written->layout.typeName + " in shader " +
                          Quote(written->shader) + " and " + m.layout.typeName + " in shader " + Quote(m.shader));
      }
      program->varyings.push_back(m.layout);
    }
    long long varyingBytes = 0;
    program->varyings = Pack(std::move(program->varyings), varyingBytes);

    // Ray attributes take the context's payload offsets.
    std::vector<RayAttributeRegistry::Entry> attributes;
    for (const Merged& m : tracingVariables.list)
      if (m.storage == Symbol::Storage::RayAttribute)
        attributes.push_back({m.layout.name, m.layout.typeName, m.layout.size, 0});
    // All attributes are checked before any is added, so a conflict returns with this program's
    // attributes kept out of the registry. The conflict text becomes the log as it stands.
    const std::string conflict = registry.Check(attributes);
    if (!conflict.empty()) {
      output.log = conflict;
      return output;
    }
    registry.Add(attributes);
    for (const Merged& m : tracingVariables.list) {
      if (m.storage != Symbol::Storage::RayAttribute) continue;
      VariableLayout layout = m.layout;
      // The offset comes from the registry, not from this program's own packing, which is why the
      // lookup has to follow Add.
      layout.offset = registry.Find(m.layout.name)->offset;
      program->rayAttributes.push_back(layout);
    }

    // The fact functions follow calls through definitionOf, so they need the stages as LinkCalls
    // left them.
    const SetupFacts facts = FactsOfSetup(program->tracing);
    program->setupWritesGlobals = facts.writesGlobals;
    program->setupReadsFrameBuiltins = facts.readsFrameBuiltins;
    program->setupReadsTextures = facts.readsTextures;
    const std::set<std::string> varyingsRead = VaryingsReadByMain(program->tracing);
    program->varyingsRead.assign(varyingsRead.begin(), varyingsRead.end());
    const std::set<std::string> builtinsRead = BuiltinsReadByMain(program->tracing);
    program->builtinsRead.assign(builtinsRead.begin(), builtinsRead.end());
    const VertexFacts vertexFacts = FactsOfVertexStage(program->vertex);
    program->vertexUniforms.assign(vertexFacts.uniforms.begin(), vertexFacts.uniforms.end());
    program->vertexBlocks.assign(vertexFacts.blocks.begin(), vertexFacts.blocks.end());
    program->vertexReadsTextures = vertexFacts.readsTextures;
    program->vertexReadsTransform = vertexFacts.readsTransform;

    for (const LinkInput& input : inputs) program->sources.emplace_back(input.kind, input.source);
    // The key is made from the program itself, so the layouts and facts above must be complete by
    // now.
    program->codeKey = CodeKeyOf(inputs, *program);
    program->codeHash = HashText(program->codeKey);
    output.program = std::move(program);
  } catch (const LinkError& error) {
    output.log = std::string("ERROR: Link: ") + error.what() + "\n";
  }
  return output;
}

uint64_t LinkedProgram::ContentHash() const {
  uint64_t hash = 14695981039346656037ull;
  for (const auto& [kind, text] : sources) {
    Hash(hash, KindName(kind));
    Hash(hash, text != nullptr ? std::string_view(*text) : std::string_view());
  }
  // Name and number are hashed together, so moving an attribute or giving a uniform another
  // location changes the hash even when the texts are the same.
  for (const VariableLayout& layout : rayAttributes) Hash(hash, layout.name + "@" + std::to_string(layout.offset));
  for (const VariableLayout& layout : uniforms) Hash(hash, layout.name + "@" + std::to_string(layout.location));
  return hash;
}

}  // namespace quarvel::compiler
