#pragma once
// Hands the heap's free memory back to the system once a view's picture is
// finished and the renderers have gone quiet. The process allocator keeps
// memory its threads freed resident in their arenas, in the holes between
// chunks still in use; the renderer's threads and those of the libraries
// under it (the ray tracer's builds, the compiles) free most of a frame's
// memory, so after an hour of edits the process held several times its
// heap. The free pages go back (the allocator keeps its arenas and
// settings: the plug-in does not own its host's allocator).
//
// The give-back runs on a thread of its own ("Tolvek::Memory", started at
// the first picture finished and kept for the process), never on a render
// thread: a trim takes tens of milliseconds, and holds each arena's lock
// while it trims that arena. It waits for an idle moment, kFreeMemoryQuietMs
// in which no renderer began a frame or a pass and no edit restarted one, so
// that an edit that comes right after a picture finished starts its first
// pass at once; the renderers at work again before then put it off until
// they have gone quiet again, however many pictures finish meanwhile (one
// give-back for all of them). The process's exit ends the thread, a
// give-back under way first; one still waiting is dropped.
//
// Threads: any. Locks: the give-back's own mutex is a leaf, never held
// while the memory is given back; noting the renderers' work takes no lock.

#include <chrono>
#include <functional>

// The quiet time after which the memory goes back.
inline constexpr int kFreeMemoryQuietMs = 250;

// Gives the free memory back now, on the calling thread (nothing where the
// allocator cannot); the test giver instead while one is set.
void TolvekGiveBackFreeMemory();

// A view's picture is finished: the free memory goes back at the next idle
// moment. Returns at once. Should no thread be had for it, it goes back on
// the calling thread.
void TolvekGiveBackFreeMemoryWhenIdle();

// A renderer is at work (a frame or a pass begins, an edit restarts it): a
// give-back waits for the next quiet moment. Takes no lock.
void TolvekNoteRendererAtWork();

// Whether a give-back is asked for and not yet done (waiting or under way).
bool TolvekIsFreeMemoryGiveBackPending();

// Waits until no give-back is pending: true then, false at the timeout. For
// a check of the process's resident size once it is idle (the soak), and
// for tests.
bool TolvekWaitForFreeMemoryGiven(std::chrono::milliseconds timeout);

// Test seam: the giver called instead of the allocator's while the guard
// lives; its end restores the giver that was set before it, whatever ends
// the scope (a failed assertion returns from the test), once the giver it
// replaced has returned if it was running. Give-backs still pending from
// earlier are done first (bounded wait), so that a test sees only its own.
class TolvekFreeMemoryGiverForTests {
 public:
  explicit TolvekFreeMemoryGiverForTests(std::function<void()> giver);
  ~TolvekFreeMemoryGiverForTests();
  TolvekFreeMemoryGiverForTests(const TolvekFreeMemoryGiverForTests&) = delete;
  TolvekFreeMemoryGiverForTests& operator=(const TolvekFreeMemoryGiverForTests&) = delete;

 private:
  std::function<void()> m_previous;
};
