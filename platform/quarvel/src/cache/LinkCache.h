// The links a context has made, by what they were made of: a program linked
// from the same checked units (the same objects, so the same sources), of
// the same kinds, with the same uniform locations, shares the link made
// before instead of linking again. Materials of one type print the same
// texts, find the same kept units and so link the same program. A link
// depends on nothing else but the context's ray attributes, whose offsets
// never change once given (a hit is checked against them all the same).
// Only successful links are kept, and only while a program (or anything
// else) still holds them, as the checked units are: a kept link holds its
// units, so their addresses identify them while it lives. At most the
// newest kMaxEntries.
#pragma once

#include "compiler/LinkedProgram.h"
#include "compiler/Linker.h"
#include "compiler/RayAttributeRegistry.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarvel::cache {

class LinkCache {
 public:
  static constexpr size_t kMaxEntries = 64;

  struct Counters {
    uint64_t linked = 0;  // links made
    uint64_t found = 0;   // links shared
  };

  // LinkUnits of the inputs, or the link made before of the same inputs.
  // The shared link keeps the shader names of the link that made it (they
  // only name shaders in a failed link's log).
  compiler::LinkOutput Link(const std::vector<compiler::LinkInput>& inputs,
                            const std::map<std::string, int>& uniformLocations,
                            compiler::RayAttributeRegistry& registry);

  Counters GetCounters() const { return counters_; }

 private:
  struct Input {
    compiler::ShaderKind kind = compiler::ShaderKind::Ray;
    const compiler::Unit* unit = nullptr;  // alive while program is
    std::shared_ptr<const std::string> source;  // the shaders' own text, shared
  };
  struct Entry {
    std::vector<Input> inputs;
    std::map<std::string, int> uniformLocations;
    std::weak_ptr<const compiler::LinkedProgram> program;
  };

  // The live link of the inputs, or null; drops the entries whose links are gone.
  std::shared_ptr<const compiler::LinkedProgram> Find(const std::vector<compiler::LinkInput>& inputs,
                                                      const std::map<std::string, int>& uniformLocations,
                                                      const compiler::RayAttributeRegistry& registry);

  std::deque<Entry> entries_;  // oldest first
  Counters counters_;
};

}  // namespace quarvel::cache
