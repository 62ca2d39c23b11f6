/*
 * Implements the shared byte record and its text form. Constructors start a record with one
 * reference or join an existing one, and Release drops a reference and frees the record at zero.
 * An empty buffer is written as the bare prefix, which reads back as empty.
 */
#include "Utilities/QFTBuffer.h"

#include <cstring>

#include "Utilities/QFTBase64.h"
#include "Utilities/QFTMemory.h"

namespace {
const wchar_t kPrefix[] = L"base64:";
constexpr int kPrefixLength = 7;
}  // namespace

CQFTBuffer::CQFTBuffer() : m_record(new Record) {}

CQFTBuffer::CQFTBuffer(const CQFTBuffer& other) : m_record(other.m_record) { ++m_record->references; }

CQFTBuffer::CQFTBuffer(const void* bytes, size_t size) : m_record(new Record) {
  if (size == 0) return;
  m_record->bytes = static_cast<unsigned char*>(QFTMemAlloc(size));
  std::memcpy(m_record->bytes, bytes, size);
  m_record->size = size;
}

CQFTBuffer::CQFTBuffer(const CQFTString& text) : m_record(new Record) {
  const int length = text.Length();
  if (length <= kPrefixLength || !text.StartsWithNoCase(CQFTString(kPrefix))) return;
  const size_t room = static_cast<size_t>(length - kPrefixLength);
  // Four characters decode to at most three bytes, so one byte per character is enough; the true
  // size is set after decoding.
  m_record->bytes = static_cast<unsigned char*>(QFTMemAlloc(room));
  const int decoded = CQFTBase64().Decode(m_record->bytes, text.PointerAt(kPrefixLength), static_cast<uint32_t>(room));
  m_record->size = static_cast<size_t>(decoded);
}

CQFTBuffer::~CQFTBuffer() { Release(); }

CQFTBuffer& CQFTBuffer::operator=(const CQFTBuffer& other) {
  // Without this test, self-assignment of an unshared buffer would free the record before it is
  // taken over.
  if (m_record == other.m_record) return *this;
  Release();
  m_record = other.m_record;
  ++m_record->references;
  return *this;
}

void CQFTBuffer::Release() {
  if (--m_record->references == 0) {
    QFTMemFree(m_record->bytes);
    delete m_record;
  }
  m_record = nullptr;
}

void CQFTBuffer::ToString(CQFTString& out) const {
  out = kPrefix;
  if (m_record->bytes && m_record->size > 0) CQFTBase64().Encode(m_record->bytes, m_record->size, out, true);
}
