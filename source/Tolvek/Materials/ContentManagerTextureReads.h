#pragma once
// The content manager's bitmap reads (Materials/ContentManager.h,
// BeginTextureReads): one read's evaluator and result, and the thread that
// reads the bitmaps of a change run in turn.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <ulvane/MpxTexture.h>

#include <Orvex/IQVTexImage2D.h>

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

  // Makes the copy's evaluator (it decodes the image file) and reads the
  // texels; touches nothing but this read, so it may run on any thread.
  void Run(TolvekRowThreads who) {
    if (const CUlMpxTexture* texture = CUlMpxTexture::Cast(copy.get())) evaluator.reset(texture->NewTextureEvaluator());
    if (!evaluator) {
      result = TolvekTextureRowsResult::kEvaluationFailed;
      copy.reset();
      return;
    }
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
    if (result != TolvekTextureRowsResult::kRead) texels.reset();
    evaluator.reset();
    copy.reset();
  }
};

// One thread reads the queued bitmaps in turn; Close waits until it has
// read them all.
struct ContentManager::TextureReads {
  struct Pending {
    Orvex::IQVTexImage2D* texture = nullptr;
    BitmapRead read;
  };

  ~TextureReads() { Close(); }

  // False when no thread can be had (the caller reads at once).
  bool Queue(std::unique_ptr<Pending> pending) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!thread.joinable()) {
      try {
        thread = std::thread([this] { Run(); });
      } catch (...) {
        return false;
      }
    }
    queued.push_back(std::move(pending));
    wake.notify_all();
    return true;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return next < queued.size() || closing; });
      if (next == queued.size()) return;
      Pending* pending = queued[next++].get();
      lock.unlock();
      pending->read.Run(TolvekRowThreads::kBackground);
      lock.lock();
    }
  }

  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      closing = true;
      wake.notify_all();
    }
    if (thread.joinable()) thread.join();
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::unique_ptr<Pending>> queued;
  size_t next = 0;
  bool closing = false;
  std::thread thread;
};

