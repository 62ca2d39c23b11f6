#include <Orvex/Effects/CollectorDeclaration.h>

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/Types.h>

namespace Orvex {
namespace Effects {

bool AddVariableDeclaration(Module* module, StorageQualifier storage, TypeSpecifier type, const std::string& name) {
  VariableDeclaration* declaration =
      module->CreateVariableDeclaration(module->CreateType(type), module->CreateString(name.c_str()), nullptr);
  declaration->SetStorageQualifier(storage);
  module->AddVariableDeclaration(module->CreateDeclarationStatement(declaration));
  return true;
}

}  // namespace Effects
}  // namespace Orvex
