// Frames run by the runtime directly, with entry points written in C++ that
// call the runtime services as generated code does: the frame machinery
// (tiles, samples, blend modes, setup, stop, loop limit) is checked apart
// from code generation.
#pragma once

#include "compiler/Compiler.h"
#include "compiler/Linker.h"
#include "frame/Snapshot.h"
#include "jit/JitEngine.h"
#include "trace/Frame.h"
#include "trace/Worker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace quarvel::trace {

class RecordingControl final : public FrameControl {
 public:
  void Diagnose(uint32_t, const std::string& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(message);
  }
  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

// A loop's back-edge as generated code takes it: it spends one unit of the
// budget, and with none left asks the runtime's loop check; true while the
// loop may go on.
inline bool BackEdge(QvInvocation* invocation) {
  if (invocation->loopBudget == 0) return qvrt_loop_check(invocation) != 0;
  --invocation->loopBudget;
  return true;
}

// Accumulating a vec3 as generated code does it: the three-channel service.
inline void Accumulate(QvInvocation* invocation, int point, float r, float g, float b) {
  qvrt_accumulate_rgb(invocation, point, r, g, b);
}

class FrameTest : public ::testing::Test {
 protected:
  // A frame program linked from text (its bodies are not compiled: the entry
  // points come from C++), on the null primitive of the snapshot.
  void UseProgram(const std::string& text) {
    compiler::CompileOutput compiled = compiler::CompileUnit({text}, compiler::ShaderKind::Frame);
    ASSERT_TRUE(compiled.ok) << compiled.log;
    compiler::LinkOutput linked = compiler::LinkUnits({{"frame", compiler::ShaderKind::Frame, text, compiled.unit}},
                                                      {}, registry_);
    ASSERT_TRUE(linked.program) << linked.log;
    if (snapshot_.primitives.empty()) snapshot_.primitives.emplace_back();
    PrimitiveSnapshot& primitive = snapshot_.primitives.front();
    primitive.programId = 7;
    primitive.programName = "Frame";
    primitive.program = linked.program;
  }

  // An RGBA float attachment at point of width × height pixels, all zero.
  std::vector<float>& Attach(int point, int width, int height, QVenum mode = QV_BLEND_ADD) {
    memory_[static_cast<size_t>(point)].assign(static_cast<size_t>(width) * height * 4, 0.0f);
    AttachmentSnapshot& attachment = snapshot_.attachments[static_cast<size_t>(point)];
    attachment.pixels = memory_[static_cast<size_t>(point)].data();
    attachment.width = width;
    attachment.height = height;
    attachment.blendMode = mode;
    snapshot_.hasFramebuffer = true;
    return memory_[static_cast<size_t>(point)];
  }

  void Viewport(int x, int y, int width, int height) {
    snapshot_.viewport[0] = x;
    snapshot_.viewport[1] = y;
    snapshot_.viewport[2] = width;
    snapshot_.viewport[3] = height;
  }

  FrameOutcome Run(QvEntry main, QvEntry setup = nullptr, int members = 3) {
    jit::CompiledProgram code;
    code.main = main;
    code.setup = setup;
    return RunFrameProgram(snapshot_, code, control_, members, trace::RaySetup{});
  }

  // The four channels of pixel (x, y) of the attachment memory.
  static std::vector<float> PixelOf(const std::vector<float>& memory, int width, int x, int y) {
    const size_t at = 4 * (static_cast<size_t>(y) * width + x);
    return {memory[at], memory[at + 1], memory[at + 2], memory[at + 3]};
  }

  compiler::RayAttributeRegistry registry_;
  Snapshot snapshot_;
  RecordingControl control_;
  std::array<std::vector<float>, kAttachmentPoints> memory_;
};

}  // namespace quarvel::trace
