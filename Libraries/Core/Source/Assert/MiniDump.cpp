// Minidump files: a text-headed snapshot of this process (status, memory
// map, threads and, for a full dump, the contents of its private writable
// memory), written into a private per-user folder under the temporary folder.
#include <Orvex/DebugHelp.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include <Orvex/PrivateFolder.h>
#include <Orvex/StringFormat.h>

#include "DebugHelpFailures.h"

namespace Orvex {

namespace {

using debughelp_detail::StepFails;
using debughelp_test::Step;

// The name is fixed, so each new dump replaces the user's previous one.
const char kDumpFileName[] = "OrvexMinidump.dmp";
// Full dumps copy private writable regions up to these sizes.
const uint64_t kMaxRegionBytes = uint64_t(16) << 20;
// Four regions of the largest size, 16 MiB each, use up the whole allowance.
const uint64_t kMaxTotalBytes = uint64_t(64) << 20;

// Reads to the end of the stream rather than asking for the size first, as files under /proc
// report a size of 0. A file that cannot be opened gives empty text.
std::string ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// write may take fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left. A call interrupted by a signal before it wrote anything is repeated.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The size in the heading tells a reader where the body ends, which matters because memory
// contents can hold any bytes, even ones that look like a heading. A 5-byte body titled "maps"
// starts with "== maps 5 ==".
bool WriteSection(int fd, const std::string& title, const std::string& body) {
  std::string head = "== " + title + " " + std::to_string(body.size()) + " ==\n";
  return WriteAll(fd, head.data(), head.size()) && WriteAll(fd, body.data(), body.size()) &&
         WriteAll(fd, "\n", 1);
}

std::string ThreadList() {
  std::string list;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return list;
  while (dirent* entry = readdir(tasks)) {
    // Skips "." and ".."; the other entries are named by thread id.
    if (entry->d_name[0] == '.') continue;
    std::string comm = ReadWholeFile(("/proc/self/task/" + std::string(entry->d_name) + "/comm").c_str());
    list += std::string(entry->d_name) + " " + comm;
  }
  closedir(tasks);
  return list;
}

// Copies the private writable regions of the memory map (heap, stack and
// anonymous memory), each up to kMaxRegionBytes, kMaxTotalBytes in all.
bool WriteMemory(int fd, const std::string& maps) {
  // Reading through this file makes an inaccessible address an error from pread, where following a
  // pointer to it would crash the process.
  int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  // Without access to the memory the dump still succeeds, with an empty section that says so.
  if (mem < 0) return WriteSection(fd, "memory unavailable", std::string());
  std::istringstream lines(maps);
  std::string line;
  uint64_t total = 0;
  bool ok = true;
  while (ok && std::getline(lines, line)) {
    unsigned long long start = 0, end = 0;
    // Four permission characters and the terminator, matching the %4s below.
    char perms[5] = {0};
    if (sscanf(line.c_str(), "%llx-%llx %4s", &start, &end, perms) != 3) continue;
    // Wants readable, writable and private: "rw-p" and "rwxp" pass, "r--p" and "rw-s" do not.
    if (perms[0] != 'r' || perms[1] != 'w' || perms[3] != 'p' || end <= start) continue;
    uint64_t size = end - start;
    std::string title = FormatString("memory %llx-%llx", start, end);
    // With 60 MiB copied, an 8 MiB region is skipped, but a later one of 4 MiB still fits. Testing
    // the region's size first also keeps the sum from overflowing. A skipped region leaves a
    // titled, empty section.
    if (size > kMaxRegionBytes || total + size > kMaxTotalBytes) {
      ok = WriteSection(fd, title + " skipped", std::string());
      continue;
    }
    std::string bytes(size, '\0');
    // In this file the offset is the address itself. The read may come back short, so the buffer
    // is cut to what arrived, and just those bytes count towards the total.
    ssize_t got = pread(mem, bytes.data(), size, static_cast<off_t>(start));
    if (got < 0) {
      ok = WriteSection(fd, title + " unreadable", std::string());
      continue;
    }
    bytes.resize(static_cast<size_t>(got));
    total += bytes.size();
    ok = WriteSection(fd, title, bytes);
  }
  close(mem);
  return ok;
}

bool WriteDumpContents(int fd, bool fullMemory) {
  // Read once, so that the maps section and the regions copied by WriteMemory come from the same
  // list.
  std::string maps = ReadWholeFile("/proc/self/maps");
  std::string header = FormatString("ORVEX MINIDUMP 1\nkind: %s\npid: %d\ntime: %lld\n",
                                    fullMemory ? "full" : "normal", static_cast<int>(getpid()),
                                    static_cast<long long>(time(nullptr)));
  if (!WriteAll(fd, header.data(), header.size())) return false;
  if (!WriteSection(fd, "status", ReadWholeFile("/proc/self/status"))) return false;
  if (!WriteSection(fd, "maps", maps)) return false;
  if (!WriteSection(fd, "threads", ThreadList())) return false;
  return !fullMemory || WriteMemory(fd, maps);
}

}  // namespace

// An empty TMPDIR counts as unset.
std::string TemporaryFolder() {
  const char* folder = getenv("TMPDIR");
  return (folder != nullptr && folder[0] != '\0') ? folder : "/tmp";
}

// Sets *folder on success alone. With TMPDIR as "/var/tmp//" and user id 1000 the result is
// "/var/tmp/orvex-1000"; a lone "/" keeps its slash.
bool PrivateDumpFolder(std::string* folder) {
  std::string path = TemporaryFolder();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  path += FormatString("/orvex-%u", static_cast<unsigned>(geteuid()));  // the owner the folder check wants
  if (!EnsurePrivateFolder(path)) return false;
  *folder = path;
  return true;
}

// The outcome's text is the path on success and otherwise a bracketed message for the user. The
// steps run in order and the first failure ends the attempt; an injected failure takes the same
// way out as a real one.
MiniDumpOutcome WriteMiniDump(bool fullMemory) {
  MiniDumpOutcome outcome;
  if (StepFails(Step::kLoadDbgHelp, nullptr)) {
    outcome.text = "<Could not load DbgHelp.dll, minidump could not be created>";
    return outcome;
  }
  if (StepFails(Step::kLookUpDumpWriter, nullptr)) {
    outcome.text = "<Could not get entry point to write minidump; minidump could not be created>";
    return outcome;
  }
  std::string folder;
  if (StepFails(Step::kTemporaryFolder, nullptr) || !PrivateDumpFolder(&folder)) {
    outcome.text = "<Couldn't get temp file location>";
    return outcome;
  }
  std::string path = folder + "/" + kDumpFileName;
  // O_NOFOLLOW makes the open fail if the name is a symbolic link, O_TRUNC empties an earlier
  // dump, and mode 0600 keeps a newly created file to its owner.
  int fd = StepFails(Step::kCreateDumpFile, nullptr)
               ? -1
               : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    outcome.text = "<could not create dump file; minidump could not be created>";
    return outcome;
  }
  bool written = !StepFails(Step::kWriteDump, nullptr) && WriteDumpContents(fd, fullMemory);
  // Closing comes before the check so that the descriptor is released on failure too. An error
  // from close can report a write that failed late, so it spoils the dump as well.
  if (close(fd) != 0) written = false;
  if (!written) {
    outcome.text = "<write operation failed; minidump could not be created>";
    return outcome;
  }
  outcome.written = true;
  outcome.text = path;
  return outcome;
}

}  // namespace Orvex
