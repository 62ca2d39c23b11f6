/*
 * Keeps a Module's lists of top-level syntax nodes and the strings those nodes use, finds
 * definitions by name and frees what the Module owns. The Add methods hand a node over to a list,
 * the Remove methods only unlist it, and the destructor deletes what the lists still hold. Share
 * copies pointers from another Module and notes them in _sShared, which DeleteAll consults before
 * a delete. The source must therefore live for as long as its nodes are used here.
 */
#include <Orvex/Effects/Module.h>

#include <algorithm>
#include <utility>

#include <Orvex/Effects/SyntaxTree.h>

#include "Syntax/NodeOwnership.h"

namespace Orvex {
namespace Effects {

namespace {

template <typename Node>
void RemoveFirst(std::vector<Node*>& list, Node* node) {
  auto it = std::find(list.begin(), list.end(), node);
  if (it != list.end()) list.erase(it);
}

// Deletes the nodes of the list this Module owns; the shared ones are only
// taken out.
template <typename Node>
void DeleteAll(std::vector<Node*>& list, const std::unordered_set<const Syntax*>& shared) {
  // The list must not change while this loop runs, so a node's destructor may neither add to it
  // nor remove from it.
  for (Node* node : list)
    if (shared.empty() || shared.count(node) == 0) delete node;
  list.clear();
}

// Copies the pointers, not the nodes, behind what the list already holds. The two lists must be
// different vectors: insert may not read from the vector it grows.
template <typename Node>
void AppendShared(std::vector<Node*>& list, const std::vector<Node*>& source,
                  std::unordered_set<const Syntax*>& shared) {
  list.insert(list.end(), source.begin(), source.end());
  shared.insert(source.begin(), source.end());
}

// Searches in list order, so of two entries with the same name the one added first is returned.
// Entries without a name are passed over; null entries are not allowed.
template <typename Definition>
Definition* FindByName(const std::vector<Definition*>& list, const std::string& name) {
  for (Definition* definition : list) {
    const String* text = definition->GetName();
    if (text != nullptr && text->GetString() == name) return definition;
  }
  return nullptr;
}

}  // namespace

Module* Module::Create(AllocationDummy*) { return new Module(); }

Module::~Module() {
  // Nodes that release their Strings find the table empty while they die;
  // the Strings go last.
  PointerSet<String> strings;
  std::swap(strings, _sStrings);
  DeleteAll(_vVariables, _sShared);
  ClearFunctionDeclarations();
  DeleteAll(_vFunctionDefinitions, _sShared);
  DeleteAll(_vStructs, _sShared);
  DeleteAll(_vClasses, _sShared);
  // The index holds bare pointers to the interfaces, so it is emptied before they are freed.
  _mInterfaceIndex.clear();
  DeleteAll(_vInterfaces, _sShared);
  DeleteAll(_vStatements, _sShared);
  DeleteAll(_vExpressions, _sShared);
  // Nodes never linked into a tree or a list (refused duplicates, parts of
  // trees a syntax error left behind, nodes removed from a list and dropped).
  // A parent deletes its children; a child already freed is skipped.
  // A node met here after its parent freed it is no longer in the set (the
  // set compares addresses only).
  _bFreeingUnlinked = true;
  for (Syntax* node : _sNodes.Entries())
    if (_sNodes.Contains(node)) delete node;
  for (String* string : strings.Entries()) delete string;
}

void Module::Share(Module* source) {
  // A Module sharing itself would stop owning its own entries.
  if (source == nullptr || source == this) return;
  AppendShared(_vVariables, source->_vVariables, _sShared);
  AppendShared(_vFunctionDeclarations, source->_vFunctionDeclarations, _sShared);
  AppendShared(_vFunctionDefinitions, source->_vFunctionDefinitions, _sShared);
  AppendShared(_vStructs, source->_vStructs, _sShared);
  AppendShared(_vClasses, source->_vClasses, _sShared);
  // Interfaces go one by one through AddInterfaceDefinition, because a bulk append would leave
  // them out of _mInterfaceIndex and GetInterfaceDefinition would not find them.
  for (InterfaceDefinition* definition : source->_vInterfaces) {
    AddInterfaceDefinition(definition);
    _sShared.insert(definition);
  }
  SetRange(source);
}

// The string enters _sStrings at once and stays owned by this Module until RemoveString or
// DestroyString takes it out.
String* Module::CreateString(const char* text) {
  String* string = new String(text);
  _sStrings.Insert(string);
  return string;
}

// Gives up ownership without deleting; false means the string was not held here.
bool Module::RemoveString(String* string) { return _sStrings.Erase(string); }

// Deletes only a string this Module holds, then clears the caller's pointer; otherwise the pointer
// stays as it was. While ~Module runs, the table has already been swapped out, so a call from a
// dying node has no effect and the destructor's last loop frees the string.
void Module::DestroyString(String*& string) {
  if (string == nullptr || !_sStrings.Erase(string)) return;
  delete string;
  string = nullptr;
}

// A node must not be listed twice, since the destructor deletes each entry that is not shared.
void Module::AddVariableDeclaration(DeclarationStatement* declaration) { _vVariables.push_back(declaration); }
void Module::RemoveVariableDeclaration(DeclarationStatement* declaration) { RemoveFirst(_vVariables, declaration); }

void Module::AddFunctionDeclaration(FunctionPrototype* declaration) {
  _vFunctionDeclarations.push_back(declaration);
}
void Module::RemoveFunctionDeclaration(FunctionPrototype* declaration) {
  RemoveFirst(_vFunctionDeclarations, declaration);
}
// Pointers to owned declarations obtained earlier from GetFunctionDeclaration dangle after this
// call; shared declarations stay alive.
void Module::ClearFunctionDeclarations() { DeleteAll(_vFunctionDeclarations, _sShared); }
FunctionPrototype* Module::GetFunctionDeclaration(const std::string& name) const {
  return FindByName(_vFunctionDeclarations, name);
}

void Module::AddFunctionDefinition(FunctionDefinition* definition) { _vFunctionDefinitions.push_back(definition); }
void Module::RemoveFunctionDefinition(FunctionDefinition* definition) {
  RemoveFirst(_vFunctionDefinitions, definition);
}
// The name sits on the prototype, not on the definition, so FindByName does not fit. Definitions
// lacking a prototype or a name are skipped, and the first match wins.
FunctionDefinition* Module::GetFunctionDefinition(const std::string& name) const {
  for (FunctionDefinition* definition : _vFunctionDefinitions) {
    const FunctionPrototype* prototype = definition->GetFunctionPrototype();
    if (prototype != nullptr && prototype->GetName() != nullptr && prototype->GetName()->GetString() == name)
      return definition;
  }
  return nullptr;
}

void Module::AddStructDefinition(StructDefinition* definition) { _vStructs.push_back(definition); }
void Module::RemoveStructDefinition(StructDefinition* definition) { RemoveFirst(_vStructs, definition); }
StructDefinition* Module::GetStructDefinition(const std::string& name) const { return FindByName(_vStructs, name); }

void Module::AddClassDefinition(ClassDefinition* definition) { _vClasses.push_back(definition); }
void Module::RemoveClassDefinition(ClassDefinition* definition) { RemoveFirst(_vClasses, definition); }
ClassDefinition* Module::GetClassDefinition(const std::string& name) const { return FindByName(_vClasses, name); }

// The name is read here, so it must be set before the call; renaming later does not move the index
// entry. Of two interfaces with the same name both stay in the list, but the index points to the
// later one.
void Module::AddInterfaceDefinition(InterfaceDefinition* definition) {
  _vInterfaces.push_back(definition);
  const String* name = definition->GetName();
  _mInterfaceIndex[name != nullptr ? name->GetString() : std::string()] = definition;
}

void Module::RemoveInterfaceDefinition(InterfaceDefinition* definition) {
  const String* name = definition->GetName();
  auto it = _mInterfaceIndex.find(name != nullptr ? name->GetString() : std::string());
  // The entry may belong to a later interface of the same name: with A1 and then A2 added under
  // one name, removing A1 must leave A2 findable.
  if (it != _mInterfaceIndex.end() && it->second == definition) _mInterfaceIndex.erase(it);
  RemoveFirst(_vInterfaces, definition);
}

InterfaceDefinition* Module::GetInterfaceDefinition(const std::string& name) const {
  auto it = _mInterfaceIndex.find(name);
  return it != _mInterfaceIndex.end() ? it->second : nullptr;
}

bool Module::AddStatement(Statement* statement) {
  _vStatements.push_back(statement);
  return true;
}

bool Module::AddExpression(Expression* expression) {
  _vExpressions.push_back(expression);
  return true;
}

}  // namespace Effects
}  // namespace Orvex
