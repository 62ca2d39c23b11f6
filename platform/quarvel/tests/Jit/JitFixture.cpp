// The test services and the invocation builder.
#include "JitFixture.h"

namespace quarvel::jit::testing {
namespace {

// A service may change every register the C calling convention does not
// keep; this one does change the vector and the argument registers, so that
// generated code that keeps a value there across the call reads garbage.
void ChangeRegistersCallersKeep() {
#if defined(__x86_64__)
  // The clobber list tells the compiler that these registers change, so the C++ code around the
  // call stays correct. With no outputs, volatile keeps the block from being dropped. The 32-bit
  // xorl also clears the upper half of its 64-bit register. On other processors the function does
  // nothing.
  __asm__ volatile(
      "xorps %%xmm0, %%xmm0\n\txorps %%xmm1, %%xmm1\n\txorps %%xmm2, %%xmm2\n\txorps %%xmm3, %%xmm3\n\t"
      "xorps %%xmm4, %%xmm4\n\txorps %%xmm5, %%xmm5\n\txorps %%xmm6, %%xmm6\n\txorps %%xmm7, %%xmm7\n\t"
      "xorps %%xmm8, %%xmm8\n\txorps %%xmm9, %%xmm9\n\txorps %%xmm10, %%xmm10\n\txorps %%xmm11, %%xmm11\n\t"
      "xorps %%xmm12, %%xmm12\n\txorps %%xmm13, %%xmm13\n\txorps %%xmm14, %%xmm14\n\txorps %%xmm15, %%xmm15\n\t"
      "xorl %%ecx, %%ecx\n\txorl %%edx, %%edx\n\txorl %%esi, %%esi\n\txorl %%edi, %%edi\n\t"
      "xorl %%r8d, %%r8d\n\txorl %%r9d, %%r9d\n\txorl %%r10d, %%r10d\n\txorl %%r11d, %%r11d"
      :
      :
      : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
        "xmm13", "xmm14", "xmm15", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11");
#endif
}

// The generated code gets its answer from the shared loop state and the stop flag, so a test can
// steer a running program through Services().
extern "C" int32_t TestLoopCheck(QvInvocation* invocation) {
  ChangeRegistersCallersKeep();
  ++Services().loopChecks;
  return Services().loops.Check(*invocation, Services().stopRequested);
}

extern "C" void TestAccumulate(QvInvocation*, int32_t attachment, float r, float g, float b, float a, int32_t channels) {
  // Calls are appended in the order the program makes them, with the channel count kept beside the
  // four values.
  Services().accumulations.push_back({attachment, {r, g, b, a}, channels});
  ChangeRegistersCallersKeep();
}
// Accumulating a vec3 calls the three-channel service: recorded as three channels.
extern "C" void TestAccumulateRgb(QvInvocation* invocation, int32_t attachment, float r, float g, float b) {
  // Alpha is filled with 0. The channel count of 3 tells this record from a four-channel one whose
  // alpha happens to be 0.
  TestAccumulate(invocation, attachment, r, g, b, 0.0f, 3);
}

// The other services do nothing here (emissions and samples are counted): tests only compile programs that call them.
extern "C" void TestBeginSample(QvInvocation*, float x, float y, float weight) {
  // The count grows with each call, but the sample values are overwritten, so a test sees those of
  // the last call. Run resets the count and leaves the values, so they mean something only when
  // the count is above zero.
  ++Services().beginSampleCalls;
  Services().lastSample[0] = x;
  Services().lastSample[1] = y;
  Services().lastSample[2] = weight;
  ChangeRegistersCallersKeep();
}
extern "C" int32_t TestEmitRay(QvInvocation*, int32_t, float, float, float, float, float, float, float, float, int32_t,
                               int32_t, int32_t, int32_t) {
  ++Services().emitCalls;
  ChangeRegistersCallersKeep();
  return 0;
}
extern "C" int32_t TestEmitToPrimitive(QvInvocation*, int32_t, int32_t) { return 0; }
extern "C" int32_t TestContinueRay(QvInvocation*) {
  ++Services().continueCalls;
  ChangeRegistersCallersKeep();
  return 0;
}
extern "C" void TestSetRayCone(QvInvocation*, float, float) {}
extern "C" void TestEndRay(QvInvocation*) {}
extern "C" int32_t TestOccluded(QvInvocation*, float, float, float, float, float, float, float, float) { return 0; }
extern "C" float TestClosestHit(QvInvocation*, float, float, float, float, float, float, float, float) { return 0; }
extern "C" void TestCornerPosition(QvInvocation*, int32_t, float*) {}
extern "C" void TestVaryingAtCorner(QvInvocation*, int32_t, int32_t, int32_t, float*) {}
// Gives the same derivatives whatever the arguments, so results can be worked out by hand: dPdu is
// (0, 3, 4), with length 5. It writes three floats through each pointer, so the caller must
// provide room for them.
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

// The services are plain C functions, so they reach the test's state through this one object, made
// on first use and kept until the process ends. It is changed without a lock, so programs that
// call services should run one at a time.
ServiceLog& Services() {
  static ServiceLog log;
  return log;
}

// Starts from the library functions and adds the test services under the names generated code
// calls them by. The engine resolves registered names only, so a service missing here makes
// programs that call it fail to compile. Each signature must match the call the generated code
// makes.
SymbolRegistry TestSymbols() {
  SymbolRegistry symbols = SymbolRegistry::WithLibraryFunctions();
  symbols.RegisterFunction("qvrt_loop_check", &TestLoopCheck);
  symbols.RegisterFunction("qvrt_accumulate", &TestAccumulate);
  symbols.RegisterFunction("qvrt_accumulate_rgb", &TestAccumulateRgb);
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

// The log is written on both paths and must not be null. After a compile error it holds the
// compiler's text, otherwise the linker's, and a null result means that one of the two steps
// failed.
std::shared_ptr<const compiler::LinkedProgram> LinkProgram(compiler::ShaderKind kind, const std::string& text,
                                                           std::string* log) {
  compiler::CompileOutput compiled = compiler::CompileUnit({text}, kind);
  if (!compiled.ok) {
    *log = compiled.log;
    return nullptr;
  }
  // One registry serves all calls of this function and keeps its contents between them. It is a
  // different object from the registry that LinkWithVertex passes.
  static compiler::RayAttributeRegistry registry;
  compiler::LinkOutput linked = compiler::LinkUnits({{"s", kind, text, compiled.unit}}, {}, registry);
  *log = linked.log;
  return linked.program;
}

Invocation::Invocation(const compiler::LinkedProgram& program) {
  // Globals and uniforms must both be filled before the loop below, which copies uniform values
  // over parts of the globals. This happens once, here, so a test that later changes uniforms must
  // change the copy in globals as well.
  globals = InitialGlobals(program.tracing);
  uniforms = DefaultUniforms(program);
  for (const UniformCopy& copy : MutableUniformCopies(program, program.tracing))
    std::memcpy(globals.data() + copy.globalOffset, uniforms.data() + copy.uniformOffset, static_cast<size_t>(copy.bytes));
  const VertexRecordLayout record = VertexRecord(program);
  // The 16 extra bytes keep the buffer non-empty even when the record has no bytes.
  varyings.assign(static_cast<size_t>(record.bytes) + 16, 0);
  payload.assign(512, 0);
  // There is one buffer for each block of the program, empty until a test fills it.
  blockData.resize(BlockLayouts(program).size());
  // Steps of 5 visit elements 0, 5, 10 and 15, the diagonal of a 4x4 matrix. The identity is its
  // own inverse and inverse transpose, so the three matrices agree.
  for (int i = 0; i < 16; i += 5) builtins.primitiveTransform[i] = builtins.primitiveTransformInverse[i] =
      builtins.primitiveTransformInverseTranspose[i] = 1.0f;
}

// Takes the buffer addresses anew on each call, because a test may resize a vector between runs
// and leave an older pointer dangling. The result points into this object, which must outlive the
// run.
QvInvocation* Invocation::Prepare() {
  blocks.clear();
  // An empty block is passed as a null pointer with size 0. The list is rebuilt in the order of
  // blockData, so block indices stay the same.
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
  // The suite shares one engine, so code cached by one test can serve the next, and its counters
  // run on across tests. Ownership passes to the raw pointer until TearDownTestSuite deletes it.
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
  // The program text is printed with the log, so a failure can be understood without finding the
  // test's source. The check is not fatal, and the caller still gets the null program.
  EXPECT_TRUE(program) << log << "\n" << text;
  return program;
}

std::shared_ptr<const compiler::LinkedProgram> JitTest::LinkWithVertex(const std::string& vertex, const std::string& ray) {
  compiler::CompileOutput v = compiler::CompileUnit({vertex}, compiler::ShaderKind::Vertex);
  compiler::CompileOutput r = compiler::CompileUnit({ray}, compiler::ShaderKind::Ray);
  // Both stages are compiled before this check, so one failure shows the logs of both.
  EXPECT_TRUE(v.ok && r.ok) << v.log << r.log;
  if (!v.ok || !r.ok) return nullptr;
  compiler::LinkOutput linked = compiler::LinkUnits(
      {{"v", compiler::ShaderKind::Vertex, vertex, v.unit}, {"r", compiler::ShaderKind::Ray, ray, r.unit}}, {}, registry);
  EXPECT_TRUE(linked.program) << linked.log;
  return linked.program;
}

std::shared_ptr<const CompiledProgram> JitTest::Compile(const std::shared_ptr<const compiler::LinkedProgram>& program) {
  // A failed link has already been reported where it happened. Passing null on avoids a second
  // failure for the same cause.
  if (!program) return nullptr;
  std::string error;
  auto code = engine->Compile(program, &error);
  EXPECT_TRUE(code) << error;
  return code;
}

void JitTest::Run(const CompiledProgram& code, Invocation& invocation) {
  // Clearing the records first makes the counts describe this run alone. They stay readable until
  // the next Run. The stop request is left as it is, so a test can set it beforehand.
  Services().accumulations.clear();
  Services().loopChecks = 0;
  Services().emitCalls = 0;
  Services().continueCalls = 0;
  Services().beginSampleCalls = 0;
  Services().derivativeCalls = 0;
  QvInvocation* raw = invocation.Prepare();
  // The loop state is started on the prepared invocation and before main, since the program's
  // first loop check already uses it.
  Services().loops.Start(*raw);
  code.main(raw);
}

}  // namespace quarvel::jit::testing
