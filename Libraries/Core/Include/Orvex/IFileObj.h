#pragma once
// An open file of the file manager: a thin wrapper of a C stream, shared by
// name between the callers that open it. Every operation answers 0, false or
// null when the object has no stream.

#include <cstddef>
#include <cstdio>

namespace Orvex {

class IFileObj {
 public:
  virtual ~IFileObj() {}
  virtual const char* GetName() = 0;
  virtual size_t GetNameLength() = 0;
  virtual void SetFile(FILE* file) = 0;
  virtual FILE* GetFile() = 0;
  virtual int IsOpen() = 0;
  // The stream's size in bytes; the position is left where it was.
  virtual long GetSize() = 0;
  // Formatted writing is not offered: does nothing and answers 0.
  virtual int Printf(const char* format, ...) = 0;
  // Reads one line (at most size - 1 characters, the line end kept); false at
  // the end or on error.
  virtual bool ReadLine(char* buffer, int size) = 0;
  // Reads up to count bytes; answers the number read.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Reads one blank-separated word of at most size - 1 characters and
  // terminates it; answers the number of items read (1, 0 or EOF). Named
  // apart from Read so that a char buffer never picks the wrong overload.
  virtual int ReadWord(char* word, size_t size) = 0;
  virtual int Read(unsigned* value) = 0;
  virtual int Read(unsigned long* value) = 0;
  virtual int Read(float* value) = 0;
  // Writes count bytes; answers the number written.
  virtual size_t Write(const char* data, size_t count) = 0;
  // 0 on success.
  virtual int Flush() = 0;
  virtual long Tell() = 0;
  enum SeekOrigin { kSeekCurrent = 0, kSeekStart = 1, kSeekEnd = 2 };
  // Origin 0 from the current position, 1 from the start, 2 from the end; any
  // other origin answers false without moving.
  virtual bool Seek(long offset, int origin) = 0;
};

}  // namespace Orvex
