// Native code kept on disk between processes, so a second run of the same
// document starts without compiling. One file per program: a header, the
// entry's whole key (the program's code key and the code identity: LLVM
// version, target, CPU and features, compile options, and the build of the
// runtime and compiler libraries) and the object code with its checksum.
// A truncated, corrupt or foreign file (another key under the same name) is
// refused, never loaded, and removed so the next compile replaces it.
//
// The folder is private to the user: made with mode 0700, and a folder that
// is not a directory owned by the user, or that others may write, is not used.
// Files are written under a temporary name and renamed into place, so readers
// never see a partial entry. When the files together pass the size limit, the
// least recently used go first (a hit refreshes a file's time).
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::jit {

class CodeCache {
 public:
  static constexpr uint64_t kDefaultSizeLimit = 256ull << 20;

  // The folder the environment names: none when QUARVEL_CODE_CACHE is "off"
  // or a path that is not absolute; that path when it is absolute; otherwise
  // quarvel/native-code under $XDG_CACHE_HOME (when absolute) or ~/.cache.
  static std::optional<std::string> FolderFromEnvironment();

  // The process's cache of the folder the environment names, made on the
  // first call; null when switched off or when the folder cannot be used.
  static std::shared_ptr<CodeCache> FromEnvironment();

  // A cache in the folder (made with its missing parents, mode 0700); null
  // with a reason when it cannot be made or is not private to the user.
  static std::shared_ptr<CodeCache> Open(const std::string& folder, uint64_t sizeLimit, std::string* error);

  // The object code stored for the key, or nothing. A file that is not a
  // sound entry of exactly this key is removed and counted as refused.
  std::optional<std::vector<char>> Load(std::string_view key);

  // Whether a file for the key is there, without reading it (Load checks it).
  bool Has(std::string_view key) const;

  // Writes the entry, then removes the least recently used entries while the
  // folder holds more than the size limit. Failures only cost the entry.
  void Store(std::string_view key, std::string_view object);

  // Removes the entry of the key (an object that turned out unusable).
  void Remove(std::string_view key);

  struct Entry {
    std::string key;
    std::vector<char> object;
  };
  // The sound entries, most recently used first, as many as fit in the
  // budget of file bytes; an unsound one is removed and counted as refused.
  std::vector<Entry> Recent(uint64_t budgetBytes);
  // Marks the entry of the key as used now.
  void Touch(std::string_view key);

  // The entry file of a key (the folder and a hash of the key).
  std::string PathOf(std::string_view key) const;
  const std::string& Folder() const { return folder_; }

  struct Counters {
    uint64_t hits = 0;
    uint64_t stores = 0;
    uint64_t refused = 0;  // truncated, corrupt or foreign entries
    uint64_t evicted = 0;  // entries removed for the size limit
  };
  Counters GetCounters() const;

 private:
  CodeCache(std::string folder, uint64_t sizeLimit) : folder_(std::move(folder)), sizeLimit_(sizeLimit) {}
  struct Listed {
    struct timespec used;
    uint64_t bytes;
    std::string path;
  };
  // The entry files (abandoned writes removed on the way).
  std::vector<Listed> List() const;
  // Whether a was used later than b (ties broken by path).
  static bool Later(const struct timespec& a, const struct timespec& b, const std::string& pathA, const std::string& pathB);
  // The sound entry in the file: of exactly the key when one is given,
  // otherwise of the key the file's name belongs to.
  std::optional<Entry> ReadEntry(const std::string& path, std::optional<std::string_view> key) const;
  void Trim();

  std::string folder_;
  uint64_t sizeLimit_;
  mutable std::mutex mutex_;
  Counters counters_;
};

}  // namespace quarvel::jit
