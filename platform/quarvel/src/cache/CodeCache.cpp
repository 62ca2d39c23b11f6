#include "cache/CodeCache.h"

#include "compiler/CodeKey.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel::jit {
namespace {

// The format's version is its last digit: 2 since names and checksums are
// hashed a word at a time (a file of another version is refused and replaced).
constexpr char kMagic[8] = {'Q', 'V', 'C', 'O', 'D', 'E', '2', '\n'};
constexpr const char* kEntrySuffix = ".qvc";
constexpr const char* kWritePrefix = "write-";
// A write not renamed into place after a minute was left by a process that ended.
constexpr time_t kAbandonedWriteSeconds = 60;

// The fixed start of an entry file; the key and the object follow.
struct Header {
  char magic[8];
  uint64_t keyBytes;
  uint64_t objectBytes;
  uint64_t objectChecksum;
};

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool IsWriteLeftover(std::string_view name) { return name.rfind(kWritePrefix, 0) == 0; }

// Why a file of the folder is not to be read as an entry; null when it may be.
const char* UntrustedEntry(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (info.st_uid != ::geteuid()) return "not the user's own";
  if ((info.st_mode & 0022) != 0) return "writable by group or others";
  return nullptr;
}

// Makes the folder and its missing parents, each with mode 0700.
bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// The folder's path with repeated slashes as one, without "." components
// and without a slash at the end, so that its last component names the
// folder itself (lstat of "link/" or "link/." reads what the link leads
// to); empty when a component is "..", which may go up through a link.
std::string PlainPath(const std::string& path) {
  std::string plain;
  for (size_t at = 0; at < path.size();) {
    const size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view part(path.data() + at, slash - at);
    at = slash + 1;
    if (part == "..") return std::string();
    if (!part.empty() && part != ".") plain.append("/").append(part);
  }
  return plain.empty() ? std::string("/") : plain;
}

// Why the folder may not hold a cache; null when it is a real directory of
// this user that neither group nor others may read or write. The user is
// the effective one: the system checks this process's file accesses
// against it and gives it the folders the process makes.
const char* NotPrivate(const std::string& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "it is not a folder";
  if (info.st_uid != ::geteuid()) return "it belongs to another user";
  if ((info.st_mode & 0077) != 0) return "group or others may use it (mode 0700 wanted)";
  return nullptr;
}

// The native code's folder and the root of the caches it is in.
struct Place {
  std::string root;
  std::string folder;
};

std::optional<Place> PlaceFromEnvironment() {
  if (const char* setting = std::getenv("QUARVEL_CODE_CACHE"); setting != nullptr && *setting != '\0') {
    if (std::string_view(setting) == "off" || setting[0] != '/') return std::nullopt;
    return Place{setting, setting};
  }
  std::string root;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
    root = std::string(xdg) + "/quarvel";
  else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    root = std::string(home) + "/.cache/quarvel";
  else
    return std::nullopt;
  return Place{root, root + "/native-code"};
}

}  // namespace

std::optional<std::string> CodeCache::FolderFromEnvironment() {
  const std::optional<Place> place = PlaceFromEnvironment();
  if (!place) return std::nullopt;
  return place->folder;
}

std::shared_ptr<CodeCache> CodeCache::FromEnvironment() {
  static const std::shared_ptr<CodeCache> cache = OpenFromEnvironment(std::string(), kDefaultSizeLimit);
  return cache;
}

std::shared_ptr<CodeCache> CodeCache::OpenFromEnvironment(const std::string& below, uint64_t sizeLimit) {
  const std::optional<Place> place = PlaceFromEnvironment();
  if (!place) return nullptr;
  return OpenOrSay(below.empty() ? place->folder : place->folder + "/" + below, sizeLimit, place->root);
}

std::shared_ptr<CodeCache> CodeCache::OpenOrSay(const std::string& folder, uint64_t sizeLimit,
                                                const std::string& root) {
  std::string error;
  std::shared_ptr<CodeCache> cache = Open(folder, sizeLimit, &error, root);
  // The folder's name is outside text: printed as a string, never as a format.
  if (!cache) std::fprintf(stderr, "quarvel: %s; compiling without it\n", error.c_str());
  return cache;
}

std::shared_ptr<CodeCache> CodeCache::Open(const std::string& named, uint64_t sizeLimit, std::string* error,
                                           const std::string& rootNamed) {
  if (named.empty() || named[0] != '/' || (!rootNamed.empty() && rootNamed[0] != '/')) {
    *error = "the code cache folder must be an absolute path";
    return nullptr;
  }
  const std::string refused = "the code cache folder " + named + " is not used: ";
  // Checked as named without a slash at the end: a link named "link/"
  // would pass for the folder it leads to.
  const std::string folder = PlainPath(named);
  const std::string top = PlainPath(rootNamed.empty() ? named : rootNamed);
  if (folder.empty() || top.empty()) {
    *error = refused + "its name goes up through '..'";
    return nullptr;
  }
  if (folder.compare(0, top.size(), top) != 0 ||
      (folder.size() > top.size() && top != "/" && folder[top.size()] != '/')) {
    *error = refused + "it is not inside its cache root " + rootNamed;
    return nullptr;
  }
  // Whoever may put a file into the folder, or replace it or a folder above
  // it up to the cache root, decides what code this process runs, so a
  // folder open to others is refused as it is, never repaired (what they put
  // there meanwhile would stay), and nothing is made below it.
  for (size_t end = top.size();;) {
    const std::string part = folder.substr(0, end);
    if (!MakeFolders(part)) {
      *error = refused + "it cannot be made (" + std::strerror(errno) + ")";
      return nullptr;
    }
    if (const char* why = NotPrivate(part)) {
      *error = refused + (end >= folder.size() ? why : "the folder " + part + " that holds it: " + why);
      return nullptr;
    }
    if (end >= folder.size()) break;
    end = folder.find('/', end + 1);
    if (end == std::string::npos) end = folder.size();
  }
  std::shared_ptr<CodeCache> cache(new CodeCache(folder, sizeLimit));
  cache->SweepLeftovers();
  return cache;
}

void CodeCache::SweepLeftovers() const {
  DIR* folder = ::opendir(folder_.c_str());
  if (folder == nullptr) return;
  const time_t now = std::time(nullptr);
  while (const dirent* item = ::readdir(folder)) {
    if (!IsWriteLeftover(item->d_name)) continue;
    const std::string path = folder_ + "/" + item->d_name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtim.tv_sec > kAbandonedWriteSeconds)
      ::unlink(path.c_str());
  }
  ::closedir(folder);
}

std::string CodeCache::PathOf(std::string_view key) const {
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(compiler::HashText(key)));
  return folder_ + "/" + name + kEntrySuffix;
}

CodeCache::Read CodeCache::ReadEntry(const std::string& path, std::optional<std::string_view> key,
                                     Entry& entry) const {
  // Not blocking: a named pipe planted under an entry's name must not hold
  // the caller; it is refused below without a read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  // A link in the entry's place is the entry's fault; any other failure is the process's.
  if (fd < 0) return errno == ELOOP ? Read::kRefused : Read::kUnread;
  // Everything read from the file is checked before it is used.
  std::vector<char> contents;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return Read::kUnread;
  }
  const uint64_t keyBytes = key ? key->size() : 0;
  const bool sized = UntrustedEntry(info) == nullptr && info.st_size >= static_cast<off_t>(sizeof(Header)) &&
                     static_cast<uint64_t>(info.st_size) - sizeof(Header) >= keyBytes &&
                     static_cast<uint64_t>(info.st_size) <= sizeLimit_ + keyBytes + sizeof(Header);
  bool read = false;
  if (sized) {
    contents.resize(static_cast<size_t>(info.st_size));
    read = ReadAll(fd, contents.data(), contents.size());
  }
  ::close(fd);
  if (!sized) return Read::kRefused;
  if (!read) return Read::kUnread;
  Header header{};
  std::memcpy(&header, contents.data(), sizeof header);
  const uint64_t rest = contents.size() - sizeof header;
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.keyBytes > rest ||
      header.objectBytes != rest - header.keyBytes || header.objectBytes == 0)
    return Read::kRefused;
  const std::string_view stored(contents.data() + sizeof header, header.keyBytes);
  // Another key under this name (a foreign entry) is refused like a damaged one.
  if (key ? stored != *key : PathOf(stored) != path) return Read::kRefused;
  const std::string_view code(contents.data() + sizeof header + header.keyBytes, header.objectBytes);
  if (compiler::HashText(code) != header.objectChecksum) return Read::kRefused;
  entry = Entry{std::string(stored), std::vector<char>(code.begin(), code.end())};
  return Read::kEntry;
}

std::optional<std::vector<char>> CodeCache::Load(std::string_view key) {
  const std::string path = PathOf(key);
  {
    std::lock_guard<std::mutex> lock(mutex_);  // the refused paths
    if (Refused(path)) return std::nullopt;
  }
  if (::access(path.c_str(), F_OK) != 0) return std::nullopt;
  Entry entry;
  const Read read = ReadEntry(path, key, entry);
  if (read == Read::kUnread) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);  // the counters and the refused paths
  if (read == Read::kRefused) {
    Refuse(path);
    return std::nullopt;
  }
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);  // now: recently used
  ++counters_.hits;
  return std::move(entry.object);
}

bool CodeCache::Has(std::string_view key) const {
  const std::string path = PathOf(key);
  {
    std::lock_guard<std::mutex> lock(mutex_);  // the refused paths
    if (Refused(path)) return false;
  }
  // An entry that would be refused unread is not there for the caller,
  // which would otherwise wait for a full compile instead of quick code.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && UntrustedEntry(info) == nullptr;
}

void CodeCache::Refuse(const std::string& path) {
  ++counters_.refused;
  // An entry that stays would be read and refused again at every request,
  // each time after the caller chose to wait for code from the disk.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) refusedPaths_.insert(path);
}

void CodeCache::StoreFailed(int error) {
  std::lock_guard<std::mutex> lock(mutex_);  // the counters and the report's flag
  ++counters_.failedStores;
  if (storeFailureTold_) return;
  storeFailureTold_ = true;
  std::fprintf(stderr, "quarvel: native code cannot be kept in %s (%s); it is compiled again in every process\n",
               folder_.c_str(), std::strerror(error));
}

std::vector<CodeCache::Entry> CodeCache::Recent(uint64_t budgetBytes) {
  std::vector<Listed> listed = List();
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return Later(a.used, b.used, a.path, b.path); });
  std::vector<Entry> entries;
  uint64_t total = 0;
  for (const Listed& item : listed) {
    if (total + item.bytes > budgetBytes) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);  // the refused paths
      if (Refused(item.path)) continue;
    }
    Entry entry;
    const Read read = ReadEntry(item.path, std::nullopt, entry);
    if (read == Read::kUnread) continue;
    std::lock_guard<std::mutex> lock(mutex_);  // the counters and the refused paths
    if (read == Read::kRefused) {
      Refuse(item.path);
      continue;
    }
    total += item.bytes;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void CodeCache::Touch(std::string_view key) {
  ::utimensat(AT_FDCWD, PathOf(key).c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

void CodeCache::Store(std::string_view key, std::string_view object) {
  if (object.empty() || object.size() > sizeLimit_) return;
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.keyBytes = key.size();
  header.objectBytes = object.size();
  header.objectChecksum = compiler::HashText(object);
  std::string temporary = folder_ + "/" + kWritePrefix + "XXXXXX";
  const int fd = ::mkstemp(temporary.data());  // mode 0600, a name nobody can predict
  if (fd < 0) return StoreFailed(errno);
  const std::string path = PathOf(key);
  errno = 0;
  bool written = WriteAll(fd, reinterpret_cast<const char*>(&header), sizeof header) &&
                 WriteAll(fd, key.data(), key.size()) && WriteAll(fd, object.data(), object.size());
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
    return StoreFailed(error != 0 ? error : ENOSPC);
  }
  std::lock_guard<std::mutex> lock(mutex_);  // the counters and the refused paths
  ++counters_.stores;
  refusedPaths_.erase(path);
  Trim();
}

void CodeCache::Remove(std::string_view key) {
  const std::string path = PathOf(key);
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
  std::lock_guard<std::mutex> lock(mutex_);  // the refused paths
  refusedPaths_.insert(path);
}

std::vector<CodeCache::Listed> CodeCache::List() const {
  std::vector<Listed> entries;
  DIR* folder = ::opendir(folder_.c_str());
  if (folder == nullptr) return entries;
  const time_t now = std::time(nullptr);
  while (const dirent* item = ::readdir(folder)) {
    const std::string_view name = item->d_name;
    const bool entry = EndsWith(name, kEntrySuffix);
    if (!entry && !IsWriteLeftover(name)) continue;
    std::string path = folder_ + "/" + std::string(name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!entry) {
      // A write that a process ended before finishing.
      if (now - info.st_mtim.tv_sec > kAbandonedWriteSeconds) ::unlink(path.c_str());
      continue;
    }
    entries.push_back({info.st_mtim, static_cast<uint64_t>(info.st_size), std::move(path)});
  }
  ::closedir(folder);
  return entries;
}

bool CodeCache::Later(const struct timespec& a, const struct timespec& b, const std::string& pathA,
                      const std::string& pathB) {
  if (a.tv_sec != b.tv_sec) return a.tv_sec > b.tv_sec;
  if (a.tv_nsec != b.tv_nsec) return a.tv_nsec > b.tv_nsec;
  return pathA > pathB;
}

void CodeCache::Trim() {
  std::vector<Listed> entries = List();
  uint64_t total = 0;
  for (const Listed& entry : entries) total += entry.bytes;
  if (total <= sizeLimit_) return;
  std::sort(entries.begin(), entries.end(),
            [](const Listed& a, const Listed& b) { return Later(b.used, a.used, b.path, a.path); });
  for (const Listed& entry : entries) {
    if (total <= sizeLimit_) break;
    if (::unlink(entry.path.c_str()) == 0) ++counters_.evicted;
    total -= entry.bytes;
  }
}

CodeCache::Counters CodeCache::GetCounters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counters_;
}

}  // namespace quarvel::jit
