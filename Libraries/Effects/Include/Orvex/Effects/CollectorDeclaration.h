#pragma once
// Turns the manager's ray attributes and global variables into variable
// declarations of a generated module. Collect is bound as the delegate of
// IMgrEffects::VisitRayAttributes or VisitVariablesGlobal.

#include <string>

#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {
namespace Effects {

class IAttributeVertex;
class Module;

// Adds "<storage> <type> <name>;" to the module; always true.
bool AddVariableDeclaration(Module* module, StorageQualifier storage, TypeSpecifier type, const std::string& name);

class CollectorDeclarationRayAttribute {
 public:
  explicit CollectorDeclarationRayAttribute(Module* module) : _pModule(module) {}
  // Declares a "rayattribute" of that type and name.
  bool Collect(TypeSpecifier type, const std::string& name) {
    return AddVariableDeclaration(_pModule, kStorage_RayAttribute, type, name);
  }

 private:
  Module* _pModule;
};

class CollectorDeclarationVariableGlobal {
 public:
  explicit CollectorDeclarationVariableGlobal(Module* module) : _pModule(module) {}
  // Declares a variable of that type and name without qualifier.
  bool Collect(TypeSpecifier type, const std::string& name) {
    return AddVariableDeclaration(_pModule, kStorage_None, type, name);
  }

 private:
  Module* _pModule;
};

// Has each vertex attribute declare its ray-side varying; bound as the
// delegate of ShaderVertex::VisitAttributes.
class CollectorDeclarationAttributeRay {
 public:
  explicit CollectorDeclarationAttributeRay(Module* module) : _pModule(module) {}
  bool Collect(const std::string& name, IAttributeVertex* attribute);

 private:
  Module* _pModule;
};

}  // namespace Effects
}  // namespace Orvex
