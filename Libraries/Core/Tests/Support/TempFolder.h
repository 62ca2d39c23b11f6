#pragma once
// A private folder made with mkdtemp under the test's temp directory, removed
// with everything in it when the object goes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = testing::TempDir() + "orvex-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Ok() const { return !m_path.empty(); }
  const std::string& Path() const { return m_path; }
  std::string Join(const std::string& name) const { return m_path + "/" + name; }

  // Writes the bytes to a file inside the folder; answers its full name.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string full = Join(name);
    FILE* file = fopen(full.c_str(), "wb");
    if (file != nullptr) {
      fwrite(bytes.data(), 1, bytes.size(), file);
      fclose(file);
    }
    return full;
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    FILE* file = fopen(Join(name).c_str(), "rb");
    if (file == nullptr) return bytes;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    fclose(file);
    return bytes;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Join(name)); }

 private:
  std::string m_path;
};
