#pragma once
// Texts kept on disk between processes under a key: one file an entry, named
// by a hash of the key, holding a header, the whole key and the value with
// its checksum.
//
// What is trusted: the folder only when it is a real directory (not a link)
// of this user closed to everyone else; it is made with mode 0700 (its
// missing parents too), and one that is not so is refused, never repaired.
// An entry file only when it is a regular file of this user that neither
// group nor others may write; any other is refused unread. An entry is
// written under a temporary name in the same folder and renamed into place,
// so a reader never sees a partial entry; temporary files a minute old,
// left by a process that ended, are removed when the folder is opened.
// Every size read from a file is checked against the file's own size before
// it is used; a truncated, damaged or foreign entry (another key under the
// same name) is refused, removed and never answered, and one that cannot be
// removed is remembered, so that it is not read again. A file that cannot
// be opened or read for a reason of the process's own (too many open files,
// an I/O error) is only a miss: it stays for the next read. When the entries
// together pass the size limit, the least recently used go first (a hit
// refreshes an entry's time). A write that fails (a full disk, a read-only
// folder) costs only its entry; the first one is told on stderr, once.
//
// Threads: the calls may come from several threads; each reads or writes
// whole files, and a rename makes an entry appear at once. The counters,
// the refused paths and the failure report are under _mutex.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Orvex {

class KeptEntries {
 public:
  // A folder of entries; null, with the reason in why when it is given,
  // when the folder cannot be made or is not private to the user.
  static std::shared_ptr<KeptEntries> Open(const std::string& folder, uint64_t sizeLimit, std::string* why = nullptr);

  // The value kept under the key, or nothing. A file that is not a sound
  // entry of exactly this key is removed and counted as refused; one that
  // cannot be read now is a miss and stays.
  std::optional<std::string> Load(std::string_view key);
  // Writes the entry (replacing one of the key), then removes the least
  // recently used entries while the folder holds more than the size limit.
  // A failure costs only the entry.
  void Store(std::string_view key, std::string_view value);

  // The entry file of a key.
  std::string PathOf(std::string_view key) const;
  const std::string& Folder() const { return _sFolder; }

  struct Counters {
    uint64_t hits = 0;
    uint64_t misses = 0;
    uint64_t stores = 0;
    uint64_t refused = 0;  // truncated, damaged or foreign entries
    uint64_t evicted = 0;  // entries removed for the size limit
    uint64_t failedStores = 0;  // entries that could not be written
  };
  Counters GetCounters() const;

  // A 64-bit hash of the bytes, the same in every process on this machine:
  // eight bytes a step in four independent lanes, so a single changed 8-byte
  // word always changes it.
  static uint64_t Hash(std::string_view bytes, uint64_t seed = 14695981039346656037ull);

 private:
  KeptEntries(std::string folder, uint64_t sizeLimit) : _sFolder(std::move(folder)), _uSizeLimit(sizeLimit) {}
  // What reading an entry file gave: the value; nothing for a reason of the
  // process's own (the file could not be opened or read now: too many open
  // files, an I/O error), the entry left for a later read; or a file that
  // is not a sound entry of the key (refused).
  enum class Read { kValue, kUnread, kRefused };
  Read _Read(const std::string& path, std::string_view key, std::string& value) const;
  // Counts a failed write and tells the first on stderr (takes _mutex).
  void _StoreFailed(int error);
  void _SweepLeftovers() const;
  void _Trim();

  std::string _sFolder;
  uint64_t _uSizeLimit;
  mutable std::mutex _mutex;
  Counters _counters;
  std::set<std::string> _refusedPaths;  // refused entries that could not be removed
  bool _bStoreFailureTold = false;
};

}  // namespace Orvex
