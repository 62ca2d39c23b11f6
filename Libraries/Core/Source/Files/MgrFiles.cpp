/*
 * Keeps a manager's open files in a doubly linked list whose nodes are the handles callers get.
 * OpenFile adds a node or shares the one of the same name; CloseFile gives up one share or closes
 * and deletes the node; CloseAllFiles empties the list whatever the share counts. Names pass
 * through NativePath on their way to the system, while the list is searched with the name as the
 * caller wrote it. GetMgrFiles makes the process-wide manager on first use, and its destructor
 * leaves a flag behind for later callers.
 */
#include <Orvex/MgrFiles.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "Files/NativePath.h"

namespace Orvex {

namespace {

// Set when the process-wide manager has been destroyed at unload. Constant
// initialised, so it is valid before and after every dynamic initialiser.
bool g_filesDestroyed = false;
MgrFiles* g_processManager = nullptr;

bool StatPath(const char* path, struct stat& info) {
  if (path == nullptr) return false;
  return stat(NativePath(path).c_str(), &info) == 0;
}

}  // namespace

// The flag makes later GetMgrFiles calls answer null rather than a destroyed object. Other
// managers do not touch it.
MgrFiles::~MgrFiles() {
  CloseAllFiles();
  if (this == g_processManager) {
    g_processManager = nullptr;
    g_filesDestroyed = true;
  }
}

// The process-wide manager is a static object and must not be deleted, so it only drops its open
// files and stays usable. A manager released in the other way must come from new.
void MgrFiles::Release() {
  if (this == g_processManager) {
    CloseAllFiles();
    return;
  }
  delete this;
}

bool MgrFiles::IsDirectory(const char* path) {
  struct stat info;
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool MgrFiles::IsFile(const char* path) {
  struct stat info;
  return StatPath(path, info) && S_ISREG(info.st_mode);
}

// Adds to names without clearing it first, and leaves out subfolders.
bool MgrFiles::ListFiles(const std::string& folder, std::vector<std::string>& names) {
  if (folder.size() > kMaxFolderName) return false;
  std::string base = NativePath(folder.c_str());
  if (base.empty()) base = '.';
  DIR* dir = opendir(base.c_str());
  if (dir == nullptr) return false;
  if (base.back() != '/') base += '/';
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    bool isFolder;
    if (entry->d_type == DT_DIR) {
      isFolder = true;
    } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      // The entry's own type does not settle it here. stat follows links, so a link to a folder is
      // skipped, while one that leads nowhere is listed.
      struct stat info;
      isFolder = stat((base + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    } else {
      isFolder = false;
    }
    if (!isFolder) names.push_back(entry->d_name);
  }
  closedir(dir);
  return true;
}

IFileObj* MgrFiles::OpenFile(const char* name, int mode) {
  if (name == nullptr) {
    m_lastError = kErrorNotOpened;
    return nullptr;
  }
  for (FileObj* file = m_head; file != nullptr; file = file->m_next) {
    if (file->m_name == name) {
      // Each repeated open adds a share, which one CloseFile call takes back before the stream can
      // be closed.
      ++file->m_shareCount;
      return file;
    }
  }
  if (mode != kModeRead && mode != kModeReadWrite) {
    m_lastError = kErrorBadMode;
    return nullptr;
  }
  // Mode "w+b" creates the file or empties an existing one.
  FILE* stream = fopen(NativePath(name).c_str(), mode == kModeRead ? "rb" : "w+b");
  if (stream == nullptr) {
    m_lastError = kErrorNotOpened;
    return nullptr;
  }
  FileObj* file = new (std::nothrow) FileObj(name);
  if (file == nullptr) {
    fclose(stream);
    m_lastError = kErrorNoMemory;
    return nullptr;
  }
  file->SetFile(stream);
  file->m_open = 1;
  file->m_next = m_head;
  if (m_head != nullptr) m_head->m_previous = file;
  m_head = file;
  return file;
}

FileObj* MgrFiles::Find(IFileObj* wanted) const {
  for (FileObj* file = m_head; file != nullptr; file = file->m_next) {
    // Only addresses are compared, so a handle that is not in the list is never dereferenced.
    if (file == wanted) return file;
  }
  return nullptr;
}

void MgrFiles::Unlink(FileObj* file) {
  if (file->m_previous != nullptr) file->m_previous->m_next = file->m_next;
  if (file->m_next != nullptr) file->m_next->m_previous = file->m_previous;
  if (m_head == file) m_head = file->m_next;
  file->m_next = file->m_previous = nullptr;
}

bool MgrFiles::CloseFile(IFileObj* handle) {
  // Only objects of this manager's list are closed; anything else is refused.
  FileObj* file = handle != nullptr ? Find(handle) : nullptr;
  if (file == nullptr) return false;
  if (file->m_shareCount > 0) {
    --file->m_shareCount;
    return true;
  }
  if (file->m_file != nullptr) fclose(file->m_file);
  Unlink(file);
  delete file;
  return true;
}

bool MgrFiles::CloseAllFiles() {
  while (m_head != nullptr) {
    FileObj* file = m_head;
    if (file->m_file != nullptr) fclose(file->m_file);
    // Unlink moves m_head on to the next node, which is what ends this loop; it has to come before
    // the delete.
    Unlink(file);
    delete file;
  }
  return true;
}

// The caller owns the buffer and gives it back through FreeBuffer. Null means failure, with the
// size set to 0.
char* MgrFiles::ReadWholeFile(const char* name, size_t* size, bool addNul) {
  if (size != nullptr) *size = 0;
  if (name == nullptr) return nullptr;
  // A stream of its own, so a file that another caller has open keeps its
  // position.
  FILE* stream = fopen(NativePath(name).c_str(), "rb");
  if (stream == nullptr) return nullptr;
  long fileSize = -1;
  if (fseek(stream, 0, SEEK_END) == 0) fileSize = ftell(stream);
  if (fileSize < 0 || fseek(stream, 0, SEEK_SET) != 0) {
    fclose(stream);
    return nullptr;
  }
  size_t capacity = static_cast<size_t>(fileSize);
  char* buffer = nullptr;
  // The comparison keeps capacity + 1 from wrapping round to 0.
  if (capacity < static_cast<size_t>(-1)) buffer = new (std::nothrow) char[capacity + (addNul ? 1 : 0)];
  if (buffer == nullptr) {
    fclose(stream);
    errno = ENOMEM;
    return nullptr;
  }
  size_t read = fread(buffer, 1, capacity, stream);
  fclose(stream);
  // The NUL is counted in the size: a file of 5 bytes read with addNul reports 6.
  if (addNul) buffer[read++] = '\0';
  if (size != nullptr) *size = read;
  return buffer;
}

void MgrFiles::FreeBuffer(void* buffer) { delete[] static_cast<char*>(buffer); }

bool MgrFiles::GetUniversalName(const char* localPath, char* out) {
  if (out == nullptr) return false;
  // No network provider on this system: the universal name is the local path.
  const char* text = localPath != nullptr ? localPath : "";
  size_t length = strlen(text);
  bool fits = length < kMaxPath;
  size_t copied = fits ? length : kMaxPath - 1;
  memcpy(out, text, copied);
  out[copied] = '\0';
  // A path that was cut is still written with its NUL, but the result is false.
  return fits && localPath != nullptr;
}

IMgrFiles* GetMgrFiles() {
  if (g_filesDestroyed) return nullptr;
  // Made on first use and destroyed at unload in the reverse order of the
  // library's other first-use objects.
  static MgrFiles manager;
  g_processManager = &manager;
  return &manager;
}

}  // namespace Orvex
