#pragma once
// Hands the heap's free memory back to the system once a view's picture is
// finished. The process allocator keeps memory its threads freed resident
// in their arenas, in the holes between chunks still in use; the renderer's
// threads and those of the libraries under it (the ray tracer's builds,
// the compiles) free most of a frame's memory, so after an hour of edits
// the process held several times its heap. Once the last pass is shown the
// renderer is idle, and the free pages go back (the allocator keeps its
// arenas and settings: the plug-in does not own its host's allocator).
//
// Threads: any; the giver is set by tests only, while no frame runs.

#include <functional>

// Gives the free memory back (nothing where the allocator cannot).
void TolvekGiveBackFreeMemory();

// Test seam: the giver called instead; null restores the allocator's.
void TolvekSetFreeMemoryGiverForTests(std::function<void()> giver);
