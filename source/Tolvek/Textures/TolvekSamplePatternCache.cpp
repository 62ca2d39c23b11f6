/*
 * Holds the one cache pointer; creating twice keeps the first cache, and destroying clears the
 * pointer so that a new one can be made.
 */
#include "Textures/TolvekSamplePatternCache.h"

#include "Utilities/QFTSamplePattern.h"

namespace {

constexpr int kCandidatesPerPoint = 100;
CQFTUl2dBestCandidateSamplePatternCache* g_cache = nullptr;

}  // namespace

void CreateSamplePatternCache() {
  if (g_cache == nullptr) g_cache = new CQFTUl2dBestCandidateSamplePatternCache(kCandidatesPerPoint);
}

void DestroySamplePatternCache() {
  delete g_cache;
  g_cache = nullptr;
}

CQFTUl2dBestCandidateSamplePatternCache* SamplePatternCache() { return g_cache; }
