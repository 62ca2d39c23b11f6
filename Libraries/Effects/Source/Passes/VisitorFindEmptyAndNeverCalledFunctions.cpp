#include <Orvex/Effects/VisitorFindEmptyAndNeverCalledFunctions.h>

#include <set>

#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/OptimizationMarks.h>
#include <Orvex/Effects/ParentSyntaxLinks.h>
#include <Orvex/Effects/SyntaxTree.h>

namespace Orvex {
namespace Effects {

namespace {

// The methods through which the root shader is entered.
const char* const kRootMethods[] = {"Init", "GetRayCount", "Shade", "Render"};

// Every function of the root shader's instance module.
struct RootMethods {
  std::set<std::string>* pRoots;
  bool Add(FunctionPrototype* method) {
    if (method != nullptr && method->GetName() != nullptr) pRoots->insert(method->GetName()->GetString());
    return true;
  }
};

std::set<std::string> CollectRoots(IGraph* graph) {
  std::set<std::string> roots;
  IShader* root = graph->GetShader();
  // A shader's own graph is entered through any method of its root: the
  // graphs that bind the shader call them.
  if (root != nullptr && root->GetGraphOfType(graph->GetType()) == graph) {
    RootMethods methods{&roots};
    IShader::VisitorMethod visit(&methods, &RootMethods::Add);
    root->VisitMethodPrototypes(visit);
  }
  if (IReferenceShader* reference = graph->GetReferenceShader()) {
    for (const char* method : kRootMethods) {
      if (reference->HasMethod(method)) roots.insert(reference->GetMethodMangled(method));
    }
  }
  if (graph->HasConstructor()) roots.insert(graph->GetConstructor());
  if (graph->HasConstructorStatic()) roots.insert(graph->GetConstructorStatic());
  return roots;
}

std::string Signature(const FunctionPrototype* prototype) {
  std::string signature;
  for (const FunctionParameter* parameter : prototype->GetParameters()) {
    signature += TypeSpecifierToString(parameter->GetType()->GetTypeSpecifier());
  }
  return signature;
}

// A void function whose body holds no statement. A function returning a
// value is never empty: dropping a call of it would break the expression
// the call stands in.
bool IsEmptyVoidFunction(const FunctionDefinition* definition) {
  const CompoundStatement* body = definition->GetCompoundStatement();
  const Type* returnType = definition->GetFunctionPrototype()->GetReturnType();
  return body != nullptr && body->GetCountStatements() == 0 && returnType != nullptr &&
         returnType->GetTypeSpecifier() == kType_Void;
}

}  // namespace

bool VisitorFindEmptyAndNeverCalledFunctions::Visit(Module* module) {
  _pModule = module;
  const std::set<std::string> roots = CollectRoots(_pGraph);

  for (FunctionPrototype* prototype : module->GetFunctionDeclarations()) {
    if (prototype->GetName() == nullptr) continue;
    const std::string& name = prototype->GetName()->GetString();
    FunctionUsage usage;
    usage.pPrototype = prototype;
    usage.sSignature = Signature(prototype);
    auto earlier = _mFunctions.find(name);
    usage.bKeep = earlier != _mFunctions.end() && earlier->second.sSignature != usage.sSignature;
    _mFunctions[name] = usage;
  }

  for (FunctionDefinition* definition : module->GetFunctionDefinitions()) {
    const String* name = definition->GetFunctionPrototype()->GetName();
    if (name == nullptr) continue;
    auto entry = _mFunctions.find(name->GetString());
    if (entry != _mFunctions.end()) entry->second.pDefinition = definition;
  }

  for (FunctionDefinition* definition : module->GetFunctionDefinitions()) {
    const String* name = definition->GetFunctionPrototype()->GetName();
    if (name == nullptr || !IsEmptyVoidFunction(definition) || roots.count(name->GetString()) != 0) continue;
    auto entry = _mFunctions.find(name->GetString());
    if (entry == _mFunctions.end() || entry->second.bKeep) continue;
    entry->second.pDefinition = definition;
    SetMark(_pMarks, entry->second.pPrototype, kOptimization_EmptyFunction);
    SetMark(_pMarks, definition, kOptimization_EmptyFunction);
  }

  if (!Visitor::Visit(module)) return false;

  for (auto& [name, usage] : _mFunctions) {
    if (usage.bKeep || roots.count(name) != 0) continue;
    if (usage.pDefinition != nullptr && MarkOf(_pMarks, usage.pDefinition) == kOptimization_Keep) {
      SetMark(_pMarks, usage.pDefinition, kOptimization_NeverCalled);
    }
    if (MarkOf(_pMarks, usage.pPrototype) == kOptimization_Keep) {
      SetMark(_pMarks, usage.pPrototype, kOptimization_NeverCalled);
    }
  }
  return true;
}

// A call of an empty function is left out only where it stands as a
// statement of its own: inside an expression nothing could take its place,
// so there the function is kept after all (its calls marked before stay
// left out).
bool VisitorFindEmptyAndNeverCalledFunctions::Visit(FunctionCall* call, TIParentSyntax<Expression>* parent) {
  if (call->GetName() != nullptr) {
    auto entry = _mFunctions.find(call->GetName()->GetString());
    if (entry != _mFunctions.end()) {
      FunctionUsage& usage = entry->second;
      const Syntax* holder = parent != nullptr ? parent->GetParent() : nullptr;
      const bool statement = holder != nullptr && holder->GetClass() == kClass_ExpressionStatement;
      if (MarkOf(_pMarks, usage.pPrototype) == kOptimization_EmptyFunction && statement) {
        SetMark(_pMarks, call, kOptimization_EmptyFunction);
      } else {
        if (MarkOf(_pMarks, usage.pPrototype) == kOptimization_EmptyFunction) {
          SetMark(_pMarks, usage.pPrototype, kOptimization_Keep);
          if (usage.pDefinition != nullptr) SetMark(_pMarks, usage.pDefinition, kOptimization_Keep);
        }
        usage.bKeep = true;
      }
    }
  }
  for (Expression* argument : call->GetParameters()) {
    if (!argument->AcceptVisitor(this, TParentSyntaxNull<Expression>::Instance())) return false;
  }
  return true;
}

}  // namespace Effects
}  // namespace Orvex
