#pragma once
// Visitors that hand every node of one kind to a member function of another
// object. They run post-order: the node's children are traversed first (so
// inner nodes of the same kind reach the delegate first), the result of that
// traversal is ignored, then the delegate decides the answer for the node.
//
// The mutable forms receive the node's parent link and may replace the node
// through it.

#include <Orvex/FastDelegate.h>
#include <Orvex/Effects/ParentSyntax.h>
#include <Orvex/Effects/Visitor.h>

namespace Orvex {
namespace Effects {

template <typename N, typename Link>
class TVisitorSyntaxDelegate;

template <typename N, typename B>
class TVisitorSyntaxDelegate<N, TIParentSyntax<B>> : public Visitor {
 public:
  using Delegate = fastdelegate::FastDelegate2<N*, TIParentSyntax<B>*, bool>;

  explicit TVisitorSyntaxDelegate(const Delegate& delegate) : _delegate(delegate) {}

  bool Visit(N* node, TIParentSyntax<B>* parent) override {
    Visitor::Visit(node, parent);
    return _delegate(node, parent);
  }
  using Visitor::Visit;

 private:
  Delegate _delegate;
};

template <typename N, typename Link, typename X>
class TVisitorSyntaxDelegate1;

template <typename N, typename B, typename X>
class TVisitorSyntaxDelegate1<N, TIParentSyntax<B>, X> : public Visitor {
 public:
  using Delegate = fastdelegate::FastDelegate3<N*, TIParentSyntax<B>*, X, bool>;

  TVisitorSyntaxDelegate1(X extra, const Delegate& delegate) : _extra(extra), _delegate(delegate) {}

  bool Visit(N* node, TIParentSyntax<B>* parent) override {
    Visitor::Visit(node, parent);
    return _delegate(node, parent, _extra);
  }
  using Visitor::Visit;

 private:
  X _extra;
  Delegate _delegate;
};

template <typename N, typename Link>
class TVisitorSyntaxConstDelegate;

template <typename N, typename B>
class TVisitorSyntaxConstDelegate<N, TParentSyntaxConst<B>> : public Visitor {
 public:
  using Delegate = fastdelegate::FastDelegate2<const N*, TParentSyntaxConst<B>*, bool>;

  explicit TVisitorSyntaxConstDelegate(const Delegate& delegate) : _delegate(delegate) {}

  bool Visit(const N* node, TParentSyntaxConst<B>* parent) override {
    Visitor::Visit(node, parent);
    return _delegate(node, parent);
  }
  using Visitor::Visit;

 private:
  Delegate _delegate;
};

}  // namespace Effects
}  // namespace Orvex
