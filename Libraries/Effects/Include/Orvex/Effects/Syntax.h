#pragma once
// The root of every syntax-tree node: its kind and its source range.

#include <Orvex/Effects/LocationRange.h>
#include <Orvex/Effects/SyntaxEnums.h>
#include <Orvex/Effects/TrivialBase.h>

namespace Orvex {
namespace Effects {

class Module;

class Syntax : public TrivialBase<AllocationDummy> {
 public:
  virtual ~Syntax() = default;
  virtual Class GetClass() const = 0;

  Syntax(const Syntax&) = delete;
  Syntax& operator=(const Syntax&) = delete;

  void SetRange(const LocationRange& range) { _range = range; }
  void SetRange(const Syntax* other) { _range = other->_range; }
  // The range from the start of `from` to the end of `to` (LocationRange::Span).
  void SetRange(const LocationRange& from, const LocationRange& to) { _range = LocationRange::Span(from, to); }
  void SetRange(const Syntax* from, const LocationRange& to) { _range = LocationRange::Span(from->_range, to); }
  void SetRange(const LocationRange& from, const Syntax* to) { _range = LocationRange::Span(from, to->_range); }
  void SetRange(const Syntax* from, const Syntax* to) { _range = LocationRange::Span(from->_range, to->_range); }
  // Keeps the start and moves the end to the end of `other`.
  void ExpandRange(const Syntax* other) { SetRange(this, other); }
  void ClearRange() { _range = LocationRange(); }
  LocationRange GetRange() const { return _range; }

 protected:
  Syntax() = default;

 private:
  LocationRange _range;
};

}  // namespace Effects
}  // namespace Orvex
