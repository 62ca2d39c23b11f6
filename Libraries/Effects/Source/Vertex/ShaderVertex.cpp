/*
 * Keeps the attributes of a vertex shader by name, with a count of acquisitions, and generates the
 * shader text from them. Init creates the shader object and enters Position and Normal;
 * AcquireAttribute and ReleaseAttribute add and drop coordinates. Compile builds a temporary
 * Module from the attributes held, prints it and passes the text to the shader object. Once a
 * program changes, OnProgramChange looks up the attribute locations in it.
 */
#include <Orvex/Effects/ShaderVertex.h>

#include <memory>

#include <Orvex/Effects/AttributeVertex.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/MgrEffectsImpl.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVShader.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>

namespace Orvex {
namespace Effects {

namespace {

void Debug(const char* line) {
  if (IMgrConsole* console = GetMgrConsole()) console->Debug("%s", line);
}

// Without a manager or its implementation the result is dropped silently.
void AddToInstalledResult(IMgrEffects* manager, Result& result) {
  if (MgrEffectsImpl* impl = manager != nullptr ? manager->GetImplementation() : nullptr) impl->AddResult(result);
}

}  // namespace

ShaderVertex::~ShaderVertex() { Shutdown(); }

bool ShaderVertex::Init(IMgrEffects* manager, IQVProgram*) {
  _pMgrEffects = manager;
  IQuarvelContext* context = manager != nullptr ? manager->GetQuarvelContext() : nullptr;
  _pShader = context != nullptr ? context->CreateShader(IQVShader::kType_Vertex) : nullptr;
  // Fails before any attribute is entered, so the map stays empty without a shader object.
  if (_pShader == nullptr) return false;
  auto* position = new AttributeVertexPosition();
  position->Init(kType_Vec3, "Position");
  _Enter("Position", position);
  auto* normal = new AttributeVertexNormal();
  normal->Init(kType_Vec3, "Normal");
  _Enter("Normal", normal);
  return true;
}

// Takes ownership of the attribute with a count of 1. The name must be new, since the assignment
// would overwrite a held pointer without deleting it.
void ShaderVertex::_Enter(const std::string& name, IAttributeVertex* attribute) {
  _mapAttributes[name] = Held{attribute, 1};
  _bCompiled = false;
}

void ShaderVertex::Shutdown() {
  for (auto& [name, held] : _mapAttributes) delete held.attribute;
  _mapAttributes.clear();
  _bCompiled = false;
  // The shader goes back to the context that made it, which is reached through the manager; that
  // pointer is therefore cleared last.
  if (_pShader != nullptr && _pMgrEffects != nullptr)
    if (IQuarvelContext* context = _pMgrEffects->GetQuarvelContext()) context->DestroyShader(_pShader);
  _pShader = nullptr;
  _pMgrEffects = nullptr;
}

bool ShaderVertex::SetName(const std::string& name) {
  if (_pShader == nullptr) return false;
  _pShader->SetName(name);
  return true;
}

bool ShaderVertex::AcquireAttribute(TypeSpecifier type, const std::string& name, TransformationCoord transformation) {
  if (name.empty()) {
    Debug("ShaderVertex::AcquireAttribute Name Null\n");
    return false;
  }
  auto found = _mapAttributes.find(name);
  if (found == _mapAttributes.end()) {
    auto* coord = new AttributeVertexCoord();
    coord->Init(type, name, transformation);
    _Enter(name, coord);
    return true;
  }
  IAttributeVertex* held = found->second.attribute;
  // This test must come before the cast below, because Position and Normal are held in the same
  // map and are not AttributeVertexCoord objects.
  if (held->GetSemantic() != kSemantic_Coord || held->GetType() != type) {
    Debug("ShaderVertex::AcquireAttribute Type Conflict\n");
    return false;
  }
  if (static_cast<AttributeVertexCoord*>(held)->GetTransformation() != transformation) {
    Debug("ShaderVertex::AcquireAttribute Transformation Conflict\n");
    return false;
  }
  // The shader text does not change with the count, so _bCompiled stays as it is.
  ++found->second.count;
  return true;
}

// Two acquisitions of one coordinate give a count of 2: the first release leaves 1, the second
// deletes the attribute and marks the shader as not compiled. An unknown name counts as released.
bool ShaderVertex::ReleaseAttribute(const std::string& name) {
  auto found = _mapAttributes.find(name);
  if (found == _mapAttributes.end()) return true;
  if (--found->second.count > 0) return true;
  delete found->second.attribute;
  _mapAttributes.erase(found);
  _bCompiled = false;
  return true;
}

int ShaderVertex::GetCountAcquisitions(const std::string& name) const {
  auto found = _mapAttributes.find(name);
  return found != _mapAttributes.end() ? found->second.count : 0;
}

bool ShaderVertex::VisitAttributes(VisitorAttribute& visitor) {
  for (const auto& [name, held] : _mapAttributes)
    if (!visitor(name, held.attribute)) return false;
  return true;
}

// Stops at the first attribute without a location in the program; the remaining ones are not
// asked.
bool ShaderVertex::OnProgramChange(IQVProgram* program) {
  for (const auto& [name, held] : _mapAttributes)
    if (!held.attribute->CacheQVLocation(program)) return false;
  return true;
}

bool ShaderVertex::Compile() {
  // The unique_ptr frees the tree on the early returns below as well.
  std::unique_ptr<Module> module(Module::Create());
  // Declarations of all attributes are collected before main is added, since its body refers to
  // them.
  for (const auto& [name, held] : _mapAttributes)
    if (!held.attribute->CollectDeclarationsVertex(module.get())) return false;
  CompoundStatement* body = module->CreateCompoundStatement();
  FunctionPrototype* prototype = module->CreateFunctionPrototype(kFunction_None, module->CreateType(kType_Void),
                                                                 module->CreateString("main"));
  // The body is still empty here and is filled through the same pointer in the loop below.
  module->AddFunctionDefinition(module->CreateFunctionDefinition(prototype, body));
  for (const auto& [name, held] : _mapAttributes)
    if (!held.attribute->CollectTransformation(module.get(), body)) return false;

  Result printed;
  VisitorPrintQvsl printer(&printed, _pMgrEffects, false);
  const bool ok = printer.Visit(module.get());
  module.reset();
  if (!ok) {
    AddToInstalledResult(_pMgrEffects, printed);
    return false;
  }
  // Kept before the shader is tried, so the generated text is there even if compiling it fails.
  _sText = printer.result();
  if (_pShader == nullptr) return false;
  // Working on a copy leaves _sText as it was printed.
  std::string text = _sText;
  Result compiled;
  if (_pShader->SetString(text, &compiled)) {
    _bCompiled = true;
    return true;
  }
  Debug("ShaderVertex::Compile SetString\n");
  IQuarvelContext* context = _pMgrEffects != nullptr ? _pMgrEffects->GetQuarvelContext() : nullptr;
  PrintResult(compiled, context != nullptr ? context->GetConsole() : nullptr);
  // The errors go both to the console and to the manager's result, where the caller of Compile can
  // find them.
  AddToInstalledResult(_pMgrEffects, compiled);
  return false;
}

}  // namespace Effects
}  // namespace Orvex
