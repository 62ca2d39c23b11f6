/*
 * Creates, copies and stores the plug-in's XML settings record as host user data. The class id
 * gives the host one callback to create a record and one to copy it; copying ends in Assign, while
 * a fresh record gets its tree from SetToDefaults. Write wraps the base class's XML in a versioned
 * chunk and Read takes the same steps in the same order, so a change to one needs its match in the
 * other.
 */
#include "Base/TolvekEntityUserData.h"

#include <ui/CommonDialogs.h>

#include "Base/TolvekModule.h"
#include "Base/TolvekPlugInInfo.h"
#include "Utilities/QFTString.h"

namespace {

KV_UserData* CreateRecord() { return new CTolvekEntityUserData(); }

// Fails when either pointer is null or of another class, as the cast gives null for both; copying
// a record onto itself counts as success.
bool CopyRecord(const KV_UserData* source, KV_UserData* destination) {
  const CTolvekEntityUserData* from = CTolvekEntityUserData::Cast(source);
  CTolvekEntityUserData* to = CTolvekEntityUserData::Cast(destination);
  if (from == nullptr || to == nullptr) return false;
  if (from != to) *to = *from;
  return true;
}

}  // namespace

// Built on the first call, so static objects of other source files can use it whatever order they
// are constructed in.
const KV_UUID& CTolvekEntityUserData::ClassUuid() {
  static const KV_UUID uuid = KV_UuidFromString(kClassUuidText);
  return uuid;
}

const KV_ClassId& CTolvekEntityUserData::ClassId() {
  static const KV_ClassId id("CTolvekEntityUserData", "KV_UserData", CreateRecord, CopyRecord, kClassUuidText);
  return id;
}

const CTolvekEntityUserData& CTolvekEntityUserData::DefaultInstance() {
  static const CTolvekEntityUserData record;
  return record;
}

CTolvekEntityUserData* CTolvekEntityUserData::Cast(KV_UserData* data) { return dynamic_cast<CTolvekEntityUserData*>(data); }

const CTolvekEntityUserData* CTolvekEntityUserData::Cast(const KV_UserData* data) {
  return dynamic_cast<const CTolvekEntityUserData*>(data);
}

CTolvekEntityUserData::CTolvekEntityUserData() {
  m_userdata_uuid = ClassUuid();
  m_application_uuid = TolvekPlugInUuid();
  m_userdata_copycount = 1;
  // Needs the m_root set up by the base constructor; called from here, the virtual method resolves
  // to this class's own version.
  SetToDefaults();
}

// The ids and the count are set again after the base copy, so the count starts at 1 whatever the
// source's was.
CTolvekEntityUserData::CTolvekEntityUserData(const CTolvekEntityUserData& other) : CQFTUl_XMLUserData(other) {
  m_userdata_uuid = ClassUuid();
  m_application_uuid = TolvekPlugInUuid();
  m_userdata_copycount = 1;
  Assign(other);
}

CTolvekEntityUserData& CTolvekEntityUserData::operator=(const CTolvekEntityUserData& other) {
  Assign(other);
  return *this;
}

void CTolvekEntityUserData::Assign(const CTolvekEntityUserData& other) {
  if (this != &other) CopyFrom(other);
}

bool CTolvekEntityUserData::GetDescription(KV_wString& description) {
  description = KV_wString(static_cast<const wchar_t*>(QFTFormat(L"Palvio %d entity user data", 1)));
  return true;
}

bool CTolvekEntityUserData::Write(KV_BinaryArchive& archive) const {
  if (!archive.BeginWrite3dmChunk(kChunkType, 1, 0)) return false;
  if (!archive.WriteInt(kRecordVersion)) {
    archive.EndWrite3dmChunk();
    return false;
  }
  const bool written = CQFTUl_XMLUserData::Write(archive);
  // The chunk is closed first because && would skip the call after a failed XML write and leave
  // the chunk open.
  return archive.EndWrite3dmChunk() && written;
}

bool CTolvekEntityUserData::Read(KV_BinaryArchive& archive) {
  uint32_t type = 0;
  int major = 0, minor = 0;
  if (!archive.BeginRead3dmChunk(type, major, minor)) return false;
  int32_t version = 0;
  // Testing the type first means that no integer is read from a foreign chunk.
  if (type != kChunkType || !archive.ReadInt(&version)) {
    archive.EndRead3dmChunk();
    return false;
  }
  // A stored 2 stops here, before the base class reads anything; 1 or less goes on.
  if (version > kRecordVersion) {
    ReportNewerVersion();
    archive.EndRead3dmChunk();
    return false;
  }
  const bool read = CQFTUl_XMLUserData::Read(archive);
  if (read)
    if (CQFT_XMLNode* old = m_root->GetNamedChild(L"torvel_data")) old->SetTagName(CQFTString(L"plugin_data"));
  return archive.EndRead3dmChunk() && read;
}

void CTolvekEntityUserData::SetToDefaults() {
  m_root->Clear();
  m_root->SetTagName(CQFTString(L"xml"));
  // Each attach returns the node that the next level hangs from.
  CQFT_XMLNode* data = m_root->AttachChildNode(new CQFT_XMLNode(CQFTString(L"plugin_data")));
  CQFT_XMLNode* version = data->AttachChildNode(new CQFT_XMLNode(CQFTString(L"version")));
  const CQFT_XMLProperty one(CQFTVariant(1));
  version->AddProperty(&one);
  data->AttachChildNode(new CQFT_XMLNode(CQFTString(L"properties")));
}

void CTolvekEntityUserData::ReportNewerVersion() {
  const CQFTString text = QFTFormat(
      L"This model was saved with a more recent version of %ls. Please upgrade %ls to use its settings.",
      TolvekPlugInName(), TolvekPlugInName());
  TolvekMessageBox(text, MB_OK | MB_ICONINFORMATION);
}
