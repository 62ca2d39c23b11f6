#pragma once
// A shader as seen from one graph: what it contributes to the graph's code,
// the per-graph records of its parameters, members and coordinate systems,
// and the application of their values to a primitive. Made and counted by
// the shader (IShader::AcquireReference).

#include <string>

#include <Orvex/FastDelegate.h>

namespace Orvex {

class IQVPrimitive;
class IQVProgram;

namespace Effects {

class IGraph;
class IReferenceMember;
class IReferenceParameter;
class IShader;
class Module;
class ReferencePrototypeShader;

class IReferenceShader {
 public:
  using Listener = fastdelegate::FastDelegate1<IReferenceShader*, bool>;
  using VisitorParameter = fastdelegate::FastDelegate2<const std::string&, IReferenceParameter*, bool>;
  using VisitorMember = fastdelegate::FastDelegate2<const std::string&, IReferenceMember*, bool>;

  virtual ~IReferenceShader() = default;

  // Gives this acquisition back to the shader.
  virtual bool Release() = 0;
  virtual bool AddListenerDelete(Listener& listener) = 0;
  virtual bool RemoveListenerDelete(Listener& listener) = 0;

  virtual bool CollectShader(Module* module) = 0;
  virtual bool CollectDeclarationMethod(Module* module, const std::string& method) = 0;

  // Whether the referenced shader's class has a method of that name.
  virtual bool HasMethod(const std::string& method) const = 0;
  // The name of that method's function in the graph's module: the class
  // name, "_", the method name and the key text; "MethodNotFound" when the
  // class has no such method.
  virtual std::string GetMethodMangled(const std::string& method) = 0;

  virtual bool IsComplete() const = 0;
  virtual bool HasConstructor() const = 0;
  virtual std::string GetConstructor() = 0;

  virtual bool Apply(IQVPrimitive* primitive, IQVProgram* program) = 0;

  virtual bool AddListenerChangeValue(Listener& listener) = 0;
  virtual bool RemoveListenerChangeValue(Listener& listener) = 0;
  virtual bool AddListenerChangeStructure(Listener& listener) = 0;
  virtual bool RemoveListenerChangeStructure(Listener& listener) = 0;

  virtual IReferenceParameter* GetParameter(const std::string& name) = 0;
  virtual bool VisitParameters(VisitorParameter& visitor) const = 0;
  virtual int GetCountParameters() const = 0;
  virtual IReferenceMember* GetMember(const std::string& name) = 0;
  virtual bool VisitMembers(VisitorMember& visitor) const = 0;
  virtual int GetCountMembers() const = 0;
  virtual IReferenceParameter* GetCoord(const std::string& name) = 0;
  virtual bool VisitCoords(VisitorParameter& visitor) const = 0;
  virtual int GetCountCoords() const = 0;

  virtual IShader* GetShader() = 0;
  virtual ReferencePrototypeShader* GetReferencePrototype() = 0;
  virtual IGraph* GetGraph() = 0;
};

}  // namespace Effects
}  // namespace Orvex
