// Where the process's resident memory lies, for the soak's checkpoints: the
// allocator's arenas (glibc's malloc_info: how many, the bytes each has
// from the system and how many of them are free), the resident bytes of
// each kind of mapping (/proc/self/smaps) and the threads alive by name.
// A resident size that climbs while the heap stays flat shows here where
// it climbs: in the arenas' free memory, in mappings the allocator does not
// make (thread stacks, native code, another allocator's), or with the
// number of arenas.
#pragma once

#include <string>
#include <vector>

struct SoakArenas {
  bool known = false;                 // malloc_info answered (glibc only)
  std::vector<double> systemBytes;    // of each arena, the main one first
  std::vector<double> freeBytes;      // of each arena: in its bins and fast bins
  double mmappedBytes = 0;            // chunks mapped on their own
};

struct SoakMappings {
  double mainHeap = 0;      // [heap]: the main arena
  double arenaHeaps = 0;    // the other arenas' heaps (64 MiB-aligned anonymous)
  int arenaHeapCount = 0;
  double stacks = 0;        // [stack] and anonymous mappings with a guard page below
  int stackCount = 0;
  double otherAnonymous = 0;  // the rest of the anonymous memory (mapped chunks, code, other allocators)
  int otherAnonymousCount = 0;
  double files = 0;         // mapped files (libraries, fonts)
};

SoakArenas ReadSoakArenas();
SoakMappings ReadSoakMappings();
// The threads alive, "name count" by name, most first.
std::string DescribeSoakThreads();
// One line of all the above, in MiB.
std::string DescribeSoakMemory();
