#pragma once
// The names the keys of one graph take in its printed text.
//
// A key's own text ("_k" and its value, Key::ToString) follows the order in
// which a session made its objects, so the same graph built in two sessions,
// or two graphs of one material type in one session, would print other text
// and no cache keyed by the text would find it again. The printed text
// numbers the keys instead ("_g1", "_g2", ...): first those the graph's code
// meets walking from its entry functions (each function's names in the order
// of its text, the functions it calls after it, breadth first), then those
// of the functions the entries do not reach (printed all the same), walked
// in the order of their names as numbered so far; the printer orders
// declarations by these names (Ordered), and the keys left are numbered in
// the order of the printed text. Graphs of one structure so print one text,
// whatever their keys' values, the order they were made and the order in
// which the module collected their declarations.
//
// Lookups by name (uniforms, blocks) go through Printed, which gives a key
// this graph never numbered its own text back, so it matches nothing printed.
//
// Only keys are renamed: a name a library wrote that reads like a key text
// ("mask_kd", KeepAsWritten) stays as written.
//
// Threads: one graph's compile at a time; a finished table is read-only and
// may be shared (the program that linked its text keeps it).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex {
namespace Effects {

class Module;
class String;

class KeyNames {
 public:
  // Numbers the keys the code meets walking from the functions named in
  // `entries` (in that order; names the module does not define are skipped),
  // then from the functions not reached, in the order of their names.
  void Number(Module* module, const std::vector<std::string>& entries);
  // The text with the printed names in place of the key texts; a key not yet
  // numbered takes the next number, in the order of the text. (The names go
  // into the text, not into the syntax, which graphs share.)
  std::string RenameText(const std::string& text);
  // `name` with each key numbered here replaced by its printed name.
  std::string Printed(const std::string& name) const;
  // `name` as the printer orders it: numbered keys by their printed names,
  // keys not numbered cut down to "_k", so no key's value decides an order.
  std::string Ordered(const std::string& name) const;
  // How many keys have a printed name.
  size_t GetCount() const { return _mapNumbers.size(); }
  // The printed number of a key's value; 0 when it has none.
  uint32_t NumberOf(uint32_t value) const {
    auto found = _mapNumbers.find(value);
    return found != _mapNumbers.end() ? found->second : 0;
  }
  // Gives the key's value the printed number a kept text holds for it
  // (GraphTextEntry), in place of numbering a module.
  void Assign(uint32_t value, uint32_t number) { _mapNumbers[value] = number; }
  // Names a library wrote that read like a key text ("mask_kd"): no key made
  // them, so they are neither numbered nor renamed, wherever they stand.
  void KeepAsWritten(std::set<std::string> names) { _setWritten = std::move(names); }
  // The names in `text` that hold a key text (ForEachKeyText).
  static std::set<std::string> NamesLikeKeysIn(std::string_view text);

  // Calls `found(start, length, value)` for each key text in `text`: "_k" and
  // one to eight lower-case hexadecimal digits that end the name or are
  // followed by "_" or an upper-case letter (the suffixes generated names put
  // after a key: "Length", "Width", "_Count", "_<method>").
  // (A template: the walks of the graphs' keys call it for every name.)
  template <class Found>
  static void ForEachKeyText(std::string_view text, Found&& found);

 private:
  void _NumberKeysOf(const std::string& text);
  // With `blindOthers`, keys not numbered here are cut down to "_k".
  std::string _Replaced(const std::string& text, bool blindOthers) const;

  // Whether the key text at `start` stands in a name kept as written.
  bool _Written(std::string_view text, size_t start) const;

  std::map<uint32_t, uint32_t> _mapNumbers;
  std::set<std::string> _setWritten;
};

template <class Found>
void KeyNames::ForEachKeyText(std::string_view text, Found&& found) {
  constexpr size_t kMaxDigits = 8;
  auto hexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  auto nameCharacter = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  size_t at = 0;
  while ((at = text.find("_k", at)) != std::string_view::npos) {
    size_t end = at + 2;
    uint32_t value = 0;
    while (end < text.size() && hexDigit(text[end]) && end - at - 2 < kMaxDigits + 1) {
      value = value * 16 + static_cast<uint32_t>(text[end] <= '9' ? text[end] - '0' : text[end] - 'a' + 10);
      ++end;
    }
    const size_t digits = end - at - 2;
    const bool ends = end == text.size() || !nameCharacter(text[end]) || text[end] == '_' ||
                      (text[end] >= 'A' && text[end] <= 'Z');
    if (digits >= 1 && digits <= kMaxDigits && ends) {
      found(at, end - at, value);
      at = end;
    } else {
      at += 2;
    }
  }
}

// The texts declarations are ordered by when a module is printed: names as
// written, or as one graph's KeyNames order them (KeyNames::Ordered), so the
// printed order follows what the graph is and not the values of its keys.
class NameOrder {
 public:
  NameOrder() = default;
  explicit NameOrder(const KeyNames* names) : _pNames(names) {}
  // The text of an optional name (empty when absent) to order it by: the
  // name's own text or one kept here, so it lives while both do.
  std::string_view TextOf(const String* name) const;

 private:
  const KeyNames* _pNames = nullptr;
  mutable std::deque<std::string> _dqTexts;
};

}  // namespace Effects
}  // namespace Orvex
