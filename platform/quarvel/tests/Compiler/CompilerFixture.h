// Compiling texts of a shader kind through the API and reading the result.
#pragma once

#include "QuarvelFixture.h"

#include <fstream>
#include <sstream>
#include <string>

// Compiles a shader text through the qv calls and returns its status and log as plain values,
// which leaves the caller no shader to delete. A corpus suite takes its names from CorpusFiles,
// reads each text with ReadCorpusFile and lets KindOfCorpusFile choose the kind from the
// extension.
struct CompileOutcome {
  bool compiled = false;
  std::string log;
};

class CompilerTest : public QuarvelTest {
 protected:
  static CompileOutcome CompileText(QVenum type, const std::string& text) {
    _QVshader* shader = CompileAny(type, text);
    CompileOutcome outcome;
    QVint status = 0;
    qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
    outcome.compiled = status == 1;
    // Copied into the outcome before the shader it belongs to is deleted.
    outcome.log = qvGetShaderString(shader, QV_SHADER_LOG);
    qvDeleteShader(shader);
    return outcome;
  }
};

// Corpus files: the extension names the shader kind.
inline QVenum KindOfCorpusFile(const std::string& file) {
  // A name with no dot is taken whole as its extension, since npos + 1 wraps to 0.
  const std::string extension = file.substr(file.rfind('.') + 1);
  if (extension == "vsh") return QV_VERTEX_SHADER;
  if (extension == "fsh") return QV_FRAME_SHADER;
  if (extension == "psh") return QV_PREFIX_RAY_SHADER;
  return QV_RAY_SHADER;
}

inline std::string ReadCorpusFile(const std::string& file) {
  // A file that cannot be opened gives an empty text, not an error, so a test has to check for
  // that itself.
  std::ifstream in(std::string(QUARVEL_CORPUS_DIR) + "/" + file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline const std::vector<std::string>& CorpusFiles() {
  static const std::vector<std::string> files = {
      "vertex_unit.vsh",   "surface_root.rsh",  "frame_root.fsh",     "prefix_root.psh",   "graph_unit.rsh",
      "library_algebra.rsh", "builtins_frame.fsh", "builtins_ray.rsh", "builtins_prefix.psh", "builtins_vertex.vsh"};
  return files;
}

inline std::string CorpusTestName(const std::string& file) {
  std::string name;
  for (char c : file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}
