/*
 * Adds declarations to a module: a variable built from storage, type and name, without an
 * initialiser, or whatever a vertex attribute declares for rays.
 */
#include <Orvex/Effects/CollectorDeclaration.h>

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/IAttributeVertex.h>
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

// The name goes unused because the attribute writes its own declarations; a null attribute returns
// false.
bool CollectorDeclarationAttributeRay::Collect(const std::string&, IAttributeVertex* attribute) {
  return attribute != nullptr && attribute->CollectDeclarationsRay(_pModule);
}

}  // namespace Effects
}  // namespace Orvex
