#pragma once
// An empty base of the SDK's heap-allocated value holders, and the empty tag
// that selects it.

namespace Orvex {

class AllocationDummy {};

template <typename Tag>
class TrivialBase {
 public:
  TrivialBase() = default;
  TrivialBase(const TrivialBase&) = default;
  // Assigning copies nothing.
  TrivialBase& operator=(const TrivialBase&) { return *this; }
};

}  // namespace Orvex
