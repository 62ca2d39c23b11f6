#pragma once
// A reference-counted byte buffer: copies share one record of bytes, which is
// freed when the last copy goes. Its text form is "base64:" followed by the
// Base64 of its bytes. Reference counts are not atomic: a buffer is used by
// one thread at a time.

#include <cstddef>

#include "Utilities/QFTString.h"

class CQFTBuffer {
 public:
  CQFTBuffer();
  CQFTBuffer(const CQFTBuffer& other);
  CQFTBuffer(const void* bytes, size_t size);
  // Reads the text form; any other text gives an empty buffer.
  explicit CQFTBuffer(const CQFTString& text);
  ~CQFTBuffer();
  CQFTBuffer& operator=(const CQFTBuffer& other);

  void ToString(CQFTString& out) const;
  size_t Size() const { return m_record->size; }
  const unsigned char* Data() const { return m_record->bytes; }
  // Copies sharing this buffer's bytes, this one included.
  int ShareCount() const { return m_record->references; }

 private:
  struct Record {
    unsigned char* bytes = nullptr;
    size_t size = 0;
    int references = 1;
  };
  void Release();
  Record* m_record;
};
