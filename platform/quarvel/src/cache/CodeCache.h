// Native code kept on disk between processes, so a second run of the same
// document starts without compiling. One file per program: a header, the
// entry's whole key (the program's code key and the code identity: LLVM
// version, target, CPU and features, compile options, and the build of the
// runtime and compiler libraries) and the object code with its checksum.
// A truncated, corrupt or foreign file (another key under the same name) is
// refused, never loaded, and removed so the next compile replaces it. A file
// that cannot be opened or read for a reason of the process's own (too many
// open files, an I/O error) is only a miss: it stays for the next read.
//
// What is trusted: the folder only when it and every folder above it up to
// the cache root (the folder QUARVEL_CODE_CACHE names, or quarvel under the
// cache home) are real directories (not links) of this user that neither
// group nor others may read or write; they are made with mode 0700, and one
// that is not so is refused, never repaired, with every cache under it. An entry
// file only when it is a regular file of this user that neither group nor
// others may write; any other is refused unread. A key whose entry was
// refused but could not be removed (a read-only folder) is remembered for
// the process: it is neither read again nor said to be there.
// Files are written under a temporary name and renamed into place, so readers
// never see a partial entry; writes left over by a process that ended are
// removed when a cache opens once they are a minute old. When the files
// together pass the size limit, the least recently used go first (a hit
// refreshes a file's time). A write that fails (a full disk, a read-only
// folder) costs only its entry; the first one is told on stderr, once.
//
// Threads: every call may come from any thread; the counters, the refused
// keys and the failure report are under mutex_, files are read and written
// outside it (each whole, a rename makes an entry appear at once).
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
  // A cache the environment names, opened now: the folder below (empty: the
  // native code's own) inside the native code's folder; null when switched
  // off or when the folder cannot be used (told on stderr, as OpenOrSay),
  // the cache root and the folders under it down to this one included.
  static std::shared_ptr<CodeCache> OpenFromEnvironment(const std::string& below, uint64_t sizeLimit);

  // A cache in the folder (made with its missing parents, mode 0700); null
  // with a reason when it cannot be made or is not private to the user, or
  // when a folder above it up to root (the cache root it is inside; empty:
  // the folder itself) is not: whoever may write into one of them may
  // replace the folder.
  static std::shared_ptr<CodeCache> Open(const std::string& folder, uint64_t sizeLimit, std::string* error,
                                         const std::string& root = std::string());
  // As Open, but a folder that cannot be used is told on stderr, one line
  // naming the folder and the reason: the process compiles without it.
  static std::shared_ptr<CodeCache> OpenOrSay(const std::string& folder, uint64_t sizeLimit,
                                              const std::string& root = std::string());

  // The object code stored for the key, or nothing. A file that is not a
  // sound entry of exactly this key is removed and counted as refused.
  std::optional<std::vector<char>> Load(std::string_view key);

  // Whether a file for the key is there that may be read, without reading
  // it (Load checks its contents).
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
    uint64_t failedStores = 0;  // entries that could not be written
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
  // What reading an entry file gave: the sound entry, of exactly the key when
  // one is given, otherwise of the key the file's name belongs to; nothing
  // for a reason of the process's own (the file could not be opened or read
  // now: too many open files, an I/O error), the entry left for a later
  // read; or a file that is not a sound entry (refused).
  enum class Read { kEntry, kUnread, kRefused };
  Read ReadEntry(const std::string& path, std::optional<std::string_view> key, Entry& entry) const;
  // Counts an unsound entry and removes it, remembering its path when it
  // cannot be removed (mutex_ held).
  void Refuse(const std::string& path);
  // Whether the entry file was refused before and is still there (mutex_ held).
  bool Refused(const std::string& path) const { return refusedPaths_.count(path) != 0; }
  // Counts a failed write and tells the first on stderr (takes mutex_).
  void StoreFailed(int error);
  // Removes the writes that processes ended before finishing.
  void SweepLeftovers() const;
  void Trim();

  std::string folder_;
  uint64_t sizeLimit_;
  mutable std::mutex mutex_;
  Counters counters_;
  std::set<std::string> refusedPaths_;  // refused entries that could not be removed
  bool storeFailureTold_ = false;
};

}  // namespace quarvel::jit
