/*
 * Wraps a C stream with null checks, so that calls on an object without a stream return 0 or false
 * instead of reaching the C library. Sizes and positions are in bytes, and the formatted reads
 * pass on the result of fscanf.
 */
#include <Orvex/FileObj.h>

#include <string>

namespace Orvex {

// Measures by seeking to the end and then going back to the old position. Failures also give 0, so
// 0 does not prove that the file is empty.
long FileObj::GetSize() {
  if (m_file == nullptr) return 0;
  long position = ftell(m_file);
  if (position < 0 || fseek(m_file, 0, SEEK_END) != 0) return 0;
  long size = ftell(m_file);
  fseek(m_file, position, SEEK_SET);
  return size < 0 ? 0 : size;
}

int FileObj::Printf(const char*, ...) { return 0; }

// Takes at most size - 1 characters and keeps the newline if it fits; the rest of a longer line
// comes with the next call.
bool FileObj::ReadLine(char* buffer, int size) {
  if (m_file == nullptr || buffer == nullptr || size <= 0) return false;
  return fgets(buffer, size, m_file) != nullptr;
}

size_t FileObj::Read(void* buffer, size_t count) {
  if (m_file == nullptr || buffer == nullptr) return 0;
  return fread(buffer, 1, count, m_file);
}

int FileObj::ReadWord(char* word, size_t size) {
  if (m_file == nullptr || word == nullptr || size == 0) return 0;
  // A width of 0 is not valid in a scanf format, so room for the NUL alone is handled here. A size
  // of 16 gives "%15s".
  if (size == 1) {
    word[0] = '\0';
    return 0;
  }
  // The width keeps the word inside the caller's buffer.
  std::string format = "%" + std::to_string(size - 1) + "s";
  return fscanf(m_file, format.c_str(), word);
}

int FileObj::Read(unsigned* value) {
  if (m_file == nullptr || value == nullptr) return 0;
  return fscanf(m_file, "%u", value);
}

int FileObj::Read(unsigned long* value) {
  if (m_file == nullptr || value == nullptr) return 0;
  return fscanf(m_file, "%lu", value);
}

int FileObj::Read(float* value) {
  if (m_file == nullptr || value == nullptr) return 0;
  return fscanf(m_file, "%g", value);
}

size_t FileObj::Write(const char* data, size_t count) {
  if (m_file == nullptr || data == nullptr) return 0;
  return fwrite(data, 1, count, m_file);
}

int FileObj::Flush() {
  if (m_file == nullptr) return 0;
  return fflush(m_file);
}

long FileObj::Tell() {
  if (m_file == nullptr) return 0;
  return ftell(m_file);
}

bool FileObj::Seek(long offset, int origin) {
  if (m_file == nullptr) return false;
  int whence;
  switch (origin) {
    case kSeekCurrent:
      whence = SEEK_CUR;
      break;
    case kSeekStart:
      whence = SEEK_SET;
      break;
    case kSeekEnd:
      whence = SEEK_END;
      break;
    default:
      return false;
  }
  return fseek(m_file, offset, whence) == 0;
}

}  // namespace Orvex
