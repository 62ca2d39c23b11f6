#pragma once
// Display modes: the materials of every primitive instance of a scene
// replaced by one of four diagnostic display materials (ambient occlusion,
// occlusion with Gooch shading, simple lighting, occlusion with fast
// image-based lighting) and back. The render manager creates the manager on
// request and hands it to the frame-buffer display.
//
// The setters only store their values; NotifyShadersChanged sends them to
// the display materials' shaders.
#include <Orvex/Color.h>
#include <Orvex/Vector.h>
#include <Orvex/Entities/IEntityIterator.h>

namespace Orvex {
class IMgrConsole;
class IQuarvelContext;
class IQVTexImage2D;
namespace Effects {
class IMgrEffects;
class IShader;
}  // namespace Effects
namespace Entities {
class IPrimitiveInstance;
}
}  // namespace Orvex

namespace Orvex::Render {

class IMgrIntegrators;

class IMgrDisplayModes {
 public:
  enum DisplayMode : int {
    kDisplayMode_Own = 0,  // the instances' own materials
    kDisplayMode_AO = 1,
    kDisplayMode_AOGooch = 2,
    kDisplayMode_SimpleLighting = 3,
    kDisplayMode_AOFastIBL = 4,
  };
  static constexpr int kDisplayModeCount = 5;

  using PrimInstanceIterator = Entities::IEntityIterator<Entities::IPrimitiveInstance>;

  virtual ~IMgrDisplayModes() {}
  // Keeps what it is given (the iterator is not owned) and creates the
  // display materials; false with an Error line for a missing argument or a
  // material that cannot be made.
  virtual bool Init(IMgrConsole* console, IQuarvelContext* context, Effects::IMgrEffects* effects,
                    IMgrIntegrators* integrators, PrimInstanceIterator* instances) = 0;
  // Back to the instances' own materials, then the display materials go.
  virtual void Shutdown() = 0;
  // Assigns the mode's display material to every partition of every
  // instance (none for mode 0) under the render lock; false for a mode above
  // 4. The current mode answers true and does nothing.
  virtual bool SetDisplayMode(DisplayMode mode, bool restart) = 0;
  virtual DisplayMode GetDisplayMode() = 0;
  // Assigns the current mode again (reaching instances added since).
  virtual void NotifySceneChanged(bool restart) = 0;
  // Sends the stored values to the shaders.
  virtual void NotifyShadersChanged(bool restart) = 0;
  // Gives every existing display shader the accumulator of transparent
  // surfaces; false at the first shader that refuses it.
  virtual bool SetTransparencyAccumulatorShader(Effects::IShader* shader) = 0;
  virtual bool SetAOMaxRays(int rays) = 0;
  virtual bool SetAOLimitRadius(bool limit) = 0;
  virtual bool SetAOMaxRadius(float radius) = 0;
  virtual bool SetAOShowReversedNormals(bool show) = 0;
  virtual bool SetAOColors(Color3f color1, Color3f color2, Vector3f alignment) = 0;
  // Not owned; null for none.
  virtual bool SetIBLTexture(IQVTexImage2D* texture) = 0;
  virtual bool SetSLLightDirection(Vector3f direction) = 0;
  virtual bool SetSLLightColor(Color3f color) = 0;
  virtual bool SetSLAmbientColor(Color3f color) = 0;
  virtual bool SetSLShadowOn(bool on) = 0;
  virtual bool SetSLShadowIntens(float intensity) = 0;
  virtual bool SetSLLimitRadius(bool limit) = 0;
  virtual bool SetSLRadius(float radius) = 0;
  virtual bool SetSLDiffuseColor(Color3f color) = 0;
  virtual bool SetSLSpecularOn(bool on) = 0;
  virtual bool SetSLSpecularGloss(float gloss) = 0;
  virtual bool SetSLReflectOn(bool on) = 0;
  virtual bool SetSLReflectFilterColor(Color3f color) = 0;
};

}  // namespace Orvex::Render
