// The scene's lock keeps the slots of its published order, so that scene
// code built against that header calls the function it names; the query
// the plug-in added comes after them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Scene/TolvekLockable.h"

#include "../../../../Libraries/Core/Tests/Support/VirtualSlot.h"

using testing::IsEmpty;

namespace {

TEST(InterfaceSlotTests, LockKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Lock", &ILockable::Lock),
                  Listed("Unlock", &ILockable::Unlock),
                  Listed("IsHeldByCaller", &ILockable::IsHeldByCaller),
              }),
              IsEmpty());
}

}  // namespace
