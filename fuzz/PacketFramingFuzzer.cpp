// The socket layer's framing of received bytes (binary packets with a length
// prefix, or carriage-return-ended text lines) as the remote console and its
// viewer use it. The first byte picks the framing; the rest is a series of
// writes, each a length byte and that many bytes, delivered through a local
// socket pair one at a time.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include <Orvex/Network/NetSocket.h>

#include "FuzzInput.h"

using namespace Orvex::Network;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool binary = (OrvexFuzz::TakeByte(data, size) & 1) != 0;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
  {
    NetSocket socket(ends[0], 0, nullptr, binary);
    while (size > 0 && (socket.GetState() & 1) == 0) {
      size_t length = OrvexFuzz::TakeByte(data, size);
      if (length > size) length = size;
      if (length == 0) continue;
      if (write(ends[1], data, length) != static_cast<ssize_t>(length)) break;
      data += length;
      size -= length;
      socket.HandleInput();
      while (IPacket* packet = socket.PopInPacket()) {
        volatile char sink = packet->GetSize() > 0 ? packet->GetData()[packet->GetSize() - 1] : 0;
        (void)sink;
        delete packet;
      }
    }
  }  // the socket closes ends[0]
  close(ends[1]);
  return 0;
}
