#pragma once
// The compiled form of one tree of shader instances. The operations declared
// here are those the syntax-tree passes and the parameters use.

#include <string>

#include <Orvex/FastDelegate.h>
#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {

class IQVPrimitive;
class IQVProgram;

namespace Effects {

class IMgrEffects;
class IReferenceShader;

class IGraph {
 public:
  using DelegateApply = fastdelegate::FastDelegate2<IQVPrimitive*, IQVProgram*, bool>;

  virtual ~IGraph() = default;

  // The record of the graph's root shader; never null for a graph being compiled.
  virtual IReferenceShader* GetReferenceShader() const = 0;

  // Acquires the per-vertex attribute of that name for the graph; each
  // acquisition is given back with ReleaseAttribute.
  virtual bool AcquireAttribute(TypeSpecifier type, const std::string& name, TransformationCoord transformation) = 0;
  virtual bool ReleaseAttribute(const std::string& name) = 0;

  // The graph's two generated constructor functions: "_ctor_static" and
  // "_ctor_instance" followed by the graph's key text. A graph has both.
  virtual bool HasConstructorStatic() const = 0;
  virtual std::string GetConstructorStatic() const = 0;
  virtual bool HasConstructor() const = 0;
  virtual std::string GetConstructor() const = 0;

  // One pending value upload, run for every primitive at the next update.
  virtual bool AddDelegateUpdate(DelegateApply& update) = 0;

  virtual IMgrEffects* GetMgrEffects() = 0;
};

}  // namespace Effects
}  // namespace Orvex
