#pragma once
// The file manager. It takes no lock: callers use it from one thread at a time.

#include <Orvex/FileObj.h>
#include <Orvex/IMgrFiles.h>

namespace Orvex {

class MgrFiles : public IMgrFiles {
 public:
  MgrFiles() = default;
  ~MgrFiles() override;
  MgrFiles(const MgrFiles&) = delete;
  MgrFiles& operator=(const MgrFiles&) = delete;

  // The process-wide manager is a static object of the library and is never
  // deleted through Release; other instances are.
  void Release() override;
  bool IsDirectory(const char* path) override;
  bool IsDirectory(const std::string& path) override { return IsDirectory(path.c_str()); }
  bool IsFile(const char* path) override;
  bool IsFile(const std::string& path) override { return IsFile(path.c_str()); }
  bool ListFiles(const std::string& folder, std::vector<std::string>& names) override;
  IFileObj* OpenFile(const std::string& name, int mode) override { return OpenFile(name.c_str(), mode); }
  IFileObj* OpenFile(const char* name, int mode) override;
  bool CloseFile(IFileObj* file) override;
  bool CloseAllFiles() override;
  char* ReadWholeFile(const char* name, size_t* size, bool addNul) override;
  void FreeBuffer(void* buffer) override;
  int GetLastError() override { return m_lastError; }
  bool OpenFileDialog(HWND owner, char* fileName, const char* filter, const char* defaultExtension,
                      const char* initialFolder) override;
  bool SaveFileDialog(HWND owner, char* fileName, const char* filter, const char* defaultExtension,
                      const char* initialFolder) override;
  bool GetUniversalName(const char* localPath, char* out) override;

  static constexpr size_t kMaxFolderName = 257;

 private:
  FileObj* Find(IFileObj* file) const;
  void Unlink(FileObj* file);

  FileObj* m_head = nullptr;
  int m_lastError = kErrorNone;
};

}  // namespace Orvex
