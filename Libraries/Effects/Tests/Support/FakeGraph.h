#pragma once
// A graph whose root shader record has fixed names, for the passes that ask
// a graph for its entry points.

#include "Support/FakeShader.h"
#include "Support/RecordingGraph.h"

namespace Orvex {
namespace Effects {
namespace Testing {

class FakeGraph : public RecordingGraph {
 public:
  explicit FakeGraph(IReferenceShader* root) : RecordingGraph(nullptr, root) {}
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
