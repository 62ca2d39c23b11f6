#pragma once
// A handle through which a caller visits the entities of one kind of one
// world storage without knowing the storage. The storage owns it.

#include <Orvex/FastDelegate.h>

namespace Orvex {
namespace Entities {

// What visits and listeners of a kind are called with: an entity of the
// kind, answering whether to go on.
template <class T>
using EntityDelegate = fastdelegate::FastDelegate1<T*, bool>;

template <class T>
class IEntityIterator {
 public:
  using Visitor = EntityDelegate<T>;

  virtual ~IEntityIterator() = default;
  // Calls the visitor for each entity of the kind in slot order; false at the
  // first call that answers false.
  virtual bool Visit(Visitor& visitor) = 0;
};

}  // namespace Entities
}  // namespace Orvex
