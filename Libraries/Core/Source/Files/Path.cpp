/*
 * Splits a path into root, directory names, stem and extension, and joins them again in a normal
 * form with '/'. Parse fills only the parts and the valid flag; Update builds the joined strings
 * from them, so it must run after the parts change, as Concatenate does. For "C:/a/./b/../c.txt"
 * Parse gives the root "C:/" and the names a, ., b and .., and Update makes "C:/a/c.txt".
 */
#include <Orvex/Path.h>

namespace Orvex {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasInvalidCharacter(const std::string& name) {
  return name.find_first_of(Path::kInvalidCharacters) != std::string::npos;
}

size_t FindSeparator(const std::string& text, size_t from) { return text.find_first_of(Path::kSeparators, from); }

}  // namespace

void Path::Tokenize(const std::string& text, const std::string& separators, std::vector<std::string>& tokens) {
  tokens.clear();
  // Runs of separators count as one, so no empty tokens arise.
  size_t start = text.find_first_not_of(separators);
  while (start != std::string::npos) {
    size_t end = text.find_first_of(separators, start);
    tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? end : text.find_first_not_of(separators, end);
  }
}

void Path::SplitFilename(const std::string& name, std::string& stem, std::string& extension) {
  // The last dot decides: "a.tar.gz" gives "a.tar" and "gz", and ".x" gives an empty stem.
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    stem = name;
    extension.clear();
  } else {
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
}

void Path::Parse(const std::string& text) {
  m_root.clear();
  m_directoryList.clear();
  m_stem.clear();
  m_extension.clear();
  m_valid = true;
  const size_t n = text.size();
  if (n == 0) return;

  size_t pos = 0;
  if (IsSeparator(text[0])) {
    // Exactly two leading separators name a server, which needs a separator after it:
    // "//host/dir/f" has the root "//host/". With three or more the root is "/", and the extra
    // ones become empty names that Update drops.
    if (n > 2 && IsSeparator(text[1]) && !IsSeparator(text[2])) {
      size_t serverEnd = FindSeparator(text, 2);
      if (serverEnd == std::string::npos) {
        m_valid = false;
        return;
      }
      std::string server = text.substr(2, serverEnd - 2);
      if (HasInvalidCharacter(server)) {
        m_valid = false;
        return;
      }
      m_root = "//" + server + "/";
      pos = serverEnd + 1;
    } else {
      m_root = '/';
      pos = 1;
    }
  } else if (n > 2 && IsLetter(text[0]) && text[1] == ':' && IsSeparator(text[2])) {
    m_root = std::string(1, text[0]) + ":/";
    pos = 3;
  }

  // A name counts as a directory only if a separator follows: "a/b" has the directory a and the
  // stem b, "a/b/" two directories and no filename.
  for (size_t end = FindSeparator(text, pos); end != std::string::npos; end = FindSeparator(text, pos)) {
    std::string name = text.substr(pos, end - pos);
    if (HasInvalidCharacter(name)) {
      m_valid = false;
      return;
    }
    m_directoryList.push_back(name);
    pos = end + 1;
  }

  if (pos < n) {
    std::string filename = text.substr(pos);
    if (HasInvalidCharacter(filename)) {
      m_valid = false;
      return;
    }
    SplitFilename(filename, m_stem, m_extension);
  }
}

void Path::Update() {
  std::vector<std::string> resolved;
  for (const std::string& name : m_directoryList) {
    if (name.empty() || name == ".") continue;
    // A ".." with nothing before it to cancel is kept, and so are those after it: "../../a/" stays
    // "../../a".
    if (name == ".." && !resolved.empty() && resolved.back() != "..")
      resolved.pop_back();
    else
      resolved.push_back(name);
  }

  m_directories.clear();
  for (size_t i = 0; i < resolved.size(); ++i) {
    if (i > 0) m_directories += '/';
    m_directories += resolved[i];
  }
  m_filename = m_extension.empty() ? m_stem : m_stem + "." + m_extension;
  m_parentPath = m_root + m_directories;

  // A root already ends with '/': a file directly under it is joined without
  // a second one, so the normal form parses back to the same path.
  m_path = m_parentPath;
  if (!m_filename.empty()) {
    if (!m_path.empty() && m_path.back() != '/') m_path += '/';
    m_path += m_filename;
  }
}

bool Path::Concatenate(const Path& other) {
  // Only a path without a filename can be extended, and only by one without a root; a refusal
  // changes nothing.
  if (!m_filename.empty() || !other.m_root.empty()) return false;
  m_directoryList.insert(m_directoryList.end(), other.m_directoryList.begin(), other.m_directoryList.end());
  m_stem = other.m_stem;
  m_extension = other.m_extension;
  m_valid = m_valid && other.m_valid;
  Update();
  return true;
}

}  // namespace Orvex
