// The native code each program of a context runs, by program id: the code of
// its current link and, while that is quick code (jit::FirstCode::Quick), its
// full code once made. The full code replaces the quick code only when a
// frame begins, so every primitive of a frame runs a program's one code and
// the prepared states and geometry a frame makes with it are of that code.
//
// An entry refers to its link weakly: the context's program (and a frame's
// snapshot while the frame runs) holds the link, so an entry of a program
// relinked or deleted goes once nothing else holds its link, even when a
// frame that ran meanwhile put it back after Forget. Entries whose links are
// gone are dropped at the next BeginFrame, Forget or TakeFullCompiles.
// Not locked: the context's mutex guards it.
#pragma once

#include "jit/JitEngine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace quarvel {

class ProgramCodes {
 public:
  using Code = std::shared_ptr<const jit::CompiledProgram>;
  using Linked = std::shared_ptr<const compiler::LinkedProgram>;
  using WeakLinked = std::weak_ptr<const compiler::LinkedProgram>;

  // The code kept for the program's link; null when none is, or it is another link's.
  Code Find(uint32_t programId, const Linked& linked) const;

  // The code of the program's link from now on (a relink drops the old link's).
  void Set(uint32_t programId, const Linked& linked, Code code);
  // The code a frame made for the link its snapshot has: kept as Set keeps
  // it, unless the program was linked again since and the new link's code
  // is kept already (Set after the program was forgotten).
  void Keep(uint32_t programId, const Linked& linked, Code code);

  // The full code of the link whose quick code the program has, to be taken
  // at the next BeginFrame. Ignored once the program is relinked or
  // forgotten, and when its code is full already.
  void OfferFull(uint32_t programId, const compiler::LinkedProgram* linked, Code full);

  // Between frames: the programs' quick code replaced by the full code offered.
  // Returns how many were replaced.
  int BeginFrame();

  // The programs that run quick code whose full compile is not asked for
  // yet; each is given once (until it is relinked). The links are weak: a
  // compile queued for one does not keep it alive.
  std::vector<std::pair<uint32_t, WeakLinked>> TakeFullCompiles();

  void Forget(uint32_t programId);

  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    WeakLinked linked;
    Code code;
    Code full;  // offered, taken at the next BeginFrame
    bool fullAsked = false;
    bool fromFrame = false;  // made by Keep: a later link of the program replaces it

    bool Is(const compiler::LinkedProgram* link) const;
  };
  void DropGone();  // the entries whose links nothing holds any more
  std::map<uint32_t, Entry> entries_;
};

}  // namespace quarvel
