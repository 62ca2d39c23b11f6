/*
 * Tests, reads and writes files whose paths may use backslashes, which are turned into slashes
 * first. Reading is bounded by the caller's limit, and writing replaces the target in one step
 * through a temporary file.
 */
#include <ulvane/UlvaneFiles.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string UlvaneNormalizePath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

bool UlvaneFileExists(const std::string& path) {
  struct stat st {};
  return stat(UlvaneNormalizePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool UlvaneReadSmallFile(const std::string& pathIn, std::string& text, size_t maxBytes) {
  const std::string path = UlvaneNormalizePath(pathIn);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text.clear();
  char buf[65536];
  size_t n = 0;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // A file of exactly maxBytes passes. On failure, text keeps the blocks read before it.
    if (text.size() + n > maxBytes) {
      ok = false;
      break;
    }
    text.append(buf, n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

bool UlvaneWriteFile(const std::string& pathIn, const std::string& bytes) {
  const std::string path = UlvaneNormalizePath(pathIn);
  // The temporary file lies in the target's folder, so rename stays within one file system.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp creates the file readable by its owner alone.
  fchmod(fd, 0644);
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) ok = false;
    else done += static_cast<size_t>(w);
  }
  // close comes first in the expression so that it also runs after a failed write.
  ok = close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}
