#pragma once
// The per-graph record of a single interface-typed parameter: it holds the
// bound shader's reference in the graph, so that the shader's code is
// compiled into the graph, follows the parameter's rebinding and the
// reference's deletion, and relays the reference's value changes. It applies
// nothing itself.

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IReferenceParameter.h>

namespace Orvex {
namespace Effects {

class IReferenceShader;
class ParameterInterfaceSingle;

class ReferenceParameterInterfaceSingle : public IReferenceParameter {
 public:
  ReferenceParameterInterfaceSingle() = default;
  ~ReferenceParameterInterfaceSingle() override;
  ReferenceParameterInterfaceSingle(const ReferenceParameterInterfaceSingle&) = delete;
  ReferenceParameterInterfaceSingle& operator=(const ReferenceParameterInterfaceSingle&) = delete;

  // Listens to the parameter's structure changes and acquires the bound
  // shader's reference in the graph; a parameter without shader is valid.
  // False (and everything undone) when the reference cannot be acquired.
  bool Init(IGraph* graph, ParameterInterfaceSingle* parameter);
  // Stops listening, releases the reference and forgets everything.
  bool Shutdown();

  bool AddListenerChangeValue(Listener& listener) override;
  bool RemoveListenerChangeValue(Listener& listener) override;
  bool AddListenerChangeStructure(Listener& listener) override;
  bool RemoveListenerChangeStructure(Listener& listener) override;
  // False without a reference, else the reference's answer.
  bool IsComplete() const override;
  bool Apply(IQVPrimitive*, IQVProgram*) override { return true; }
  ILocalParameter* AcquireLocal(IQVPrimitive*) override { return nullptr; }
  void ReleaseLocal(ILocalParameter*) override {}
  IParameter* GetParameter() override;
  IGraph* GetGraph() override { return _pGraph; }

  IShader* GetShader() const { return _pShader; }
  IReferenceShader* GetReferenceShader() const { return _pReferenceShader; }

 private:
  // Reads the parameter's shader and acquires its reference; true without
  // a shader.
  bool _Bind();
  // Removes the record's delegates from the reference and releases it.
  void _Unbind();
  bool _OnChangeStructure(IParameter* parameter);
  bool _OnDeleteReferenceShader(IReferenceShader* reference);
  bool _OnChangeValueReference(IReferenceShader* reference);

  IGraph* _pGraph = nullptr;
  ParameterInterfaceSingle* _pParameter = nullptr;
  IShader* _pShader = nullptr;
  IReferenceShader* _pReferenceShader = nullptr;
  ListenerSet<Listener> _sListenersValue;
  ListenerSet<Listener> _sListenersStructure;
};

}  // namespace Effects
}  // namespace Orvex
