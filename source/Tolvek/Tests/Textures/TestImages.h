#pragma once
// Small image files for the tests of translators that read images: written
// into a private temporary folder, made once per test process, put on the
// host's texture search path (so a content may name a file by its name
// alone; put there again on every use, since a reset of the host forgets
// it) and removed when the process ends.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <ulvane/UlvaneImage.h>

class TestImageFolder {
 public:
  static TestImageFolder& Get() {
    static TestImageFolder folder;
    if (!folder.m_path.empty()) UlvaneSetTextureSearchPath({folder.m_path});
    return folder;
  }
  // A BMP file under the name (the host tells images apart by their bytes,
  // so any extension does); answers its full path, empty when it cannot be
  // written.
  std::string WriteBmp(const std::string& name, const CUlvaneImage& image) {
    const std::string path = m_path + "/" + name;
    return !m_path.empty() && UlvaneSaveBmp(path, image).empty() ? path : std::string();
  }
  // A BMP file cut short after its first bytes: a file of the name that no
  // decoder reads.
  std::string WriteCutShortBmp(const std::string& name) {
    const std::string path = WriteBmp(name, CUlvaneImage(4, 4));
    std::error_code error;
    if (!path.empty()) std::filesystem::resize_file(path, 30, error);
    return error ? std::string() : path;
  }
  // The same as a Radiance RGBE file.
  std::string WriteHdr(const std::string& name, const CUlvaneImage& image) {
    const std::string path = m_path + "/" + name;
    return !m_path.empty() && UlvaneSaveHdr(path, image).empty() ? path : std::string();
  }

 private:
  TestImageFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvek-images-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~TestImageFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  std::string m_path;
};

// An image whose pixels all differ: red grows along x, green along y (from
// the top), blue is 0.25.
inline CUlvaneImage RampImage(int width, int height) {
  CUlvaneImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.SetPixel(x, y, (x + 1.0f) / width, (y + 1.0f) / height, 0.25f);
  return image;
}

// An image of one colour.
inline CUlvaneImage PlainImage(int width, int height, float r, float g, float b) {
  CUlvaneImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.SetPixel(x, y, r, g, b);
  return image;
}
