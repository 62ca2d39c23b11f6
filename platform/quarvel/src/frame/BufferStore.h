// A buffer object's store: a block of bytes of a fixed size, shared by the
// object model (which writes it through mappings) and the frames that read
// it. A zeroed store comes from the system's zeroed memory, so its pages
// are made only when something writes them: a table grown far beyond what
// its first frames fill costs the pages written, not every page.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace quarvel {

class BufferStore {
 public:
  BufferStore() = default;
  // size zero bytes.
  explicit BufferStore(size_t size);
  // A copy of size bytes.
  BufferStore(const unsigned char* bytes, size_t size);
  BufferStore(const BufferStore& other) : BufferStore(other.data(), other.size()) {}
  BufferStore& operator=(const BufferStore&) = delete;

  unsigned char* data() { return bytes_.get(); }
  const unsigned char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const unsigned char* begin() const { return data(); }
  const unsigned char* end() const { return data() + size_; }
  unsigned char operator[](size_t i) const { return bytes_.get()[i]; }

 private:
  struct Free {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<unsigned char, Free> bytes_;
  size_t size_ = 0;
};

}  // namespace quarvel
