// What frames prepare for each primitive's program (its uniform block, the
// bound blocks, the globals and budgets setup leaves), kept from frame to
// frame and made again only when something it is made from changed: the
// program's link or native code, the primitive's version (program, uniform
// values, block bindings, transform), the contents of the bound buffers, or
// the context's objects version and the frame's texture table (what handles
// resolve to). A setup that reads the frame's built-ins or looks up textures
// runs every frame.
#pragma once

#include "frame/Snapshot.h"
#include "trace/RayFrame.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quarvel::trace {

struct ProgramStateKey {
  const void* linked = nullptr;
  const void* code = nullptr;
  uint64_t primitiveVersion = 0;
  uint64_t objectsVersion = 0;
  std::vector<const void*> blocks;  // the bound buffers' copies (one per version)
  bool operator==(const ProgramStateKey& other) const = default;
};

// The key of the primitive's state with that native code. The kept state
// holds the link, the code and the block copies, so their addresses stay theirs.
ProgramStateKey ProgramStateKeyOf(const Snapshot& snapshot, const PrimitiveSnapshot& primitive, const void* code);

// The states of one context's primitives, by primitive id (0: the frame program).
class ProgramStates {
 public:
  // Starts a frame: when its texture table lists other images, or the same
  // in another order, than the last frame's, resolved samplers differ and
  // every kept state goes.
  void BeginFrame(const Snapshot& snapshot);
  // The state kept for the primitive under the same key, or null. A hit is
  // kept for the next frame too. A frame shares a kept state rather than
  // copying its uniforms, blocks and globals: no one writes a state once it
  // is made.
  std::shared_ptr<const RayProgram> Find(uint32_t primitive, const ProgramStateKey& key);
  // Keeps the state made under key for the next frame, unless its setup must
  // run every frame.
  void Keep(uint32_t primitive, const ProgramStateKey& key, std::shared_ptr<const RayProgram> state);
  // Ends a frame: states neither found nor kept during it go.
  void FinishFrame();
  size_t Size() const { return kept_.size(); }

 private:
  struct Entry {
    ProgramStateKey key;
    std::shared_ptr<const RayProgram> state;
  };
  std::unordered_map<uint32_t, Entry> kept_;  // from the last frame
  std::unordered_map<uint32_t, Entry> next_;  // found or kept in this one
  std::vector<uint32_t> textureIds_;          // the last frame's texture images, in table order
};

}  // namespace quarvel::trace
