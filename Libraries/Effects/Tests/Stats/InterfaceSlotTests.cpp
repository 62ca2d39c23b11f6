// The byte-stream endpoint of the statistics keeps the slots of its
// published order, so that a client built against that header calls the
// function it names.

#include <Orvex/Effects/IPCWrapper.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using testing::IsEmpty;

namespace {

TEST(InterfaceSlotTests, EndpointKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Stop", &IPCWrapper::Stop),
                  Listed("Listen", &IPCWrapper::Listen),
                  Listed("Connect", &IPCWrapper::Connect),
                  Listed("BytesAvailable", &IPCWrapper::BytesAvailable),
                  Listed("Poll", &IPCWrapper::Poll),
                  Listed("Close", &IPCWrapper::Close),
                  Listed("Receive", &IPCWrapper::Receive),
                  Listed("Send", &IPCWrapper::Send),
              }),
              IsEmpty());
}

// The TCP endpoint adds its socket's query behind the endpoint's operations.
TEST(InterfaceSlotTests, TcpEndpointAddsItsSocketAfterTheEndpoint) {
  EXPECT_EQ(VirtualSlot(&IPCWrapperTCPIP::GetSocket), VirtualSlot(&IPCWrapper::Send) + 1);
}

}  // namespace
