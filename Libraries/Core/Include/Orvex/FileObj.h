#pragma once
// The file manager's file object: a C stream, its name as opened, and how many
// extra openers share it.

#include <string>

#include <Orvex/IFileObj.h>

namespace Orvex {

class FileObj : public IFileObj {
 public:
  explicit FileObj(const std::string& name) : m_name(name) {}
  ~FileObj() override = default;

  const char* GetName() override { return m_name.c_str(); }
  size_t GetNameLength() override { return m_name.size(); }
  void SetFile(FILE* file) override { m_file = file; }
  FILE* GetFile() override { return m_file; }
  int IsOpen() override { return m_open; }
  long GetSize() override;
  int Printf(const char* format, ...) override;
  bool ReadLine(char* buffer, int size) override;
  size_t Read(void* buffer, size_t count) override;
  int ReadWord(char* word, size_t size) override;
  int Read(unsigned* value) override;
  int Read(unsigned long* value) override;
  int Read(float* value) override;
  size_t Write(const char* data, size_t count) override;
  int Flush() override;
  long Tell() override;
  bool Seek(long offset, int origin) override;

 private:
  friend class MgrFiles;

  FileObj* m_next = nullptr;
  FileObj* m_previous = nullptr;
  std::string m_name;
  FILE* m_file = nullptr;
  int m_open = 0;
  // Number of extra OpenFile calls that answered this object.
  int m_shareCount = 0;
};

}  // namespace Orvex
