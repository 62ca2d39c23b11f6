// The binary interface between generated shader code and the runtime. Every
// generated function takes a QvInvocation* first; built-in variables live in
// QvBuiltins at fixed offsets; uniform blocks come as QvBlock; runtime
// services are the extern "C" functions qvrt_* that the runtime registers
// with the JIT (jit/Symbols.h). Plain C layout: the code generator reads the
// offsets with offsetof, so this header is the single source of truth.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Per-worker runtime state, opaque to generated code.
struct QvWorker;

// Built-in variables of section "Variables" of the language reference. Bools
// are 32-bit 0/1, primitives frame-local indices (0 = none), matrices column-major.
// A ray program's invocation finds current values only in the built-ins its
// link records as read (LinkedProgram::builtinsRead): generated code or a
// service that reads one the program does not name must be recorded there.
struct QvBuiltins {
  float primitiveTransform[16];                    // qv_PrimitiveTransformMatrix
  float primitiveTransformInverse[16];             // qv_PrimitiveTransformMatrixInverse
  float primitiveTransformInverseTranspose[16];    // qv_PrimitiveTransformMatrixInverseTranspose
  float position[4];                               // qv_Position (vertex stage, written)
  int32_t vertexId;                                // qv_VertexID
  int32_t outputRayCount[8];                       // qv_OutputRayCount: per class; frame programs use [0]
  int32_t frameNumber;                             // qv_FrameNumber
  int32_t viewportOrigin[2];                       // qv_ViewportOrigin
  int32_t viewportSize[2];                         // qv_ViewportSize
  int32_t frameBufferSize[2];                      // qv_FrameBufferSize
  int32_t maxRayDepth;                             // qv_MaxRayDepth
  int32_t pixelCoord[2];                           // qv_PixelCoord
  int32_t sampleIndex;                             // qv_SampleIndex
  float samplePosition[2];                         // qv_SamplePosition
  float rayOrigin[3];                              // qv_RayOrigin
  float rayDirection[3];                           // qv_RayDirection
  float rayTMin;                                   // qv_RayTMin
  float rayTMax;                                   // qv_RayTMax
  int32_t rayClass;                                // qv_RayClass
  int32_t rayDepth;                                // qv_RayDepth
  int32_t rayIsShadow;                             // qv_RayIsShadow
  int32_t rayMissTarget;                           // qv_RayMissTarget
  int32_t rayPrefix;                               // qv_RayPrefix
  int32_t hitFound;                                // qv_HitFound
  float hitDistance;                               // qv_HitDistance
  float hitPosition[3];                            // qv_HitPosition
  float geometricNormal[3];                        // qv_GeometricNormal
  int32_t frontFacing;                             // qv_FrontFacing
  float barycentrics[2];                           // qv_Barycentrics
  int32_t triangleIndex;                           // qv_TriangleIndex
  int32_t primitive;                               // qv_Primitive
  float rayConeWidth;                              // qv_RayConeWidth
  float rayConeSpread;                             // qv_RayConeSpread
};

// One uniform block as bound for the invocation: the buffer's bytes (null
// when none is bound) and their count. Generated code reads only whole
// elements inside [data, data + bytes); everything else reads zero.
struct QvBlock {
  const uint8_t* data;
  uint64_t bytes;
};

// A queued ray (trace/RayArena.h calls it RayRecord); its arena keeps the
// payload right after it and starts every record on a cache line. The first
// line holds all that tracing and routing read (the ray part, the targets and
// the kind), so a batch's rays are taken, traced and routed touching one line
// each; the second the sample, which only shading reads; then the payload.
struct QvRayRecord {
  float origin[3];
  float direction[3];  // unit length
  float tmin, tmax;
  uint32_t missTarget, shadowTarget, prefix;  // frame-local primitive indices (0: none)
  uint8_t rayClass;
  uint8_t depth;
  uint8_t shadow;
  uint8_t coherent;     // kQvRayCoherent: a camera ray; kQvRayStopsAtOccluders: a transmission ray
  uint64_t random;      // state of the random stream its invocation starts from (see streamEmission)
  float coneWidth, coneSpread;
  // Second line.
  float filmPosition[2];
  int32_t pixel[2];
  int32_t sampleIndex;  // the sample's index within its pixel this frame
  float sampleWeight;   // the weight of that sample
  uint16_t continued;   // times the ray went on past a surface
  // 0: random is the state the ray's invocation starts from. n > 0: random
  // is the state of the invocation that emitted the ray, at its emission
  // n - 1; the ray's own state is made from it when it is delivered to code
  // that reads it (trace/Random.h's RayStartState), so rays whose programs
  // draw no numbers and emit nothing (shadow rays to an accumulator or a
  // sky) never pay for it.
  uint32_t streamEmission;
};

// Ray records in an array: count of them in use, room for capacity.
struct QvRayList {
  QvRayRecord** rays;
  uint64_t count;
  uint64_t capacity;
};

// What an invocation may still emit: per class, or in all (anyClass, in left[0]).
struct QvBudget {
  int32_t left[8];
  int32_t anyClass;
};

// A sample a frame program began: its film position and weight.
struct QvSampleMark {
  float x, y;
  float weight;
};

// The samples the running frame program has begun, which its accumulations
// and the film's filter weights read. qvrt_begin_sample and generated code
// (where QvEmitter::samples points here) begin one alike.
struct QvSamples {
  int32_t count;        // samples begun (at most kQvMaxSamples)
  float weight;         // the current sample's weight
  QvSampleMark* marks;  // the samples begun, room for kQvMaxSamples
};

// Samples one frame invocation may begin; qvrt_begin_sample ignores more.
constexpr int32_t kQvMaxSamples = 1024;

// Attachment points an accumulation may name (0 to kQvAttachmentPoints - 1).
constexpr int32_t kQvAttachmentPoints = 17;

// A worker's tile film as the accumulate services' common path adds to it:
// the points that add each value at its sample's pixel (add mode, no
// filter), once their film is made in the tile. Pixel (x, y) of such a
// point is the RGBA at values[point] + 4 * ((y - top) * side + (x - left)).
struct QvTileAdds {
  float* values[kQvAttachmentPoints];  // null: the point takes the service (not such a point, or no film yet)
  int32_t left, top;                   // the film's first pixel (the tile's less its apron)
  int64_t side;                        // pixels of a film row
};

// What an accumulation of a ray program reads of its worker, which
// generated code adds itself where the common path holds (a finite value
// of a begun sample to a point of tileAdds): the invocation's pixel, its
// samples and the tile film (null: every accumulation calls the service).
// The worker (trace/Worker.h) builds on it.
struct QvAccumulation {
  int32_t pixelX, pixelY;
  QvSamples samples;
  const QvTileAdds* tileAdds;
};

// The emission state of the running invocation (trace/Emitter.h builds on
// it). Generated code queues an emission itself when queueInline is set and
// the ray passes every rule with memory and queue room to spare; any other
// emission goes through qvrt_emit_ray, which reads and writes the same state.
struct QvEmitter {
  QvRayRecord start;             // what every ray of the invocation starts from
  uint64_t random;               // the invocation's stream state now
  uint32_t emissions;            // emissions made so far (numbers the children's streams)
  uint32_t inheritedMissTarget;  // a normal ray's miss target when the emission names none
  QvBudget budget;
  // A frame program's sample: its camera rays' stream state before the
  // emission's number (the hash of pixel, frame and sample).
  uint64_t sampleState;
  // Set while a ray program runs whose rays are within the depth limit and
  // whose payload (payloadBytes: 0 or 8 to 64) is copied inline, or while a
  // frame program runs that began a sample.
  int32_t queueInline;
  uint32_t payloadBytes;
  QvRayList* freeRecords;  // the arena's free records (taken from the end)
  QvRayList* queues;       // the generation the invocation's rays join: normal, shadow
  uint64_t* queued;        // the arena's count of queued rays
  uint64_t* emitted;       // the worker's count of queued emissions
  const uint8_t* stop;     // the frame's stop flag (nonzero: no more emissions)
  // Nonzero when rays carry cones: qvSetRayCone then sets the start's cone,
  // which generated code does itself (0: it changes nothing, cones read 0).
  int32_t rayCones;
  // A frame program's samples, set while one runs with a film to add to:
  // generated code then begins a sample of a finite weight itself while
  // fewer than kQvMaxSamples are begun (the marks, the sample's index and
  // position in the built-ins, the start's sample, sampleState and
  // queueInline, as qvrt_begin_sample does); null: every sample calls it.
  QvSamples* samples;
  int32_t frameNumber;
  int32_t sampleQueueInline;  // queueInline once a sample is begun
  uint64_t pixelState;        // the first step of the pixel's states (trace/Random.h PixelState)
};

// The hit's triangle as a ray program's varyings interpolate over it, which
// generated code does itself on a varying's first read
// (trace/HitData.h InterpolateVaryingSlots: the same operations in the same
// order): the corners' vertex records, the barycentrics and the instance's
// matrices. The runtime fills it for each hit it delivers with varyings
// pending.
struct QvCorners {
  const uint8_t* record[3];   // the corners' vertex records
  uint32_t recordBytes;       // bytes of a vertex record (0: the triangle has none, every varying reads zero)
  float u, v;                 // the hit's barycentrics: the corners weigh 1 - u - v, u and v
  const float* normalMatrix;  // (M3^-1)^T, 3 x 3 by columns
  const float* toWorld;       // M: its 3 x 3 part by columns, then the translation
};

struct QvInvocation {
  uint8_t* globals;         // this invocation's copy of the stage globals
  const uint8_t* uniforms;  // the primitive's uniform block (program layout)
  const uint8_t* varyings;  // interpolated varyings (ray stage) or the vertex record (vertex stage, written)
  uint8_t* payload;         // ray attributes, registry layout (vertex stage: the attribute record, jit/Layout.h)
  QvBuiltins* builtins;     // qv_* values at fixed offsets
  const QvBlock* blocks;    // per uniform block of the program (jit/Layout.h BlockLayouts order)
  QvWorker* worker;         // runtime state, opaque to generated code
  uint32_t loopBudget;      // loop back-edges left before the next qvrt_loop_check
  uint64_t* random;         // the invocation's random stream state (null: qvRandom gives 0)
  QvEmitter* emitter;       // the emission state generated code may queue into (null: every emission calls)
  // Ray stage: the varying slots (bit i for slot i of the program's varyings,
  // bit 63 for slots 63 and after) not yet written to varyings; the
  // generated code interpolates the slots of a bit from corners before a
  // read of such a slot, so a path that reads none interpolates none.
  // 0: all are written.
  uint64_t varyingsPending;
  const QvCorners* corners;  // while varyings are pending (null: pending slots read zero)
  // A ray program's worker, whose accumulations generated code adds itself
  // on their common path (null: every accumulation calls the service).
  QvAccumulation* accumulation;
};

// The step of an invocation's random stream, which generated code runs
// inline on *QvInvocation::random: a PCG32 stream (64-bit LCG state, XSH RR
// output); a number in [0, 1) is the output's upper 24 bits times 2^-24.
constexpr uint64_t kQvRandomMultiplier = 6364136223846793005ull;
constexpr uint64_t kQvRandomIncrement = 1442695040888963407ull;
// The hash that derives a ray's stream state (trace/Random.h), which
// generated code runs inline for the rays it queues: a start state, one
// step per 64-bit word (the state xor the word plus kQvHashWordOffset, then
// the finaliser of SplitMix64 with these multipliers), and the tag in the
// upper half of a child ray's last word.
constexpr uint64_t kQvHashStart = 0x853C49E6748FEA9Bull;
constexpr uint64_t kQvHashWordOffset = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kQvMixMultiplier1 = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kQvMixMultiplier2 = 0x94D049BB133111EBull;
constexpr uint32_t kQvChildRayTag = 0x52u;
constexpr uint32_t kQvCameraRayTag = 0x43u;  // a camera ray's, after its sample's state

// The varyingsPending bit of varying slot (0, 1, ...).
constexpr uint64_t QvVaryingBit(uint32_t slot) { return uint64_t{1} << (slot < 63 ? slot : 63); }

// Entry points of a compiled stage.
typedef void (*QvEntry)(QvInvocation*);

// Back-edges one invocation may take before every loop of it is cut, and how
// often (in back-edges) a long loop asks whether a stop was requested.
constexpr uint64_t kQvLoopLimit = 16777216;
constexpr uint32_t kQvLoopCheckInterval = 65536;

// Runtime services called by generated code. Declared here so that the
// runtime defines them with these exact types; registered by name in the
// symbol registry. Bools cross as int32 0/1, primitives as int32 frame-local
// indices, samplers as uint64 handles, vectors as separate floats.
//
// qvrt_loop_check: called when loopBudget reaches 0. Answers 1 to go on (it
// refills loopBudget) or 0 when the invocation's loops must end (limit
// reached or stop requested); after 0 the generated code ends every loop of
// the invocation at its next back-edge.
int32_t qvrt_loop_check(QvInvocation* invocation);

void qvrt_accumulate(QvInvocation* invocation, int32_t attachment, float r, float g, float b, float a, int32_t channels);
// qvrt_accumulate of three channels (what accumulating a vec3 calls).
void qvrt_accumulate_rgb(QvInvocation* invocation, int32_t attachment, float r, float g, float b);
void qvrt_begin_sample(QvInvocation* invocation, float x, float y, float weight);
int32_t qvrt_emit_ray(QvInvocation* invocation, int32_t cls, float ox, float oy, float oz, float dx, float dy, float dz,
                      float tmin, float tmax, int32_t missTarget, int32_t prefix, int32_t shadow, int32_t flags);
int32_t qvrt_emit_to_primitive(QvInvocation* invocation, int32_t cls, int32_t target);
int32_t qvrt_continue_ray(QvInvocation* invocation);
void qvrt_set_ray_cone(QvInvocation* invocation, float width, float spread);
void qvrt_end_ray(QvInvocation* invocation);
int32_t qvrt_occluded(QvInvocation* invocation, float ox, float oy, float oz, float dx, float dy, float dz, float tmin,
                      float tmax);
float qvrt_closest_hit(QvInvocation* invocation, float ox, float oy, float oz, float dx, float dy, float dz, float tmin,
                       float tmax);
void qvrt_corner_position(QvInvocation* invocation, int32_t corner, float* out);
// The varying at byte offset in the varyings layout with components values, at corner 0-2.
void qvrt_varying_at_corner(QvInvocation* invocation, int32_t offset, int32_t components, int32_t corner, float* out);
int32_t qvrt_position_derivatives(QvInvocation* invocation, int32_t offset, int32_t components, float* dPdu, float* dPdv);
void qvrt_seed_random(QvInvocation* invocation, int32_t seed);
void qvrt_texture(QvInvocation* invocation, uint64_t sampler, float u, float v, int32_t mode, float a, float b, float c,
                  float d, float* out);
void qvrt_texel_fetch(QvInvocation* invocation, uint64_t sampler, int32_t x, int32_t y, int32_t level, float* out);
void qvrt_texture_size(QvInvocation* invocation, uint64_t sampler, int32_t level, int32_t* out);
}

// Modes of qvrt_texture: base level, explicit level (a), gradients (a, b) and (c, d).
constexpr int32_t kQvTextureBase = 0, kQvTextureLod = 1, kQvTextureGrad = 2;
// qvrt_emit_ray flags: which optional arguments the call gave, and whether
// the ray is a transmission ray (qvEmitTransmissionRay).
constexpr int32_t kQvEmitHasMissTarget = 1, kQvEmitHasPrefix = 2, kQvEmitStopsAtOccluders = 4;
// Bits of QvRayRecord::coherent. A transmission ray is a normal ray that
// ends, running nothing, where an occluder lies before the closest surface
// that is not one; surfaces that are not occluders run their programs as
// for any normal ray.
constexpr uint8_t kQvRayCoherent = 1, kQvRayStopsAtOccluders = 2;
// The services that queue rays. Every emission of generated code calls one of
// them on some path (an inline emission falls back to qvrt_emit_ray), so code
// that names none of them never emits (CompiledProgram::mayEmit).
constexpr const char* kQvEmissionServices[] = {"qvrt_emit_ray", "qvrt_emit_to_primitive", "qvrt_continue_ray"};
// A symbol the object of code that steps its invocation's random stream
// defines (its value unread): the runtime then starts a frame program's
// stream at every pixel, which code without it never reads
// (CompiledProgram::drawsNumbers).
constexpr const char* kQvDrawsNumbersMark = "qv_draws_numbers";
