#pragma once
// The asset manager's assets and their raw data.
//
// An asset file may begin with a 24-byte header: "PVOX", the scrambling
// scheme byte, "ENC" and the MD5 digest of the plain payload; the scrambled
// payload follows. Files of 23 bytes or less, and files without both marks,
// are plain: all their bytes are the payload.

#include <Orvex/IAsset.h>

namespace Orvex {

class AssetDataRaw : public IAssetData {
 public:
  // Takes ownership of a buffer made with new[].
  AssetDataRaw(char* buffer, size_t size) : m_buffer(buffer), m_size(size) {}
  ~AssetDataRaw() override { delete[] m_buffer; }
  AssetDataRaw(const AssetDataRaw&) = delete;
  AssetDataRaw& operator=(const AssetDataRaw&) = delete;

  size_t GetSize() override { return m_size; }
  const char* GetData() override { return m_buffer; }
  void Release() override { delete this; }

 private:
  char* m_buffer;
  size_t m_size;
};

class Asset : public IAsset {
 public:
  static constexpr size_t kHeaderSize = 24;
  static constexpr size_t kDigestOffset = 8;

  Asset() = default;
  ~Asset() override { Unload(); }
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;

  bool Open(const Path& path, int type) override;
  int GetStatus() override { return m_status; }
  const Path& GetPath() override { return m_path; }
  int GetType() override { return m_type; }
  IAssetData* GetData() override { return m_data; }
  size_t GetDataSize() override { return m_data != nullptr ? m_data->GetSize() : 0; }
  const char* GetDataPtr() override { return m_data != nullptr ? m_data->GetData() : nullptr; }
  bool Load(IAssetDataTranslator* translator) override;
  void Unload() override;
  void AddReference() override { ++m_references; }
  unsigned RemoveReference() override;
  unsigned GetReferenceCount() override { return m_references; }

 private:
  enum DataMode { kModeBinary = 1, kModeText = 2 };

  bool Fail(Status status) {
    m_status = status;
    return false;
  }

  int m_status = kUnknown;
  Path m_path;
  int m_type = kTypeInvalid;
  int m_mode = kModeBinary;
  // Bytes to load: the payload, plus the terminator in text mode.
  size_t m_payloadSize = 0;
  // -1 for a plain file.
  int m_scheme = -1;
  unsigned m_references = 0;
  IAssetData* m_data = nullptr;
};

}  // namespace Orvex
