/*
 * Turns a received byte stream into whole messages. Feed collects bytes until a length-prefixed
 * packet is complete and passes its payload to HandlePacket, where a header opens a message and
 * each chunk extends it. A message reaches the caller's list once its last announced chunk is in.
 * Pending bytes, the open message and its chunk count last between calls, so each stream needs a
 * reader of its own. FormatMessage is separate and keeps its only state in the caller's depth.
 */
#include <nevrik/MessageReader.h>

#include <cctype>

namespace nevrik {

namespace {

// Reads a decimal number at text[at] up to a blank; advances past the blank.
bool ReadNumber(const std::string& text, size_t& at, long& value) {
  const size_t start = at;
  value = 0;
  // Nine digits at most, so the value fits a 32-bit long; a tenth digit stands where the blank
  // must be and fails the read.
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 9)
    value = value * 10 + (text[at++] - '0');
  if (at == start || at >= text.size() || text[at] != ' ') return false;
  ++at;
  return true;
}

const char kLineEnd[] = " \r\n";

bool EndsLine(const std::string& text, size_t at) { return text.compare(at, std::string::npos, kLineEnd) == 0; }

}  // namespace

bool MessageReader::Feed(const char* data, size_t size, std::vector<Message>& messages) {
  m_pending.append(data, size);
  size_t at = 0;
  while (m_pending.size() - at >= 4) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(m_pending.data() + at);
    const uint32_t total = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    if (total < 4 || total > kMaxPacket) return false;
    // An unfinished packet stays in m_pending for the next Feed.
    if (m_pending.size() - at < total) break;
    if (!HandlePacket(m_pending.substr(at + 4, total - 4), messages)) return false;
    at += total;
  }
  m_pending.erase(0, at);
  return true;
}

bool MessageReader::HandlePacket(const std::string& payload, std::vector<Message>& messages) {
  size_t at = 2;
  if (payload.compare(0, 2, "2 ") == 0) {
    if (m_chunksLeft != 0) return false;  // the previous message never ended
    long type, level, chunks;
    if (!ReadNumber(payload, at, type) || !ReadNumber(payload, at, level) || !ReadNumber(payload, at, chunks))
      return false;
    // ReadNumber has already passed the blank that begins the line end, hence at - 1.
    if (payload.compare(at - 1, std::string::npos, kLineEnd) != 0) return false;
    if (type > 2 || chunks < 1 || chunks > kMaxChunks) return false;
    m_current = Message();
    m_current.type = static_cast<int>(type);
    m_current.level = static_cast<int>(level);
    m_chunksLeft = static_cast<int>(chunks);
    return true;
  }
  if (payload.compare(0, 2, "3 ") == 0) {
    long length;
    if (m_chunksLeft == 0 || !ReadNumber(payload, at, length)) return false;
    // The size test comes first because compare throws when at + length lies beyond the payload.
    // For "3 2 x", NUL, " \r\n", at is 4 and the size 4 + 2 + 3 = 9.
    if (length < 1 || payload.size() != at + static_cast<size_t>(length) + 3 || !EndsLine(payload, at + length))
      return false;
    m_current.text.append(payload, at, static_cast<size_t>(length) - 1);
    if (--m_chunksLeft == 0) messages.push_back(m_current);
    return true;
  }
  return false;
}

std::string FormatMessage(const Message& message, int& depth) {
  static const char* const kTags[] = {"[S]", "[E]", "[W]", "[I]", "[V]", "[D]"};
  const std::string tag = message.level >= 0 && message.level <= 5 ? kTags[message.level] : "[?]";
  // Closing lowers depth before indenting, so the brace lines up with its opener; an unmatched end
  // stays at depth 0.
  if (message.type == 2 && depth > 0) --depth;
  std::string line(static_cast<size_t>(depth) * 4, ' ');
  switch (message.type) {
    case 1:
      line += tag + " " + message.text + "{\n";
      ++depth;
      break;
    case 2:
      line += "} " + tag + " " + message.text + "\n";
      break;
    default:
      line += tag + " " + message.text;
      if (message.text.empty() || message.text.back() != '\n') line += "\n";
      break;
  }
  return line;
}

}  // namespace nevrik
