// The generated code of interface arrays: the count uniform, the dispatch
// functions over an element index, and the rewrites of class code that
// reach the elements (unrolled loops, dispatch calls, the count).

#include <Orvex/Effects/ParameterInterfaceArray.h>

#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/UnrollForStatementInterfaceArray.h>
#include <Orvex/Effects/VisitorDelegates.h>

#include "Parameters/GeneratedCode.h"
#include "Parameters/InterfaceBinding.h"

namespace Orvex {
namespace Effects {

namespace {

// Return types from this code on (samplers, primitives, user types) have no
// default value.
constexpr TypeSpecifier kFirstWithoutDefault = kType_Sampler2D;

// Compares positions in the enum, so the types that DefaultValue can build have to stay ahead of
// kFirstWithoutDefault. The two must agree when a type is added.
bool HasDefaultValue(TypeSpecifier type) { return type < kFirstWithoutDefault; }

// The value a dispatch function returns when no element answers: zero,
// false, or a constructor call of the type from one such scalar; null for
// void and for the types without a default value.
Expression* DefaultValue(Module* module, TypeSpecifier type) {
  // One scalar is enough for the constructor: vec3(0.0) sets all three components. A matrix built
  // from a scalar gets it on the diagonal and zero elsewhere, so mat3(0.0) is zero throughout.
  auto construct = [module, type](Expression* scalar) {
    FunctionCall* call = module->CreateFunctionCall(module->CreateType(type));
    call->AddParameter(scalar);
    return call;
  };
  switch (type) {
    case kType_Float:
      return module->CreateFloatConstant(0.0);
    case kType_Int:
      return module->CreateIntConstant(0);
    case kType_Bool:
      return module->CreateBoolConstant(false);
    case kType_Vec2:
    case kType_Vec3:
    case kType_Vec4:
    case kType_Mat2:
    case kType_Mat3:
    case kType_Mat4:
      return construct(module->CreateFloatConstant(module->CreateString("0.0")));
    case kType_BVec2:
    case kType_BVec3:
    case kType_BVec4:
      return construct(module->CreateBoolConstant(false));
    case kType_IVec2:
    case kType_IVec3:
    case kType_IVec4:
      return construct(module->CreateIntConstant(0));
    // Void ends up here along with the types that have no default. _CreateFunctionSwitchBody deals
    // with void before calling, so null tells it that no closing return can be written.
    default:
      return nullptr;
  }
}

// A prototype without a return type counts as void, so it gets a plain call instead of a return
// statement.
TypeSpecifier ReturnType(const FunctionPrototype* method) {
  return method->GetReturnType() != nullptr ? method->GetReturnType()->GetTypeSpecifier() : kType_Void;
}

std::string MethodName(const FunctionPrototype* method) {
  return method->GetName() != nullptr ? method->GetName()->GetString() : std::string();
}

}  // namespace

// Emits the count uniform and then one dispatch function per method. VisitTransformations has to
// run earlier if calls on an empty array are to be reported, because it fills the _mCalledMethods
// map read below.
bool ParameterInterfaceArray::CollectShader(Module* module) {
  if (module == nullptr) return false;
  return _CreateUniformCount(module) && _CreateFunctionsSwitch(module);
}

bool ParameterInterfaceArray::_CreateUniformCount(Module* module) const {
  AddGlobalVariable(module, module->CreateType(kType_Int), _sNameCount, kStorage_Uniform);
  return true;
}

// Lists the methods that can be called on an element. An interface supplies all of its prototypes.
// For a class the static ones are left out, so they get no dispatch function and _Admit does not
// know them. With neither set, the list is empty.
std::vector<FunctionPrototype*> ParameterInterfaceArray::_GetMethods() const {
  std::vector<FunctionPrototype*> methods;
  if (_pInterface != nullptr) {
    methods = _pInterface->GetMemberFunctions();
  } else if (_pClass != nullptr) {
    for (FunctionDefinition* definition : _pClass->GetMemberFunctions()) {
      FunctionPrototype* prototype = definition->GetFunctionPrototype();
      if (prototype != nullptr && prototype->GetQualifier() != kFunction_Static) methods.push_back(prototype);
    }
  }
  return methods;
}

bool ParameterInterfaceArray::_CreateFunctionsSwitch(Module* module) {
  for (FunctionPrototype* method : _GetMethods()) {
    const std::string name = MethodName(method);
    // An empty array still gets a dispatch function when the return type has a default: a float
    // method then just returns 0.0, and calls to it remain valid.
    if (GetLength() < 1 && !HasDefaultValue(ReturnType(method))) {
      // Nothing could be returned: no dispatch function, and class code
      // must not call one.
      auto called = _mCalledMethods.find(name);
      // A method that class code never called can be skipped quietly. One that was called is an
      // error, reported at the position stored for its first call.
      if (called == _mCalledMethods.end()) continue;
      AddResultMessage(_pMgrEffects, "%s: Array input \"%s\" is empty and method \"%s\" has no default return value.\n",
                       called->second.c_str(), _sName.c_str(), name.c_str());
      return false;
    }
    if (_CreateFunctionSwitch(module, method) == nullptr) return false;
  }
  return true;
}

// Builds the function that picks an element at run time. For a parameter with mangled name P,
// float f(vec3 p) becomes float P_f(int iThis, vec3 p). The body comes first, so a failure there
// adds nothing to the module. The prototype is cloned because the original belongs to the class or
// interface definition.
FunctionDefinition* ParameterInterfaceArray::_CreateFunctionSwitch(Module* module, FunctionPrototype* method) {
  CompoundStatement* body = _CreateFunctionSwitchBody(module, MethodName(method), method);
  if (body == nullptr) return nullptr;
  FunctionPrototype* prototype = method->Clone(module);
  prototype->GetName()->SetString(_MangleMethodName(MethodName(method)));
  _PrependParameterThis(prototype);
  FunctionDefinition* definition = module->CreateFunctionDefinition(prototype, body);
  module->AddFunctionDefinition(definition);
  return definition;
}

// Tests the index against each element in turn. For a float method f(p) and two elements the body
// reads: if (iThis == 0) return A(p); if (iThis == 1) return B(p); return 0.0; where A and B are
// the mangled methods of the two shaders. For a sampler the second test is dropped, so that each
// path returns something.
CompoundStatement* ParameterInterfaceArray::_CreateFunctionSwitchBody(Module* module, const std::string& methodName,
                                                                     FunctionPrototype* method) {
  const TypeSpecifier returned = ReturnType(method);
  const int length = GetLength();
  // All elements are checked before any syntax is created, so a null slot or a shader lacking the
  // method fails without leaving a half-built body.
  for (int k = 0; k < length; ++k) {
    IShader* shader = _GetShader(k);
    if (shader == nullptr || !shader->HasMethod(methodName)) return nullptr;
  }
  CompoundStatement* body = module->CreateCompoundStatement();
  for (int k = 0; k < length; ++k) {
    IShader* shader = _GetShader(k);
    const std::string callee = shader->GetMethodMangled(methodName);
    Statement* statement =
        _CreateStatementFunctionSwitch(module, returned, _CreateCallFunctionSwitch(module, callee, method, shader));
    if (k + 1 == length && !HasDefaultValue(returned)) {
      // The last element answers whatever the index.
      body->AddStatement(statement);
    } else {
      SelectionStatement* selection = module->CreateSelectionStatement();
      selection->SetCondition(module->CreateBinaryOperator(
          kOperator_Equal, module->CreateVariable(module->CreateString("iThis")), module->CreateIntConstant(k)));
      selection->SetThen(statement);
      body->AddStatement(selection);
    }
    // The callee is declared so that the dispatch function can call it wherever its definition
    // stands. The lookup keeps it to one declaration when the same shader fills several slots.
    if (module->GetFunctionDeclaration(callee) == nullptr) {
      FunctionPrototype* declaration = method->Clone(module);
      declaration->GetName()->SetString(callee);
      module->AddFunctionDeclaration(declaration);
    }
  }
  // A void method with elements needs no closing statement and runs off the end. An empty void
  // function gets a bare return, and other types their default value for an index that matched
  // nothing.
  if (length < 1 || returned != kType_Void) {
    if (returned == kType_Void) {
      body->AddStatement(module->CreateJumpStatement(kJump_Return, nullptr));
    } else if (Expression* value = DefaultValue(module, returned)) {
      body->AddStatement(module->CreateJumpStatement(kJump_Return, value));
    }
  }
  return body;
}

// Passes the dispatch function's own parameters on by name. This works because its prototype is a
// clone of the same method; iThis is added only to that clone, so it is not forwarded.
FunctionCall* ParameterInterfaceArray::_CreateCallFunctionSwitch(Module* module, const std::string& calleeName,
                                                                 FunctionPrototype* method, IShader*) const {
  FunctionCall* call = module->CreateFunctionCall(module->CreateString(calleeName.c_str()));
  for (const FunctionParameter* parameter : method->GetParameters())
    if (parameter->GetName() != nullptr)
      call->AddParameter(module->CreateVariable(module->CreateString(parameter->GetName()->GetString().c_str())));
  return call;
}

// A void call cannot be returned, so it stands as a statement and the later index tests still run,
// though they do not match. Other results leave the function at once.
Statement* ParameterInterfaceArray::_CreateStatementFunctionSwitch(Module* module, TypeSpecifier returnType,
                                                                   FunctionCall* call) const {
  if (returnType == kType_Void) return module->CreateExpressionStatement(call);
  return module->CreateJumpStatement(kJump_Return, call);
}

// The index goes in front of the declared parameters. _ReplaceReferenceCall inserts its argument
// at the same place, and the two must stay in step.
bool ParameterInterfaceArray::_PrependParameterThis(FunctionPrototype* prototype) {
  Module* module = prototype->GetModule();
  FunctionParameter* self = module->CreateFunctionParameter(module->CreateType(kType_Int));
  self->SetName(module->CreateString("iThis"));
  prototype->GetParameters().insert(prototype->GetParameters().begin(), self);
  return true;
}

// Used for both the definition and the rewritten calls, so the names match. The mangled stem keeps
// equal method names of different parameters apart.
std::string ParameterInterfaceArray::_MangleMethodName(const std::string& method) const {
  return _sNameMangled + "_" + method;
}

// Loops are handled before calls, so the call pass works on the code that unrolling leaves behind.
// The count is replaced last. A pass that fails ends the work, and the later ones do not run.
bool ParameterInterfaceArray::VisitTransformations(ApplyVisitorDelegate& apply) {
  TVisitorSyntaxDelegate<ForStatement, TIParentSyntax<Statement>> loops(
      fastdelegate::MakeDelegate(this, &ParameterInterfaceArray::_ReplaceReferenceLoop));
  if (!apply(kClass_ForStatement, &loops)) return false;
  TVisitorSyntaxDelegate<FunctionSelection, TIParentSyntax<Expression>> calls(
      fastdelegate::MakeDelegate(this, &ParameterInterfaceArray::_ReplaceReferenceCall));
  if (!apply(kClass_FunctionSelection, &calls)) return false;
  return VisitLengthSelections(apply, _sName, _sNameCount);
}

// Loops that do not match this parameter are left alone and count as success.
bool ParameterInterfaceArray::_ReplaceReferenceLoop(ForStatement* loop, TIParentSyntax<Statement>* parent) {
  if (!PredicateUnrollForStatementInterfaceArray(_sName, loop)) return true;
  Statement* block = UnrollForStatementInterfaceArray(this).Unroll(loop);
  if (block == nullptr) return false;
  // Once accepted, the block belongs to the tree. If the parent did not take it, it is still owned
  // here and has to be deleted.
  if (parent->SetReplacement(block) && parent->GetReplacement() == block) return true;
  delete block;
  return false;
}

// Checks a call without changing it. Calls inside a loop are accepted without a look; the others
// go through the same test as the later rewrite.
bool ParameterInterfaceArray::CheckCall(const InputCall& call) {
  const Subscript* subscript = nullptr;
  return call.inLoop || _Admit(call.selection, subscript);
}

// Gives three answers. False means an invalid call. True with a null subscript means that the call
// does not concern this parameter and stays as it is. True with a subscript means an element call
// to rewrite. For a parameter named lights, lights.f() is refused, lights[i].f() is admitted, and
// other[i].f() is passed over.
bool ParameterInterfaceArray::_Admit(const FunctionSelection* selection, const Subscript*& subscript) {
  subscript = nullptr;
  const Expression* object = selection->GetExpression();
  if (object == nullptr) return true;
  if (object->GetClass() == kClass_Variable) {
    const String* identifier = static_cast<const Variable*>(object)->GetIdentifier();
    if (identifier == nullptr || identifier->GetString() != _sName) return true;
    AddResultMessage(_pMgrEffects, "%s: Calling array input \"%s\" as single value.\n",
                     LocationRangeToString(selection->GetRange()).c_str(), _sName.c_str());
    return false;
  }
  if (object->GetClass() != kClass_Subscript) return true;
  const auto* element = static_cast<const Subscript*>(object);
  if (SubscriptedVariable(element, _sName) == nullptr || element->GetIndex() == nullptr) return true;
  subscript = element;
  const FunctionCall* method = selection->GetFunction();
  if (method == nullptr || method->GetName() == nullptr) return false;
  const std::string& name = method->GetName()->GetString();
  // The method name can be checked only when a definition is known; without one the call is
  // admitted unchecked.
  if (_pInterface != nullptr || _pClass != nullptr) {
    bool known = false;
    for (const FunctionPrototype* candidate : _GetMethods()) known = known || MethodName(candidate) == name;
    if (!known) {
      AddResultMessage(_pMgrEffects, "%s: %s \"%s\" has no method named \"%s\".\n",
                       LocationRangeToString(selection->GetRange()).c_str(),
                       _pInterface != nullptr ? "Interface" : "Class", GetType().c_str(), name.c_str());
      return false;
    }
  }
  return true;
}

// Turns lights[i].f(x) into P_f(i, x), where P is the mangled name. The index expression becomes
// the first argument and the original arguments follow in order.
bool ParameterInterfaceArray::_ReplaceReferenceCall(FunctionSelection* selection,
                                                    TIParentSyntax<Expression>* parent) {
  const Subscript* subscript = nullptr;
  if (!_Admit(selection, subscript)) return false;
  if (subscript == nullptr) return true;
  const FunctionCall* method = selection->GetFunction();
  const std::string& name = method->GetName()->GetString();
  Module* module = selection->GetModule();
  FunctionCall* call = method->Clone(module);
  call->SetName(module->CreateString(_MangleMethodName(name).c_str()));
  // The index is cloned because the original stays part of the selection that is being replaced.
  call->GetParameters().insert(call->GetParameters().begin(), subscript->GetIndex()->Clone(module));
  // An existing entry is kept, so the position stored for a method is that of its first rewritten
  // call; _CreateFunctionsSwitch quotes it in its message.
  _mCalledMethods.emplace(name, LocationRangeToString(selection->GetRange()));
  return ReplaceThrough(parent, call);
}

}  // namespace Effects
}  // namespace Orvex
