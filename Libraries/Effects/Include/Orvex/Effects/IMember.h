#pragma once
// A class variable of a shader instance that is not an input: the host
// neither sets nor reads it. It declares its global, renames the class's
// references to it and, for arrays, carries its length; IReferenceMember is
// its counterpart inside one graph.

#include <string>

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class IReferenceMember;

class IMember {
 public:
  using Listener = fastdelegate::FastDelegate1<IMember*, bool>;

  virtual ~IMember() = default;

  virtual bool AddListenerChangeLength(Listener& listener) = 0;
  virtual bool RemoveListenerChangeLength(Listener& listener) = 0;
  virtual IReferenceMember* CreateReference(IGraph* graph) = 0;
  // A null record is accepted.
  virtual bool DestroyReference(IReferenceMember* reference) = 0;
  virtual bool CollectConstructor(CompoundStatement* body) = 0;
  virtual bool CollectShader(Module* module) = 0;
  virtual bool VisitTransformations(ApplyVisitorDelegate& apply) = 0;
  // The shading-language name of the declared type.
  virtual std::string GetType() = 0;
  virtual std::string GetName() = 0;
  virtual bool IsArray() const = 0;
  virtual int GetLength() const = 0;
  virtual bool SetLength(int length) = 0;
  virtual bool IsResizable() const = 0;

  // Added after the operations above, which keep their table slots for
  // clients built against the earlier headers.
  // Writes what the member's code is made from (GraphTextKey); false for a
  // kind that cannot tell.
  virtual bool AddCodeKey(GraphTextKey& key) { return false; }
};

class IReferenceMember {
 public:
  using Listener = fastdelegate::FastDelegate1<IReferenceMember*, bool>;

  virtual ~IReferenceMember() = default;

  virtual bool AddListenerChangeLength(Listener& listener) = 0;
  virtual bool RemoveListenerChangeLength(Listener& listener) = 0;
  virtual bool IsComplete() const = 0;
  virtual bool Apply(IQVPrimitive* primitive, IQVProgram* program) = 0;
  virtual IMember* GetMember() = 0;
  virtual IGraph* GetGraph() = 0;
};

}  // namespace Effects
}  // namespace Orvex
