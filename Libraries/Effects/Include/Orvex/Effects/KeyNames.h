#pragma once
// The names the keys of one graph take in its printed text.
//
// A key's own text ("_k" and its value, Key::ToString) follows the order in
// which a session made its objects, so the same graph built in two sessions,
// or two graphs of one material type in one session, would print other text
// and no cache keyed by the text would find it again. The printed text
// numbers the keys instead ("_g1", "_g2", ...): first those the graph's code
// meets walking from its entry functions (each function's names in the order
// of its text, the functions it calls after it, breadth first), then the rest
// in the order of the names that hold them. Graphs of one structure so print
// one text, whatever their keys' values.
//
// Lookups by name (uniforms, blocks) go through Printed, which gives a key
// this graph never numbered its own text back, so it matches nothing printed.
//
// Threads: one graph's compile at a time; a finished table is read-only and
// may be shared (the program that linked its text keeps it).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Orvex {
namespace Effects {

class Module;

class KeyNames {
 public:
  // Numbers the keys of the module's Strings, walking the code from the
  // functions named in `entries` (in that order; names the module does not
  // define are skipped), then the keys of every other String.
  void Number(Module* module, const std::vector<std::string>& entries);
  // The text with the printed names in place of the key texts; a key not yet
  // numbered takes the next number, in the order of the text. (The names go
  // into the text, not into the syntax, which graphs share.)
  std::string RenameText(const std::string& text);
  // `name` with each key numbered here replaced by its printed name.
  std::string Printed(const std::string& name) const;
  // How many keys have a printed name.
  size_t GetCount() const { return _mapNumbers.size(); }

  // Calls `found(start, length, value)` for each key text in `text`: "_k" and
  // one to eight lower-case hexadecimal digits that end the name or are
  // followed by "_" or an upper-case letter (the suffixes generated names put
  // after a key: "Length", "Width", "_Count", "_<method>").
  static void ForEachKeyText(const std::string& text,
                             const std::function<void(size_t start, size_t length, uint32_t value)>& found);

 private:
  void _NumberKeysOf(const std::string& text);
  std::string _Replaced(const std::string& text) const;

  std::map<uint32_t, uint32_t> _mapNumbers;
};

}  // namespace Effects
}  // namespace Orvex
