#pragma once
// The name generator of parameterised rendered-scene suites whose cases
// carry their own readable name.

#include <string>

#include <gtest/gtest.h>

namespace Orvex::Render::Testing {

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace Orvex::Render::Testing
