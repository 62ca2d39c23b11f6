// The host utility XML reader: the input is read as UTF-8 text (first byte
// even) or one character per byte (odd); a tree it reads is written out and
// read back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Utilities/QFT_UTF.h"
#include "Utilities/QFT_XMLNode.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool perByte = (OrvexFuzz::TakeByte(data, size) & 1) != 0;
  std::wstring wide;
  if (perByte) {
    for (size_t i = 0; i < size; ++i) wide += static_cast<wchar_t>(data[i]);
  } else {
    const std::string utf8(reinterpret_cast<const char*>(data), size);
    CQFT_UTF utf;
    utf.SetUTF8(utf8.c_str());
    wide = utf.GetWide();
  }
  CQFT_XMLRootNode root;
  if (root.ReadFromTextSafe(wide.c_str()) >= 0) {
    root.DataCRC();
    const CQFTString written = root.WriteToText();
    CQFT_XMLRootNode again;
    again.ReadFromTextSafe(static_cast<const wchar_t*>(written));
  }
  return 0;
}
