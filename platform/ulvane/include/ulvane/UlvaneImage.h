#pragma once
// Images of float RGBA pixels, row 0 at the top, and the image files the
// host reads and writes: BMP (24- and 32-bit) and Radiance RGBE (.hdr).
// Loading and saving answer an empty text on success, otherwise a message
// that names the file.

#include <string>
#include <vector>

class CUlvaneDoc;

// The largest side the readers accept.
constexpr int kUlvaneMaxImageSide = 16384;

class CUlvaneImage {
 public:
  CUlvaneImage() = default;
  // An image of that size, every pixel (0, 0, 0, 1); empty for a side
  // below 1 or above kUlvaneMaxImageSide.
  CUlvaneImage(int width, int height);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool IsEmpty() const { return m_pixels.empty(); }
  // The four floats (r, g, b, a) of pixel (x, y); the caller keeps inside.
  float* Pixel(int x, int y) { return &m_pixels[Index(x, y)]; }
  const float* Pixel(int x, int y) const { return &m_pixels[Index(x, y)]; }
  void SetPixel(int x, int y, float r, float g, float b, float a = 1.0f);
  // Rows of RGBA floats from the top.
  const std::vector<float>& Data() const { return m_pixels; }

 private:
  size_t Index(int x, int y) const { return (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4; }
  int m_width = 0;
  int m_height = 0;
  std::vector<float> m_pixels;
};

// Reads a BMP or RGBE file, told apart by their first bytes. `name` is only
// used in messages (the path when empty).
std::string UlvaneLoadImage(const std::string& path, CUlvaneImage& image);
std::string UlvaneDecodeImage(const std::string& bytes, const std::string& name, CUlvaneImage& image);
// BMP: 24-bit, or 32-bit with alpha; channels are clamped to 0..1 and
// rounded to bytes.
std::string UlvaneSaveBmp(const std::string& path, const CUlvaneImage& image, bool withAlpha = false);
std::string UlvaneEncodeBmp(const CUlvaneImage& image, bool withAlpha, std::string& bytes);
// RGBE: run-length encoded scanlines (flat ones for widths below 8 or above
// 32767); alpha is not kept, negative values are written as 0.
std::string UlvaneSaveHdr(const std::string& path, const CUlvaneImage& image);
std::string UlvaneEncodeHdr(const CUlvaneImage& image, std::string& bytes);

// The host's texture search path: folders tried, in order, after the
// document's folder.
void UlvaneSetTextureSearchPath(const std::vector<std::string>& folders);
std::vector<std::string> UlvaneTextureSearchPath();
// Finds an image file: an absolute name that exists is taken as it is; then
// the name, and then its last component, in the document's folder (when the
// document has a path) and in each folder of the search path. False when no
// file is found.
bool UlvaneResolveImagePath(const std::string& name, const CUlvaneDoc* doc, std::string& resolved);
