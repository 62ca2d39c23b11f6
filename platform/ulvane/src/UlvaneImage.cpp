// Images, loading by file signature, and where image files are found.

#include <ulvane/UlvaneImage.h>

#include <sys/stat.h>

#include <mutex>

#include <ulvane/KvBasics.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneFiles.h>

#include "UlvaneImageCodecs.h"

namespace {
// Large enough for the largest image either format may hold (run-length
// data may be a little longer than the pixels).
constexpr size_t kMaxImageFileBytes = size_t(1100) << 20;

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Guards SearchPath; both functions that touch the list hold it.
std::mutex& SearchPathLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::string>& SearchPath() {
  // Never destroyed: textures may be resolved during static destruction.
  static auto* folders = new std::vector<std::string>();
  return *folders;
}
}  // namespace

CUlvaneImage::CUlvaneImage(int width, int height) {
  // A side out of range leaves the image without pixels instead of failing loudly, so callers must
  // check the result.
  if (width < 1 || height < 1 || width > kUlvaneMaxImageSide || height > kUlvaneMaxImageSide) return;
  m_width = width;
  m_height = height;
  m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0.0f);
  // Pixels are four floats (red, green, blue, alpha). Every fourth one from index 3 is set to 1,
  // which makes the new image opaque black.
  for (size_t i = 3; i < m_pixels.size(); i += 4) m_pixels[i] = 1.0f;
}

void CUlvaneImage::SetPixel(int x, int y, float r, float g, float b, float a) {
  float* p = Pixel(x, y);
  p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

// The first two bytes choose the decoder; the file's extension plays no part. The returned string
// is an error message, and an empty one means success.
std::string UlvaneDecodeImage(const std::string& bytes, const std::string& name, CUlvaneImage& image) {
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return UlvaneDecodeBmp(bytes, name, image);
  if (bytes.size() >= 2 && bytes[0] == '#' && bytes[1] == '?') return UlvaneDecodeRgbe(bytes, name, image);
  return name + ": not a BMP or RGBE image";
}

std::string UlvaneLoadImage(const std::string& pathIn, CUlvaneImage& image) {
  const std::string path = UlvaneNormalizePath(pathIn);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return path + ": the file cannot be read";
  // Checked before anything is read, so an oversized file costs no memory. The read below has the
  // same limit, since the file may grow in between.
  if (static_cast<unsigned long long>(st.st_size) > kMaxImageFileBytes) return path + ": the file is too large for an image";
  std::string bytes;
  if (!UlvaneReadSmallFile(path, bytes, kMaxImageFileBytes)) return path + ": the file cannot be read";
  return UlvaneDecodeImage(bytes, path, image);
}

namespace {
std::string Save(const std::string& path, const std::string& why, const std::string& bytes) {
  // An encoder's complaint ends the save before the file is opened, so an existing file at that
  // path stays as it was.
  if (!why.empty()) return path + ": " + why;
  return UlvaneWriteFile(path, bytes) ? std::string() : path + ": the file cannot be written";
}
}  // namespace

std::string UlvaneSaveBmp(const std::string& path, const CUlvaneImage& image, bool withAlpha) {
  std::string bytes;
  const std::string why = UlvaneEncodeBmp(image, withAlpha, bytes);
  return Save(path, why, bytes);
}

std::string UlvaneSaveHdr(const std::string& path, const CUlvaneImage& image) {
  std::string bytes;
  const std::string why = UlvaneEncodeHdr(image, bytes);
  return Save(path, why, bytes);
}

void UlvaneSetTextureSearchPath(const std::vector<std::string>& folders) {
  std::lock_guard<std::mutex> lock(SearchPathLock());
  SearchPath() = folders;
}

std::vector<std::string> UlvaneTextureSearchPath() {
  std::lock_guard<std::mutex> lock(SearchPathLock());
  // Returns a copy made under the lock, so callers can go through the folders without holding it.
  return SearchPath();
}

// Tries an absolute name as given, then the document's folder, then the search path in order. For
// "tex/wood.bmp" and a document in /a, the first two tries are /a/tex/wood.bmp and /a/wood.bmp.
// When nothing is found, resolved is left untouched.
bool UlvaneResolveImagePath(const std::string& nameIn, const CUlvaneDoc* doc, std::string& resolved) {
  const std::string name = UlvaneNormalizePath(nameIn);
  if (name.empty()) return false;
  const bool absolute = name[0] == '/';
  if (absolute && IsFile(name)) return resolved = name, true;
  std::vector<std::string> folders;
  if (doc && !doc->PathName().empty()) {
    const std::string docPath = UlvaneNormalizePath(KV_Narrow(doc->PathName()));
    const size_t slash = docPath.rfind('/');
    // "/a/m.x" gives "/a", while "/m.x" keeps its slash and gives "/", as an empty folder would be
    // skipped below. A path without a slash means the current folder.
    folders.push_back(slash == std::string::npos ? "." : docPath.substr(0, slash + (slash == 0 ? 1 : 0)));
  }
  for (const std::string& f : UlvaneTextureSearchPath()) folders.push_back(UlvaneNormalizePath(f));
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::string prefix = folder.back() == '/' ? folder : folder + '/';
    if (!absolute && IsFile(prefix + name)) return resolved = prefix + name, true;
    // An absolute name that was not found is still sought by its last part. The base is empty when
    // the name ends in a slash, and equals the name when it has no slash, which was tried just
    // above.
    if (!base.empty() && base != name && IsFile(prefix + base)) return resolved = prefix + base, true;
  }
  return false;
}
