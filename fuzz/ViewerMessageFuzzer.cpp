// The console viewer's message reader: the input is fed in pieces (each a
// length byte and that many bytes) and every message it completes is
// formatted as the viewer prints it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nevrik/MessageReader.h>

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nevrik::MessageReader reader;
  std::vector<nevrik::Message> messages;
  int depth = 0;
  while (size > 0) {
    size_t length = OrvexFuzz::TakeByte(data, size);
    if (length > size) length = size;
    const bool ok = reader.Feed(reinterpret_cast<const char*>(data), length, messages);
    data += length;
    size -= length;
    for (const nevrik::Message& message : messages) nevrik::FormatMessage(message, depth);
    messages.clear();
    if (!ok) break;
  }
  return 0;
}
