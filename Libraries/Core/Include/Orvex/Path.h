#pragma once
// A file path split into root, directory names and file name, with a normal
// form that uses '/' and resolves "." and "..". Both '/' and '\\' separate
// names on input. Invalid input never throws: it clears the valid flag.
//
// Roots: "" (relative), "/" (one leading separator), "C:/" (drive letter),
// "//server/" (network name).

#include <string>
#include <vector>

namespace Orvex {

class Path {
 public:
  Path() = default;
  explicit Path(const std::string& text) { Set(text); }
  Path(const Path& other) = default;
  Path& operator=(const Path& other) = default;

  // Parses the text and updates the derived texts.
  void Set(const std::string& text) {
    Parse(text);
    Update();
  }
  // Empties root, directories and file name and marks the path not valid; the
  // derived texts keep their values until the next change.
  void Clear() {
    m_root.clear();
    m_directoryList.clear();
    m_stem.clear();
    m_extension.clear();
    m_valid = false;
  }

  // Each setter replaces one part without checking it, then updates.
  void SetRoot(const std::string& root) {
    m_root = root;
    Update();
  }
  // Replaces the directory list by the names between separators (empty names dropped).
  void SetDirectories(const std::string& text) {
    Tokenize(text, kSeparators, m_directoryList);
    Update();
  }
  void SetStem(const std::string& stem) {
    m_stem = stem;
    Update();
  }
  void SetExtension(const std::string& extension) {
    m_extension = extension;
    Update();
  }
  // Splits the name at its last '.' into stem and extension.
  void SetFilename(const std::string& name) {
    SplitFilename(name, m_stem, m_extension);
    Update();
  }

  // Appends a relative path onto this directory path. Refused (false, nothing
  // changed) when this path names a file or the other one has a root.
  bool Concatenate(const Path& other);

  const std::string& Root() const { return m_root; }
  // The resolved directory names joined by '/'.
  const std::string& Directories() const { return m_directories; }
  const std::string& Filename() const { return m_filename; }
  const std::string& Stem() const { return m_stem; }
  const std::string& Extension() const { return m_extension; }
  // Root followed by the directories text.
  const std::string& ParentPath() const { return m_parentPath; }
  // The whole path in normal form.
  const std::string& AsString() const { return m_path; }
  const char* AsChar() const { return m_path.c_str(); }
  bool IsValid() const { return m_valid && (m_directoryList.empty() || m_directoryList.front() != ".."); }
  bool IsDirectory() const { return m_filename.empty(); }
  bool IsRelative() const { return m_root.empty(); }
  // The directory names as parsed, before "." and ".." are resolved.
  const std::vector<std::string>& DirectoryList() const { return m_directoryList; }

  // 32-bit hash of the normal form: h = h * 53 + byte, bytes taken as signed.
  unsigned Hash() const {
    unsigned hash = 0;
    for (char c : m_path) hash = hash * 53u + static_cast<unsigned>(static_cast<signed char>(c));
    return hash;
  }

  static constexpr const char* kSeparators = "\\/";
  static constexpr const char* kInvalidCharacters = "<>:\"/\\|?*";

 private:
  void Parse(const std::string& text);
  void Update();
  static void Tokenize(const std::string& text, const std::string& separators, std::vector<std::string>& tokens);
  static void SplitFilename(const std::string& name, std::string& stem, std::string& extension);

  std::string m_root;
  std::vector<std::string> m_directoryList;
  std::string m_stem;
  std::string m_extension;
  std::string m_path;
  std::string m_parentPath;
  std::string m_directories;
  std::string m_filename;
  // False when parsing found an invalid character or a missing server separator.
  bool m_valid = false;
};

}  // namespace Orvex
