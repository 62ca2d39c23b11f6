/*
 * Answers a link request from an earlier link of equal inputs when that program is still alive,
 * and otherwise runs the linker and remembers the result. Link asks Find first; Find drops dead
 * entries, then compares the rest through the two helpers. Entries hold programs weakly, so the
 * cache never prolongs a program's life. Nothing here locks, so calls on one cache must not
 * overlap.
 */
#include "cache/LinkCache.h"

#include <algorithm>

namespace quarvel::cache {
namespace {

// A template because the kept type is a private struct of LinkCache that a free function cannot
// name. Order and count both matter: the same two units swapped are another link. Sources match by
// pointer first, then by text; null matches only null.
template <class Kept>
bool SameInputs(const std::vector<Kept>& kept, const std::vector<compiler::LinkInput>& inputs) {
  return std::equal(kept.begin(), kept.end(), inputs.begin(), inputs.end(),
                    [](const Kept& x, const compiler::LinkInput& y) {
                      return x.unit == y.unit.get() && x.kind == y.kind &&
                             (x.source == y.source || (x.source && y.source && *x.source == *y.source));
                    });
}

// Whether the registry still gives every ray attribute of the link its offset.
bool AttributesInPlace(const compiler::LinkedProgram& program, const compiler::RayAttributeRegistry& registry) {
  return std::all_of(program.rayAttributes.begin(), program.rayAttributes.end(),
                     [&](const compiler::VariableLayout& layout) {
                       const compiler::RayAttributeRegistry::Entry* entry = registry.Find(layout.name);
                       return entry != nullptr && entry->offset == layout.offset && entry->typeName == layout.typeName;
                     });
}

}  // namespace

std::shared_ptr<const compiler::LinkedProgram> LinkCache::Find(const std::vector<compiler::LinkInput>& inputs,
                                                               const std::map<std::string, int>& uniformLocations,
                                                               const compiler::RayAttributeRegistry& registry) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.program.expired(); }),
                 entries_.end());
  // Newest first, so a relinked program is found before an older entry whose ray attributes no
  // longer match.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    // Locked before the inputs are compared: while the program lives its units do, so a kept
    // address cannot belong to a newer unit.
    std::shared_ptr<const compiler::LinkedProgram> program = entry->program.lock();
    if (program && SameInputs(entry->inputs, inputs) && entry->uniformLocations == uniformLocations &&
        AttributesInPlace(*program, registry))
      return program;
  }
  return nullptr;
}

compiler::LinkOutput LinkCache::Link(const std::vector<compiler::LinkInput>& inputs,
                                     const std::map<std::string, int>& uniformLocations,
                                     compiler::RayAttributeRegistry& registry) {
  if (std::shared_ptr<const compiler::LinkedProgram> found = Find(inputs, uniformLocations, registry)) {
    ++counters_.found;
    return compiler::LinkOutput{{}, std::move(found)};
  }
  compiler::LinkOutput output = compiler::LinkUnits(inputs, uniformLocations, registry);
  ++counters_.linked;
  if (output.program) {
    Entry entry{{}, uniformLocations, output.program};
    for (const compiler::LinkInput& input : inputs) entry.inputs.push_back(Input{input.kind, input.unit.get(), input.source});
    entries_.push_back(std::move(entry));
    // The 65th entry pushes out the oldest even if its program lives; that program stays valid for
    // its holders but is no longer shared.
    if (entries_.size() > kMaxEntries) entries_.pop_front();
  }
  return output;
}

}  // namespace quarvel::cache
