#pragma once
// The content manager's bitmap reads (Materials/ContentManager.h,
// BeginTextureReads): one read's evaluator and result, and the reads of a
// change run, read in turn on the plug-in's background reads' thread
// (Base/TolvekBackgroundReads.h). A read whose rows fail there keeps no
// texels; the run's end takes its texture out of the cache.
//
// Threads: a read is opened on the change run's thread and its rows read
// there or on the reads' thread; the queue is the run's. Locks: the queue's
// mutex before the reads' thread's (taken by Post), which is a leaf.

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <ulvane/MpxTexture.h>

#include <Orvex/IQVTexImage2D.h>

#include "Base/TolvekBackgroundReads.h"
#include "Base/TolvekColorConversions.h"
#include "Base/TolvekTextureRows.h"
#include "Materials/ContentManager.h"

struct ContentManager::BitmapRead {
  // A texture of its own (a copy); the evaluator reads it, so it goes after
  // the evaluator.
  std::unique_ptr<CUlMpxContent> copy;
  std::unique_ptr<CUlMpxTextureEvaluator> evaluator;
  bool hdr = false;
  bool linearWorkflow = false;
  int width = 0;
  int height = 0;
  Orvex::IQVTexImage::TextureFormat format = Orvex::IQVTexImage::kTF_RGBA8;
  TolvekTextureRowsResult result = TolvekTextureRowsResult::kEvaluationFailed;
  std::shared_ptr<void> texels;

  // Makes the copy's evaluator (the host decodes the image file as it makes
  // it) and tries it at the origin; false, with the copy gone, for a type
  // the host cannot evaluate and for an image that cannot be read. Done
  // where the texture is asked for, so that such a bitmap fails its request
  // whether its rows are read at once or on another thread.
  bool Open() {
    if (const CUlMpxTexture* texture = CUlMpxTexture::Cast(copy.get())) evaluator.reset(texture->NewTextureEvaluator());
    const KV_3dVector zero(0, 0, 0);
    CUlMpxColor probe;
    if (evaluator && evaluator->GetColor(KV_3dPoint(0, 0, 0), zero, zero, probe)) return true;
    result = TolvekTextureRowsResult::kEvaluationFailed;
    evaluator.reset();
    copy.reset();
    return false;
  }

  // Reads the texels of an opened read; touches nothing but this read, so
  // it may run on any thread. Memory that cannot be had fails the read, as
  // does anything else the host's evaluator throws: the failure is this
  // read's, reported where its result is taken, never thrown at a waiter.
  void Run(TolvekRowThreads who) {
    try {
      if (hdr) {
        std::unique_ptr<float[]> floats;
        result = TolvekReadTextureRows<4>(*evaluator, width, height, floats, [](CUlMpxColor& colour, float* out) {
          TolvekColorToColor4f(false, colour, out);
        }, who);
        texels = std::move(floats);
      } else {
        std::unique_ptr<uint8_t[]> bytes;
        const bool linear = linearWorkflow;
        result = TolvekReadTextureRows<4>(*evaluator, width, height, bytes, [linear](CUlMpxColor& colour, uint8_t* out) {
          TolvekColorToBytes(linear, colour, out);
        }, who);
        texels = std::move(bytes);
      }
    } catch (const std::bad_alloc&) {
      result = TolvekTextureRowsResult::kOutOfMemory;
    } catch (...) {
      result = TolvekTextureRowsResult::kEvaluationFailed;
    }
    if (result != TolvekTextureRowsResult::kRead) texels.reset();
    evaluator.reset();
    copy.reset();
  }
};

// The run's reads, each posted to the background reads' thread, which
// reads them in turn; Close waits until it has read them all.
struct ContentManager::TextureReads {
  struct Pending {
    // Null once the texture got a newer image at once (Forget).
    Orvex::IQVTexImage2D* texture = nullptr;
    BitmapRead read;
  };

  ~TextureReads() { Close(); }

  // Takes the read; false, the read left with the caller, when no thread
  // can be had (the caller reads at once). The room for its entries is made
  // before the read is posted: memory that cannot be had throws with
  // nothing posted, and once posted the read is held here until it has run.
  bool Queue(std::unique_ptr<Pending>& pending) {
    std::lock_guard<std::mutex> lock(mutex);
    MakeRoomForOneMore(queued);
    MakeRoomForOneMore(reads);
    BitmapRead* read = &pending->read;
    std::future<void> done = TolvekBackgroundReads::Get().Post([read] { read->Run(TolvekRowThreads::kBackground); });
    if (!done.valid()) return false;
    queued.push_back(std::move(pending));  // within the capacity: no allocation, no throw
    reads.push_back(std::move(done));
    return true;
  }

  // The texture got a newer image at once: its queued reads give it none.
  void Forget(const Orvex::IQVTexImage2D* texture) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::unique_ptr<Pending>& pending : queued)
      if (pending->texture == texture) pending->texture = nullptr;
  }

  // Waits for every read queued. Never throws (it runs in destructors): a
  // read's failure, whatever it was, is in its result, which the run's end
  // reports.
  void Close() {
    std::vector<std::future<void>> ended;
    {
      std::lock_guard<std::mutex> lock(mutex);
      ended = std::move(reads);
      reads.clear();
    }
    for (std::future<void>& read : ended) read.wait();
  }

  template <class Entries>
  static void MakeRoomForOneMore(Entries& entries) {
    if (entries.size() == entries.capacity()) entries.reserve(entries.empty() ? 8 : 2 * entries.size());
  }

  // The queue is filled on the run's thread; Forget marks its entries.
  std::mutex mutex;
  std::vector<std::unique_ptr<Pending>> queued;
  std::vector<std::future<void>> reads;
};
