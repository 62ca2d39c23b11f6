// The ray-tracing API's shading-language compiler and linker: the input's
// parts (cut at 0 bytes, at most four) are compiled as shaders, each of the
// kind its first byte selects, and every shader is attached to one program
// that is then linked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quarvel/quarvel.h"

#include "FuzzInput.h"

namespace {

QVcontext MakeContext() {
  QVcontext context = QuarvelCreateContext(nullptr, nullptr, nullptr);
  QuarvelSetCurrentContext(context);
  return context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QVcontext context = MakeContext();
  if (context == nullptr) return 0;
  static const QVenum kinds[] = {QV_VERTEX_SHADER, QV_RAY_SHADER, QV_FRAME_SHADER, QV_PREFIX_RAY_SHADER};

  _QVprogram* program = qvCreateProgram();
  std::vector<_QVshader*> shaders;
  for (const std::string& part : OrvexFuzz::SplitAtZero(data, size, 4)) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(part.data());
    size_t count = part.size();
    const QVenum kind = kinds[OrvexFuzz::TakeByte(bytes, count) % 4];
    const std::string source(reinterpret_cast<const char*>(bytes), count);
    _QVshader* shader = qvCreateShader(kind);
    const char* strings[] = {source.data()};
    const QVint lengths[] = {static_cast<QVint>(source.size())};
    qvShaderSource(shader, 1, strings, lengths);
    qvCompileShader(shader);
    qvAttachShader(program, shader);
    shaders.push_back(shader);
  }
  qvLinkProgram(program);
  qvGetError();
  qvDeleteProgram(program);
  for (_QVshader* shader : shaders) qvDeleteShader(shader);
  qvGetError();
  return 0;
}
