#pragma once
// A shader that accepts light elements: it owns the shader it wraps and
// shows each interface input that comes with a "<name>Ref" indexer (int
// beside a single input, ivec2 beside an array) as a vectorised wrapper that
// keeps the input and its indexer consistent. Other inputs are shown as
// they are.

#include <Orvex/Effects/Shader_PassThrough.h>

#include <map>
#include <string>

namespace Orvex {
namespace Effects {

class IParameterWrapper;

class Shader_LightShaderReceiver : public Shader_PassThrough {
 public:
  Shader_LightShaderReceiver() = default;
  ~Shader_LightShaderReceiver() override;

  bool Init(IMgrEffects* manager, IShader* shader);

  IParameter* GetParameter(const std::string& name) override;
  bool VisitParameters(VisitorParameter& visitor) override;

 private:
  bool _FileShared(const std::string& name, IParameter* parameter);
  bool _InitParameters();
  void _DeleteWrappers();

  std::map<std::string, IParameterWrapper*> _mapWrapped;
  std::map<std::string, IParameter*> _mapShared;
};

}  // namespace Effects
}  // namespace Orvex
