// What the measuring tests share: a private folder for a test's files and a
// scene small enough to write in a moment.
#pragma once

#include "SceneWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace PathTrace {

// A folder with a random name, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pathtrace-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    EXPECT_FALSE(path_.empty()) << "no temporary folder";
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline SceneLayout TinyScene() {
  SceneLayout layout;
  layout.spheresPerSide = 1;
  layout.segments = 4;
  layout.rings = 2;
  return layout;
}

}  // namespace PathTrace
