// The document's renderer settings read from a host archive made of the input
// bytes, then every typed setting taken from whatever the record held. Settings
// that read are written and read back to the same values.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <ui/Dialog.h>
#include <ui/TestControl.h>
#include <ulvane/KvArchive.h>

#include "Base/TolvekDocument.h"

namespace {

bool Same(const CTolvekDocumentRenderSettings& a, const CTolvekDocumentRenderSettings& b) {
  const bool sameThreshold = a.adaptiveThreshold == b.adaptiveThreshold ||
                             (std::isnan(a.adaptiveThreshold) && std::isnan(b.adaptiveThreshold));
  return a.maxNumPasses == b.maxNumPasses && a.adaptiveSamplingOn == b.adaptiveSamplingOn && sameThreshold &&
         a.numFractionalPasses == b.numFractionalPasses && a.targetFrameTime == b.targetFrameTime &&
         a.transparentBackgroundOn == b.transparentBackgroundOn && a.ambientBottomColorOn == b.ambientBottomColorOn &&
         a.ambientBottomColor == b.ambientBottomColor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ui::test::Reset();
  ui::test::SetMessageBoxHook([](const ui::test::RecordedMessageBox&) { return IDOK; });

  KV_BinaryArchive archive(std::vector<uint8_t>(data, data + size));
  CTolvekEntityUserData record;
  CTolvekDocument settings(record);
  const bool read = settings.Read(archive);
  CTolvekDocumentRenderSettings values;
  settings.GetRenderSettings(values);
  if (values.targetFrameTime < CTolvekDocument::kMinimumTargetFrameTime) abort();
  if (!read) return 0;

  KV_BinaryArchive written;
  if (!settings.Write(written)) abort();
  KV_BinaryArchive again(written.Data());
  CTolvekEntityUserData rereadRecord;
  CTolvekDocument reread(rereadRecord);
  if (!reread.Read(again) || !reread.IsEqual(settings)) abort();
  CTolvekDocumentRenderSettings rereadValues;
  reread.GetRenderSettings(rereadValues);
  if (!Same(values, rereadValues)) abort();
  return 0;
}
