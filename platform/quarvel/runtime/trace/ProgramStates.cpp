/*
 * Carries prepared programs from one frame to the next through two maps. BeginFrame comes first,
 * since it may discard the old map; Find then moves a matching entry from the old map to the new
 * one, Keep adds freshly made ones, and FinishFrame turns the new map into the old, so an entry
 * that no lookup asked for disappears.
 */
#include "trace/ProgramStates.h"

#include "compiler/LinkedProgram.h"

namespace quarvel::trace {
namespace {

bool SetupRunsEveryFrame(const compiler::LinkedProgram& program) {
  return program.setupReadsFrameBuiltins || program.setupReadsTextures;
}

}  // namespace

ProgramStateKey ProgramStateKeyOf(const Snapshot& snapshot, const PrimitiveSnapshot& primitive, const void* code) {
  ProgramStateKey key;
  key.linked = primitive.program.get();
  key.code = code;
  key.primitiveVersion = primitive.version;
  key.objectsVersion = snapshot.objectsVersion;
  for (const auto& [name, bytes] : primitive.blocks) key.blocks.push_back(bytes.get());
  return key;
}

void ProgramStates::BeginFrame(const Snapshot& snapshot) {
  std::vector<uint32_t> ids;
  ids.reserve(snapshot.textures->images.size());
  for (const TextureImage& image : snapshot.textures->images) ids.push_back(image.id);
  if (ids != textureIds_) {
    kept_.clear();
    textureIds_ = std::move(ids);
  }
  next_.clear();
}

std::shared_ptr<const RayProgram> ProgramStates::Find(uint32_t primitive, const ProgramStateKey& key) {
  // A primitive already found this frame has left kept_, so a repeated lookup has to try next_
  // first.
  if (auto found = next_.find(primitive); found != next_.end() && found->second.key == key) return found->second.state;
  auto found = kept_.find(primitive);
  if (found == kept_.end() || !(found->second.key == key)) return nullptr;
  Entry& entry = next_[primitive] = std::move(found->second);
  kept_.erase(found);
  return entry.state;
}

void ProgramStates::Keep(uint32_t primitive, const ProgramStateKey& key, std::shared_ptr<const RayProgram> state) {
  if (!state || !state->linked || SetupRunsEveryFrame(*state->linked)) return;
  next_[primitive] = Entry{key, std::move(state)};
}

void ProgramStates::FinishFrame() {
  kept_ = std::move(next_);
  // A moved-from map may still hold elements, so it is emptied explicitly.
  next_.clear();
}

}  // namespace quarvel::trace
