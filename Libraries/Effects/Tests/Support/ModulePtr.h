#pragma once
// A Module owned by a test.

#include <memory>

#include <Orvex/Effects/Module.h>

namespace Orvex {
namespace Effects {

struct ModuleDeleter {
  void operator()(Module* module) const { delete module; }
};
using ModulePtr = std::unique_ptr<Module, ModuleDeleter>;

}  // namespace Effects
}  // namespace Orvex
