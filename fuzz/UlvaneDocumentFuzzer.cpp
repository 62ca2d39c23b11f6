// The host's document reader (".uvd" text); a document it reads is written
// out and read back.

#include <cstddef>
#include <cstdint>
#include <string>

#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneDocumentFile.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  CUlvaneDoc doc;
  UlvaneDocumentViews views;
  if (UlvaneReadDocumentText(text, doc, views, error)) {
    const std::string written = UlvaneWriteDocumentText(doc, views);
    CUlvaneDoc again;
    UlvaneDocumentViews againViews;
    UlvaneReadDocumentText(written, again, againViews, error);
  }
  return 0;
}
