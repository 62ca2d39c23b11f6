/*
 * Checks the reader on hand-built streams and the formatter on a short run of messages. Packet and
 * Chunk build the wire format, so the cases state only payloads and chunk bytes. Good streams are
 * fed in several piece sizes, and broken ones must fail without yielding a message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nevrik/MessageReader.h>

using nevrik::Message;
using nevrik::MessageReader;

namespace {
// The length counts its own four bytes: the 10-byte payload "2 0 3 1 \r\n" gets a total of 14,
// written high byte first.
std::string Packet(const std::string& payload) {
  const uint32_t total = static_cast<uint32_t>(payload.size() + 4);
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((total >> shift) & 0xFF);
  return bytes + payload;
}
std::string Chunk(const std::string& bytes) {
  return Packet("3 " + std::to_string(bytes.size()) + " " + bytes + " \r\n");
}
// Built by count, since a "\0" literal would convert to an empty string.
const std::string kNul(1, '\0');
}  // namespace

TEST(MessageReader, ReassemblesChunkedMessagesFedInPieces) {
  // With the "b" added the chunk holds 225 bytes and its packet 4 + 6 + 225 + 3 = 238, below the
  // limit of 256. That "b" is dropped as the next chunk's first byte, so it appears once in the
  // joined text.
  const std::string long1 = std::string(224, 'a');
  const std::string stream = Packet("2 0 3 1 \r\n") + Chunk("Hello\n" + kNul) + Packet("2 1 2 2 \r\n") +
                             Chunk(long1 + "b") + Chunk("b" + kNul) + Packet("2 2 4 1 \r\n") + Chunk(kNul);
  // One piece, single bytes and sevens: the last two split both length prefixes and payloads
  // across calls.
  for (size_t piece : {stream.size(), size_t(1), size_t(7)}) {
    SCOPED_TRACE(piece);
    MessageReader reader;
    std::vector<Message> messages;
    for (size_t at = 0; at < stream.size(); at += piece)
      ASSERT_TRUE(reader.Feed(stream.data() + at, std::min(piece, stream.size() - at), messages));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "Hello\n");
    EXPECT_EQ(messages[0].level, 3);
    EXPECT_EQ(messages[1].type, 1);
    EXPECT_EQ(messages[1].text, long1 + "b");
    EXPECT_EQ(messages[2].type, 2);
    EXPECT_EQ(messages[2].text, "");
  }
}

TEST(MessageReader, RefusesBrokenStreams) {
  // The raw prefixes are given an explicit size because they contain NUL bytes.
  const std::string cases[] = {
      std::string("\0\0\x01\x2c", 4),              // packet above 256 bytes
      std::string("\0\0\0\x02", 4),                // packet below its own prefix
      Chunk("x" + kNul),                           // chunk without header
      Packet("2 0 3 0 \r\n"),                      // no chunks
      Packet("2 0 3 5000 \r\n"),                   // too many chunks
      Packet("2 0 3 1 \r\n") + Packet("3 9 ab \r\n"),  // length does not match
      Packet("2 0 3 2 \r\n") + Chunk("ab") + Packet("2 0 3 1 \r\n"),  // header inside a message
      Packet("7 hello\r\n"),
  };
  for (const std::string& bytes : cases) {
    MessageReader reader;
    std::vector<Message> messages;
    EXPECT_FALSE(reader.Feed(bytes.data(), bytes.size(), messages)) << testing::PrintToString(bytes);
    EXPECT_TRUE(messages.empty());
  }
}

TEST(FormatMessage, TagsIndentsAndBracesBlocks) {
  int depth = 0;
  std::string out;
  out += nevrik::FormatMessage({1, 3, "Load"}, depth);
  out += nevrik::FormatMessage({0, 2, "careful\n"}, depth);
  out += nevrik::FormatMessage({0, 5, "no line end"}, depth);
  out += nevrik::FormatMessage({2, 3, "done"}, depth);
  // An end without an open block must leave depth at 0 and print without indentation.
  out += nevrik::FormatMessage({2, 3, "extra"}, depth);
  EXPECT_EQ(out, "[I] Load{\n    [W] careful\n    [D] no line end\n} [I] done\n} [I] extra\n");
  EXPECT_EQ(depth, 0);
}
