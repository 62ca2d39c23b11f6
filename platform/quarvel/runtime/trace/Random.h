// Random numbers of invocations and rays: a PCG32 stream per invocation whose
// 64-bit state is derived from what identifies the invocation (pixel, frame,
// sample, emission), never from thread scheduling; and the stateless hashes.
#pragma once

#include "jit/Abi.h"

#include <cstdint>
#include <initializer_list>

namespace quarvel::trace {

// The finaliser of SplitMix64: a bijective 64-bit mix.
inline uint64_t Mix64(uint64_t x) {
  x ^= x >> 30;
  x *= kQvMixMultiplier1;
  x ^= x >> 27;
  x *= kQvMixMultiplier2;
  x ^= x >> 31;
  return x;
}

// A state made from several 64-bit words, order-sensitive: one mix per word.
inline constexpr uint64_t kHashStart = kQvHashStart;
inline uint64_t HashStep(uint64_t state, uint64_t word) { return Mix64(state ^ (word + kQvHashWordOffset)); }
inline uint64_t HashState(std::initializer_list<uint64_t> words) {
  uint64_t state = kHashStart;
  for (uint64_t w : words) state = HashStep(state, w);
  return state;
}
// The same of two and of three words without a list on the stack (one per emitted ray).
inline uint64_t HashState(uint64_t a, uint64_t b) { return HashStep(HashStep(kHashStart, a), b); }
inline uint64_t HashState(uint64_t a, uint64_t b, uint64_t c) { return HashStep(HashState(a, b), c); }

// Two 32-bit values as one word.
inline uint64_t Pair(uint32_t low, uint32_t high) { return uint64_t{low} | uint64_t{high} << 32; }

// The next 32 bits of a PCG32 stream (XSH RR output, LCG step). Generated
// code runs the same step inline (jit/MathLowering.cpp).
inline uint32_t NextRandom(uint64_t& state) {
  const uint64_t old = state;
  state = old * kQvRandomMultiplier + kQvRandomIncrement;
  const uint32_t shifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const uint32_t rotation = static_cast<uint32_t>(old >> 59u);
  return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
}

// The next number in [0, 1): 24 random bits, exactly representable.
inline float NextRandomFloat(uint64_t& state) { return static_cast<float>(NextRandom(state) >> 8) * 0x1p-24f; }

// The first step of every state of a pixel's frame invocation (its own and
// its samples'), which the invocation makes once.
inline uint64_t PixelState(int x, int y) { return HashStep(kHashStart, Pair(uint32_t(x), uint32_t(y))); }
// The last word of each kind of state carries a tag of its own, so states of
// different kinds made from equal numbers differ.
inline uint64_t FrameInvocationState(uint64_t pixelState, int frame) {
  return HashStep(pixelState, Pair(uint32_t(frame), 0x46u));
}
inline uint64_t FrameInvocationState(int x, int y, int frame) { return FrameInvocationState(PixelState(x, y), frame); }
// A camera ray's state: its sample's (pixel, frame, sample) then the emission's number.
inline uint64_t CameraSampleState(uint64_t pixelState, int frame, int sample) {
  return HashStep(pixelState, Pair(uint32_t(frame), uint32_t(sample)));
}
inline uint64_t CameraSampleState(int x, int y, int frame, int sample) {
  return CameraSampleState(PixelState(x, y), frame, sample);
}
inline uint64_t CameraRayState(int x, int y, int frame, int sample, uint32_t emission) {
  return HashStep(CameraSampleState(x, y, frame, sample), Pair(emission, kQvCameraRayTag));
}
// A child ray's state from its emitter's state at the emission and the emission's number.
inline uint64_t ChildRayState(uint64_t emitterState, uint32_t emission) {
  return HashState(emitterState, Pair(emission, kQvChildRayTag));
}
// The state the invocation a ray is delivered to starts from: a child
// ray's is made from its emitter's state and emission number only now
// (QvRayRecord::streamEmission), others are kept as they are.
inline uint64_t RayStartState(const QvRayRecord& ray) {
  return ray.streamEmission == 0 ? ray.random : ChildRayState(ray.random, ray.streamEmission - 1);
}
// qvSeedRandom: restarts a stream from an int.
inline uint64_t SeededState(int seed) { return HashState({Pair(uint32_t(seed), 0x53u)}); }

// qvHash over one to four ints: 0 .. 2^31 - 1.
inline int32_t HashInts(std::initializer_list<int32_t> values) {
  uint64_t h = 0x27D4EB2F165667C5ull + values.size();
  for (int32_t v : values) h = Mix64(h ^ uint32_t(v));
  return static_cast<int32_t>(h >> 33);
}
// qvHashToFloat: [0, 1).
inline float HashToFloat(int32_t value) { return static_cast<float>(HashInts({value}) >> 7) * 0x1p-24f; }

}  // namespace quarvel::trace
