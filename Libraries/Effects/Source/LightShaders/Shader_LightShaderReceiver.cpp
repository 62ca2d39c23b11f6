/*
 * Puts a wrapper in front of each interface input of the wrapped shader that comes with a value
 * indexer, so that a caller sets a shader and the wrapper writes input and indexer together. Init
 * files the shader's inputs in _mapShared, then _InitParameters swaps such an input and its
 * indexer for one entry in _mapWrapped. What is left stays shared, and lookups and visits go
 * through the wrapped map first.
 */
#include <Orvex/Effects/Shader_LightShaderReceiver.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/Parameter_WrapperVectorInterface.h>

#include "LightShaders/WrappedInputs.h"

namespace Orvex {
namespace Effects {

namespace {

const char kShaderLightShaderReceiverSource[] = "Shader_LightShaderReceiver";

}  // namespace

Shader_LightShaderReceiver::~Shader_LightShaderReceiver() {
  // The wrappers go first, because they hold parameters of the shader that the base Shutdown
  // destroys.
  _DeleteWrappers();
  Shader_PassThrough::Shutdown();
}

void Shader_LightShaderReceiver::_DeleteWrappers() {
  for (auto& [name, wrapper] : _mapWrapped) delete wrapper;
  _mapWrapped.clear();
  _mapShared.clear();
}

bool Shader_LightShaderReceiver::_FileShared(const std::string& name, IParameter* parameter) {
  _mapShared[name] = parameter;
  return true;
}

bool Shader_LightShaderReceiver::Init(IMgrEffects* manager, IShader* shader) {
  // The receiver takes ownership of the shader (true), unlike Shader_LightShader.
  if (!Shader_PassThrough::Init(manager, shader, true)) return false;
  IShader::VisitorParameter file(this, &Shader_LightShaderReceiver::_FileShared);
  shader->VisitParameters(file);
  return _InitParameters();
}

bool Shader_LightShaderReceiver::_InitParameters() {
  std::map<std::string, IParameter*> remaining = _mapShared;
  for (const auto& [name, input] : _mapShared) {
    if (input == nullptr || input->GetClass() != IParameter::kClass_Interface) continue;
    IParameter* indexer = FindIndexer(_mapShared, name);
    if (indexer == nullptr || indexer->GetClass() != IParameter::kClass_Value) continue;
    IParameterWrapper* wrapper = nullptr;
    // The indexer's type follows the input: an int names the element in the one bound shader, an
    // ivec2 names a slot of the array and the element in it.
    if (!input->IsArray()) {
      if (indexer->GetType() != "int") {
        ORVEX_ASSERT_AT(false, "false", kShaderLightShaderReceiverSource, __LINE__,
            "interface input requires int indexer parameter.");
        return false;
      }
      wrapper = new Parameter_WrapperVectorInterfaceSingle(input, indexer);
    } else {
      if (indexer->GetType() != "ivec2") {
        ORVEX_ASSERT_AT(false, "false", kShaderLightShaderReceiverSource, __LINE__,
            "array interface input requires ivec2 indexer parameter.");
        return false;
      }
      wrapper = new Parameter_WrapperVectorInterfaceMulti(input, indexer);
    }
    _mapWrapped[name] = wrapper;
    remaining.erase(name);
    // The wrapper writes the indexer from now on, so it is no longer found by name.
    remaining.erase(name + "Ref");
  }
  _mapShared = remaining;
  return true;
}

IParameter* Shader_LightShaderReceiver::GetParameter(const std::string& name) {
  return FindInput(_mapWrapped, _mapShared, name);
}

bool Shader_LightShaderReceiver::VisitParameters(VisitorParameter& visitor) {
  return VisitInputs(_mapWrapped, _mapShared, visitor);
}

}  // namespace Effects
}  // namespace Orvex
