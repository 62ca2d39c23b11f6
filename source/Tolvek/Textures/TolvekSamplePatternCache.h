#pragma once
// The process-wide cache of best-candidate point sets that the advanced dot
// textures draw their dots from (100 candidates a point). The document
// scene server makes it when it starts serving and destroys it when it
// stops.

class CQFTUl2dBestCandidateSamplePatternCache;

// Makes the cache when there is none.
void CreateSamplePatternCache();
// Deletes the cache; patterns taken from it must be gone.
void DestroySamplePatternCache();
// The cache, or null.
CQFTUl2dBestCandidateSamplePatternCache* SamplePatternCache();
