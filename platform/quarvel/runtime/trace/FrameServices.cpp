// The runtime services a frame program calls: the loop check, samples and
// accumulate.
#include "jit/Symbols.h"
#include "trace/RayWorker.h"
#include "trace/Worker.h"

#include <cmath>

namespace {

// Everything but accumulate's common case. Never inline: the common case
// then saves no registers.
[[gnu::noinline]] void AccumulateGeneral(QvInvocation* invocation, int32_t attachment, float r, float g, float b, float a,
                                         int32_t channels);

// The accumulate services' common case inline: a finite value of a sample
// already begun (every ray's) added to an attachment without a filter whose
// film the tile has made (the first value of a tile takes the general path,
// which makes it). Channels 3 leaves the alpha unread.
template <int kChannels>
[[gnu::always_inline]] inline void Accumulate(QvInvocation* invocation, int32_t attachment, float r, float g, float b,
                                              float a) {
  QvWorker& worker = *invocation->worker;
  quarvel::trace::TileFilm* film = worker.film;
  // x - x is zero for a finite x and NaN otherwise: one test for the channels.
  float sum = (r - r) + (g - g) + (b - b);
  if constexpr (kChannels == 4) sum += a - a;
  const bool finite = sum == 0.0f;
  if (film != nullptr && finite && worker.samples.count != 0 && film->AddsAtTouchedPixel(attachment)) {
    worker.contributed = true;
    const float value[4] = {r, g, b, a};
    film->AddAtTouchedPixel(attachment, worker.pixelX, worker.pixelY, value, kChannels, worker.samples.weight);
    return;
  }
  AccumulateGeneral(invocation, attachment, r, g, b, a, kChannels);
}

}  // namespace

extern "C" {

int32_t qvrt_loop_check(QvInvocation* invocation) {
  QvWorker& worker = *invocation->worker;
  const bool stopRequested = worker.control != nullptr && worker.control->StopRequested();
  return worker.loops.Check(*invocation, stopRequested);
}

void qvrt_begin_sample(QvInvocation* invocation, float x, float y, float weight) {
  QvWorker& worker = *invocation->worker;
  QvSamples& samples = worker.samples;
  if (worker.film == nullptr || samples.marks == nullptr || samples.count >= QvWorker::kMaxSamples) return;
  if (!std::isfinite(weight)) {
    ++worker.counts.nonFiniteDropped;
    weight = 0.0f;
  }
  QvBuiltins& builtins = *invocation->builtins;
  const int32_t index = samples.count++;
  builtins.sampleIndex = index;
  builtins.samplePosition[0] = x;
  builtins.samplePosition[1] = y;
  samples.weight = weight;
  samples.marks[index] = {x, y, weight};
  // The frame program's camera rays from now on belong to this sample.
  if (worker.rays != nullptr && worker.rays->emitter.frameProgram)
    worker.rays->BeginCameraSample(index, x, y, weight);
}

void qvrt_accumulate(QvInvocation* invocation, int32_t attachment, float r, float g, float b, float a,
                     int32_t channels) {
  if (channels == 4)
    Accumulate<4>(invocation, attachment, r, g, b, a);
  else
    Accumulate<3>(invocation, attachment, r, g, b, 0.0f);
}

void qvrt_accumulate_rgb(QvInvocation* invocation, int32_t attachment, float r, float g, float b) {
  Accumulate<3>(invocation, attachment, r, g, b, 0.0f);
}

}  // extern "C"

namespace {

void AccumulateGeneral(QvInvocation* invocation, int32_t attachment, float r, float g, float b, float a,
                       int32_t channels) {
  QvWorker& worker = *invocation->worker;
  if (worker.film == nullptr || !worker.film->Writes(attachment)) return;
  channels = channels == 4 ? 4 : 3;
  const float value[4] = {r, g, b, a};
  if (!((r - r) + (g - g) + (b - b) + (channels == 4 ? a - a : 0.0f) == 0.0f)) {
    ++worker.counts.nonFiniteDropped;
    return;
  }
  if (worker.samples.count == 0) {
    // The first sample starts by itself at the pixel centre.
    qvrt_begin_sample(invocation, static_cast<float>(worker.pixelX) + 0.5f, static_cast<float>(worker.pixelY) + 0.5f,
                      1.0f);
  }
  worker.contributed = true;
  const QvBuiltins& builtins = *invocation->builtins;
  worker.film->Accumulate(attachment, worker.pixelX, worker.pixelY, builtins.samplePosition[0],
                          builtins.samplePosition[1], value, channels, worker.samples.weight);
}

}  // namespace

namespace quarvel::trace {

void RegisterFrameServices(jit::SymbolRegistry& registry) {
  registry.RegisterFunction("qvrt_loop_check", &qvrt_loop_check);
  registry.RegisterFunction("qvrt_begin_sample", &qvrt_begin_sample);
  registry.RegisterFunction("qvrt_accumulate", &qvrt_accumulate);
  registry.RegisterFunction("qvrt_accumulate_rgb", &qvrt_accumulate_rgb);
}

}  // namespace quarvel::trace
