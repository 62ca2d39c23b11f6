/*
 * Compiles each source once while its unit lives, and compiles recently used sources from disk
 * ahead of need. Compile and the preparing threads both go through Take, which marks an entry
 * pending, compiles without the lock and wakes the waiters. The preparing threads' units stay
 * pinned until a caller takes them or EndStartUp lets them go. The entries, counters and thread
 * list are under mutex_, which is released around compiles and disk access. Stop must join the
 * threads before the members they use are destroyed.
 */
#include "cache/UnitCache.h"

#include "cache/CodeCache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quarvel::cache {
namespace {

constexpr char kKeyMagic[8] = {'Q', 'V', 'U', 'N', 'I', 'T', '1', '\n'};
// What a source's entry holds besides its key: the key is the whole source.
constexpr std::string_view kEntryObject = "checked\n";

// Touches every table the compiler makes on first use, so that they are made
// before the cache and so outlive the threads it starts.
constexpr const char* kFirstSource =
    "uniform float u;\nfloat f(float x) { return -abs(x) + sin(1.0) * 2.0; }\n"
    "void main() { float y = f(u); if (y > 0.0) { y = 1.0 / y; } }\n";

}  // namespace

// Lengths keep the string boundaries in the key: {"ab", "c"} and {"a", "bc"} both give 8 + 1 + (8
// + 2) + (8 + 1) = 28 bytes, yet differ in their length fields. Lengths are in the machine's own
// byte order.
std::string UnitKey(const std::vector<std::string>& strings, compiler::ShaderKind kind) {
  size_t bytes = sizeof kKeyMagic + 1;
  for (const std::string& text : strings) bytes += sizeof(uint64_t) + text.size();
  std::string key;
  key.reserve(bytes);
  key.append(kKeyMagic, sizeof kKeyMagic);
  key.push_back(static_cast<char>(kind));
  for (const std::string& text : strings) {
    const uint64_t size = text.size();
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key += text;
  }
  return key;
}

// On false, strings may hold the parts read so far, so callers must not use them. A key of just
// the magic and a kind is sound and gives no strings.
bool ParseUnitKey(const std::string& key, std::vector<std::string>& strings, compiler::ShaderKind& kind) {
  strings.clear();
  if (key.size() < sizeof kKeyMagic + 1 || std::memcmp(key.data(), kKeyMagic, sizeof kKeyMagic) != 0) return false;
  const unsigned char kindByte = static_cast<unsigned char>(key[sizeof kKeyMagic]);
  if (kindByte > static_cast<unsigned char>(compiler::ShaderKind::Prefix)) return false;
  kind = static_cast<compiler::ShaderKind>(kindByte);
  for (size_t at = sizeof kKeyMagic + 1; at < key.size();) {
    uint64_t size = 0;
    if (key.size() - at < sizeof size) return false;
    std::memcpy(&size, key.data() + at, sizeof size);
    at += sizeof size;
    // Compared with the bytes left rather than by adding to at, which a huge length could
    // overflow.
    if (size > key.size() - at) return false;
    strings.emplace_back(key, at, static_cast<size_t>(size));
    at += static_cast<size_t>(size);
  }
  return true;
}

UnitCache& UnitCache::Instance() {
  static UnitCache& cache = []() -> UnitCache& {
    // Called directly, not through the cache, which does not exist yet. Statics are destroyed in
    // reverse order of construction, so the cache joins its threads while the compiler's tables
    // still stand.
    compiler::CompileUnit({kFirstSource}, compiler::ShaderKind::Ray);
    static UnitCache made(CodeCache::OpenFromEnvironment("sources", kFolderSizeLimit));
    return made;
  }();
  return cache;
}

UnitCache::UnitCache(std::shared_ptr<CodeCache> disk) : disk_(std::move(disk)) {}

UnitCache::~UnitCache() { Stop(); }

compiler::CompileOutput UnitCache::Compile(const std::vector<std::string>& strings, compiler::ShaderKind kind) {
  const std::string key = UnitKey(strings, kind);
  std::unique_lock<std::mutex> lock(mutex_);
  return Take(lock, key, strings, kind, false);
}

compiler::CompileOutput UnitCache::Take(std::unique_lock<std::mutex>& lock, const std::string& key,
                                        const std::vector<std::string>& strings, compiler::ShaderKind kind,
                                        bool ahead) {
  // Looks the key up again after each wait, since the entry may have been erased or moved
  // meanwhile. If the awaited compile failed, its entry is gone and this caller compiles for
  // itself.
  for (;;) {
    auto it = entries_.find(key);
    if (it == entries_.end()) break;
    Entry& entry = it->second;
    if (entry.pending) {
      if (ahead) return {};
      done_.wait(lock);
      continue;
    }
    std::shared_ptr<const compiler::Unit> unit = entry.pinned ? entry.pinned : entry.unit.lock();
    if (!unit) break;
    if (ahead) return {};
    const bool wasPinned = entry.pinned != nullptr;
    // From here only the callers keep the unit alive; the entry still finds it through its weak
    // pointer.
    entry.pinned.reset();
    ++counters_.found;
    compiler::CompileOutput output;
    output.ok = true;
    output.unit = std::move(unit);
    output.declarations = entry.declarations;
    // The output is complete before the lock is released, as the entry must not be used
    // afterwards.
    if (wasPinned && disk_) {
      lock.unlock();
      disk_->Touch(key);  // recently used: kept over sources not seen lately
      lock.lock();
    }
    return output;
  }
  if (ahead && startedUp_.load(std::memory_order_relaxed)) return {};
  {
    // An entry whose unit has died is reused, so its key bytes are not counted twice. Pending is
    // set before the lock is released, so a second caller waits instead of compiling the same
    // source.
    auto [it, added] = entries_.try_emplace(key);
    if (added) keyBytes_ += key.size();
    it->second.pending = true;
  }
  lock.unlock();
  compiler::CompileOutput output;
  bool made = false;
  try {
    output = compiler::CompileUnit(strings, kind);
    made = true;
  } catch (...) {  // out of memory: the entry goes, the caller reports it
  }
  lock.lock();
  auto it = entries_.find(key);  // still there: a pending entry is never erased
  Entry& entry = it->second;
  entry.pending = false;
  if (output.ok) {
    entry.unit = output.unit;
    entry.declarations = output.declarations;
    // Checked again because the start-up may have ended during the compile; a unit pinned after
    // that would never be released by EndStartUp.
    if (ahead && !startedUp_.load(std::memory_order_relaxed)) entry.pinned = output.unit;
  } else {
    Erase(it);
  }
  ++(ahead ? counters_.prepared : counters_.compiled);
  // Waiters are woken before the entry is written to disk, so they do not wait for the file.
  done_.notify_all();
  if (entries_.size() >= sweepAt_ || keyBytes_ >= sweepBytesAt_) Sweep();
  // Thrown only once the pending entry is gone and the waiters are woken, or they would wait
  // forever. The lock is held here, as RunPrepare's loop expects.
  if (!made) throw std::bad_alloc();
  // A source compiled ahead came from the folder, so it is not written again.
  if (output.ok && !ahead && disk_) {
    lock.unlock();
    disk_->Store(key, kEntryObject);
    lock.lock();
  }
  return output;
}

std::unordered_map<std::string, UnitCache::Entry>::iterator UnitCache::Erase(
    std::unordered_map<std::string, Entry>::iterator it) {
  keyBytes_ -= it->first.size();
  return entries_.erase(it);
}

void UnitCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    const Entry& entry = it->second;
    if (!entry.pending && !entry.pinned && entry.unit.expired())
      it = Erase(it);
    else
      ++it;
  }
  // Sweeping again once the entries or their bytes have doubled keeps the
  // dead ones at most about as many and as large as the live ones.
  sweepAt_ = std::max(kSweepEntries, 2 * entries_.size());
  sweepBytesAt_ = std::max(kSweepKeyBytes, 2 * keyBytes_);
}

void UnitCache::EndStartUp() {
  if (startedUp_.load(std::memory_order_acquire)) return;
  std::vector<std::shared_ptr<const compiler::Unit>> released;  // go outside the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The exchange under the lock lets one caller do the release, and Take's check before pinning
    // sees either the old state or the new one in full.
    if (startedUp_.exchange(true)) return;
    for (auto& [key, entry] : entries_)
      if (entry.pinned) released.push_back(std::move(entry.pinned));
  }
  // Released before the sweep, which can drop an entry only once its unit has expired.
  released.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  Sweep();
}

void UnitCache::Prepare(int threads) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!disk_ || prepareStarted_ || stopping_) return;
  prepareStarted_ = true;
  // At least one thread, since the first is the one that lists the folder and the others wait for
  // it.
  threads = std::max(threads, 1);
  auto work = std::make_shared<PrepareWork>();
  // Each thread shares ownership of the work, so it lasts until the last one ends.
  for (int t = 0; t < threads; ++t) threads_.emplace_back([this, work, t] { RunPrepare(*work, t == 0); });
}

void UnitCache::RunPrepare(PrepareWork& work, bool lists) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (lists) {
    lock.unlock();
    std::vector<CodeCache::Entry> recent = disk_->Recent(kPrepareBudget);
    lock.lock();
    for (CodeCache::Entry& entry : recent) work.keys.push_back(std::move(entry.key));
    work.listed = true;
    done_.notify_all();
  }
  done_.wait(lock, [&] { return work.listed || stopping_; });
  std::vector<std::string> strings;
  compiler::ShaderKind kind = compiler::ShaderKind::Ray;
  while (!stopping_ && !startedUp_.load(std::memory_order_relaxed) && work.next < work.keys.size()) {
    // The list no longer changes once listed, so this reference stays valid while Take releases
    // the lock. Advancing next under the lock gives each key to one thread.
    const std::string& key = work.keys[work.next++];
    if (!ParseUnitKey(key, strings, kind)) continue;
    try {
      Take(lock, key, strings, kind, true);
    } catch (...) {  // out of memory: the caller compiles it later
    }
  }
}

void UnitCache::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    done_.notify_all();
  }
  FinishPrepare();
}

void UnitCache::FinishPrepare() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken out under the lock but joined without it: the threads need mutex_ to finish, so
    // joining with it held would deadlock.
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) thread.join();
}

void UnitCache::Clear() {
  Stop();
  std::lock_guard<std::mutex> lock(mutex_);
  // Pending entries stay, because the thread compiling one looks it up again when done.
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->second.pending ? std::next(it) : Erase(it);
  counters_ = Counters();
  // Resetting these flags lets Prepare start threads again after a Stop.
  prepareStarted_ = false;
  stopping_ = false;
  startedUp_ = false;
  sweepAt_ = kSweepEntries;
  sweepBytesAt_ = kSweepKeyBytes;
}

UnitCache::Counters UnitCache::GetCounters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counters_;
}

UnitCache::Holdings UnitCache::GetHoldings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Holdings holdings;
  for (const auto& [key, entry] : entries_) {
    ++holdings.entries;
    holdings.keyBytes += key.size();
    if (entry.pinned || !entry.unit.expired()) ++holdings.alive;
    if (entry.pinned) ++holdings.pinned;
  }
  return holdings;
}

}  // namespace quarvel::cache
