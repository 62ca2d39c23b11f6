// Linking the checked units of one program: the stage split, entry points,
// calls across units, merged variables and their layouts, recursion and the
// call-chain limit, and the context's ray attributes. Never runs LLVM.
#pragma once

#include "compiler/LinkedProgram.h"
#include "compiler/RayAttributeRegistry.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarvel::compiler {

// The deepest call chain of a stage may hold this many bytes of locals.
constexpr long long kMaxCallChainBytes = 256 * 1024;

struct LinkInput {
  LinkInput() = default;
  LinkInput(std::string name, ShaderKind kind, std::shared_ptr<const std::string> source,
            std::shared_ptr<const Unit> unit)
      : shaderName(std::move(name)), kind(kind), source(std::move(source)), unit(std::move(unit)) {}
  LinkInput(std::string name, ShaderKind kind, std::string source, std::shared_ptr<const Unit> unit)
      : LinkInput(std::move(name), kind, std::make_shared<const std::string>(std::move(source)), std::move(unit)) {}

  std::string shaderName;
  ShaderKind kind = ShaderKind::Ray;
  // The text the unit was made from (its strings joined; never null): for
  // the program's keys. Shared with the shader that compiled it.
  std::shared_ptr<const std::string> source;
  std::shared_ptr<const Unit> unit;
};

struct LinkOutput {
  std::string log;  // "ERROR: Link: ...\n" after a failure, empty otherwise
  std::shared_ptr<const LinkedProgram> program;  // null after a failure
};

// Links the units. uniformLocations gives the location of every uniform name;
// the registry receives the program's ray attributes only when the link succeeds.
LinkOutput LinkUnits(const std::vector<LinkInput>& inputs, const std::map<std::string, int>& uniformLocations,
                     RayAttributeRegistry& registry);

}  // namespace quarvel::compiler
