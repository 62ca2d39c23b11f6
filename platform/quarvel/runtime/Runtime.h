// The renderer behind IRuntime: per-context native code, counters and
// reported diagnostics, and frames run on the worker pool.
#pragma once

#include "frame/RuntimeInterface.h"

#include <map>
#include <memory>
#include <mutex>

namespace quarvel {

// Callers reach one shared object through Instance(), since the constructor is private, and each
// call names its context by id, which keys the map of per-context states.
class Runtime final : public IRuntime {
 public:
  static Runtime& Instance();

  FrameEnd RenderFrame(const Snapshot& snapshot, FrameControl& control) override;
  bool CompileProgram(uint32_t contextId, uint32_t programId, std::shared_ptr<const compiler::LinkedProgram> program,
                      std::string& log) override;
  void PrepareProgram(uint32_t contextId, uint32_t programId,
                      std::shared_ptr<const compiler::LinkedProgram> program, bool quickFirst) override;
  void ForgetProgram(uint32_t contextId, uint32_t programId) override;
  void ForgetContext(uint32_t contextId) override;
  RuntimeCounters Counters(uint32_t contextId) const override;

  // Left incomplete here, which shared_ptr allows, so its members can change without touching this
  // header.
  struct ContextState;

 private:
  Runtime();
  // The result shares ownership: a state the caller holds outlives the removal of its map entry.
  std::shared_ptr<ContextState> State(uint32_t contextId);

  // Mutable so that const members such as Counters can lock it.
  mutable std::mutex mutex_;
  std::map<uint32_t, std::shared_ptr<ContextState>> contexts_;
};

}  // namespace quarvel
