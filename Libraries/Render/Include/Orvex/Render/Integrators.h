#pragma once
// The integrator family: each fills the sample array of its shading-language
// class "Integrator" + kind from the manager's sequences. Eight classes share
// the class-wide (static) array "m_aSamples"; DirColor owns the instance
// arrays "m_aSamplesA" (directions) and "m_aSamplesB" (colours).
#include <string>

#include <Orvex/Vector.h>
#include <Orvex/Render/IIntegrator.h>

namespace Orvex::Effects {
class IParameter;
}

namespace Orvex::Render {

// What one Generate works with, read from the manager.
struct IntegratorFrame {
  int bufferLength = 0;
  int fillLength = 0;
  int numSequences = 0;
  const Vector2f* table = nullptr;
  // F x N: the entries written.
  int FillCount() const;
};

// Behaviour the family shares over either interface.
template <class Interface>
class IntegratorCommon : public Interface {
 public:
  bool IsReusable() const override { return true; }
  // Shuts down, stores both, creates the shader of the class by name and
  // sizes its arrays to buffer length x number of sequences.
  bool Init(IMgrIntegrators* manager, Effects::IMgrEffects* effects) override;
  bool Invalidate() override;
  bool Generate() override;
  // Destroys the shader through the effects manager; forgets both managers.
  void Shutdown() override;
  void DeleteThis() override { delete this; }
  void SetName(const std::string& name) override { m_name = name; }
  std::string GetName() const override { return m_name; }
  Effects::IShader* GetIntegratorShader() const override { return m_shader; }

 protected:
  IntegratorCommon(const char* name, const char* className) : m_name(name), m_className(className) {}
  ~IntegratorCommon() override { _ReleaseShader(); }

  // Sizes the arrays to the array length (buffer length x N).
  virtual bool _InitArrays(int arrayLength) = 0;
  // Writes the first F x N entries from the frame.
  virtual bool _Fill(const IntegratorFrame& frame, int arrayLength) = 0;

  IMgrIntegrators* m_manager = nullptr;
  Effects::IMgrEffects* m_effects = nullptr;
  Effects::IShader* m_shader = nullptr;

 private:
  void _ReleaseShader();
  std::string m_name;
  const char* m_className;
};

// The eight kinds with the class-wide array "m_aSamples".
class IntegratorStaticArray : public IntegratorCommon<IIntegrator> {
 protected:
  using IntegratorCommon::IntegratorCommon;
  bool _InitArrays(int arrayLength) override;
  // The class's static "m_aSamples"; null without shader or parameter.
  Effects::IParameter* _Samples() const;
};

// float: x.
class IntegratorLinear final : public IntegratorStaticArray {
 public:
  IntegratorLinear() : IntegratorStaticArray("Linear", "IntegratorLinear") {}
 protected:
  bool _Fill(const IntegratorFrame& frame, int arrayLength) override;
};

// Vector2f: the sequences unchanged.
class IntegratorRect final : public IntegratorStaticArray {
 public:
  IntegratorRect() : IntegratorStaticArray("Rect", "IntegratorRect") {}
 protected:
  bool _Fill(const IntegratorFrame& frame, int arrayLength) override;
};

// Vector2f: the concentric map onto the unit disc.
class IntegratorDisc final : public IntegratorStaticArray {
 public:
  IntegratorDisc() : IntegratorStaticArray("Disc", "IntegratorDisc") {}
 protected:
  bool _Fill(const IntegratorFrame& frame, int arrayLength) override;
};

// Vector3f: points of the cube from pairs of sequences.
class IntegratorCube final : public IntegratorStaticArray {
 public:
  IntegratorCube() : IntegratorStaticArray("Cube", "IntegratorCube") {}
 protected:
  bool _Fill(const IntegratorFrame& frame, int arrayLength) override;
};

// Vector3f directions of one warp per sample.
class IntegratorDirectionArray : public IntegratorStaticArray {
 protected:
  using WarpFunction = Vector3f (*)(const Vector2f&);
  IntegratorDirectionArray(const char* name, const char* className, WarpFunction warp)
      : IntegratorStaticArray(name, className), m_warp(warp) {}
  bool _Fill(const IntegratorFrame& frame, int arrayLength) override;

 private:
  WarpFunction m_warp;
};

class IntegratorSphere final : public IntegratorDirectionArray {
 public:
  IntegratorSphere();
};

class IntegratorHemisphere final : public IntegratorDirectionArray {
 public:
  IntegratorHemisphere();
};

class IntegratorCosineLobe final : public IntegratorDirectionArray {
 public:
  IntegratorCosineLobe();
};

// The cosine-lobe warp under its own names.
class IntegratorVariableAngle final : public IntegratorDirectionArray {
 public:
  IntegratorVariableAngle();
};

// Directions and colours of an importance sampler; not shared.
class IntegratorDirColor final : public IntegratorCommon<IIntegratorDirColor> {
 public:
  IntegratorDirColor() : IntegratorCommon("DirColor", "IntegratorDirColor") {}
  bool IsReusable() const override { return false; }
  bool SetImportanceSampler(IImportanceSamplerDirColor* sampler) override {
    m_sampler = sampler;
    return true;
  }

 protected:
  bool _InitArrays(int arrayLength) override;
  bool _Fill(const IntegratorFrame& frame, int arrayLength) override;

 private:
  IImportanceSamplerDirColor* m_sampler = nullptr;
};

}  // namespace Orvex::Render
