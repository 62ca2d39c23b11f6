// Ours through the ray-tracing API alone: one primitive holds the mesh, the
// benchmark's own frame, surface and sky programs shade it.
#pragma once

#include "Renderer.h"

#include <quarvel/quarvel.h>

namespace PathTrace {

// Call Prepare first, then RenderRound as often as needed, then LastImage. Copying is ruled out
// because the object owns its context and the texture works on the memory of film_.
class ApiRenderer : public Renderer {
 public:
  ApiRenderer(RenderSettings settings, std::string programFolder);
  ~ApiRenderer() override;
  ApiRenderer(const ApiRenderer&) = delete;
  ApiRenderer& operator=(const ApiRenderer&) = delete;

  std::string Name() const override { return "ours (API)"; }
  bool Prepare(const std::string& objPath, std::vector<OneTimeCost>& costs, std::string& error) override;
  bool RenderRound(int warmupFrames, int frames, RoundResult& result, std::string& error) override;
  RenderSettings AppliedSettings() const override;
  std::string Describe() const override;
  bool LastImage(Image& image, std::string& error) const override;

 private:
  _QVprogram* Program(const std::string& file, QVenum kind, std::string& error);
  bool Upload(const struct ObjMesh& mesh, std::string& error);
  void UseCamera(_QVprogram* frame, QVprimitive sky);
  bool Frame(std::string& error);

  RenderSettings settings_;
  std::string programFolder_;
  // Owned; null until Prepare creates it, which the other methods test.
  QVcontext context_ = nullptr;
  std::vector<_QVprogram*> programs_;
  // Width * height * 4 floats, shared with texture_; resizing it after Prepare would pull the
  // memory from under the texture.
  std::vector<float> film_;
  _QVtexture* texture_ = nullptr;
};

}  // namespace PathTrace
