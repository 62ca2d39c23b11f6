// The exports of the render kit's module "mpx.ulp".

#include <ulvane/MpxModule.h>

#include <stdlib.h>

#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <ulvane/MpxObjectData.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneImage.h>
#include <ulvane/UlvaneObject.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "MpxBaking.h"

#define MPX_EXPORT extern "C" __attribute__((visibility("default")))

MPX_EXPORT void MPX_LinearWorkflowInfo(bool& on, double& gamma) {
  const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  on = doc && doc->Properties().m_linear_workflow;
  gamma = doc ? doc->Properties().m_linear_workflow_gamma : 1.0;
}

MPX_EXPORT bool MPX_NeedsTextureBaking2(const CUlvaneObject* object, const CUlMpxMaterial* material, int channel) {
  if (!object || !material) return false;
  const std::wstring slot = MpxChannelSlot(*material, channel);
  return !slot.empty() && MpxTextureNeedsBaking(object, material->FindChild(slot.c_str()));
}

MPX_EXPORT bool MPX_NeedsTextureBaking(const CUlvaneObject* object, const CUlMpxMaterial* material) {
  for (int channel : {1, 2, 3, 86})
    if (MPX_NeedsTextureBaking2(object, material, channel)) return true;
  return false;
}

// Make sure the declarations and the exports agree.
[[maybe_unused]] static const MPX_LinearWorkflowInfoProc kLinear = &MPX_LinearWorkflowInfo;
[[maybe_unused]] static const MPX_NeedsTextureBakingProc kNeeds = &MPX_NeedsTextureBaking;
[[maybe_unused]] static const MPX_NeedsTextureBaking2Proc kNeeds2 = &MPX_NeedsTextureBaking2;

namespace {
// A folder of this process's own, readable by this user only, made on first
// use and removed with what was baked into it when the process ends; empty
// when it cannot be made.
class BakeFolder {
 public:
  BakeFolder() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "mpx-bake-XXXXXX").string();
    if (!error && mkdtemp(pattern.data())) m_path = pattern;
  }
  ~BakeFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

const std::string& PrivateBakeFolder() {
  static const BakeFolder folder;
  return folder.Path();
}

// The gamma with which the baked image's colours are decoded when it is
// read as a bitmap: the document's linear-workflow gamma outside the bump
// channel (heights are read as they are), else 0 for none.
float ReadingGamma(const CUlvaneObject& object, int channel) {
  const CUlvaneDoc* doc = object.Document() ? object.Document() : UlvaneApp().ActiveDoc();
  if (!doc || !doc->Properties().m_linear_workflow || channel == 2) return 0.0f;
  return doc->Properties().m_linear_workflow_gamma;
}

// The files baked last from the same inputs (object, channel and what the
// caller bakes it with: placement, material, mapping channel, size), newest
// first: a new bake of changed content goes into a new file (its name
// carries the content's checksum, so the texture read from it is a new
// one), the one before stays for reads still on their way, and older ones
// go. Every place an object is drawn with the same inputs bakes the same
// content, and a caller that queues reads keeps the newest bake of each
// place, so a read still queued names one of the two files kept; places
// that differ by an input (two block instances at one spot with their own
// materials) keep files of their own.
class BakedFiles {
 public:
  void Written(const std::string& stem, const std::string& path) {
    // Bakes may run on any thread that translates a scene.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string>& files = m_files[stem];
    if (!files.empty() && files.front() == path) return;
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    std::error_code ignored;
    while (files.size() > 2) {
      std::filesystem::remove(files.back(), ignored);
      files.pop_back();
    }
  }

 private:
  std::mutex m_mutex;
  std::map<std::string, std::vector<std::string>> m_files;
};

BakedFiles& Baked() {
  static BakedFiles files;
  return files;
}
}  // namespace

MPX_EXPORT bool MPX_BakeTexture(const CUlvaneObject* object, int mappingChannel, int channel, int size, KV_wString& fileName,
                                const CUlMpxMaterial* material, const KV_Xform* objectToWorld) {
  if (!object) return false;
  if (!material) material = CUlMpxMaterial::Cast(UlMpxFindContentInstance(CUlMpxObjectDataAccess(object).ObjectMaterial()));
  if (!material) return false;
  size = CUlMpxTextureEvaluator::ClampSize(size);
  const KV_Xform placed = objectToWorld ? *objectToWorld : KV_Xform::Identity();
  std::vector<float> rgba;
  if (!MpxBakeChannel(object, mappingChannel, placed, *material, channel, size, rgba)) return false;
  // The evaluators give colours decoded already; the image holds them
  // encoded as any bitmap does, so that reading it decodes them once.
  if (const float gamma = ReadingGamma(*object, channel); gamma > 0.0f)
    for (size_t i = 0; i < rgba.size(); i += 4) {
      CUlMpxColor colour(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
      colour.ApplyLinearWorkflowGamma(1.0f / gamma);
      rgba[i] = colour.FRed(), rgba[i + 1] = colour.FGreen(), rgba[i + 2] = colour.FBlue();
    }
  CUlvaneImage image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float* t = &rgba[(size_t(y) * size + size_t(x)) * 4];
      image.SetPixel(x, y, t[0], t[1], t[2], t[3]);
    }
  const std::string& folder = PrivateBakeFolder();
  if (folder.empty()) return false;
  // Each set of inputs bakes into files of its own: two block instances of
  // one object, placed apart or given their own materials, do not share
  // (or remove) an image. The content's checksum ends the name: what was
  // baked before keeps its file.
  const unsigned int document = object->Document() ? object->Document()->RuntimeSerialNumber() : 0;
  const int numbers[] = {mappingChannel, size, static_cast<int>(document)};
  uint32_t inputs = KV_CRC32(0, sizeof placed.m_xform, placed.m_xform);
  inputs = KV_CRC32(inputs, sizeof material->InstanceId(), &material->InstanceId());
  inputs = KV_CRC32(inputs, sizeof numbers, numbers);
  char baked[9], content[9];
  std::snprintf(baked, sizeof baked, "%08x", inputs);
  std::snprintf(content, sizeof content, "%08x", KV_CRC32(0, rgba.size() * sizeof(float), rgba.data()));
  const std::string stem = folder + "/" + KV_UuidToString(object->Id()) + "-" + std::to_string(channel) + "-" + baked;
  const std::string path = stem + "-" + content + ".bmp";
  if (!UlvaneSaveBmp(path, image, true).empty()) return false;
  Baked().Written(stem, path);
  fileName = KV_wString(KV_Widen(path));
  return true;
}

[[maybe_unused]] static const MPX_BakeTextureProc kBake = &MPX_BakeTexture;
