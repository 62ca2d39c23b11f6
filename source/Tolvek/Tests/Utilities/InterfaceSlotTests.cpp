// The sample patterns and their iterators keep the slots of their published
// order, so that a texture built against that header calls the function it
// names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Utilities/QFTSamplePattern.h"

#include "../../../../Libraries/Core/Tests/Support/VirtualSlot.h"

using testing::IsEmpty;

namespace {

TEST(InterfaceSlotTests, SamplePatternKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("NewIterator", &IQFTUl2dSamplePattern::NewIterator),
                  Listed("GetPoint", &IQFTUl2dSamplePattern::GetPoint),
                  Listed("PointCount", &IQFTUl2dSamplePattern::PointCount),
              }),
              IsEmpty());
}

TEST(InterfaceSlotTests, SamplePatternIteratorKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("NextPoint", &IQFTUl2dSamplePatternIterator::NextPoint),
              }),
              IsEmpty());
}

}  // namespace
