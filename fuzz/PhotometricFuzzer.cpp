// The photometric (LM-63) light-file reader, with the options the first byte
// selects; every angle and value of a table it accepts is read back.

#include <cstddef>
#include <cstdint>
#include <string>

#include <Orvex/Render/AssetTranslatorIES.h>

#include "FuzzInput.h"

using namespace Orvex::Render;

// Sets four parser switches from the low bits of the first byte, translates the remaining bytes as
// text and sums up an accepted table. The sum is volatile so that the compiler keeps the reads,
// which lets a sanitizer notice one outside the table's arrays.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t options = OrvexFuzz::TakeByte(data, size);
  IAssetTranslatorIES* translator = CreateNewAssetTranslatorIES();
  if (translator == nullptr) return 0;
  // A first byte of 5 turns on keyword parsing and angle fixing and leaves the other two off.
  translator->SetParseKeywords((options & 1) != 0);
  translator->SetIgnoreTilt((options & 2) != 0);
  translator->SetFixAngles((options & 4) != 0);
  translator->SetNormalize((options & 8) != 0);
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto* table = static_cast<IAssetDataIES*>(translator->Translate(text.c_str(), text.size()));
  if (table != nullptr) {
    volatile float sum = 0;
    const int vertical = table->GetNumAnglesVert(), horizontal = table->GetNumAnglesHorz();
    if (vertical > 0 && horizontal > 0) {
      for (int v = 0; v < vertical; ++v) sum = sum + table->GetAnglesVert()[v];
      for (int h = 0; h < horizontal; ++h) sum = sum + table->GetAnglesHorz()[h];
      // Intensities are read as one flat array with a value for each pair of angles.
      for (int i = 0; i < vertical * horizontal; ++i) sum = sum + table->GetIntensities()[i];
    }
    table->Release();
  }
  translator->GetHeaderInfo();
  translator->GetMessages();
  translator->DeleteThis();
  return 0;
}
