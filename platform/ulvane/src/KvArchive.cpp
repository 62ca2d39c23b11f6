/*
 * Reads and writes a binary stream held in memory, with numbers stored low byte first. An archive
 * works in one direction, told by m_writing, and the typed calls pass through WriteBytes or
 * ReadBytes, which refuse to go on once m_failed is set. Chunks nest through the stack m_chunks:
 * while writing it holds the offsets of length fields still to be filled in, while reading it
 * holds the end positions of the open chunks. Begin and end calls must therefore pair up,
 * innermost first.
 */
#include <ulvane/KvArchive.h>

#include <cstring>

KV_BinaryArchive::KV_BinaryArchive(std::vector<uint8_t> data) : m_data(std::move(data)), m_writing(false) {}

// While reading, the innermost open chunk is the limit, so a read cannot run on into the data that
// follows it. A position past the end gives 0 instead of wrapping round to a huge unsigned number.
size_t KV_BinaryArchive::Remaining() const {
  const size_t end = m_chunks.empty() || m_writing ? m_data.size() : m_chunks.back();
  return m_pos <= end ? end - m_pos : 0;
}

bool KV_BinaryArchive::WriteBytes(const void* data, size_t size) {
  if (!m_writing || m_failed) return Fail();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  m_data.insert(m_data.end(), p, p + size);
  return true;
}

bool KV_BinaryArchive::ReadBytes(void* data, size_t size) {
  if (m_writing || m_failed || size > Remaining()) return Fail();
  // Returns before memcpy, because an empty vector may hand in a null pointer.
  if (size == 0) return true;
  std::memcpy(data, m_data.data() + m_pos, size);
  m_pos += size;
  return true;
}

namespace {
template <typename T>
void ToLittle(T v, uint8_t* out) {
  uint64_t bits = 0;
  // Copying the bit pattern lets floats and doubles share this path with the integers. The int32_t
  // 0x01020304 comes out as 04 03 02 01.
  std::memcpy(&bits, &v, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}
template <typename T>
T FromLittle(const uint8_t* in) {
  uint64_t bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t(in[i]) << (8 * i);
  T v;
  std::memcpy(&v, &bits, sizeof(T));
  return v;
}
}  // namespace

// Defines a matching write and read for one type, each moving sizeof(Type) bytes. A failed read
// leaves v as it was.
#define KV_ARCHIVE_VALUE(WriteName, ReadName, Type)       \
  bool KV_BinaryArchive::WriteName(Type v) {              \
    uint8_t b[sizeof(Type)];                              \
    ToLittle(v, b);                                       \
    return WriteBytes(b, sizeof b);                       \
  }                                                       \
  bool KV_BinaryArchive::ReadName(Type& v) {              \
    uint8_t b[sizeof(Type)];                              \
    if (!ReadBytes(b, sizeof b)) return false;            \
    v = FromLittle<Type>(b);                              \
    return true;                                          \
  }

KV_ARCHIVE_VALUE(WriteByte, ReadByte, uint8_t)
KV_ARCHIVE_VALUE(WriteInt, ReadInt, int32_t)
KV_ARCHIVE_VALUE(WriteInt64, ReadInt64, int64_t)
KV_ARCHIVE_VALUE(WriteDouble, ReadDouble, double)
KV_ARCHIVE_VALUE(WriteFloat, ReadFloat, float)
#undef KV_ARCHIVE_VALUE

bool KV_BinaryArchive::ReadBool(bool& v) {
  uint8_t b = 0;
  if (!ReadByte(b)) return false;
  v = b != 0;
  return true;
}

bool KV_BinaryArchive::ReadInt(uint32_t& v) {
  // Same four bytes as the signed form, with the bits reinterpreted: a stored -1 reads as
  // 0xFFFFFFFF.
  int32_t i = 0;
  if (!ReadInt(i)) return false;
  v = static_cast<uint32_t>(i);
  return true;
}

bool KV_BinaryArchive::WriteString(const std::wstring& text) {
  const std::vector<uint8_t> units = KV_ToUtf16LE(text);
  // The count is in 16-bit units, not bytes or characters, so a character above U+FFFF counts as
  // 2. No terminator is written.
  return WriteInt(static_cast<int32_t>(units.size() / 2)) && WriteBytes(units.data(), units.size());
}

bool KV_BinaryArchive::WriteString(const KV_wString& text) { return WriteString(text.Str()); }

bool KV_BinaryArchive::ReadString(KV_wString& text) {
  std::wstring read;
  if (!ReadString(read)) return false;
  text = KV_wString(read);
  return true;
}

bool KV_BinaryArchive::ReadInt(int32_t* v) { return v ? ReadInt(*v) : Fail(); }

bool KV_BinaryArchive::WriteChar(size_t count, const char* bytes) {
  // With nothing to write the pointer may be null, but a wrong direction or an earlier failure is
  // still reported.
  if (count == 0) return m_writing && !m_failed ? true : Fail();
  if (!bytes) return Fail();
  return WriteBytes(bytes, count);
}

bool KV_BinaryArchive::ReadChar(size_t count, char* bytes) {
  if (count == 0) return !m_writing && !m_failed ? true : Fail();
  if (!bytes) return Fail();
  return ReadBytes(bytes, count);
}

bool KV_BinaryArchive::ReadString(std::wstring& text) {
  int32_t count = 0;
  if (!ReadInt(count)) return false;
  // Checked before the buffer is allocated, so that a damaged count cannot ask for more memory
  // than the data could fill. Dividing Remaining() avoids an overflow from doubling the count.
  if (count < 0 || static_cast<size_t>(count) > Remaining() / 2) return Fail();
  std::vector<uint8_t> units(static_cast<size_t>(count) * 2);
  if (!ReadBytes(units.data(), units.size())) return false;
  text.clear();
  for (size_t i = 0; i < units.size(); i += 2) {
    uint32_t u = units[i] | (uint32_t(units[i + 1]) << 8);
    // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. A surrogate without its partner is kept as it stands.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < units.size()) {
      const uint32_t lo = units[i + 2] | (uint32_t(units[i + 3]) << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    text.push_back(static_cast<wchar_t>(u));
  }
  return true;
}

bool KV_BinaryArchive::WriteUuid(const KV_UUID& id) {
  // Data2 and Data3 go out low byte first and Data4 in its own order. ReadUuid has to mirror this
  // layout.
  return WriteInt(id.Data1) && WriteByte(static_cast<uint8_t>(id.Data2)) &&
         WriteByte(static_cast<uint8_t>(id.Data2 >> 8)) && WriteByte(static_cast<uint8_t>(id.Data3)) &&
         WriteByte(static_cast<uint8_t>(id.Data3 >> 8)) && WriteBytes(id.Data4, 8);
}

bool KV_BinaryArchive::ReadUuid(KV_UUID& id) {
  uint8_t b[4];
  // Fields are filled as they are read, so id may be partly changed when this returns false.
  if (!ReadInt(id.Data1) || !ReadBytes(b, 4) || !ReadBytes(id.Data4, 8)) return false;
  id.Data2 = static_cast<uint16_t>(b[0] | (b[1] << 8));
  id.Data3 = static_cast<uint16_t>(b[2] | (b[3] << 8));
  return true;
}

bool KV_BinaryArchive::BeginWrite3dmChunk(uint32_t typeCode, int major, int minor) {
  if (!WriteInt(typeCode) || !WriteInt(major) || !WriteInt(minor)) return false;
  // Remembers where the length field starts; the zero written there is a placeholder until
  // EndWrite3dmChunk knows the size.
  m_chunks.push_back(m_data.size());
  return WriteInt64(0);
}

bool KV_BinaryArchive::EndWrite3dmChunk() {
  if (!m_writing || m_chunks.empty()) return Fail();
  const size_t at = m_chunks.back();
  m_chunks.pop_back();
  // The length leaves out its own 8 bytes: with the field at offset 12 and 50 bytes in the buffer,
  // it is 50 - 12 - 8 = 30.
  ToLittle<int64_t>(static_cast<int64_t>(m_data.size() - at - 8), m_data.data() + at);
  return !m_failed;
}

bool KV_BinaryArchive::BeginRead3dmChunk(uint32_t& typeCode, int& major, int& minor) {
  int32_t ma = 0, mi = 0;
  int64_t length = 0;
  if (!ReadInt(typeCode) || !ReadInt(ma) || !ReadInt(mi) || !ReadInt64(length)) return false;
  // Remaining() is still bounded by the enclosing chunk here, so an inner chunk cannot claim to
  // reach past its parent.
  if (length < 0 || static_cast<uint64_t>(length) > Remaining()) return Fail();
  major = ma, minor = mi;
  m_chunks.push_back(m_pos + static_cast<size_t>(length));
  return true;
}

bool KV_BinaryArchive::EndRead3dmChunk() {
  if (m_writing || m_chunks.empty()) return Fail();
  // Jumps to the end of the chunk whatever was read of it, so a reader that knows only the leading
  // fields still lands on what follows.
  m_pos = m_chunks.back();
  m_chunks.pop_back();
  return !m_failed;
}
