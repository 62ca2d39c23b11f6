/*
 * Links a class record to its prototype and graph and deletes neither: Init fails if one is null,
 * Shutdown drops both, and Release goes through the prototype, so it answers false after Shutdown.
 */
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>

namespace Orvex {
namespace Effects {

ReferencePrototypeShader::~ReferencePrototypeShader() { Shutdown(); }

bool ReferencePrototypeShader::Init(PrototypeShader* prototype, IGraph* graph) {
  _pPrototype = prototype;
  _pGraph = graph;
  return prototype != nullptr && graph != nullptr;
}

void ReferencePrototypeShader::Shutdown() {
  _pPrototype = nullptr;
  _pGraph = nullptr;
}

bool ReferencePrototypeShader::Release() { return _pPrototype != nullptr && _pPrototype->ReleaseReference(this); }

}  // namespace Effects
}  // namespace Orvex
