// The XML user-data record read from a host archive made of the input bytes;
// a record that reads is written back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <ulvane/KvArchive.h>

#include "Utilities/QFTUl_XMLUserData.h"

namespace {

struct HostUserData {
  virtual ~HostUserData() = default;
};

class RecordData : public TQFTUl_XMLUserData<HostUserData, KV_BinaryArchive, KV_wString> {
 public:
  void SetToDefaults() override { m_root->Clear(); }
  void ReportNewerVersion() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KV_BinaryArchive archive(std::vector<uint8_t>(data, data + size));
  RecordData record;
  if (record.ReadXMLRecord(archive)) {
    KV_BinaryArchive written;
    record.WriteXMLRecord(written);
  }
  return 0;
}
