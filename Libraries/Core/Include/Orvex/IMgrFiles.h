#pragma once
// The process-wide file manager: path tests, folder listing, files opened as
// shared and counted file objects, whole-file reads, the open and save dialogs
// and network names.

#include <cstddef>
#include <string>
#include <vector>

#include <ui/Handles.h>

#include <Orvex/IFileObj.h>

namespace Orvex {

class IMgrFiles {
 public:
  // Open modes.
  enum OpenMode { kModeRead = 0, kModeReadWrite = 1 };
  // Error codes left by OpenFile.
  enum ErrorCode { kErrorNone = 0, kErrorBadMode = 1, kErrorNoMemory = 3, kErrorNotOpened = 5 };
  // Buffer size of the dialogs and of GetUniversalName, terminator included.
  static constexpr size_t kMaxPath = 260;

  // Closes and deletes every open file object.
  virtual ~IMgrFiles() {}
  virtual void Release() = 0;
  virtual bool IsDirectory(const char* path) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  virtual bool IsFile(const char* path) = 0;
  virtual bool IsFile(const std::string& path) = 0;
  // Appends the name of every entry of the folder that is not a folder.
  virtual bool ListFiles(const std::string& folder, std::vector<std::string>& names) = 0;
  // Opens a file, or shares the one already open under exactly this name
  // (whatever the mode). Null on failure, with the reason in GetLastError.
  virtual IFileObj* OpenFile(const std::string& name, int mode) = 0;
  virtual IFileObj* OpenFile(const char* name, int mode) = 0;
  // Ends one opener's use; the last one closes the stream and deletes the object.
  virtual bool CloseFile(IFileObj* file) = 0;
  virtual bool CloseAllFiles() = 0;
  // Reads a whole file into a new buffer (freed with FreeBuffer); size gets the
  // bytes read, plus one for the terminator when addNul is set. Null on failure.
  virtual char* ReadWholeFile(const char* name, size_t* size, bool addNul) = 0;
  virtual void FreeBuffer(void* buffer) = 0;
  virtual int GetLastError() = 0;
  // fileName and the buffers receiving a chosen path hold kMaxPath characters.
  // The filter is pairs of description and pattern, double-NUL terminated.
  virtual bool OpenFileDialog(HWND owner, char* fileName, const char* filter, const char* defaultExtension,
                              const char* initialFolder) = 0;
  virtual bool SaveFileDialog(HWND owner, char* fileName, const char* filter, const char* defaultExtension,
                              const char* initialFolder) = 0;
  // Writes the network name of a local path into out (kMaxPath bytes), or the
  // local path itself. Answers false when the text had to be cut to fit.
  virtual bool GetUniversalName(const char* localPath, char* out) = 0;
};

// The process-wide manager, created on the first call; null once it has been
// destroyed at library unload.
IMgrFiles* GetMgrFiles();

}  // namespace Orvex
