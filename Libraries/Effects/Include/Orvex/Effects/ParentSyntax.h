#pragma once
// Links from a visited expression or statement to the slot of its parent
// that holds it. A mutable visit records a replacement through the link; the
// traversal that made the link applies it after the visit has returned.

#include <type_traits>

#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {
namespace Effects {

class Expression;
class Statement;
class Syntax;

// A link of either kind, as the link through which a parent was reached.
// It carries the four operations every link answers whatever its kind; the
// kind's own link (TIParentSyntax) adds the replacement operations after
// them and then its destructor, so a link of either kind keeps one table
// order: GetClass, GetParent, GetParentLink, HasReplacement, SetReplacement,
// GetReplacement, ClearReplacement, ApplyReplacement, destructor. A link is
// never deleted through this type (links live on the traversal's stack).
class IParentSyntax {
 public:
  // kClass_Expression for expression links, kClass_Statement for statement links.
  virtual Class GetClass() const = 0;
  // The node that holds the visited child, or null where not recorded.
  virtual Syntax* GetParent() const = 0;
  // The link through which the parent itself was reached, or null.
  virtual IParentSyntax* GetParentLink() const = 0;
  // A replacement is recorded and not yet applied.
  virtual bool HasReplacement() const = 0;

 protected:
  ~IParentSyntax() = default;
};

template <typename T>
class TIParentSyntax : public IParentSyntax {
 public:
  static_assert(std::is_same_v<T, Expression> || std::is_same_v<T, Statement>);

  Class GetClass() const override { return std::is_same_v<T, Expression> ? kClass_Expression : kClass_Statement; }
  // Records a replacement for the visited child.
  virtual bool SetReplacement(T* replacement) = 0;
  virtual T* GetReplacement() const = 0;
  // Forgets the recorded replacement without deleting it; true.
  virtual bool ClearReplacement() = 0;
  // Puts the recorded replacement into the parent's slot.
  virtual bool ApplyReplacement() = 0;
  virtual ~TIParentSyntax() = default;
};

// What a const visit of an expression or statement receives: its parent.
template <typename T>
class TParentSyntaxConst {
 public:
  explicit TParentSyntaxConst(const Syntax* parent) : _pParent(parent) {}
  virtual ~TParentSyntaxConst() = default;
  virtual const Syntax* GetParent() const { return _pParent; }

 private:
  const Syntax* _pParent;
};

}  // namespace Effects
}  // namespace Orvex
