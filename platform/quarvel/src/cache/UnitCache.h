// Checked units by their source, so that the same source is lexed, parsed
// and checked once. A compile of a kind and strings seen before answers the
// unit made then, while anything still holds it (a checked unit is never
// changed after its compile, so shaders and linked programs may share it).
//
// On disk, beside the native code (the folder "sources" in the code cache's
// folder, with the code cache's rules: private to the user, every entry
// checked, a damaged or foreign entry removed and replaced by the next
// compile of its source), the sources that compiled are kept, and
// Prepare(), called when a context that prepares its programs is made,
// compiles the most recently used of them on threads of their own while
// the process starts up. A later compile of such a source takes the unit
// made (or waits for the compile under way) instead of compiling it on the
// calling thread. Only successful compiles are kept; a failing source is
// compiled again each time, so its log is always its own.
//
// What the cache itself holds is bounded: an entry keeps its key (the whole
// source, some 100 KB for a material's program) and its declarations, and
// the entries whose units are gone are swept once the entries or their key
// bytes have doubled since the last sweep (from kSweepEntries and
// kSweepKeyBytes on), so the dead ones take at most about what the live ones
// take, plus those floors. A unit compiled ahead is held by the cache until
// a compile takes it or the start-up ends (EndStartUp: the process's first
// frames have run their work); then the units nobody took go, and the
// preparing threads compile nothing more.
#pragma once

#include "compiler/Compiler.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quarvel::jit {
class CodeCache;
}

namespace quarvel::cache {

using jit::CodeCache;

class UnitCache {
 public:
  // Source bytes compiled ahead by Prepare(), and the size limit of the folder.
  static constexpr uint64_t kPrepareBudget = 4ull << 20;
  static constexpr uint64_t kFolderSizeLimit = 32ull << 20;
  // The entries and key bytes from which the dead entries are swept.
  static constexpr size_t kSweepEntries = 16;
  static constexpr uint64_t kSweepKeyBytes = 4ull << 20;

  // The process's cache; its folder is the one the environment names
  // (QUARVEL_CODE_CACHE, as the native code's), none when it is "off".
  static UnitCache& Instance();

  explicit UnitCache(std::shared_ptr<CodeCache> disk);
  ~UnitCache();  // stops and waits for the preparing threads
  UnitCache(const UnitCache&) = delete;
  UnitCache& operator=(const UnitCache&) = delete;

  // The compile of the strings as a unit of the kind. May be called from
  // several threads at once.
  compiler::CompileOutput Compile(const std::vector<std::string>& strings, compiler::ShaderKind kind);

  // Starts compiling the folder's most recently used sources on threads of
  // their own (once per cache; later calls do nothing).
  void Prepare(int threads);
  // Waits until the preparing threads have compiled what they found.
  void FinishPrepare();
  // The start-up is over: the units compiled ahead that no compile took go
  // (unless something else holds them), and the preparing threads stop
  // after the compile they are in. Cheap after the first call.
  void EndStartUp();

  struct Counters {
    uint64_t compiled = 0;  // units compiled for a caller
    uint64_t found = 0;     // compiles answered by a unit made before
    uint64_t prepared = 0;  // units compiled ahead from the folder
  };
  Counters GetCounters() const;

  // What the cache holds now: its entries, the bytes of their keys (each the
  // whole source), the entries whose unit something still holds, and the
  // units compiled ahead that nobody has taken yet (which the cache holds).
  struct Holdings {
    uint64_t entries = 0;
    uint64_t keyBytes = 0;
    uint64_t alive = 0;
    uint64_t pinned = 0;
  };
  Holdings GetHoldings() const;
  // Forgets every unit kept (tests start from nothing); waits for preparing first.
  void Clear();

 private:
  struct Entry {
    bool pending = false;  // being compiled
    std::weak_ptr<const compiler::Unit> unit;
    std::shared_ptr<const compiler::Unit> pinned;  // compiled ahead: held until first taken
    DeclarationSet declarations;
  };

  // The folder's sources to compile ahead, shared by the preparing threads (under the lock).
  struct PrepareWork {
    bool listed = false;
    std::vector<std::string> keys;
    size_t next = 0;
  };
  // One preparing thread; the one that lists reads the folder first.
  void RunPrepare(PrepareWork& work, bool lists);
  void Stop();
  // The unit of the key, compiled on this thread when nobody has it (lock held on entry and exit).
  compiler::CompileOutput Take(std::unique_lock<std::mutex>& lock, const std::string& key,
                               const std::vector<std::string>& strings, compiler::ShaderKind kind, bool ahead);
  void Sweep();  // drops entries whose units are gone (lock held)
  // Removes the entry and its key bytes from the count (lock held).
  std::unordered_map<std::string, Entry>::iterator Erase(std::unordered_map<std::string, Entry>::iterator it);

  std::shared_ptr<CodeCache> disk_;
  mutable std::mutex mutex_;
  std::condition_variable done_;
  std::unordered_map<std::string, Entry> entries_;
  size_t sweepAt_ = kSweepEntries;
  uint64_t sweepBytesAt_ = kSweepKeyBytes;
  uint64_t keyBytes_ = 0;  // of every entry's key
  std::atomic<bool> startedUp_{false};  // EndStartUp was called: nothing is pinned any more
  Counters counters_;
  bool prepareStarted_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The key of a compile: the kind and every string with its length.
std::string UnitKey(const std::vector<std::string>& strings, compiler::ShaderKind kind);
// The kind and strings of a key; false when the bytes are not a key.
bool ParseUnitKey(const std::string& key, std::vector<std::string>& strings, compiler::ShaderKind& kind);

}  // namespace quarvel::cache
