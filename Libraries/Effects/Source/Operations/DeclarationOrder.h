#pragma once
// The order of declarations (the nodes' operator<) as keys built once per
// node: a key compares as the node does, names as a NameOrder gives them.
// The printer sorts a module's declarations by these keys, so each name is
// turned into its printed form once, not at every comparison. Keys view the
// names' texts (the nodes' or the NameOrder's): they live no longer than
// both.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {
namespace Effects {

class DeclarationStatement;
class Expression;
class FunctionDefinition;
class FunctionParameter;
class FunctionPrototype;
class NameOrder;
class StructDefinition;
class Type;
class VariableDeclaration;

// An optional array length: none first, then int constants by value, named
// constants by name, any other kind by its kind.
using LengthKey = std::tuple<int, int64_t, std::string_view>;
// What Type::Equals compares past the specifier, and a user type's name
// (user types are never equal; same-named ones order as equivalent).
using TypeDetailKey = std::tuple<bool, PrecisionQualifier, bool, LengthKey, std::string_view>;
// Everything FunctionParameter::Equals compares: the specifier, the
// qualifier and the name first, then the rest of the type.
using ParameterKey = std::tuple<bool, TypeSpecifier, ParameterQualifier, std::string_view, TypeDetailKey>;
// Kind, storage qualifier, identifier.
using VariableKey = std::tuple<Class, StorageQualifier, std::string_view>;
// Kind, qualifier, name, return type specifier, parameter count, the
// parameters in order, then the rest of the return type.
using PrototypeKey =
    std::tuple<Class, FunctionQualifier, std::string_view, TypeSpecifier, size_t, std::vector<ParameterKey>, TypeDetailKey>;
// Definitions without a prototype first, then by prototype.
using DefinitionKey = std::tuple<bool, PrototypeKey>;
// Kind, then name.
using StructKey = std::tuple<Class, std::string_view>;
// Kind, statements with a declaration first, then by the declaration.
using StatementKey = std::tuple<Class, bool, VariableKey>;

ParameterKey OrderKeyOf(const FunctionParameter* parameter, const NameOrder& names);
VariableKey OrderKeyOf(const VariableDeclaration& node, const NameOrder& names);
PrototypeKey OrderKeyOf(const FunctionPrototype& node, const NameOrder& names);
DefinitionKey OrderKeyOf(const FunctionDefinition& node, const NameOrder& names);
StructKey OrderKeyOf(const StructDefinition& node, const NameOrder& names);
StatementKey OrderKeyOf(const DeclarationStatement& node, const NameOrder& names);

// Sorts the nodes by their keys; equivalent nodes keep their order.
template <typename Node>
void SortByOrderKeys(std::vector<Node*>& nodes, const NameOrder& names) {
  using Key = decltype(OrderKeyOf(std::declval<const Node&>(), names));
  std::vector<std::pair<Key, size_t>> keyed;
  keyed.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) keyed.emplace_back(OrderKeyOf(*nodes[i], names), i);
  std::sort(keyed.begin(), keyed.end());
  std::vector<Node*> sorted;
  sorted.reserve(nodes.size());
  for (const auto& entry : keyed) sorted.push_back(nodes[entry.second]);
  nodes.swap(sorted);
}

}  // namespace Effects
}  // namespace Orvex
