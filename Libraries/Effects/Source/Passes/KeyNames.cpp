#include <Orvex/Effects/KeyNames.h>

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/Visitor.h>

namespace Orvex {
namespace Effects {

namespace {

const char kPrintedPrefix[] = "_g";

// The names of one function in the order of its text: its own, its
// locals', the variables it reads and writes and the functions it calls.
class NamesInOrder : public Visitor {
 public:
  explicit NamesInOrder(std::vector<std::string>* names, std::vector<std::string>* calls)
      : _pNames(names), _pCalls(calls) {}

  using Visitor::Visit;
  bool Visit(FunctionPrototype* node) override {
    Add(node->GetName());
    return Visitor::Visit(node);
  }
  bool Visit(VariableDeclaration* node) override {
    Add(node->GetIdentifier());
    return Visitor::Visit(node);
  }
  bool Visit(FunctionCall* node, TIParentSyntax<Expression>* parent) override {
    Add(node->GetName());
    if (node->GetName() != nullptr) _pCalls->push_back(node->GetName()->GetString());
    return Visitor::Visit(node, parent);
  }
  bool Visit(Variable* node, TIParentSyntax<Expression>* parent) override {
    Add(node->GetIdentifier());
    return Visitor::Visit(node, parent);
  }

 private:
  void Add(const String* name) {
    if (name != nullptr) _pNames->push_back(name->GetString());
  }
  std::vector<std::string>* _pNames;
  std::vector<std::string>* _pCalls;
};

}  // namespace

namespace {

bool NameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

std::set<std::string> KeyNames::NamesLikeKeysIn(std::string_view text) {
  std::set<std::string> names;
  size_t at = 0;
  while (at < text.size()) {
    if (!NameCharacter(text[at])) {
      ++at;
      continue;
    }
    const size_t start = at;
    while (at < text.size() && NameCharacter(text[at])) ++at;
    // A word that starts with a digit is a number, no name.
    if (text[start] >= '0' && text[start] <= '9') continue;
    const std::string_view name = text.substr(start, at - start);
    bool key = false;
    ForEachKeyText(name, [&](size_t, size_t, uint32_t) { key = true; });
    if (key) names.emplace(name);
  }
  return names;
}

bool KeyNames::_Written(std::string_view text, size_t start) const {
  if (_setWritten.empty()) return false;
  size_t first = start, last = start;
  while (first > 0 && NameCharacter(text[first - 1])) --first;
  while (last < text.size() && NameCharacter(text[last])) ++last;
  return _setWritten.count(std::string(text.substr(first, last - first))) != 0;
}

void KeyNames::_NumberKeysOf(const std::string& text) {
  ForEachKeyText(text, [&](size_t start, size_t, uint32_t value) {
    if (_Written(text, start)) return;
    _mapNumbers.emplace(value, static_cast<uint32_t>(_mapNumbers.size() + 1));
  });
}

void KeyNames::Number(Module* module, const std::vector<std::string>& entries) {
  if (module == nullptr) return;
  // The definition of each name (the first, as Module::GetFunctionDefinition
  // answers), looked up once instead of a search of the list at every call.
  std::unordered_map<std::string_view, FunctionDefinition*> definitions;
  for (FunctionDefinition* definition : module->GetFunctionDefinitions()) {
    const FunctionPrototype* prototype = definition->GetFunctionPrototype();
    if (prototype != nullptr && prototype->GetName() != nullptr)
      definitions.emplace(prototype->GetName()->GetString(), definition);
  }
  std::unordered_set<const FunctionDefinition*> walked;
  std::deque<FunctionDefinition*> pending;
  auto queue = [&](FunctionDefinition* definition) {
    if (definition != nullptr && walked.insert(definition).second) pending.push_back(definition);
  };
  auto queueName = [&](const std::string& name) {
    auto found = definitions.find(name);
    if (found != definitions.end()) queue(found->second);
  };
  auto walk = [&] {
    while (!pending.empty()) {
      FunctionDefinition* definition = pending.front();
      pending.pop_front();
      std::vector<std::string> names;
      std::vector<std::string> calls;
      NamesInOrder visit(&names, &calls);
      definition->AcceptVisitor(&visit);
      for (const std::string& name : names) _NumberKeysOf(name);
      for (const std::string& call : calls) queueName(call);
    }
  };
  for (const std::string& entry : entries) queueName(entry);
  walk();
  // Functions the entries never reach are printed all the same, and the
  // variables they read may be declared under names that differ only in a
  // key (two instances' uniforms of one class). Numbered in the order of the
  // text, such keys would follow the module's order of those declarations,
  // which is the order of listeners' addresses, not of what the graph is: so
  // the functions left are walked too, in the order of their names as
  // printed (ties in the module's order).
  std::vector<std::pair<std::string, size_t>> rest;
  const std::vector<FunctionDefinition*>& all = module->GetFunctionDefinitions();
  for (size_t i = 0; i < all.size(); ++i) {
    if (walked.count(all[i]) != 0) continue;
    const FunctionPrototype* prototype = all[i]->GetFunctionPrototype();
    const String* name = prototype != nullptr ? prototype->GetName() : nullptr;
    rest.emplace_back(name != nullptr ? Ordered(name->GetString()) : std::string(), i);
  }
  std::sort(rest.begin(), rest.end());
  for (const auto& entry : rest) {
    queue(all[entry.second]);
    walk();
  }
}

std::string KeyNames::_Replaced(const std::string& text, bool blindOthers) const {
  std::string printed;
  size_t next = 0;
  ForEachKeyText(text, [&](size_t start, size_t length, uint32_t value) {
    if (_Written(text, start)) return;
    auto number = _mapNumbers.find(value);
    if (number == _mapNumbers.end()) {
      if (!blindOthers) return;
      printed.append(text, next, start + 2 - next);
    } else {
      printed.append(text, next, start - next);
      printed += kPrintedPrefix + std::to_string(number->second);
    }
    next = start + length;
  });
  if (next == 0) return text;
  printed.append(text, next, std::string::npos);
  return printed;
}

std::string KeyNames::RenameText(const std::string& text) {
  _NumberKeysOf(text);
  return _Replaced(text, false);
}

std::string KeyNames::Printed(const std::string& name) const { return _Replaced(name, false); }

std::string KeyNames::Ordered(const std::string& name) const { return _Replaced(name, true); }

std::string_view NameOrder::TextOf(const String* name) const {
  if (name == nullptr) return std::string_view();
  const std::string& text = name->GetString();
  if (_pNames == nullptr || text.find("_k") == std::string::npos) return text;
  return _dqTexts.emplace_back(_pNames->Ordered(text));
}

}  // namespace Effects
}  // namespace Orvex
