// Program objects: attach, detach, link and the interface lookups.
// Linking keeps every declared uniform, uniform block and attribute; a name
// keeps the location it was given over later links of the same program.
#include "Context.h"
#include "compiler/Compiler.h"
#include "compiler/LinkedProgram.h"
#include "compiler/Linker.h"
#include "frame/RuntimeLoader.h"

#include <algorithm>

namespace quarvel {
namespace {

// Without a current context this returns null before it touches the tables, so callers need to
// test only the returned pointer. An unknown handle also returns null, with QV_INVALID_OPERATION
// recorded.
Program* ProgramOrFail(const Api& api, _QVprogram* handle) {
  if (!api) return nullptr;
  Program* program = api->FindProgram(FromHandle(handle));
  if (program == nullptr) api.Fail(QV_INVALID_OPERATION);
  return program;
}

// Removes the shader from the program and frees it when it was deleted meanwhile.
void Detach(Context& ctx, Program& program, uint32_t shaderId) {
  auto it = std::find(program.shaders.begin(), program.shaders.end(), shaderId);
  if (it == program.shaders.end()) return;
  // The id leaves the program's list before the shader is looked up. qvDeleteProgram depends on
  // this: its loop detaches the last entry until the list is empty, and would not end if an entry
  // could stay.
  program.shaders.erase(it);
  auto shader = ctx.shaders.find(shaderId);
  if (shader == ctx.shaders.end()) return;
  // A shader attached to two programs and then deleted survives the first detach (count 2 to 1)
  // and is freed by the second (1 to 0). One that was not deleted stays in the table at count 0.
  if (--shader->second.attachCount == 0 && shader->second.deletePending) ctx.shaders.erase(shader);
}

// Gives the type as the link log shows it: "float[4]" for an array of four, plain "float" for a
// size of 1 or less.
std::string Describe(const Declaration& d) {
  return d.typeName + (d.arraySize > 1 ? "[" + std::to_string(d.arraySize) + "]" : "");
}

// Members must agree in order as well as in type, name and array size. The blocks' own names are
// not compared, since the caller has already matched them.
bool SameBlock(const BlockDeclaration& a, const BlockDeclaration& b) {
  if (a.members.size() != b.members.size()) return false;
  for (size_t i = 0; i < a.members.size(); ++i)
    if (a.members[i].typeName != b.members[i].typeName || a.members[i].name != b.members[i].name ||
        a.members[i].arraySize != b.members[i].arraySize)
      return false;
  return true;
}

// Adds one declaration to the merged list; a second declaration of the name must agree.
bool Merge(std::vector<Declaration>& merged, const Declaration& d, const char* kind, std::string& log) {
  for (const Declaration& seen : merged) {
    if (seen.name != d.name) continue;
    // The same declaration in several shaders is kept once, at the place where it was first seen.
    // That order decides which new location each name gets.
    if (seen.typeName == d.typeName && seen.arraySize == d.arraySize) return true;
    log = std::string("ERROR: Link: ") + kind + " '" + d.name + "' is declared as " + Describe(seen) + " and as " +
          Describe(d) + "\n";
    return false;
  }
  merged.push_back(d);
  return true;
}

// A new name gets the number of names known so far. As names are never removed, locations stay
// dense and unique: with a at 0 and b at 1, c gets 2. If a later link drops b, its 1 stays
// reserved and b gets it back when it is declared again.
int LocationFor(std::map<std::string, int>& locations, const std::string& name) {
  auto it = locations.find(name);
  if (it != locations.end()) return it->second;
  const int location = static_cast<int>(locations.size());
  locations[name] = location;
  return location;
}

// Works in two passes over the attached shaders: the first merges their declarations and finds
// conflicts, the second collects their units for the linker. Until the linker has succeeded, only
// the program's log is changed. Each failure leaves its reason there and returns false; clearing
// what the previous link left is up to qvLinkProgram.
bool Link(Context& ctx, Program& program) {
  std::string injected;
  if (TakeFailure(&TestSettings::failNextLink, &TestSettings::linkLog, injected)) {
    program.log = injected;
    return false;
  }
  if (program.shaders.empty()) {
    program.log = "ERROR: Link: no shaders attached\n";
    return false;
  }
  std::vector<Declaration> uniforms;
  std::vector<Declaration> attributes;
  std::vector<BlockDeclaration> blocks;
  for (uint32_t id : program.shaders) {
    // at() finds an attached shader even after it was deleted, because a shader stays in the table
    // until its last detach.
    const Shader& shader = ctx.shaders.at(id);
    if (!shader.compiled || !shader.unit) {
      program.log = "ERROR: Link: shader '" + shader.name + "' is not compiled\n";
      return false;
    }
    for (const Declaration& d : shader.declarations.uniforms)
      if (!Merge(uniforms, d, "uniform", program.log)) return false;
    for (const Declaration& d : shader.declarations.attributes)
      if (!Merge(attributes, d, "attribute", program.log)) return false;
    for (const BlockDeclaration& block : shader.declarations.blocks) {
      auto seen = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.name == block.name; });
      if (seen == blocks.end()) {
        blocks.push_back(block);
      } else if (!SameBlock(*seen, block)) {
        program.log = "ERROR: Link: uniform block '" + block.name + "' is declared differently\n";
        return false;
      }
    }
  }
  // Locations are given for good only when the link succeeds.
  std::map<std::string, int> uniformLocations = program.uniformLocations;
  // New names get their locations in a copy, since the linker needs them as input but may still
  // fail. Names from earlier links are in the copy too and keep their numbers.
  for (const Declaration& d : uniforms) LocationFor(uniformLocations, d.name);
  std::vector<compiler::LinkInput> inputs;
  for (uint32_t id : program.shaders) {
    const Shader& shader = ctx.shaders.at(id);
    std::shared_ptr<const compiler::Unit> unit = shader.unit;
    // What links is what compiled: the text the unit was made from, shared.
    const std::shared_ptr<const ShaderText>& text = shader.compiledText;
    // Shaders of one source share their checked unit; the link tells the
    // shaders apart by their units' declarations, so a second one gets its own.
    if (unit && text &&
        std::any_of(inputs.begin(), inputs.end(), [&](const compiler::LinkInput& in) { return in.unit == unit; }))
      unit = compiler::CompileUnit(text->Strings(), ShaderKindOf(shader.type)).unit;
    // The first pass has checked the shader's own unit; this also catches a second compile just
    // above that gave no unit.
    if (!unit || !text) {
      program.log = "ERROR: Link: shader '" + shader.name + "' is not compiled\n";
      return false;
    }
    // The source pointer points at the joined string but shares ownership of the whole ShaderText,
    // so the text stays alive without a copy even if the shader gets a new source.
    inputs.push_back(compiler::LinkInput{shader.name, ShaderKindOf(shader.type),
                                         std::shared_ptr<const std::string>(text, &text->joined), std::move(unit)});
  }
  compiler::LinkOutput output = ctx.links.Link(inputs, uniformLocations, ctx.rayAttributes);
  if (!output.program) {
    program.log = std::move(output.log);
    return false;
  }
  // From here on the link has succeeded and the program takes over the results. The maps of the
  // previous link are emptied first, so that names no longer declared stop being found, while
  // their locations stay reserved.
  program.code = std::move(output.program);
  program.uniformLocations = std::move(uniformLocations);
  program.uniforms.clear();
  program.attributes.clear();
  program.blocks.clear();
  for (const Declaration& d : uniforms)
    program.uniforms[LocationFor(program.uniformLocations, d.name)] = LinkedUniform{d, ValueTypeOf(d.typeName)};
  // Attribute locations and block indices are handed out directly in the program's own maps, as no
  // failure can be returned after this point.
  for (const Declaration& d : attributes) program.attributes[LocationFor(program.attribLocations, d.name)] = d;
  // A new map is made for each link instead of changing the shared one, so a snapshot that holds
  // the old map is not affected by a relink.
  program.linkedAttribLocations = std::make_shared<const std::map<std::string, int>>(program.attribLocations);
  for (const BlockDeclaration& b : blocks) program.blocks[LocationFor(program.blockIndices, b.name)] = b;
  program.log.clear();
  return true;
}

// The location of name ("x" or "x[0]") among the linked entries, or -1.
template <class Map>
QVint Lookup(const Api& api, const Program& program, const char* name, const std::map<std::string, int>& locations,
             const Map& linked) {
  if (!program.linked) {
    api.Fail(QV_INVALID_OPERATION);
    return -1;
  }
  // A null name is treated like an unknown one: the result is -1 and no error is recorded.
  if (name == nullptr) return -1;
  std::string key = name;
  // "x[0]" has 4 characters and is cut to "x", the name under which an array is stored. Other
  // indices such as "x[1]" are not cut, and a bare "[0]" is too short to be.
  if (key.size() > 3 && key.compare(key.size() - 3, 3, "[0]") == 0) key.resize(key.size() - 3);
  auto it = locations.find(key);
  // A known location is not enough: locations outlive relinks, so a name that only an earlier link
  // declared still has one but is missing from linked.
  if (it == locations.end() || !linked.count(it->second)) return -1;
  return it->second;
}

}  // namespace

// Hands over the programs that were linked before the runtime had loaded. It is called by the next
// link that finds the runtime and by each frame with work, where the context's mutex is held
// around it because it empties the context's list.
void PrepareWaitingPrograms(Context& ctx, IRuntime& runtime) {
  std::vector<uint32_t> waiting;
  waiting.swap(ctx.programsToPrepare);
  for (const uint32_t id : waiting) {
    // The list holds ids, so each program is looked up afresh: it may have been deleted or have
    // failed a relink since. If it was linked again, its newest code is the one prepared.
    const Program* program = ctx.FindProgram(id);
    if (program != nullptr && program->linked && program->code)
      runtime.PrepareProgram(ctx.id, id, program->code, ctx.quickFirstCode);
  }
}

}  // namespace quarvel

using namespace quarvel;

extern "C" {

_QVprogram* qvCreateProgram(void) {
  Api api;
  if (!api) return nullptr;
  _QVprogram* handle = nullptr;
  Guarded([&] {
    const uint32_t id = NewId();
    api->programs[id] = Program();
    // The handle is set last and stays null until the program is in the table.
    handle = ToHandle<_QVprogram>(id);
  });
  return handle;
}

void qvAttachShader(_QVprogram* programHandle, _QVshader* shaderHandle) {
  Api api;
  Program* program = ProgramOrFail(api, programHandle);
  if (program == nullptr) return;
  const uint32_t shaderId = FromHandle(shaderHandle);
  // A shader may be attached before it has compiled; Link checks that when it runs.
  Shader* shader = api->FindLiveShader(shaderId);
  if (shader == nullptr) return;  // dead shader handle: silently nothing
  if (std::find(program->shaders.begin(), program->shaders.end(), shaderId) != program->shaders.end())
    return api.Fail(QV_INVALID_OPERATION);
  Guarded([&] {
    program->shaders.push_back(shaderId);
    ++shader->attachCount;
  });
}

void qvDetachShader(_QVprogram* programHandle, _QVshader* shaderHandle) {
  Api api;
  Program* program = ProgramOrFail(api, programHandle);
  if (program == nullptr) return;
  const uint32_t shaderId = FromHandle(shaderHandle);
  // This asks the table itself, so a shader that was deleted while attached can still be detached,
  // which is what finally frees it.
  if (!api->shaders.count(shaderId)) return;  // already freed: silently nothing
  if (std::find(program->shaders.begin(), program->shaders.end(), shaderId) == program->shaders.end())
    return api.Fail(QV_INVALID_OPERATION);
  Detach(*api, *program, shaderId);
}

void qvLinkProgram(_QVprogram* handle) {
  Api api;
  Program* program = ProgramOrFail(api, handle);
  if (program == nullptr) return;
  // Code made for the last link is not needed any more (an identical link finds it again).
  if (IRuntime* runtime = LoadedRuntime(); runtime != nullptr && program->code)
    runtime->ForgetProgram(api->id, FromHandle(handle));
  Guarded([&] {
    program->linked = Link(*api, *program);
    if (!program->linked) {
      // After a failed link nothing of the previous one can be used: qvUseProgram refuses the
      // program and the lookups record an error. The locations are kept, so a later successful
      // link gives the names their old numbers.
      program->code.reset();
      program->uniforms.clear();
      program->attributes.clear();
      program->blocks.clear();
      return;
    }
    if (!api->preparePrograms || !program->code) return;
    const uint32_t id = FromHandle(handle);
    if (IRuntime* runtime = LoadedRuntime()) {
      // Programs that were waiting go first, in the order in which they were linked, and then this
      // one.
      PrepareWaitingPrograms(*api, *runtime);
      runtime->PrepareProgram(api->id, id, program->code, api->quickFirstCode);
    } else if (std::find(api->programsToPrepare.begin(), api->programsToPrepare.end(), id) ==
               api->programsToPrepare.end()) {
      // The runtime, started with the context, still loads: the caller goes
      // on with its next link instead of waiting for it.
      api->programsToPrepare.push_back(id);
    }
  });
}

void qvGetProgramiv(_QVprogram* handle, QVenum pname, QVint* params) {
  Api api;
  Program* program = ProgramOrFail(api, handle);
  if (program == nullptr) return;
  if (params == nullptr) return api.Fail(QV_INVALID_VALUE);
  switch (pname) {
    case QV_LINK_STATUS: *params = program->linked ? 1 : 0; return;
    // A deleted program leaves the table at once, without a pending state like a shader's, so one
    // that can still be found is not deleted.
    case QV_DELETE_STATUS: *params = 0; return;
    // The length counts the terminating null: "ERROR: Link: no shaders attached\n" has 33
    // characters and gives 34. An empty log gives 0, not 1.
    case QV_INFO_LOG_LENGTH: *params = program->log.empty() ? 0 : static_cast<QVint>(program->log.size() + 1); return;
    case QV_ATTACHED_SHADERS: *params = static_cast<QVint>(program->shaders.size()); return;
    // This and the next two count names, so an array is one entry whatever its size.
    case QV_ACTIVE_UNIFORMS: *params = static_cast<QVint>(program->uniforms.size()); return;
    case QV_ACTIVE_ATTRIBUTES: *params = static_cast<QVint>(program->attributes.size()); return;
    case QV_ACTIVE_UNIFORM_BLOCKS: *params = static_cast<QVint>(program->blocks.size()); return;
    default: return api.Fail(QV_INVALID_ENUM);
  }
}

const char* qvGetProgramString(_QVprogram* handle, QVenum pname) {
  Api api;
  Program* program = ProgramOrFail(api, handle);
  if (program == nullptr) return nullptr;
  switch (pname) {
    // The pointer leads into the program's own string, so it is good only until the next link
    // changes the log, or for the name until it is set again, and no longer than the program
    // exists.
    case QV_PROGRAM_LOG: return program->log.c_str();
    case QV_PROGRAM_NAME: return program->name.c_str();
    default: api.Fail(QV_INVALID_ENUM); return nullptr;
  }
}

void qvProgramString(_QVprogram* handle, QVenum pname, const char* value) {
  Api api;
  Program* program = ProgramOrFail(api, handle);
  if (program == nullptr) return;
  if (pname != QV_PROGRAM_NAME) return api.Fail(QV_INVALID_ENUM);
  if (value == nullptr) return api.Fail(QV_INVALID_VALUE);
  Guarded([&] { program->name = value; });
}

void qvDeleteProgram(_QVprogram* handle) {
  Api api;
  // Deleting a null handle does nothing and records no error, whereas an unknown handle is an
  // error.
  if (!api || handle == nullptr) return;
  Program* program = ProgramOrFail(api, handle);
  if (program == nullptr) return;
  const uint32_t id = FromHandle(handle);
  while (!program->shaders.empty()) Detach(*api, *program, program->shaders.back());
  // Every primitive is visited, not just those that use the program now, since one keeps values
  // and block bindings for each program it was given them for. Those that do use it go back to
  // program 0, and their new version makes frames drop what they prepared.
  for (auto& [primitiveId, primitive] : api->primitives) {
    if (primitive.program == id) {
      primitive.program = 0;
      ++primitive.version;
    }
    primitive.uniforms.erase(id);
    primitive.blockBuffers.erase(id);
  }
  ++api->objectsVersion;
  // This destroys the program, so the pointer must not be used afterwards; the runtime is told by
  // the id saved above.
  api->programs.erase(id);
  if (IRuntime* runtime = LoadedRuntime()) runtime->ForgetProgram(api->id, id);
}

QVint qvGetUniformLocation(_QVprogram* handle, const char* name) {
  Api api;
  const Program* program = ProgramOrFail(api, handle);
  return program ? Lookup(api, *program, name, program->uniformLocations, program->uniforms) : -1;
}

QVint qvGetUniformBlockIndex(_QVprogram* handle, const char* name) {
  Api api;
  const Program* program = ProgramOrFail(api, handle);
  return program ? Lookup(api, *program, name, program->blockIndices, program->blocks) : -1;
}

QVint qvGetAttribLocation(_QVprogram* handle, const char* name) {
  Api api;
  const Program* program = ProgramOrFail(api, handle);
  return program ? Lookup(api, *program, name, program->attribLocations, program->attributes) : -1;
}

}  // extern "C"
