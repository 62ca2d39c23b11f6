#pragma once
// A growable byte array: 32 bytes at first, then four times the size asked
// for up to 100000 bytes, then 10000 more than asked for.

#include <cstddef>

class CQFTSimpleByteArray {
 public:
  explicit CQFTSimpleByteArray(size_t initialCapacity);
  virtual ~CQFTSimpleByteArray();
  CQFTSimpleByteArray(const CQFTSimpleByteArray&) = delete;
  CQFTSimpleByteArray& operator=(const CQFTSimpleByteArray&) = delete;

  size_t Reserve(size_t n, bool exact);
  void Append(const void* bytes, size_t n);
  const unsigned char* Data() const { return m_data; }
  size_t Count() const { return m_count; }
  size_t Capacity() const { return m_capacity; }

 private:
  unsigned char* m_data;
  size_t m_count;
  size_t m_capacity;
};
