// The ray attributes of one context: name, type and byte offset in every
// ray's payload. Entries are only ever appended, so an offset never changes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quarvel::compiler {

constexpr long long kMaxPayloadBytes = 512;

class RayAttributeRegistry {
 public:
  struct Entry {
    std::string name;
    std::string typeName;
    long long size = 0;
    long long offset = 0;
  };

  const Entry* Find(const std::string& name) const;
  // Checks that every attribute fits: a known name must have the same type
  // and the new ones must fit into the payload. Gives the link log line or "".
  std::string Check(const std::vector<Entry>& attributes) const;
  // Appends the names not yet known (after a successful Check).
  void Add(const std::vector<Entry>& attributes);
  long long Bytes() const { return bytes_; }

 private:
  std::vector<Entry> entries_;
  std::map<std::string, size_t> index_;
  long long bytes_ = 0;
};

}  // namespace quarvel::compiler
