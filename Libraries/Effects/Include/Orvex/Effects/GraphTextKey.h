#pragma once
// What a graph's printed text is made from, written without collecting or
// printing it: the key under which a graph's text is kept on disk, so a
// second process that builds the same graph takes the text instead of
// collecting, optimising and printing the graph again (Graph::Compile).
//
// Every record whose code goes into the graph writes its part: the class
// records (each class's static code and inputs), the shaders below the root
// (class, methods, every parameter's binding, every member, every coordinate
// system's binding), the manager's globals and ray attributes, the
// attributes the graph acquired, the libraries' texts, the build of this
// library and the switches that change the printing. A part left out would
// answer another graph's text, so a kind of record that does not know how
// to write its part refuses, and the graph's text is then neither kept nor
// taken.
//
// Keys are written as the order in which the walk met them (`#3`), never as
// their values, which differ between sessions; the entry keeps the printed
// number of each key by that order, so the names can be given back to the
// keys of the graph that takes it.
//
// The fields are not kept as a text: they go into a 128-bit digest as they
// are written (two lanes, each a step per 8 bytes that no single changed
// word of the same length can undo), and the key is that digest's text.
//
// Threads: one graph's compile at a time.

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvex {
namespace Effects {

class IShader;
class Key;

class GraphTextKey {
 public:
  // A field of its own (its length goes first, so fields never run together).
  void Add(std::string_view field);
  void Add(long long number);
  // A key of the graph's code, as the order the walk met it.
  void AddKey(const Key& key);
  // A name made with key texts (a uniform's or a method's): each key text
  // written as the order of its key.
  void AddName(const std::string& name);
  // A shader whose code the graph holds: its key now, its own part when the
  // walk comes to it (each shader once).
  void AddShader(IShader* shader);
  // The next shader whose part is to be written; null when none is left.
  IShader* NextShader();
  size_t GetCountShaders() const { return _setShaders.size(); }

  // The graph's text is not to be kept or taken under this key.
  void Refuse() { _bRefused = true; }
  bool IsRefused() const { return _bRefused; }

  // The key: "graph text key " and the digest of the fields, in hexadecimal.
  std::string GetText() const;
  // The key values in the order the walk met them.
  const std::vector<uint32_t>& GetKeys() const { return _vecKeys; }

 private:
  size_t _OrderOf(uint32_t value);
  // The bytes of the fields as one stream, 8 bytes a step.
  void _Write(std::string_view bytes);

  uint64_t _uLaneA = 0x9e3779b97f4a7c15ull;
  uint64_t _uLaneB = 0xc2b2ae3d27d4eb4full;
  uint64_t _uPending = 0;  // the bytes of the word not yet stepped
  unsigned _uPendingBytes = 0;
  uint64_t _uBytes = 0;
  // The name AddName writes, kept for its storage.
  std::string _sName;
  std::vector<uint32_t> _vecKeys;
  std::unordered_map<uint32_t, size_t> _mapOrder;
  std::deque<IShader*> _dqShaders;
  std::unordered_set<IShader*> _setShaders;
  bool _bRefused = false;
};

// What is kept of a graph's compile: the printed text, the printed number of
// each key of the key's walk (0: not in the text), the outputs the text
// writes and whether its constructors depend on the invocation.
struct GraphTextEntry {
  std::string text;
  std::vector<uint32_t> numbers;
  std::set<std::string> outputsUsed;
  bool constructorsIndependent = false;

  std::string Write() const;
  // Nothing when the bytes are not an entry (every size is checked first).
  // The text is taken out of the bytes, not copied.
  static std::optional<GraphTextEntry> Read(std::string bytes);
};

}  // namespace Effects
}  // namespace Orvex
