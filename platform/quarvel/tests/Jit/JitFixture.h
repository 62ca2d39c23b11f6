// Compiles program texts through the linker and the JIT and runs their
// entry points on a hand-built invocation. The runtime services a test needs
// are registered here: accumulate and emission calls are recorded, the loop check keeps a
// LoopBudget and can pretend a stop was requested.
#pragma once

#include "compiler/Compiler.h"
#include "compiler/Linker.h"
#include "jit/JitEngine.h"
#include "jit/Layout.h"
#include "jit/LoopBudget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quarvel::jit::testing {

struct Accumulation {
  int attachment;
  float value[4];
  int channels;
};

// What the test services saw, reset by each Run.
struct ServiceLog {
  std::vector<Accumulation> accumulations;
  LoopBudget loops;
  int loopChecks = 0;
  int emitCalls = 0;  // qvrt_emit_ray calls (they queue nothing)
  int continueCalls = 0;  // qvrt_continue_ray calls (they pass nothing on)
  int beginSampleCalls = 0;  // qvrt_begin_sample calls (they begin nothing)
  float lastSample[3] = {};  // the last call's position and weight
  // qvrt_position_derivatives calls; each finds dPdu (0, 3, 4) and dPdv (4, 5, 6).
  int derivativeCalls = 0;
  bool stopRequested = false;
};
ServiceLog& Services();

// The registry of the library functions plus the test services.
SymbolRegistry TestSymbols();

std::shared_ptr<const compiler::LinkedProgram> LinkProgram(compiler::ShaderKind kind, const std::string& text,
                                                           std::string* log);

// One invocation's storage for a program.
struct Invocation {
  explicit Invocation(const compiler::LinkedProgram& program);
  std::vector<uint8_t> globals, uniforms, varyings, payload;
  std::vector<std::vector<uint8_t>> blockData;
  std::vector<QvBlock> blocks;
  QvBuiltins builtins{};
  QvInvocation invocation{};

  // Points the invocation at the storage (after the vectors changed size).
  QvInvocation* Prepare();
  // Writes a value into the uniform block at the uniform's offset.
  template <class T>
  void SetUniform(const compiler::LinkedProgram& program, const std::string& name, const std::vector<T>& values) {
    for (const compiler::VariableLayout& layout : program.uniforms)
      if (layout.name == name) {
        ASSERT_LE(values.size() * sizeof(T), static_cast<size_t>(layout.size)) << name;
        std::memcpy(uniforms.data() + layout.offset, values.data(), values.size() * sizeof(T));
        return;
      }
    ADD_FAILURE() << "no uniform " << name;
  }
  template <class T>
  T Global(const compiler::LinkedProgram& program, const std::string& name, size_t element = 0) const {
    for (const compiler::VariableLayout& layout : program.tracing.globals)
      if (layout.name == name) {
        T value{};
        std::memcpy(&value, globals.data() + layout.offset + element * sizeof(T), sizeof(T));
        return value;
      }
    ADD_FAILURE() << "no global " << name;
    return T{};
  }
};

class JitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Compiles and links a program of one unit (or a vertex and a ray unit); fails the test on errors.
  std::shared_ptr<const compiler::LinkedProgram> Frame(const std::string& text);
  std::shared_ptr<const compiler::LinkedProgram> Link(compiler::ShaderKind kind, const std::string& text);
  std::shared_ptr<const compiler::LinkedProgram> LinkWithVertex(const std::string& vertex, const std::string& ray);
  std::shared_ptr<const CompiledProgram> Compile(const std::shared_ptr<const compiler::LinkedProgram>& program);
  // Runs the tracing stage's main once.
  void Run(const CompiledProgram& code, Invocation& invocation);

  static JitEngine* engine;
  compiler::RayAttributeRegistry registry;
};

}  // namespace quarvel::jit::testing
