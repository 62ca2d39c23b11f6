// The per-context ray-attribute registry.
#include "compiler/RayAttributeRegistry.h"

#include <set>

namespace quarvel::compiler {

const RayAttributeRegistry::Entry* RayAttributeRegistry::Find(const std::string& name) const {
  auto it = index_.find(name);
  // The pointer goes straight into entries_, so an Add that appends can leave it dangling; use it
  // before the next Add.
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::string RayAttributeRegistry::Check(const std::vector<Entry>& attributes) const {
  long long added = 0;
  std::set<std::string> counted;
  for (const Entry& attribute : attributes) {
    const Entry* known = Find(attribute.name);
    if (known != nullptr) {
      if (known->typeName != attribute.typeName)
        return "ERROR: Link: ray attribute '" + attribute.name + "' is " + known->typeName +
               " in another program of this context\n";
      continue;
    }
    // A name listed twice counts once here, just as Add appends it once.
    if (counted.insert(attribute.name).second) added += attribute.size;
  }
  // The limit itself is allowed: with 500 bytes taken, 12 more make 512 and pass, while 16 more
  // are refused.
  if (bytes_ + added > kMaxPayloadBytes)
    return "ERROR: Link: the ray attributes of this context need more than " + std::to_string(kMaxPayloadBytes) +
           " bytes\n";
  return "";
}

void RayAttributeRegistry::Add(const std::vector<Entry>& attributes) {
  for (const Entry& attribute : attributes) {
    if (Find(attribute.name) != nullptr) continue;
    Entry entry = attribute;
    // The offset is the total before this entry: in an empty registry a 12-byte entry gets 0 and
    // the next one 12, without padding.
    entry.offset = bytes_;
    bytes_ += entry.size;
    // Must come before push_back, while the size still equals the new entry's position.
    index_[entry.name] = entries_.size();
    entries_.push_back(entry);
  }
}

}  // namespace quarvel::compiler
