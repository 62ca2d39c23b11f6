#include <Orvex/Effects/KeyNames.h>

#include <deque>
#include <set>

#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/Visitor.h>

namespace Orvex {
namespace Effects {

namespace {

const char kPrintedPrefix[] = "_g";
const size_t kMaxDigits = 8;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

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

void KeyNames::ForEachKeyText(const std::string& text,
                              const std::function<void(size_t start, size_t length, uint32_t value)>& found) {
  size_t at = 0;
  while ((at = text.find("_k", at)) != std::string::npos) {
    size_t end = at + 2;
    uint32_t value = 0;
    while (end < text.size() && IsHexDigit(text[end]) && end - at - 2 < kMaxDigits + 1) {
      value = value * 16 + static_cast<uint32_t>(text[end] <= '9' ? text[end] - '0' : text[end] - 'a' + 10);
      ++end;
    }
    const size_t digits = end - at - 2;
    const bool ends = end == text.size() || !IsNameCharacter(text[end]) || text[end] == '_' ||
                      (text[end] >= 'A' && text[end] <= 'Z');
    if (digits >= 1 && digits <= kMaxDigits && ends) {
      found(at, end - at, value);
      at = end;
    } else {
      at += 2;
    }
  }
}

void KeyNames::_NumberKeysOf(const std::string& text) {
  ForEachKeyText(text, [this](size_t, size_t, uint32_t value) {
    _mapNumbers.emplace(value, static_cast<uint32_t>(_mapNumbers.size() + 1));
  });
}

void KeyNames::Number(Module* module, const std::vector<std::string>& entries) {
  if (module == nullptr) return;
  std::set<std::string> queued;
  std::deque<FunctionDefinition*> pending;
  auto queue = [&](const std::string& name) {
    if (!queued.insert(name).second) return;
    if (FunctionDefinition* definition = module->GetFunctionDefinition(name)) pending.push_back(definition);
  };
  for (const std::string& entry : entries) queue(entry);
  while (!pending.empty()) {
    FunctionDefinition* definition = pending.front();
    pending.pop_front();
    std::vector<std::string> names;
    std::vector<std::string> calls;
    NamesInOrder walk(&names, &calls);
    definition->AcceptVisitor(&walk);
    for (const std::string& name : names) _NumberKeysOf(name);
    for (const std::string& call : calls) queue(call);
  }
}

std::string KeyNames::_Replaced(const std::string& text, bool blindOthers) const {
  std::string printed;
  size_t next = 0;
  ForEachKeyText(text, [&](size_t start, size_t length, uint32_t value) {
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
