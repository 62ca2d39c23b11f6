/*
 * Implements the context interface with fixed answers and no state, so that a test can hand the
 * manager a valid object that is not the wrapper's own. No method calls the API or touches its
 * arguments: creation gives null, destruction of wrapper objects answers false, and drawing calls
 * report success. The override on each method makes the compiler reject it when the interface's
 * signature changes, so this class has to follow such a change.
 */
#pragma once
// A context of another kind than the wrapper's own, which the manager must refuse.

#include <Orvex/IQuarvelContext.h>

class ForeignContext : public Orvex::IQuarvelContext {
 public:
  // Does nothing, and in particular does not delete the object, which the manager test keeps on
  // its stack.
  void Release() override {}
  Orvex::IMgrConsole* GetConsole() override { return nullptr; }
  bool CheckError() override { return false; }
  bool IsHardwareAccelerated() override { return false; }
  bool QueryStateFlag() override { return false; }
  bool IsShaderSourceSuppressed() override { return false; }
  bool SetViewport(const Orvex::QVRect&) override { return true; }
  bool SetViewport(int, int, int, int) override { return true; }
  bool Clear(const Orvex::Color3f&, float, int) override { return true; }
  // Reports a finished frame although nothing is drawn, so a caller sees neither a stop nor a
  // failure.
  int RenderFrame() override { return kRendered; }
  bool RenderFrameRegion(const Orvex::QVRect&, bool, const Orvex::Color3f&) override { return true; }
  void Stop() override {}
  Orvex::IQVPrimitive* CreatePrimitive() override { return nullptr; }
  bool DestroyPrimitive(Orvex::IQVPrimitive*) override { return false; }
  Orvex::IQVPrimitive* GetNullPrimitive() override { return nullptr; }
  _QVshader* CompileShaderHandle(int, const char**, int) override { return nullptr; }
  bool DeleteShaderHandle(_QVshader*) override { return true; }
  Orvex::IQVShader* CreateShader(Orvex::IQVShader::Type) override { return nullptr; }
  bool DestroyShader(Orvex::IQVShader*) override { return false; }
  Orvex::IQVProgram* CreateProgram() override { return nullptr; }
  bool DestroyProgram(Orvex::IQVProgram*) override { return false; }
  Orvex::IQVTexImage2D* CreateTexImage2D() override { return nullptr; }
  bool DestroyTexImage2D(Orvex::IQVTexImage2D*) override { return false; }
  Orvex::IQVFrameBuffer* CreateFrameBuffer() override { return nullptr; }
  bool DestroyFrameBuffer(Orvex::IQVFrameBuffer*) override { return false; }
  Orvex::IQVBuffer* CreateBuffer() override { return nullptr; }
  bool DestroyBuffer(Orvex::IQVBuffer*) override { return false; }
  void BindTexture(_QVtexture*) override {}
  void RestoreTexture() override {}
  void BindPixelPackBuffer(_QVbuffer*) override {}
  void RestorePixelPackBuffer() override {}
  int GetMaxRayDepthLimit() override { return 0; }
  int GetRayDepthLimit() override { return 0; }
  bool SetRayDepthLimit(int) override { return false; }
  const char* GetVersionString() override { return nullptr; }
  const char* GetInfoString() override { return nullptr; }
  void GetFrameStatistics(Orvex::QVFrameStatistics*) override {}
  int GetHardwareAcceleratorCount() override { return 0; }
  bool QueryHardwareAccelerated() override { return false; }
  // Leaves both outputs unwritten, unlike the wrapper's own context, which fills them in whatever
  // it answers.
  bool CheckVersion(int*, int*) override { return false; }
};
