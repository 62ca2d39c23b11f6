#pragma once
// One colour-or-texture channel of a content multiplied by another, as a
// "TextureMultiply" shader (m_rTexture the first channel, m_rFactor the
// second). The owner calls Create once, then SetInputs on every change, and
// plugs GetRootShader into its own input.

#include <Orvex/Vector.h>

class CTolvekTexture;
class CUlMpxContent;
class ITolvekSceneServer;
namespace Orvex {
namespace Effects {
class IShader;
}
}  // namespace Orvex

// Its owners (the BRDF component, the default PAM material) hold and delete
// it as itself and nothing derives from it, so its destructor is not virtual
// and GetRootShader, Create and SetInputs are the first three slots of its
// table; final keeps it so.
class CTolvekMultipliedTexture final {
 public:
  explicit CTolvekMultipliedTexture(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}
  // Gives the two channel shaders and the root shader back, then deletes
  // the two texture translators.
  ~CTolvekMultipliedTexture();
  CTolvekMultipliedTexture(const CTolvekMultipliedTexture&) = delete;
  CTolvekMultipliedTexture& operator=(const CTolvekMultipliedTexture&) = delete;

  virtual Orvex::Effects::IShader* GetRootShader() { return m_pRootShader; }
  // Creates the root shader (its default inputs cleared), then SetInputs.
  virtual bool Create(const CUlMpxContent& content, const wchar_t* firstChannel, const Orvex::Vector4f& firstColour,
                      bool firstInvert, bool firstEnvironment, const wchar_t* secondChannel,
                      const Orvex::Vector4f& secondColour, bool secondInvert, bool secondEnvironment);
  // Builds both channels (SetColorOrTexture); stops at the first that fails
  // and leaves the root's inputs as they were.
  virtual bool SetInputs(const CUlMpxContent& content, const wchar_t* firstChannel, const Orvex::Vector4f& firstColour,
                         bool firstInvert, bool firstEnvironment, const wchar_t* secondChannel,
                         const Orvex::Vector4f& secondColour, bool secondInvert, bool secondEnvironment);

 private:
  ITolvekSceneServer* m_pSceneServer;
  CTolvekTexture* m_pFirstTexture = nullptr;
  CTolvekTexture* m_pSecondTexture = nullptr;
  Orvex::Effects::IShader* m_pFirstChannel = nullptr;
  Orvex::Effects::IShader* m_pSecondChannel = nullptr;
  Orvex::Effects::IShader* m_pRootShader = nullptr;
};
