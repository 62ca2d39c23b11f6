#pragma once
// Parameters that stand for another parameter. IParameterWrapper hands every
// operation to the wrapped parameter except the two text forms, which a
// derived class supplies; IParameterWrapper_ArrayCell adds the element of a
// wrapped array that the wrapper stands for. The wrapped parameter is never
// owned: copies wrap the same one.

#include <Orvex/Effects/IParameter.h>

namespace Orvex {
namespace Effects {

class IParameterWrapper : public IParameter {
 public:
  explicit IParameterWrapper(IParameter* wrapped) : _pParameter(wrapped) {}
  IParameterWrapper(const IParameterWrapper&) = default;
  IParameterWrapper& operator=(const IParameterWrapper&) = default;
  ~IParameterWrapper() override {}

  IParameter* GetOriginalParameter() const { return _pParameter; }

  bool AddListenerChangeValue(Listener& listener) override { return _pParameter->AddListenerChangeValue(listener); }
  bool RemoveListenerChangeValue(Listener& listener) override {
    return _pParameter->RemoveListenerChangeValue(listener);
  }
  bool AddListenerChangeStructure(Listener& listener) override {
    return _pParameter->AddListenerChangeStructure(listener);
  }
  bool RemoveListenerChangeStructure(Listener& listener) override {
    return _pParameter->RemoveListenerChangeStructure(listener);
  }
  IReferenceParameter* CreateReference(IGraph* graph) override { return _pParameter->CreateReference(graph); }
  bool DestroyReference(IReferenceParameter* reference) override { return _pParameter->DestroyReference(reference); }
  bool CollectConstructor(CompoundStatement* body) override { return _pParameter->CollectConstructor(body); }
  bool CollectShader(Module* module) override { return _pParameter->CollectShader(module); }
  bool VisitTransformations(ApplyVisitorDelegate& apply) override { return _pParameter->VisitTransformations(apply); }
  bool IsComplete() const override { return _pParameter->IsComplete(); }
  ParameterClass GetClass() override { return _pParameter->GetClass(); }
  TypeSpecifier GetTypeSpecifier() override { return _pParameter->GetTypeSpecifier(); }
  std::string GetType() override { return _pParameter->GetType(); }
  std::string GetName() override { return _pParameter->GetName(); }
  bool IsArray() const override { return _pParameter->IsArray(); }
  int GetLength() const override { return _pParameter->GetLength(); }
  bool SetLength(int length) override { return _pParameter->SetLength(length); }
  bool IsResizable() const override { return _pParameter->IsResizable(); }
  bool IsDefault(int index) const override { return _pParameter->IsDefault(index); }
  bool IsDefault() const override { return _pParameter->IsDefault(); }
  bool GetAsString(std::string& text, int index) const override = 0;
  bool GetAsString(std::string& text) const override = 0;

  bool Set(const std::string& text) override { return _pParameter->Set(text); }
  bool Set(IShader** shaders, int count) override { return _pParameter->Set(shaders, count); }
  bool Set(IShader* shader, int index) override { return _pParameter->Set(shader, index); }
  bool Set(IShader* shader) override { return _pParameter->Set(shader); }
#define ORVEX_EFFECTS_WRAPPER_SET(T, P)                                                             \
  bool Set(const T* values, int count) override { return _pParameter->Set(values, count); } \
  bool Set(P value, int index) override { return _pParameter->Set(value, index); }          \
  bool Set(P value) override { return _pParameter->Set(value); }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_WRAPPER_SET)
#undef ORVEX_EFFECTS_WRAPPER_SET

  bool Get(std::string& text) override { return _pParameter->Get(text); }
  bool Get(IShader*& out, int index) override { return _pParameter->Get(out, index); }
  bool Get(IShader*& out) override { return _pParameter->Get(out); }
#define ORVEX_EFFECTS_WRAPPER_GET(T, P)                                                \
  bool Get(T& out, int index) override { return _pParameter->Get(out, index); } \
  bool Get(T& out) override { return _pParameter->Get(out); }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_WRAPPER_GET)
#undef ORVEX_EFFECTS_WRAPPER_GET

  // The wrapped parameter's code is the code: so is what it is made from.
  bool AddCodeKey(GraphTextKey& key) override { return _pParameter->AddCodeKey(key); }
  bool CheckCall(const InputCall& call) override { return _pParameter->CheckCall(call); }

 protected:
  IParameter* _pParameter;
};

// A wrapper that stands for one element (cell) of a wrapped array.
class IParameterWrapper_ArrayCell : public IParameterWrapper {
 public:
  explicit IParameterWrapper_ArrayCell(IParameter* wrapped) : IParameterWrapper(wrapped) {}

  // Makes the wrapper stand for element index; with move the element's value
  // is copied from the old element to the new one.
  virtual bool SetSubIndex(int index, bool move) = 0;
  virtual int GetSubIndex() = 0;
};

}  // namespace Effects
}  // namespace Orvex
