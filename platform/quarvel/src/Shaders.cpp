// Shader objects. Calls on a deleted shader handle are silent no-ops, also
// while the deletion waits for the shader to be detached from its programs.
#include "Context.h"
#include "cache/UnitCache.h"
#include "compiler/Compiler.h"

#include <cstring>

namespace quarvel {
namespace {

// Implements the shader entry points, from creation and source text through compiling to deletion.
// Each call opens an Api and resolves the handle to a Shader stored in the context's map. The
// source is kept as an immutable ShaderText that is replaced as a whole, never edited, which lets
// qvCompileShader work on it with the context unlocked. After locking again, the compile stores
// its result only if the shader is still live and no newer compile has started. Deletion is put
// off while programs still hold the shader.
bool IsShaderType(QVenum type) {
  return type == QV_RAY_SHADER || type == QV_VERTEX_SHADER || type == QV_FRAME_SHADER || type == QV_PREFIX_RAY_SHADER;
}

// The live shader of the handle under a current context, or null (no error for dead handles).
Shader* LiveShader(const Api& api, _QVshader* handle) { return api ? api->FindLiveShader(FromHandle(handle)) : nullptr; }

}  // namespace

// Cuts the joined text back into the strings given to qvShaderSource. Each entry of ends is the
// offset just past one string: with ends 3, 3, 7 the pieces are bytes 0 to 2, an empty string, and
// bytes 3 to 6.
std::vector<std::string> ShaderText::Strings() const {
  std::vector<std::string> strings;
  size_t start = 0;
  for (size_t end : ends) {
    strings.push_back(joined.substr(start, end - start));
    start = end;
  }
  return strings;
}

// The default covers QV_RAY_SHADER; qvCreateShader refuses types outside the four, so shaders made
// there bring no other value here.
compiler::ShaderKind ShaderKindOf(QVenum type) {
  switch (type) {
    case QV_VERTEX_SHADER: return compiler::ShaderKind::Vertex;
    case QV_FRAME_SHADER: return compiler::ShaderKind::Frame;
    case QV_PREFIX_RAY_SHADER: return compiler::ShaderKind::Prefix;
    default: return compiler::ShaderKind::Ray;
  }
}

}  // namespace quarvel

using namespace quarvel;

extern "C" {

_QVshader* qvCreateShader(QVenum type) {
  Api api;
  if (!api) return nullptr;
  if (!IsShaderType(type)) {
    api.Fail(QV_INVALID_ENUM);
    return nullptr;
  }
  // Reached only with a current context and a valid type, so a call refused for either reason does
  // not use up the failure a test has armed.
  if (TakeFlag(&TestSettings::failNextShader)) {
    api.Fail(QV_OUT_OF_MEMORY);
    return nullptr;
  }
  // Stays null unless the lambda reaches its last step, so a creation that breaks off returns no
  // handle.
  _QVshader* handle = nullptr;
  Guarded([&] {
    const uint32_t id = NewId();
    api->shaders[id].type = type;
    handle = ToHandle<_QVshader>(id);
  });
  return handle;
}

void qvShaderSource(_QVshader* handle, QVsizei count, const char* const* strings, const QVint* lengths) {
  Api api;
  Shader* shader = LiveShader(api, handle);
  if (shader == nullptr) return;
  if (count < 0 || (count > 0 && strings == nullptr)) return api.Fail(QV_INVALID_VALUE);
  // Every string is checked before anything is built, so a bad argument leaves the old source in
  // place.
  for (QVsizei i = 0; i < count; ++i)
    if (strings[i] == nullptr) return api.Fail(QV_INVALID_VALUE);
  Guarded([&] {
    std::vector<size_t> sizes;
    size_t bytes = 0;
    for (QVsizei i = 0; i < count; ++i) {
      // A negative length, or no lengths array, means the string ends at its NUL. For "ab" and
      // "cd" with lengths 1 and -1 the joined text is "acd" and ends is 1, 3.
      const bool sized = lengths != nullptr && lengths[i] >= 0;
      sizes.push_back(sized ? static_cast<size_t>(lengths[i]) : std::strlen(strings[i]));
      bytes += sizes.back();
    }
    auto text = std::make_shared<ShaderText>();
    text->joined.reserve(bytes);
    for (QVsizei i = 0; i < count; ++i) {
      text->joined.append(strings[i], sizes[static_cast<size_t>(i)]);
      text->ends.push_back(text->joined.size());
    }
    // Swapped in only once complete, so an exception while building keeps the old source, and a
    // compile under way goes on with the text it holds. The compile status and log stay those of
    // the last compile.
    shader->text = std::move(text);
  });
}

void qvCompileShader(_QVshader* handle) {
  Api api;
  Shader* shader = LiveShader(api, handle);
  if (shader == nullptr) return;
  Guarded([&] {
    std::string injectedLog;
    if (TakeFailure(&TestSettings::failNextCompile, &TestSettings::compileLog, injectedLog)) {
      shader->compiled = false;
      shader->declarations = DeclarationSet();
      shader->unit.reset();
      shader->compiledText.reset();
      shader->log = injectedLog;
      return;
    }
    // The compile reads the text it was started with, which nothing changes,
    // so other threads' calls (other shaders' compiles among them) go on
    // meanwhile.
    std::shared_ptr<const ShaderText> text = shader->text ? shader->text : std::make_shared<const ShaderText>();
    const std::vector<std::string> strings = text->Strings();
    const compiler::ShaderKind kind = ShaderKindOf(shader->type);
    const uint32_t id = FromHandle(handle);
    // Numbers this compile. If a second thread compiles the same shader meanwhile, it takes the
    // next number, and the first one finds the mismatch afterwards and drops its result.
    const uint64_t compile = ++shader->compiles;
    compiler::CompileOutput output;
    {
      // Until the end of this block other calls may change or erase the shader, so only the local
      // copies are used here and the shader is looked up again by id afterwards.
      Api::Unlocked unlocked(api);
      output = cache::UnitCache::Instance().Compile(strings, kind);
    }
    // Deleted meanwhile, or compiled again by a later call: nothing to keep.
    shader = api->destroyed ? nullptr : api->FindLiveShader(id);
    if (shader == nullptr || shader->compiles != compile) return;
    shader->compiled = output.ok;
    // Stored for failed compiles too, so the log always belongs to the same compile as the status.
    shader->log = std::move(output.log);
    shader->declarations = std::move(output.declarations);
    shader->unit = std::move(output.unit);
    shader->compiledText = std::move(text);
  });
}

void qvGetShaderiv(_QVshader* handle, QVenum pname, QVint* params) {
  Api api;
  if (!api || params == nullptr) return;
  Shader* shader = LiveShader(api, handle);
  if (shader == nullptr) {
    *params = 0;  // a dead handle answers nothing, without an error
    return;
  }
  switch (pname) {
    case QV_SHADER_TYPE: *params = static_cast<QVint>(shader->type); return;
    case QV_DELETE_STATUS: *params = shader->deletePending ? 1 : 0; return;
    case QV_COMPILE_STATUS: *params = shader->compiled ? 1 : 0; return;
    // Counts the terminating NUL, so a log of "bad" answers 4, while an empty log answers 0, not
    // 1.
    case QV_INFO_LOG_LENGTH: *params = shader->log.empty() ? 0 : static_cast<QVint>(shader->log.size() + 1); return;
    case QV_SHADER_SOURCE_LENGTH:
      *params = !shader->text || shader->text->ends.empty() ? 0 : static_cast<QVint>(shader->text->joined.size() + 1);
      return;
    default: return api.Fail(QV_INVALID_ENUM);
  }
}

const char* qvGetShaderString(_QVshader* handle, QVenum pname) {
  Api api;
  Shader* shader = LiveShader(api, handle);
  if (shader == nullptr) return nullptr;
  switch (pname) {
    case QV_SHADER_LOG: return shader->log.c_str();
    // The test on ends tells no source from an empty one: a count of 0 gives null here and length
    // 0, one empty string gives "" and length 1. The pointer refers to the shader's own text, so
    // callers should copy it before setting a new source or deleting the shader.
    case QV_SHADER_SOURCE: return !shader->text || shader->text->ends.empty() ? nullptr : shader->text->joined.c_str();
    case QV_SHADER_NAME: return shader->name.c_str();
    default: api.Fail(QV_INVALID_ENUM); return nullptr;
  }
}

void qvShaderString(_QVshader* handle, QVenum pname, const char* value) {
  Api api;
  Shader* shader = LiveShader(api, handle);
  if (shader == nullptr) return;
  if (pname != QV_SHADER_NAME) return api.Fail(QV_INVALID_ENUM);
  if (value == nullptr) return api.Fail(QV_INVALID_VALUE);
  Guarded([&] { shader->name = value; });
}

void qvDeleteShader(_QVshader* handle) {
  Api api;
  Shader* shader = LiveShader(api, handle);
  if (shader == nullptr) return;
  // Programs still refer to an attached shader, so its entry has to stay in the map until they
  // release it.
  if (shader->attachCount > 0)
    shader->deletePending = true;  // freed when the last program lets it go
  else
    api->shaders.erase(FromHandle(handle));
}

}  // extern "C"
