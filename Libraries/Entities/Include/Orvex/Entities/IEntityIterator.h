#pragma once
// A handle through which a caller visits the entities of one kind of one
// world storage without knowing the storage. The storage owns it.

#include <Orvex/FastDelegate.h>

namespace Orvex {
namespace Entities {

template <class T>
class IEntityIterator {
 public:
  using Visitor = fastdelegate::FastDelegate1<T*, bool>;

  virtual ~IEntityIterator() = default;
  // Calls the visitor for each entity of the kind in slot order; false at the
  // first call that answers false.
  virtual bool Visit(Visitor& visitor) = 0;
};

}  // namespace Entities
}  // namespace Orvex
