#pragma once
// The plug-in's XML settings record: the document's renderer settings (kept
// with every saved document) and the data the plug-in attaches to lights.
// In an archive it is one chunk of its own: type 0x40000000, version 1.0,
// the record's own 32-bit version (1), then the XML record.
//
// Default tree:  <xml><plugin_data><version>1</version><properties/></plugin_data></xml>
// Files of older releases name "plugin_data" "torvel_data"; reading renames it.

#include <ulvane/KvUserData.h>

#include "Utilities/QFTUl_XMLUserData.h"

class CTolvekEntityUserData : public CQFTUl_XMLUserData {
 public:
  static constexpr uint32_t kChunkType = 0x40000000;
  static constexpr int32_t kRecordVersion = 1;
  // The class uuid: the user-data id of every record and the class id's uuid.
  static constexpr const char* kClassUuidText = "6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F610";
  static const KV_UUID& ClassUuid();
  // The host's class id of the record (made on first use; the module's
  // static objects make it in its place of their order).
  static const KV_ClassId& ClassId();
  // A default record that lives as long as the process; the light code
  // reads its user-data id.
  static const CTolvekEntityUserData& DefaultInstance();
  // The data as this class, or null when it is missing or of another class.
  static CTolvekEntityUserData* Cast(KV_UserData* data);
  static const CTolvekEntityUserData* Cast(const KV_UserData* data);

  CTolvekEntityUserData();
  CTolvekEntityUserData(const CTolvekEntityUserData& other);
  CTolvekEntityUserData& operator=(const CTolvekEntityUserData& other);
  ~CTolvekEntityUserData() override = default;

  // A new record with this one's content.
  CTolvekEntityUserData* DuplicateObject() const { return new CTolvekEntityUserData(*this); }
  bool GetDescription(KV_wString& description) override;
  bool Write(KV_BinaryArchive& archive) const override;
  // False for an archive failure and for a record of a newer release (after
  // the newer-version message; the tree is left as it was).
  bool Read(KV_BinaryArchive& archive) override;
  void SetToDefaults() override;
  // Tells the user that the stored settings come from a newer release.
  void ReportNewerVersion() override;

 private:
  void Assign(const CTolvekEntityUserData& other);
};
