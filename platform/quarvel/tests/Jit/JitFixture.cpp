// The test services and the invocation builder.
#include "JitFixture.h"

namespace quarvel::jit::testing {
namespace {

extern "C" int32_t TestLoopCheck(QvInvocation* invocation) {
  ++Services().loopChecks;
  return Services().loops.Check(*invocation, Services().stopRequested);
}

extern "C" void TestAccumulate(QvInvocation*, int32_t attachment, float r, float g, float b, float a, int32_t channels) {
  Services().accumulations.push_back({attachment, {r, g, b, a}, channels});
}

// The other services do nothing here (emissions are counted): tests only compile programs that call them.
extern "C" void TestBeginSample(QvInvocation*, float, float, float) {}
extern "C" int32_t TestEmitRay(QvInvocation*, int32_t, float, float, float, float, float, float, float, float, int32_t,
                               int32_t, int32_t, int32_t) {
  ++Services().emitCalls;
  return 0;
}
extern "C" int32_t TestEmitToPrimitive(QvInvocation*, int32_t, int32_t) { return 0; }
extern "C" int32_t TestContinueRay(QvInvocation*) { return 0; }
extern "C" void TestSetRayCone(QvInvocation*, float, float) {}
extern "C" void TestEndRay(QvInvocation*) {}
extern "C" int32_t TestOccluded(QvInvocation*, float, float, float, float, float, float, float, float) { return 0; }
extern "C" float TestClosestHit(QvInvocation*, float, float, float, float, float, float, float, float) { return 0; }
extern "C" void TestCornerPosition(QvInvocation*, int32_t, float*) {}
extern "C" void TestVaryingAtCorner(QvInvocation*, int32_t, int32_t, int32_t, float*) {}
extern "C" int32_t TestPositionDerivatives(QvInvocation*, int32_t, int32_t, float* dPdu, float* dPdv) {
  ++Services().derivativeCalls;
  const float u[3] = {0, 3, 4}, v[3] = {4, 5, 6};
  std::memcpy(dPdu, u, sizeof(u));
  std::memcpy(dPdv, v, sizeof(v));
  return 1;
}
extern "C" void TestSeedRandom(QvInvocation*, int32_t) {}
extern "C" void TestTexture(QvInvocation*, uint64_t, float, float, int32_t, float, float, float, float, float*) {}
extern "C" void TestTexelFetch(QvInvocation*, uint64_t, int32_t, int32_t, int32_t, float*) {}
extern "C" void TestTextureSize(QvInvocation*, uint64_t, int32_t, int32_t*) {}

}  // namespace

ServiceLog& Services() {
  static ServiceLog log;
  return log;
}

SymbolRegistry TestSymbols() {
  SymbolRegistry symbols = SymbolRegistry::WithLibraryFunctions();
  symbols.RegisterFunction("qvrt_loop_check", &TestLoopCheck);
  symbols.RegisterFunction("qvrt_accumulate", &TestAccumulate);
  symbols.RegisterFunction("qvrt_begin_sample", &TestBeginSample);
  symbols.RegisterFunction("qvrt_emit_ray", &TestEmitRay);
  symbols.RegisterFunction("qvrt_emit_to_primitive", &TestEmitToPrimitive);
  symbols.RegisterFunction("qvrt_continue_ray", &TestContinueRay);
  symbols.RegisterFunction("qvrt_set_ray_cone", &TestSetRayCone);
  symbols.RegisterFunction("qvrt_end_ray", &TestEndRay);
  symbols.RegisterFunction("qvrt_occluded", &TestOccluded);
  symbols.RegisterFunction("qvrt_closest_hit", &TestClosestHit);
  symbols.RegisterFunction("qvrt_corner_position", &TestCornerPosition);
  symbols.RegisterFunction("qvrt_varying_at_corner", &TestVaryingAtCorner);
  symbols.RegisterFunction("qvrt_position_derivatives", &TestPositionDerivatives);
  symbols.RegisterFunction("qvrt_seed_random", &TestSeedRandom);
  symbols.RegisterFunction("qvrt_texture", &TestTexture);
  symbols.RegisterFunction("qvrt_texel_fetch", &TestTexelFetch);
  symbols.RegisterFunction("qvrt_texture_size", &TestTextureSize);
  return symbols;
}

std::shared_ptr<const compiler::LinkedProgram> LinkProgram(compiler::ShaderKind kind, const std::string& text,
                                                           std::string* log) {
  compiler::CompileOutput compiled = compiler::CompileUnit({text}, kind);
  if (!compiled.ok) {
    *log = compiled.log;
    return nullptr;
  }
  static compiler::RayAttributeRegistry registry;
  compiler::LinkOutput linked = compiler::LinkUnits({{"s", kind, text, compiled.unit}}, {}, registry);
  *log = linked.log;
  return linked.program;
}

Invocation::Invocation(const compiler::LinkedProgram& program) {
  globals = InitialGlobals(program.tracing);
  uniforms = DefaultUniforms(program);
  for (const UniformCopy& copy : MutableUniformCopies(program, program.tracing))
    std::memcpy(globals.data() + copy.globalOffset, uniforms.data() + copy.uniformOffset, static_cast<size_t>(copy.bytes));
  const VertexRecordLayout record = VertexRecord(program);
  varyings.assign(static_cast<size_t>(record.bytes) + 16, 0);
  payload.assign(512, 0);
  blockData.resize(BlockLayouts(program).size());
  for (int i = 0; i < 16; i += 5) builtins.primitiveTransform[i] = builtins.primitiveTransformInverse[i] =
      builtins.primitiveTransformInverseTranspose[i] = 1.0f;
}

QvInvocation* Invocation::Prepare() {
  blocks.clear();
  for (const std::vector<uint8_t>& data : blockData) blocks.push_back({data.empty() ? nullptr : data.data(), data.size()});
  invocation.globals = globals.data();
  invocation.uniforms = uniforms.data();
  invocation.varyings = varyings.data();
  invocation.payload = payload.data();
  invocation.builtins = &builtins;
  invocation.blocks = blocks.data();
  invocation.worker = nullptr;
  return &invocation;
}

JitEngine* JitTest::engine = nullptr;

void JitTest::SetUpTestSuite() {
  std::string error;
  engine = JitEngine::Create(TestSymbols(), &error).release();
  ASSERT_NE(engine, nullptr) << error;
}

void JitTest::TearDownTestSuite() {
  delete engine;
  engine = nullptr;
}

std::shared_ptr<const compiler::LinkedProgram> JitTest::Frame(const std::string& text) {
  return Link(compiler::ShaderKind::Frame, text);
}

std::shared_ptr<const compiler::LinkedProgram> JitTest::Link(compiler::ShaderKind kind, const std::string& text) {
  std::string log;
  auto program = LinkProgram(kind, text, &log);
  EXPECT_TRUE(program) << log << "\n" << text;
  return program;
}

std::shared_ptr<const compiler::LinkedProgram> JitTest::LinkWithVertex(const std::string& vertex, const std::string& ray) {
  compiler::CompileOutput v = compiler::CompileUnit({vertex}, compiler::ShaderKind::Vertex);
  compiler::CompileOutput r = compiler::CompileUnit({ray}, compiler::ShaderKind::Ray);
  EXPECT_TRUE(v.ok && r.ok) << v.log << r.log;
  if (!v.ok || !r.ok) return nullptr;
  compiler::LinkOutput linked = compiler::LinkUnits(
      {{"v", compiler::ShaderKind::Vertex, vertex, v.unit}, {"r", compiler::ShaderKind::Ray, ray, r.unit}}, {}, registry);
  EXPECT_TRUE(linked.program) << linked.log;
  return linked.program;
}

std::shared_ptr<const CompiledProgram> JitTest::Compile(const std::shared_ptr<const compiler::LinkedProgram>& program) {
  if (!program) return nullptr;
  std::string error;
  auto code = engine->Compile(program, &error);
  EXPECT_TRUE(code) << error;
  return code;
}

void JitTest::Run(const CompiledProgram& code, Invocation& invocation) {
  Services().accumulations.clear();
  Services().loopChecks = 0;
  Services().emitCalls = 0;
  Services().derivativeCalls = 0;
  QvInvocation* raw = invocation.Prepare();
  Services().loops.Start(*raw);
  code.main(raw);
}

}  // namespace quarvel::jit::testing
