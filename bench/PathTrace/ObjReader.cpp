/*
 * Parses OBJ text line by line into flat arrays. ReadObjFile loads the file whole and hands it to
 * ParseObj, which feeds each line to one Parser that appends straight to the caller's mesh. Face
 * numbers are resolved against the elements read so far, so a face must come after the vertices
 * and normals it names. Finish has to run after the last line, because only then is it known
 * whether the normal numbers are complete.
 */
#include "ObjReader.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>

namespace PathTrace {

namespace {

// Carriage return counts as space so that the last word of a line ending in CR LF still parses.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads the words of one line.
class Words {
 public:
  explicit Words(std::string_view line) : rest_(line) {}

  // Returns an empty view once the line is used up, which Face takes as its end and the number
  // parsers reject. The views point into the caller's text and copy nothing.
  std::string_view Next() {
    size_t start = 0;
    while (start < rest_.size() && IsSpace(rest_[start])) ++start;
    size_t end = start;
    while (end < rest_.size() && !IsSpace(rest_[end])) ++end;
    const std::string_view word = rest_.substr(start, end - start);
    rest_.remove_prefix(end);
    return word;
  }

 private:
  std::string_view rest_;
};

bool ParseFloat(std::string_view word, float& value) {
  const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be consumed, so "1.5x" fails, and "inf" parses but is refused as not
  // finite.
  return result.ec == std::errc() && result.ptr == word.data() + word.size() && std::isfinite(value);
}

// An OBJ element number: 1..count, or negative counting back from the last.
bool ResolveIndex(std::string_view word, size_t count, uint32_t& index) {
  int64_t value = 0;
  const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
  if (result.ec != std::errc() || result.ptr != word.data() + word.size()) return false;
  // With count 8, "3" becomes 2, "-1" becomes 7 and "-8" becomes 0, while "-9" becomes -1 and is
  // refused below.
  const int64_t resolved = value > 0 ? value - 1 : static_cast<int64_t>(count) + value;
  if (value == 0 || resolved < 0 || resolved >= static_cast<int64_t>(count)) return false;
  // The cast loses nothing, because Triple caps the number of elements well below the 32-bit
  // limit.
  index = static_cast<uint32_t>(resolved);
  return true;
}

struct Corner {
  uint32_t position = 0;
  uint32_t normal = 0;
  bool hasNormal = false;
};

class Parser {
 public:
  explicit Parser(ObjMesh& mesh) : mesh_(mesh) {}

  bool Line(std::string_view line, std::string& problem) {
    Words words(line);
    const std::string_view keyword = words.Next();
    if (keyword == "v") return Triple(words, mesh_.positions, problem);
    if (keyword == "vn") return Triple(words, mesh_.normals, problem);
    if (keyword == "f") return Face(words, problem);
    // Blank lines, comments and other keywords count as success.
    return true;
  }

  // Normal numbers are kept only when every corner of every face has one.
  void Finish() {
    // normalCorners may hold a partial list, filled up to the first corner without a normal; it is
    // dropped here.
    if (!allCornersHaveNormals_ || mesh_.triangles.empty()) mesh_.normalCorners.clear();
  }

 private:
  // Keeps three times an element number, plus 2, within 32 bits. Positions and normals are held to
  // it separately.
  static constexpr size_t kMaxVertices = std::numeric_limits<uint32_t>::max() / 3;

  bool Triple(Words& words, std::vector<float>& values, std::string& problem) {
    if (values.size() / 3 >= kMaxVertices) {
      problem = "too many vertices";
      return false;
    }
    // Collected locally first, so a bad line appends nothing and the array stays a multiple of
    // three. Words after the third are ignored.
    float v[3];
    for (float& component : v)
      if (!ParseFloat(words.Next(), component)) {
        problem = "expected three finite numbers";
        return false;
      }
    values.insert(values.end(), v, v + 3);
    return true;
  }

  // Accepts "7", "7/2", "7//3" and "7/2/3". The middle number is skipped without being checked.
  bool ParseCorner(std::string_view word, Corner& corner, std::string& problem) {
    const size_t slash = word.find('/');
    // Without a slash the length is npos, so substr yields the whole word.
    if (!ResolveIndex(word.substr(0, slash), mesh_.positions.size() / 3, corner.position)) {
      problem = "vertex number '" + std::string(word.substr(0, slash)) + "' out of range";
      return false;
    }
    corner.hasNormal = false;
    if (slash == std::string_view::npos) return true;
    const size_t second = word.find('/', slash + 1);
    if (second == std::string_view::npos || second + 1 == word.size()) return true;  // p/t or p/t/
    const std::string_view normal = word.substr(second + 1);
    if (!ResolveIndex(normal, mesh_.normals.size() / 3, corner.normal)) {
      problem = "normal number '" + std::string(normal) + "' out of range";
      return false;
    }
    corner.hasNormal = true;
    return true;
  }

  bool Face(Words& words, std::string& problem) {
    // A member rather than a local, so its memory is reused from face to face. The mesh is not
    // touched until all corners have parsed.
    corners_.clear();
    for (std::string_view word = words.Next(); !word.empty(); word = words.Next()) {
      Corner corner;
      if (!ParseCorner(word, corner, problem)) return false;
      corners_.push_back(corner);
    }
    if (corners_.size() < 3) {
      problem = "a face needs three corners";
      return false;
    }
    // Corners 0 1 2 3 become the triangles 0 1 2 and 0 2 3; n corners give n - 2 triangles. The
    // fan suits convex polygons.
    for (size_t i = 1; i + 1 < corners_.size(); ++i)
      for (const Corner& c : {corners_[0], corners_[i], corners_[i + 1]}) {
        mesh_.triangles.push_back(c.position);
        // Once a corner lacks a normal this stays false for the rest of the text, and no more
        // normal numbers are stored.
        allCornersHaveNormals_ = allCornersHaveNormals_ && c.hasNormal;
        if (allCornersHaveNormals_) mesh_.normalCorners.push_back(c.normal);
      }
    return true;
  }

  ObjMesh& mesh_;
  std::vector<Corner> corners_;
  bool allCornersHaveNormals_ = true;
};

}  // namespace

bool ParseObj(std::string_view text, ObjMesh& mesh, std::string& error) {
  mesh = ObjMesh();
  Parser parser(mesh);
  size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline takes all that is left; otherwise the newline goes too, so
    // each pass shortens the text and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string problem;
    if (!parser.Line(line, problem)) {
      error = "line " + std::to_string(lineNumber) + ": " + problem;
      // A failure leaves an empty mesh, not the part read before the bad line.
      mesh = ObjMesh();
      return false;
    }
  }
  parser.Finish();
  return true;
}

bool ReadObjFile(const std::string& path, ObjMesh& mesh, std::string& error) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::string contents;
  if (file) {
    // The file was opened at its end, so the position is its size; a failed query gives -1.
    const std::streamoff size = file.tellg();
    if (size >= 0) contents.resize(static_cast<size_t>(size));
    file.seekg(0);
    file.read(contents.data(), static_cast<std::streamsize>(contents.size()));
  }
  // Covers a failed open and also a short read, since read() sets the fail bit when it gets fewer
  // bytes than asked for.
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  if (!ParseObj(contents, mesh, error)) {
    error = path + ", " + error;
    return false;
  }
  return true;
}

}  // namespace PathTrace
