#pragma once
// Reads the remote console's stream: binary packets (4-byte big-endian total
// length, at most 256 bytes) holding a header line "2 type level chunks \r\n"
// followed by that many chunk lines "3 L <L bytes> \r\n". Each chunk's L bytes
// are its own text bytes plus one more (the next chunk's first byte, or the
// terminating NUL), so a chunk adds L - 1 bytes to the message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nevrik {

struct Message {
  int type = 0;  // 0 message, 1 block begin, 2 block end
  int level = 0;
  std::string text;
};

class MessageReader {
 public:
  static const uint32_t kMaxPacket = 256;
  // Longest message accepted, in chunks (about 900 KB of text).
  static const int kMaxChunks = 4096;

  // Adds received bytes and appends the messages they complete. False when
  // the stream breaks its format: the connection should be dropped.
  bool Feed(const char* data, size_t size, std::vector<Message>& messages);

 private:
  bool HandlePacket(const std::string& payload, std::vector<Message>& messages);

  std::string m_pending;
  Message m_current;
  int m_chunksLeft = 0;
};

// The lines the viewer prints for a message: a level tag, four blanks of
// indentation per open block, braces around blocks. depth is the number of
// open blocks, updated by block messages.
std::string FormatMessage(const Message& message, int& depth);

}  // namespace nevrik
