#pragma once
// What a reference shader delegates to: the shader's code compiled into the
// graph (ReferenceShaderNode) or the shader's own graph seen from outside
// (ReferenceShaderGraph). Its change-of-implementation listeners are told
// when the implementation no longer fits the shader.

#include <Orvex/Effects/IReferenceShader.h>

namespace Orvex {
namespace Effects {

class IImplReferenceShader : public IReferenceShader {
 public:
  using ListenerImpl = fastdelegate::FastDelegate0<bool>;

  virtual bool AddListenerChangeImpl(ListenerImpl& listener) = 0;
  virtual bool RemoveListenerChangeImpl(ListenerImpl& listener) = 0;
};

}  // namespace Effects
}  // namespace Orvex
