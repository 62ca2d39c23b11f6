#include "Utilities/QFTFixAlloc.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "Utilities/QFTDebugOutput.h"

namespace {

struct SizeSlot {
  void* freeList = nullptr;
  size_t blockCount = 32;
};

// Every block begins with a 16-byte chain header whose first word links to the
// block made before it.
class CQFTPlexChain {
 public:
  void Link(void* block) {
    *static_cast<void**>(block) = m_head;
    m_head = block;
  }
  void DestroyAll() {
    QFTDebugOutput(L"************ QFTFixedAllocator: Destroying PlexChain\n");
    while (m_head) {
      void* previous = *static_cast<void**>(m_head);
      std::free(m_head);
      m_head = previous;
    }
    m_destroyed = true;
  }
  bool Destroyed() const { return m_destroyed; }

 private:
  void* m_head = nullptr;
  bool m_destroyed = false;
};

struct AllocatorState {
  std::mutex lock;
  SizeSlot slots[CQFTFixedAllocator::kMaxSize + 1];
  CQFTPlexChain chain;
};

// Frees the chain's blocks when the process ends.
struct ChainDestroyer {
  ~ChainDestroyer();
};

// The state itself is never destroyed, so that a free arriving after the
// blocks are gone still finds its lock and sees that they are gone. The
// destroyer is made right after it, on the first allocation, so it runs after
// every static object that was completed later.
AllocatorState& State() {
  static AllocatorState* state = new AllocatorState;
  static ChainDestroyer destroyer;
  return *state;
}

ChainDestroyer::~ChainDestroyer() {
  AllocatorState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.chain.DestroyAll();
}

// An item's header holds the free-list link while it is free and the object's
// size while it is in use.
union ItemHeader {
  void* next;
  size_t size;
  unsigned char pad[CQFTFixedAllocator::kHeader];
};

}  // namespace

void CQFTFixedAllocator::Prepare() { State(); }

void* CQFTFixedAllocator::Allocate(size_t size) {
  AllocatorState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  SizeSlot& slot = state.slots[size];
  if (!slot.freeList) {
    const size_t itemSize = kHeader + size;
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + slot.blockCount * itemSize));
    if (!block) throw std::bad_alloc();
    state.chain.Link(block);
    unsigned char* first = block + kHeader;
    for (size_t i = 0; i < slot.blockCount; ++i) {
      auto* item = reinterpret_cast<ItemHeader*>(first + i * itemSize);
      item->next = i + 1 < slot.blockCount ? first + (i + 1) * itemSize : nullptr;
    }
    slot.freeList = first;
    const size_t doubled = 2 * slot.blockCount;
    const size_t byBytes = 65536 / size;
    slot.blockCount = byBytes < doubled ? byBytes : doubled;
    if (slot.blockCount == 0) slot.blockCount = 1;
  }
  auto* item = static_cast<ItemHeader*>(slot.freeList);
  slot.freeList = item->next;
  item->size = size;
  return reinterpret_cast<unsigned char*>(item) + kHeader;
}

void CQFTFixedAllocator::Free(void* object) {
  AllocatorState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.chain.Destroyed()) return;  // the blocks are gone already
  auto* item = reinterpret_cast<ItemHeader*>(static_cast<unsigned char*>(object) - kHeader);
  SizeSlot& slot = state.slots[item->size];
  item->next = slot.freeList;
  slot.freeList = item;
}

size_t CQFTFixedAllocator::NextBlockCount(size_t size) {
  AllocatorState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.slots[size].blockCount;
}

void* CQFTFixAlloc::operator new(size_t size) {
  if (size == 0 || size > CQFTFixedAllocator::kMaxSize) return ::operator new(size);
  return CQFTFixedAllocator::Allocate(size);
}

void CQFTFixAlloc::operator delete(void* object, size_t size) {
  if (!object) return;
  if (size == 0 || size > CQFTFixedAllocator::kMaxSize) {
    ::operator delete(object);
    return;
  }
  CQFTFixedAllocator::Free(object);
}
