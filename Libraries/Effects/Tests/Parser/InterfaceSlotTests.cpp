// The parser's token sink keeps the slots of its published order, so that a
// client built against that header calls the function it names. It has no
// virtual destructor.

#include <Orvex/Effects/IParser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

TEST(InterfaceSlotTests, TokenSinkKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Listed("ParseConstantBool", &IParser::ParseConstantBool),
                  Listed("ParseConstantInt", &IParser::ParseConstantInt),
                  Listed("ParseConstantFloat", &IParser::ParseConstantFloat),
                  Listed("ParseKeyword", &IParser::ParseKeyword),
                  Listed("ParseIdentifier", &IParser::ParseIdentifier),
                  Listed("NewLine", &IParser::NewLine),
              }),
              IsEmpty());
}

}  // namespace
