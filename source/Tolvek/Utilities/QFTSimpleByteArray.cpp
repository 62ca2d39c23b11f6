/*
 * Holds bytes in one owned heap block that Append fills, calling Reserve first so that the copy
 * has room; Reserve may move the block, so a pointer from Data lasts only until the next growth.
 */
#include "Utilities/QFTSimpleByteArray.h"

#include <cstring>

#include "Utilities/QFTMemory.h"

CQFTSimpleByteArray::CQFTSimpleByteArray(size_t initialCapacity)
    : m_data(static_cast<unsigned char*>(QFTMemAlloc(initialCapacity))), m_count(0), m_capacity(initialCapacity) {}

CQFTSimpleByteArray::~CQFTSimpleByteArray() { QFTMemFree(m_data); }

size_t CQFTSimpleByteArray::Reserve(size_t n, bool exact) {
  if (n < m_capacity) return m_capacity;
  size_t capacity;
  if (exact)
    capacity = n;
  else if (n < 32)
    capacity = 32;
  else if (n <= 100000)
    capacity = 4 * n;
  else
    capacity = n + 10000;
  // An exact request equal to the present capacity leaves the block alone.
  if (capacity > m_capacity) {
    m_data = static_cast<unsigned char*>(QFTMemRealloc(m_data, capacity + 1));
    m_capacity = capacity;
  }
  return m_capacity;
}

void CQFTSimpleByteArray::Append(const void* bytes, size_t n) {
  if (n == 0) return;
  Reserve(m_count + n, false);
  std::memcpy(m_data + m_count, bytes, n);
  m_count += n;
}
