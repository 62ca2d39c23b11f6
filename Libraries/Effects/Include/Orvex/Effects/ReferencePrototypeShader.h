#pragma once
// The record of one class (prototype shader) inside one graph. Made,
// counted and deleted by its prototype (PrototypeShader::AcquireReference,
// ReleaseReference). So far it holds the class and the graph; the code,
// outputs and value records it registers with the graph come with the
// graph compiler.

namespace Orvex {
namespace Effects {

class IGraph;
class PrototypeShader;

class ReferencePrototypeShader {
 public:
  ReferencePrototypeShader() = default;
  ~ReferencePrototypeShader();
  ReferencePrototypeShader(const ReferencePrototypeShader&) = delete;
  ReferencePrototypeShader& operator=(const ReferencePrototypeShader&) = delete;

  bool Init(PrototypeShader* prototype, IGraph* graph);
  void Shutdown();
  // Gives one count back to the prototype.
  bool Release();

  PrototypeShader* GetPrototypeShader() const { return _pPrototype; }
  IGraph* GetGraph() const { return _pGraph; }

 private:
  PrototypeShader* _pPrototype = nullptr;
  IGraph* _pGraph = nullptr;
};

}  // namespace Effects
}  // namespace Orvex
