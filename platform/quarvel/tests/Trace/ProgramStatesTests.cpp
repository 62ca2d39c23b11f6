// The program states kept from frame to frame: a frame is given the kept
// state itself, and a state a frame holds stays as it was while later frames
// keep others.
#include "compiler/LinkedProgram.h"
#include "trace/ProgramStates.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace quarvel::trace {
namespace {

TEST(ProgramStates, FramesShareTheKeptStateWhileItsKeyHolds) {
  struct Step {
    const char* what;
    uint64_t version;  // the primitive version in the frame's key
    int found;         // the uniform byte of the state found (0: none)
    int keep;          // the uniform byte of a state made and kept when none is found (0: none)
  };
  const Step steps[] = {
      {"the first frame makes its state", 1, 0, 1},
      {"the same key finds it", 1, 1, 0},
      {"the same key again", 1, 1, 0},
      {"another key finds none", 2, 0, 2},
      {"the first key's state went with it", 1, 0, 3},
      {"the state kept last is found", 1, 3, 0},
      {"a frame that keeps nothing", 4, 0, 0},
      {"leaves nothing kept", 1, 0, 0},
  };
  const auto linked = std::make_shared<compiler::LinkedProgram>();
  const Snapshot snapshot;
  ProgramStates states;
  // Every state made, held here as the frames that used them would hold them.
  std::vector<std::shared_ptr<const RayProgram>> made;
  std::shared_ptr<const RayProgram> last;  // the state kept most recently
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ProgramStateKey key;
    key.linked = linked.get();
    key.primitiveVersion = step.version;
    states.BeginFrame(snapshot);
    const std::shared_ptr<const RayProgram> found = states.Find(7, key);
    if (step.found == 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found, last) << "a copy, not the state kept";
      EXPECT_EQ(found->uniforms, std::vector<uint8_t>{static_cast<uint8_t>(step.found)});
    }
    if (!found && step.keep != 0) {
      auto state = std::make_shared<RayProgram>();
      state->linked = linked;
      state->uniforms = {static_cast<uint8_t>(step.keep)};
      states.Keep(7, key, state);
      made.push_back(state);
      last = state;
    }
    states.FinishFrame();
  }
  // The states no frame finds any more are still whole for whoever holds them.
  ASSERT_EQ(made.size(), 3u);
  for (size_t i = 0; i < made.size(); ++i)
    EXPECT_EQ(made[i]->uniforms, std::vector<uint8_t>{static_cast<uint8_t>(i + 1)}) << "state " << i;
}

// A program whose setup reads the frame's built-ins or textures runs it
// every frame: its state is never kept, so no frame finds it.
TEST(ProgramStates, StatesOfSetupsRunEveryFrameAreNotKept) {
  struct Case {
    const char* what;
    bool readsBuiltins;
    bool readsTextures;
    bool kept;
  };
  const Case cases[] = {
      {"a setup of uniforms alone", false, false, true},
      {"a setup that reads the frame's built-ins", true, false, false},
      {"a setup that looks up textures", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto linked = std::make_shared<compiler::LinkedProgram>();
    linked->setupReadsFrameBuiltins = c.readsBuiltins;
    linked->setupReadsTextures = c.readsTextures;
    const Snapshot snapshot;
    ProgramStates states;
    ProgramStateKey key;
    key.linked = linked.get();
    auto state = std::make_shared<RayProgram>();
    state->linked = linked;
    states.BeginFrame(snapshot);
    states.Keep(3, key, state);
    states.FinishFrame();
    states.BeginFrame(snapshot);
    EXPECT_EQ(states.Find(3, key) == state, c.kept);
    states.FinishFrame();
    EXPECT_EQ(states.Size(), c.kept ? 1u : 0u);
  }
}

}  // namespace
}  // namespace quarvel::trace
