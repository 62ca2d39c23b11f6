// Frames through the public API: a context with an error callback that
// records the diagnostics, frame programs and float attachments.
#pragma once

#include "QuarvelFixture.h"

#include <mutex>
#include <string>
#include <vector>

struct Diagnostic {
  QVenum code;
  QVuint object;
  std::string message;
};

class DiagnosticLog {
 public:
  static void Record(QVenum code, QVcontext, QVuint object, const char* message, void* user) {
    auto* log = static_cast<DiagnosticLog*>(user);
    std::lock_guard<std::mutex> lock(log->mutex_);
    log->entries_.push_back({code, object, message != nullptr ? message : ""});
  }
  // Every message on its own line, for failure output.
  std::string Text() {
    std::string text;
    for (const Diagnostic& entry : Entries()) text += entry.message + "\n";
    return text;
  }
  std::vector<Diagnostic> Entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<Diagnostic> entries_;
};

// A frame program that does nothing, for tests of the frame's life rather
// than of what it draws.
constexpr const char* kEmptyFrameProgram = "void main() { }\n";

class RenderTest : public QuarvelTest {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    context_ = QuarvelCreateContext(nullptr, &DiagnosticLog::Record, &diagnostics_);
    ASSERT_NE(context_, nullptr);
    ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
  }

  // Links text as the frame program of the null primitive.
  _QVprogram* UseFrameProgram(const std::string& text, const char* name = "Frame") {
    _QVprogram* program = Link({Compile(QV_FRAME_SHADER, text)});
    qvProgramString(program, QV_PROGRAM_NAME, name);
    qvBindPrimitive(QV_PRIMITIVE, 0);
    qvUseProgram(program);
    return program;
  }

  // A bound frame buffer whose attachment 0 is a width × height float RGBA
  // texture in memory_ (client storage), cleared to zero.
  void AttachMemory(int width, int height) {
    memory_.assign(static_cast<size_t>(width) * height * 4, 0.0f);
    qvGenTextures(1, &texture_);
    qvBindTexture(QV_TEXTURE_2D, texture_);
    qvPixelStorei(QV_CLIENT_STORAGE, 1);
    qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, width, height, 0, QV_RGBA, QV_FLOAT, memory_.data());
    qvPixelStorei(QV_CLIENT_STORAGE, 0);
    qvGenFramebuffers(1, &framebuffer_);
    qvBindFramebuffer(QV_FRAMEBUFFER, framebuffer_);
    qvFramebufferTexture2D(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0, QV_TEXTURE_2D, texture_, 0);
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  }

  DiagnosticLog diagnostics_;
  std::vector<float> memory_;
  _QVtexture* texture_ = nullptr;
  QVframebuffer framebuffer_ = 0;
};
