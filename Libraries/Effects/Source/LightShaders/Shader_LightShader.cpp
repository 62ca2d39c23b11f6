/*
 * Presents one element of an array shader as a shader of its own. Init files the array shader's
 * inputs in _mapShared, then _InitParameters moves array values, and array interfaces that have an
 * ivec2 indexer, into _mapElement as wrappers set to _iIndex. Lookups and visits go through the
 * wrapped inputs first and then the shared ones. SetIndex moves the wrappers to another element
 * and tells the index listeners, while Shutdown deletes the wrappers and announces the index -2.
 */
#include <Orvex/Effects/Shader_LightShader.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/Parameter_WrapperArrayCell.h>
#include <Orvex/Effects/Parameter_WrapperVectorInterface.h>

#include "LightShaders/WrappedInputs.h"

namespace Orvex {
namespace Effects {

namespace {

const char kShaderLightShaderSource[] = "Shader_LightShader";

}  // namespace

Shader_LightShader::~Shader_LightShader() {
  // Shutdown has to come first: it tells the listeners that this element is going, which it could
  // not do once they are cleared.
  Shutdown();
  _setListenersIndex.Clear();
  Shader_PassThrough::Shutdown();
}

bool Shader_LightShader::_FileShared(const std::string& name, IParameter* parameter) {
  _mapShared[name] = parameter;
  return true;
}

bool Shader_LightShader::Init(IMgrEffects* manager, IShader* arrayShader, int index) {
  // The array shader is not owned (false), so several elements can wrap it and the base Shutdown
  // leaves it alive.
  if (!Shader_PassThrough::Init(manager, arrayShader, false)) return false;
  _iIndex = index;
  IShader::VisitorParameter file(this, &Shader_LightShader::_FileShared);
  arrayShader->VisitParameters(file);
  return _InitParameters();
}

bool Shader_LightShader::_InitParameters() {
  // Inputs are taken out of a copy, since erasing from _mapShared would disturb the loop over it.
  std::map<std::string, IParameter*> remaining = _mapShared;
  for (const auto& [name, input] : _mapShared) {
    // An indexer taken along with its interface input is not looked at again.
    if (input == nullptr || !input->IsArray() || remaining.count(name) == 0) continue;
    switch (input->GetClass()) {
      case IParameter::kClass_Undefined:
        ORVEX_ASSERT_AT(false, "false", kShaderLightShaderSource, __LINE__, "don't know how to wrap kClass_Undefined");
        break;
      case IParameter::kClass_Value: {
        auto* cell = new Parameter_WrapperArrayCell(this, input);
        cell->SetSubIndex(_iIndex, false);
        _mapElement[name] = cell;
        remaining.erase(name);
        break;
      }
      case IParameter::kClass_Coord:
        ORVEX_ASSERT_AT(false, "false", kShaderLightShaderSource, __LINE__,
            "wrapping vectorized kClass_Coord param is not possible yet.");
        return false;
      case IParameter::kClass_Interface: {
        IParameter* indexer = FindIndexer(_mapShared, name);
        // Without an indexer of the value class the input stays a shared one.
        if (indexer == nullptr || indexer->GetClass() != IParameter::kClass_Value) break;
        if (indexer->GetType() != "ivec2") {
          ORVEX_ASSERT_AT(false, "false", kShaderLightShaderSource, __LINE__,
              "array interface input requires ivec2 indexer parameter.");
          return false;
        }
        auto* single = new Parameter_WrapperVectorInterfaceMultiToSingle(this, input, indexer);
        single->SetSubIndex(_iIndex, false);
        _mapElement[name] = single;
        remaining.erase(name);
        remaining.erase(name + "Ref");
        break;
      }
    }
  }
  _mapShared = remaining;
  return true;
}

bool Shader_LightShader::SetIndex(int index, bool move) {
  if (index == _iIndex) return true;
  bool moved = true;
  for (auto& [name, input] : _mapElement) {
    if (!moved) break;
    moved = input->SetSubIndex(index, move);
  }
  const int old = _iIndex;
  // Set before the listeners run, as they read the new index through GetIndex; the old one is
  // passed along.
  _iIndex = index;
  NotifyListeners(_setListenersIndex, this, old);
  return moved;
}

bool Shader_LightShader::Shutdown() {
  for (auto& [name, input] : _mapElement) delete input;
  _mapElement.clear();
  _mapShared.clear();
  const int old = _iIndex;
  // With -2 in place a second Shutdown, such as the destructor's, notifies nobody.
  _iIndex = -2;
  if (old != -2) NotifyListeners(_setListenersIndex, this, old);
  return true;
}

IParameter* Shader_LightShader::GetParameter(const std::string& name) {
  return FindInput(_mapElement, _mapShared, name);
}

bool Shader_LightShader::VisitParameters(VisitorParameter& visitor) {
  return VisitInputs(_mapElement, _mapShared, visitor);
}

bool Shader_LightShader::AddListenerChangeIndex(ListenerChangeIndex& listener) {
  _setListenersIndex.Add(listener);
  return true;
}

bool Shader_LightShader::RemoveListenerChangeIndex(ListenerChangeIndex& listener) {
  _setListenersIndex.Remove(listener);
  return true;
}

}  // namespace Effects
}  // namespace Orvex
