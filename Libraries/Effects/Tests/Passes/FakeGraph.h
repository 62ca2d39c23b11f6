#pragma once
// A graph and root-shader record with fixed names, for the passes that ask
// a graph for its entry points.

#include <set>
#include <string>

#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IReferenceShader.h>

namespace Orvex {
namespace Effects {
namespace Testing {

// The root shader of class "C" with key text "_k1" and the given methods.
class FakeReferenceShader : public IReferenceShader {
 public:
  explicit FakeReferenceShader(std::set<std::string> methods) : _methods(std::move(methods)) {}
  bool HasMethod(const std::string& method) const override { return _methods.count(method) != 0; }
  std::string GetMethodMangled(const std::string& method) override {
    return HasMethod(method) ? "C_" + method + "_k1" : "MethodNotFound";
  }

 private:
  std::set<std::string> _methods;
};

class FakeGraph : public IGraph {
 public:
  explicit FakeGraph(IReferenceShader* root) : _root(root) {}
  IReferenceShader* GetReferenceShader() const override { return _root; }
  bool AcquireAttribute(TypeSpecifier, const std::string&, TransformationCoord) override { return true; }
  bool ReleaseAttribute(const std::string&) override { return true; }
  bool HasConstructorStatic() const override { return true; }
  std::string GetConstructorStatic() const override { return "_ctor_static_k1"; }
  bool HasConstructor() const override { return true; }
  std::string GetConstructor() const override { return "_ctor_instance_k1"; }
  bool AddDelegateUpdate(DelegateApply&) override { return true; }
  IMgrEffects* GetMgrEffects() override { return nullptr; }

 private:
  IReferenceShader* _root;
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
