/*
 * Checks the byte layout of the two packet kinds without opening a connection. A binary packet
 * starts with a big-endian length that counts its own four bytes, while a text packet is just its
 * bytes. MemCopy fills a binary payload at an offset and must refuse ranges that leave it.
 */
#include <gtest/gtest.h>

#include <string>

#include <Orvex/Network/Packets.h>

#include "LoopbackPeer.h"

using namespace Orvex::Network;

TEST(BinaryPacket, PrefixCountsItselfAndPayloadFollows) {
  // The totals are 4, 7 and 256: prefix only, a short packet, and one whose length needs the
  // second prefix byte.
  for (const std::string& payload : {std::string(), std::string("abc"), std::string(252, 'x')}) {
    SCOPED_TRACE(payload.size());
    BinaryPacket copied(payload.data(), static_cast<uint32_t>(payload.size()));
    EXPECT_EQ(copied.GetSize(), payload.size() + 4);
    EXPECT_EQ(Bytes(&copied), Framed(payload));
    EXPECT_STREQ(copied.GetType(), "BinaryPacket");

    BinaryPacket filled(static_cast<uint32_t>(payload.size()));
    EXPECT_TRUE(filled.MemCopy(payload.data(), payload.size(), 0));
    EXPECT_EQ(Bytes(&filled), Framed(payload));
  }
  // Without a size there is no buffer at all, not even a prefix.
  BinaryPacket none;
  EXPECT_EQ(none.GetSize(), 0u);
  EXPECT_EQ(none.GetData(), nullptr);
}

TEST(BinaryPacket, MemCopyStaysInsideThePayload) {
  struct Case {
    size_t length;
    int offset;
    bool accepted;
  };
  // Offset plus length may reach 5 but not pass it: 2 bytes at 3 fit exactly and 0 bytes at 5 are
  // accepted, while 3 at 3 would end at 6.
  const Case cases[] = {{2, 0, true}, {2, 3, true}, {5, 0, true}, {0, 5, true},
                        {3, 3, false}, {1, 5, false}, {1, -1, false}, {6, 0, false}};
  const char source[] = "ABCDEF";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << "@" << c.offset);
    BinaryPacket packet("-----", 5);
    EXPECT_EQ(packet.MemCopy(source, c.length, c.offset), c.accepted);
    std::string expected = "-----";
    // A refused copy must leave every dash in place, with no partial write.
    if (c.accepted) expected.replace(c.offset, c.length, source, c.length);
    EXPECT_EQ(std::string(packet.GetPayload(), packet.GetPayloadSize()), expected);
  }
}

TEST(TextPacket, CarriesBytesWithoutPrefix) {
  const std::string text("a\0b\r", 4);
  TextPacket packet(text.data(), 4);
  EXPECT_STREQ(packet.GetType(), "TextPacket");
  EXPECT_STREQ(TextPacket::GetTextPacketType(), "TextPacket");
  EXPECT_STREQ(BinaryPacket::GetBinaryPacketType(), "BinaryPacket");
  EXPECT_EQ(Bytes(&packet), text);
}
