#include <Orvex/KeptEntries.h>

#include <Orvex/PrivateFolder.h>
#include <Orvex/WordHash.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace Orvex {

namespace {

// The format's version is its last digit: 2 since names and checksums are
// hashed a word at a time (a file of another version is refused and replaced).
constexpr char kMagic[8] = {'O', 'R', 'V', 'K', 'E', 'P', 'T', '2'};
constexpr const char* kSuffix = ".kept";
constexpr const char* kTemporaryPrefix = "partial-";
// A write not renamed into place after a minute was left by a process that ended.
constexpr time_t kAbandonedSeconds = 60;

bool IsTemporary(const std::string& name) { return name.rfind(kTemporaryPrefix, 0) == 0; }

// Whether the file may be read as an entry: a regular file of this user that
// nobody else may write.
bool TrustedEntry(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 0022) == 0;
}

// The fixed start of an entry file; the key and the value follow.
struct Header {
  char magic[8];
  uint64_t keyBytes;
  uint64_t valueBytes;
  uint64_t checksum;  // of the key and the value
};

// Makes each missing parent of the folder with mode 0700; the folder itself
// is made and checked by EnsurePrivateFolder.
void MakeParents(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
}

bool Transfer(int fd, char* data, size_t size, bool writing) {
  while (size > 0) {
    const ssize_t done = writing ? ::write(fd, data, size) : ::read(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

struct Listed {
  timespec used;
  uint64_t bytes;
  std::string path;
};

bool UsedLater(const Listed& a, const Listed& b) {
  if (a.used.tv_sec != b.used.tv_sec) return a.used.tv_sec > b.used.tv_sec;
  if (a.used.tv_nsec != b.used.tv_nsec) return a.used.tv_nsec > b.used.tv_nsec;
  return a.path > b.path;
}

}  // namespace

uint64_t KeptEntries::Hash(std::string_view bytes, uint64_t seed) {
  using WordHash::Avalanche;
  using WordHash::Step;
  using WordHash::Word;
  // Entries are read by builds on the machine that wrote them.
  uint64_t lanes[4] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0xd6e8feb86659fd93ull};
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  for (; end - at >= 32; at += 32)
    for (int lane = 0; lane < 4; ++lane) lanes[lane] = Step(lanes[lane], Word(at + 8 * lane));
  for (int lane = 0; end - at >= 8; at += 8, ++lane) lanes[lane] = Step(lanes[lane], Word(at));
  if (at != end) {
    // The last part word padded with zeros; the length below tells it from
    // bytes that end in zeros.
    uint64_t last = 0;
    std::memcpy(&last, at, static_cast<size_t>(end - at));
    lanes[3] = Step(lanes[3], last);
  }
  // The seed, the length and each lane enter through a bijection, so a
  // change of any one of them alone always changes the hash.
  uint64_t hash = Avalanche(Avalanche(seed) ^ bytes.size());
  for (const uint64_t lane : lanes) hash = Avalanche(hash ^ lane);
  return hash;
}

std::shared_ptr<KeptEntries> KeptEntries::Open(const std::string& folder, uint64_t sizeLimit, std::string* why) {
  std::string reason = "the path is not absolute";
  if (!folder.empty() && folder[0] == '/') {
    MakeParents(folder);
    if (EnsurePrivateFolder(folder, &reason)) {
      std::shared_ptr<KeptEntries> kept(new KeptEntries(folder, sizeLimit));
      kept->_SweepLeftovers();
      return kept;
    }
  }
  if (why != nullptr) *why = reason;
  return nullptr;
}

void KeptEntries::_SweepLeftovers() const {
  DIR* folder = ::opendir(_sFolder.c_str());
  if (folder == nullptr) return;
  const time_t now = std::time(nullptr);
  while (const dirent* item = ::readdir(folder)) {
    const std::string name = item->d_name;
    if (!IsTemporary(name)) continue;
    const std::string path = _sFolder + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtim.tv_sec > kAbandonedSeconds)
      ::unlink(path.c_str());
  }
  ::closedir(folder);
}

std::string KeptEntries::PathOf(std::string_view key) const {
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Hash(key)));
  return _sFolder + "/" + name + kSuffix;
}

KeptEntries::Read KeptEntries::_Read(const std::string& path, std::string_view key, std::string& contents) const {
  // Not blocking: a named pipe planted under an entry's name must not hold
  // the caller; it is refused below without a read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  // A link in the entry's place is the entry's fault; any other failure is the process's.
  if (fd < 0) return errno == ELOOP ? Read::kRefused : Read::kUnread;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return Read::kUnread;
  }
  const bool sized = TrustedEntry(info) && static_cast<uint64_t>(info.st_size) >= sizeof(Header) + key.size() &&
                     static_cast<uint64_t>(info.st_size) <= sizeof(Header) + key.size() + _uSizeLimit;
  bool read = false;
  if (sized) {
    contents.resize(static_cast<size_t>(info.st_size));
    read = Transfer(fd, contents.data(), contents.size(), false);
  }
  ::close(fd);
  if (!sized) return Read::kRefused;
  if (!read) return Read::kUnread;
  Header header{};
  std::memcpy(&header, contents.data(), sizeof header);
  const std::string_view rest = std::string_view(contents).substr(sizeof header);
  // The sizes are the file's: checked against what is there before use.
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.keyBytes != key.size() ||
      header.valueBytes != rest.size() - key.size() || rest.substr(0, key.size()) != key ||
      Hash(rest) != header.checksum)
    return Read::kRefused;
  // The value moved to the front of the bytes read: no second copy.
  contents.erase(0, sizeof header + key.size());
  return Read::kValue;
}

std::optional<std::string> KeptEntries::Load(std::string_view key) {
  const std::string path = PathOf(key);
  bool refusedBefore = false;
  {
    std::lock_guard<std::mutex> lock(_mutex);  // the refused paths
    refusedBefore = _refusedPaths.count(path) != 0;
  }
  if (refusedBefore || ::access(path.c_str(), F_OK) != 0) {
    std::lock_guard<std::mutex> lock(_mutex);  // the counters
    ++_counters.misses;
    return std::nullopt;
  }
  std::string value;
  const Read read = _Read(path, key, value);
  std::lock_guard<std::mutex> lock(_mutex);  // the counters and the refused paths
  if (read != Read::kValue) {
    if (read == Read::kRefused) {
      // One that stays (a read-only folder) is not read again in this process.
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) _refusedPaths.insert(path);
      ++_counters.refused;
    }
    ++_counters.misses;
    return std::nullopt;
  }
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);  // now: recently used
  ++_counters.hits;
  return std::optional<std::string>(std::move(value));
}

void KeptEntries::Store(std::string_view key, std::string_view value) {
  if (value.size() > _uSizeLimit) return;
  std::string bytes(sizeof(Header), '\0');
  bytes.append(key).append(value);
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.keyBytes = key.size();
  header.valueBytes = value.size();
  header.checksum = Hash(std::string_view(bytes).substr(sizeof header));
  std::memcpy(bytes.data(), &header, sizeof header);
  std::string temporary = _sFolder + "/" + kTemporaryPrefix + "XXXXXX";
  const int fd = ::mkstemp(temporary.data());  // mode 0600, a name nobody can foresee
  if (fd < 0) return _StoreFailed(errno);
  const std::string path = PathOf(key);
  errno = 0;
  bool written = Transfer(fd, bytes.data(), bytes.size(), true);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    // A short write without an error is a full disk.
    return _StoreFailed(error != 0 ? error : ENOSPC);
  }
  std::lock_guard<std::mutex> lock(_mutex);  // the counters and the refused paths
  ++_counters.stores;
  _refusedPaths.erase(path);
  _Trim();
}

void KeptEntries::_StoreFailed(int error) {
  std::lock_guard<std::mutex> lock(_mutex);  // the counters and the report's flag
  ++_counters.failedStores;
  if (_bStoreFailureTold) return;
  _bStoreFailureTold = true;
  // The folder's name is outside text: printed as a string, never as a format.
  std::fprintf(stderr, "orvex: entries cannot be kept in %s (%s); they are made again in every process\n",
               _sFolder.c_str(), std::strerror(error));
}

void KeptEntries::_Trim() {
  std::vector<Listed> entries;
  uint64_t total = 0;
  if (DIR* folder = ::opendir(_sFolder.c_str())) {
    const time_t now = std::time(nullptr);
    while (const dirent* item = ::readdir(folder)) {
      const std::string name = item->d_name;
      const bool entry = name.size() > std::strlen(kSuffix) &&
                         name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) == 0;
      if (!entry && !IsTemporary(name)) continue;
      std::string path = _sFolder + "/" + name;
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      if (!entry) {
        // A write that a process ended before finishing.
        if (now - info.st_mtim.tv_sec > kAbandonedSeconds) ::unlink(path.c_str());
        continue;
      }
      total += static_cast<uint64_t>(info.st_size);
      entries.push_back({info.st_mtim, static_cast<uint64_t>(info.st_size), std::move(path)});
    }
    ::closedir(folder);
  }
  if (total <= _uSizeLimit) return;
  std::sort(entries.begin(), entries.end(), [](const Listed& a, const Listed& b) { return UsedLater(b, a); });
  for (const Listed& entry : entries) {
    if (total <= _uSizeLimit) break;
    if (::unlink(entry.path.c_str()) == 0) ++_counters.evicted;
    total -= entry.bytes;
  }
}

KeptEntries::Counters KeptEntries::GetCounters() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _counters;
}

}  // namespace Orvex
