#pragma once
// One input of one shader instance: listeners, code collection for the
// generated program, type and length queries and the typed Set/Get families.
// A typed operation that a kind of parameter does not support answers false
// and changes nothing.

#include <string>

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class IParameter {
 public:
  enum ParameterClass {
    kClass_Undefined = 0,
    kClass_Value = 1,
    kClass_Coord = 2,
    kClass_Interface = 3,
  };

  using Listener = fastdelegate::FastDelegate1<IParameter*, bool>;

  virtual ~IParameter() {}

  virtual bool AddListenerChangeValue(Listener& listener) = 0;
  virtual bool RemoveListenerChangeValue(Listener& listener) = 0;
  virtual bool AddListenerChangeStructure(Listener& listener) = 0;
  virtual bool RemoveListenerChangeStructure(Listener& listener) = 0;

  virtual IReferenceParameter* CreateReference(IGraph* graph) = 0;
  // A null record is accepted.
  virtual bool DestroyReference(IReferenceParameter* reference) = 0;

  virtual bool CollectConstructor(CompoundStatement* body) = 0;
  virtual bool CollectShader(Module* module) = 0;
  virtual bool VisitTransformations(ApplyVisitorDelegate& apply) = 0;

  virtual bool IsComplete() const = 0;
  virtual ParameterClass GetClass() = 0;
  virtual TypeSpecifier GetTypeSpecifier() = 0;
  virtual std::string GetType() = 0;
  virtual std::string GetName() = 0;
  virtual bool IsArray() const = 0;
  virtual int GetLength() const = 0;
  virtual bool SetLength(int length) = 0;
  virtual bool IsResizable() const = 0;
  virtual bool IsDefault(int index) const = 0;
  virtual bool IsDefault() const = 0;
  virtual bool GetAsString(std::string& text, int index) const = 0;
  virtual bool GetAsString(std::string& text) const = 0;

  virtual bool Set(const std::string& text) { return false; }
  virtual bool Set(IShader** shaders, int count) { return false; }
  virtual bool Set(IShader* shader, int index) { return false; }
  virtual bool Set(IShader* shader) { return false; }
#define ORVEX_EFFECTS_PARAMETER_SET(T, P)                      \
  virtual bool Set(const T* values, int count) { return false; } \
  virtual bool Set(P value, int index) { return false; }         \
  virtual bool Set(P value) { return false; }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_PARAMETER_SET)
#undef ORVEX_EFFECTS_PARAMETER_SET

  virtual bool Get(std::string& text) { return false; }
  virtual bool Get(IShader*& out, int index) { return false; }
  virtual bool Get(IShader*& out) { return false; }
#define ORVEX_EFFECTS_PARAMETER_GET(T, P)              \
  virtual bool Get(T& out, int index) { return false; } \
  virtual bool Get(T& out) { return false; }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_PARAMETER_GET)
#undef ORVEX_EFFECTS_PARAMETER_GET

  // Added after the operations above, which keep their table slots for
  // clients built against the earlier headers.
  // Writes what the parameter's code is made from: its kind, names and
  // binding (GraphTextKey); false for a kind that cannot tell.
  virtual bool AddCodeKey(GraphTextKey& key) { return false; }
  // Whether the rewrite of VisitTransformations takes the call: false, with
  // the refusal reported as the rewrite reports it, for a call through this
  // input that the rewrite would refuse. Answers without building code, so
  // a binding is checked when it is made and the code built when needed.
  virtual bool CheckCall(const InputCall& call) { return true; }
};

// A value parameter applied by uniform location.
class ParameterValue : public IParameter {
 public:
  // The input's name followed by the key text of the parameter's key.
  virtual std::string GetNameMangled() const = 0;
  // Uploads the value to the API for one primitive.
  virtual bool Apply(IQVPrimitive* primitive, IQVProgram* program, int location) = 0;
};

// The single-value parameter that per-graph records hold and apply.
class ParameterValueSingle : public ParameterValue {};

}  // namespace Effects
}  // namespace Orvex
