#pragma once
// Effect-library code run on the ray-tracing stand-in, ahead of the graph
// stage: the methods a check names, and every method they reach, become the
// plain functions of a frame program. Class.Method(...) becomes
// Class_Method(...), a call of a method of the same class likewise, a class
// member (input or static) becomes the uniform or global Class_member, an
// output attachment 0, and an
// interface input that the check binds to a class calls that class's methods.
// Each class appears once in a program, so its members need no instance.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <Orvex/FastDelegate.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorDelegates.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "DeclarationText.h"
#include "EffectLibraryFiles.h"

namespace Orvex {
namespace Effects {
namespace Testing {

class ClassProgram {
  using Libraries = std::map<std::string, std::unique_ptr<ParsedLibrary>>;

 public:
  // bindings: "Owner.m_rInput" (or "Owner.m_aInput[i]" for an element of an
  // interface array) -> the class that input calls (a name no library
  // defines: the check's own functions Class_Method); arrays:
  // "Owner.m_aMember" -> the element count its uniform declares.
  ClassProgram(std::map<std::string, std::string> bindings, std::map<std::string, int> arrays)
      : bindings_(std::move(bindings)), arrays_(std::move(arrays)) {}

  // The frame program: uniforms, globals, the functions reached from the
  // given class methods, a StaticInit() that sets the static members'
  // initial values, then the entry text. False with a message when a method,
  // class or binding is missing or a function does not print.
  bool Build(const std::vector<std::pair<std::string, std::string>>& methods, const std::string& entry,
             std::string& text, std::string& error, const std::string& preamble = "") {
    for (const auto& [owner, method] : methods) Need(owner, method);
    std::string prototypes, definitions;
    while (!pending_.empty()) {
      const auto [owner, method] = *pending_.begin();
      pending_.erase(pending_.begin());
      std::string definition;
      if (!Function(owner, method, definition, error)) return false;
      prototypes += definition.substr(0, definition.find('{')) + ";\n";
      definitions += definition + "\n";
    }
    std::string declarations, init = "void StaticInit() {\n";
    for (const auto& [owner, member] : members_) {
      const VariableDeclaration* declaration = Member(owner, member);
      const Type* type = declaration->GetType();
      std::string base = TypeName(type);
      const bool array = type->IsArray();
      if (array) base = base.substr(0, base.find('['));
      const std::string name = owner + "_" + member;
      std::string declarator = base + " " + name;
      if (array) {
        auto count = arrays_.find(owner + "." + member);
        if (count == arrays_.end()) {
          error = "no element count for " + owner + "." + member;
          return false;
        }
        declarator += "[" + std::to_string(count->second) + "]";
      }
      const Expression* initializer = declaration->GetInitializer();
      if (declaration->GetStorageQualifier() == kStorage_Input) {
        declarations += "uniform " + declarator + (initializer != nullptr ? " = " + InitializerText(initializer) : "") + ";\n";
      } else {
        declarations += declarator + ";\n";
        if (initializer != nullptr) init += "  " + name + " = " + InitializerText(initializer) + ";\n";
      }
    }
    text = preamble + declarations + prototypes + init + "}\n" + definitions + entry;
    return true;
  }

 private:
  static const Libraries& Parsed() {
    static Libraries parsed = [] {
      Libraries libraries;
      for (const std::string& name : AllLibraries()) libraries[name] = ParseLibrary(name, false);
      return libraries;
    }();
    return parsed;
  }
  static const ClassDefinition* FindClass(const std::string& name) {
    for (const auto& [library, parsed] : Parsed())
      if (const ClassDefinition* definition = parsed->module->GetClassDefinition(name)) return definition;
    return nullptr;
  }
  static const VariableDeclaration* Member(const std::string& owner, const std::string& name) {
    const ClassDefinition* definition = FindClass(owner);
    if (definition == nullptr) return nullptr;
    for (const VariableDeclaration* member : definition->GetMemberVariables())
      if (NameText(member->GetIdentifier()) == name) return member;
    return nullptr;
  }
  static bool IsOutput(const std::string& owner, const std::string& name) {
    const ClassDefinition* definition = FindClass(owner);
    if (definition == nullptr) return false;
    for (const auto& [output, type] : definition->GetOutputs())
      if (NameText(output) == name) return true;
    return false;
  }
  static const FunctionDefinition* Method(const std::string& owner, const std::string& name) {
    const ClassDefinition* definition = FindClass(owner);
    if (definition == nullptr) return nullptr;
    for (const FunctionDefinition* method : definition->GetMemberFunctions())
      if (NameText(method->GetFunctionPrototype()->GetName()) == name) return method;
    return nullptr;
  }

  void Need(const std::string& owner, const std::string& method) {
    if (done_.insert({owner, method}).second) pending_.insert({owner, method});
  }

  // The rewrites of one function, each a pass over its body.
  struct Rewrite {
    ClassProgram* program;
    Module* module;
    std::string owner, error;
    bool changed = false;

    // Class.Method(...) and boundInput.Method(...) become plain calls.
    bool Selection(FunctionSelection* node, TIParentSyntax<Expression>* link) {
      std::string target;
      if (node->GetExpression()->GetClass() == kClass_Variable) {
        const std::string object = NameText(static_cast<Variable*>(node->GetExpression())->GetIdentifier());
        auto bound = program->bindings_.find(owner + "." + object);
        if (bound != program->bindings_.end()) target = bound->second;
        else if (FindClass(object) != nullptr) target = object;
      } else if (node->GetExpression()->GetClass() == kClass_Subscript) {
        // An element of an interface array at a constant index:
        // "Owner.m_aInput[i]" binds it.
        const auto* element = static_cast<const Subscript*>(node->GetExpression());
        if (element->GetArray()->GetClass() == kClass_Variable && element->GetIndex()->GetClass() == kClass_IntConstant) {
          const std::string object = NameText(static_cast<const Variable*>(element->GetArray())->GetIdentifier());
          const int index = static_cast<const IntConstant*>(element->GetIndex())->GetValue();
          auto bound = program->bindings_.find(owner + "." + object + "[" + std::to_string(index) + "]");
          if (bound != program->bindings_.end()) target = bound->second;
        }
      }
      const std::string method = NameText(node->GetFunction()->GetName());
      if (target.empty()) {
        error = owner + ": no class for a call of " + method;
        return true;
      }
      // A bound class the libraries do not have is the check's own: it
      // supplies Target_Method itself (declared in the preamble).
      if (FindClass(target) != nullptr) program->Need(target, method);
      FunctionCall* call = module->CreateFunctionCall(module->CreateString((target + "_" + method).c_str()));
      for (Expression* argument : node->GetFunction()->GetParameters()) call->AddParameter(argument->Clone(module));
      changed = link->SetReplacement(call) || changed;
      return true;
    }
    // A call of a method of the same class.
    bool Call(FunctionCall* node, TIParentSyntax<Expression>*) {
      const std::string name = node->GetName() != nullptr ? NameText(node->GetName()) : "";
      if (name.empty() || Method(owner, name) == nullptr) return true;
      program->Need(owner, name);
      node->SetName(module->CreateString((owner + "_" + name).c_str()));
      return true;
    }
    // A member of the class, or an output (attachment 0 of the program).
    bool Member(Variable* node, TIParentSyntax<Expression>* link) {
      const std::string name = NameText(node->GetIdentifier());
      if (IsOutput(owner, name)) return link->SetReplacement(module->CreateIntConstant(0));
      if (ClassProgram::Member(owner, name) == nullptr) return true;
      program->members_.insert({owner, name});
      return link->SetReplacement(module->CreateVariable(module->CreateString((owner + "_" + name).c_str())));
    }
  };

  bool Function(const std::string& owner, const std::string& method, std::string& text, std::string& error) {
    const FunctionDefinition* source = Method(owner, method);
    if (source == nullptr) {
      error = "no method " + owner + "." + method;
      return false;
    }
    std::unique_ptr<Module> module(Module::Create());
    FunctionDefinition* function = source->Clone(module.get());
    function->GetFunctionPrototype()->SetQualifier(kFunction_None);
    module->AddFunctionDefinition(function);
    Rewrite rewrite{this, module.get(), owner, "", false};
    // Selections inside arguments are cloned with their call, so passes run
    // until none is left.
    do {
      rewrite.changed = false;
      TVisitorSyntaxDelegate<FunctionSelection, TIParentSyntax<Expression>> selections(
          fastdelegate::MakeDelegate(&rewrite, &Rewrite::Selection));
      module->AcceptVisitor(&selections);
    } while (rewrite.changed && rewrite.error.empty());
    TVisitorSyntaxDelegate<FunctionCall, TIParentSyntax<Expression>> calls(fastdelegate::MakeDelegate(&rewrite, &Rewrite::Call));
    module->AcceptVisitor(&calls);
    TVisitorSyntaxDelegate<Variable, TIParentSyntax<Expression>> members(fastdelegate::MakeDelegate(&rewrite, &Rewrite::Member));
    module->AcceptVisitor(&members);
    if (!rewrite.error.empty()) {
      error = rewrite.error;
      return false;
    }
    VisitorPrintQvsl printer(nullptr, nullptr, false);
    if (!printer.Visit(module.get())) {
      error = "cannot print " + owner + "." + method + ":\n" + printer.result();
      return false;
    }
    text = printer.result();
    // The definition's own name (the first "Method(" of its head).
    const size_t head = text.find(" " + method + "(");
    if (head == std::string::npos || head > text.find('{')) {
      error = "no head in " + text;
      return false;
    }
    text.replace(head + 1, method.size(), owner + "_" + method);
    return true;
  }

  std::map<std::string, std::string> bindings_;
  std::map<std::string, int> arrays_;
  std::set<std::pair<std::string, std::string>> done_, pending_, members_;
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
