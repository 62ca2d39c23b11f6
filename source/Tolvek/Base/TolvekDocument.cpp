/*
 * Reads and writes typed renderer settings in a record's XML tree, and announces a change when the
 * object holding them goes. An object works either through the shared wrapper or through a wrapper
 * of its own over a given record; Wrapper() picks between them, and the rest of the class goes
 * through it. Getters replace a missing value by a default, setters reach the tree through
 * SetProperty, and the destructor runs AnnounceChange, which compares old and new trees before it
 * commits.
 */
#include "Base/TolvekDocument.h"

#include <charconv>
#include <cstdlib>

namespace {

const wchar_t* const kPropertiesPath = L"plugin_data/properties";

// The double that prints as the float's shortest decimal form, so that
// 0.005f is stored as 0.005 rather than 0.004999999888241291.
double ShortestDouble(float value) {
  // One byte is held back for the terminator, which to_chars does not write and strtod needs. For
  // 0.1f the text is "0.1" and the answer 0.1, where a plain cast gives 0.10000000149011612.
  char text[64] = {};
  const std::to_chars_result r = std::to_chars(text, text + sizeof(text) - 1, value);
  if (r.ec != std::errc()) return static_cast<double>(value);
  *r.ptr = '\0';
  return std::strtod(text, nullptr);
}

}  // namespace

CTolvekDocument::CTolvekDocument() : m_reference(new CTolvekDocumentWrapperRef(true)) {}

CTolvekDocument::CTolvekDocument(CTolvekEntityUserData& data) { OverRecord(&data); }

CTolvekDocument::CTolvekDocument(CTolvekDocumentWrapper& wrapper) {
  // A modified, recording wrapper yields its snapshot; otherwise, or without a snapshot, this
  // reads the wrapper's current record, so a comparison with that wrapper finds no difference.
  CTolvekEntityUserData* before = wrapper.IsModified() && wrapper.IsRecording() ? wrapper.Snapshot() : nullptr;
  OverRecord(before != nullptr ? before : wrapper.GetDataForRead());
}

void CTolvekDocument::OverRecord(CTolvekEntityUserData* data) {
  m_tempLocation = new CTolvekTempDocumentDataLocation(data);
  m_ownWrapper = new CTolvekDocumentWrapper(m_tempLocation);
}

CTolvekDocument::~CTolvekDocument() {
  // Announcing comes first because it still needs the wrapper; the wrapper then goes before the
  // location it was built over. Either m_reference or the other two are null, and deleting null
  // does nothing.
  AnnounceChange();
  delete m_ownWrapper;
  delete m_reference;
  delete m_tempLocation;
}

CTolvekDocumentWrapper* CTolvekDocument::Wrapper() const {
  return m_ownWrapper != nullptr ? m_ownWrapper : m_reference->Wrapper();
}

CQFTVariant& CTolvekDocument::GetProperty(const wchar_t* key) const {
  static CQFTVariant s_null;
  // A caller may have written through the reference handed out earlier, so the shared null is
  // cleared at each call.
  s_null.SetNull();
  CTolvekEntityUserData* data = Wrapper()->GetDataForRead();
  CQFT_XMLNode* properties = data != nullptr ? data->Root()->GetNodeAtPath(kPropertiesPath) : nullptr;
  CQFT_XMLNode* child = properties != nullptr ? properties->GetNamedChild(key) : nullptr;
  CQFT_XMLProperty* value = child != nullptr ? child->GetDefaultProperty() : nullptr;
  return value != nullptr ? value->Value() : s_null;
}

CQFTVariant CTolvekDocument::Value(const wchar_t* key) const { return GetProperty(key); }

void CTolvekDocument::SetProperty(const wchar_t* key, const CQFTVariant& value) {
  CTolvekEntityUserData* data = Wrapper()->GetDataForWrite();
  CQFT_XMLNode* properties = data != nullptr ? data->Root()->GetNodeAtPath(kPropertiesPath) : nullptr;
  if (properties == nullptr) return;
  CQFT_XMLNode* child = properties->GetNamedChild(key);
  if (child == nullptr) child = properties->AttachChildNode(new CQFT_XMLNode(CQFTString(key)));
  const CQFT_XMLProperty property(value);
  child->AddProperty(&property);
}

int CTolvekDocument::GetMaxNumPasses() const {
  CQFTVariant v = Value(L"max_num_pass");
  return v.IsNull() ? kDefaultMaxNumPasses : v.AsInteger();
}

void CTolvekDocument::SetMaxNumPasses(int passes) { SetProperty(L"max_num_pass", CQFTVariant(passes)); }

bool CTolvekDocument::GetAdaptiveSamplingOn() const {
  CQFTVariant v = Value(L"adap_samp_on");
  return v.IsNull() ? kDefaultAdaptiveSamplingOn : v.AsBool();
}

void CTolvekDocument::SetAdaptiveSamplingOn(bool on) { SetProperty(L"adap_samp_on", CQFTVariant(on)); }

float CTolvekDocument::GetAdaptiveThreshold() const {
  CQFTVariant v = Value(L"adap_samp_thres");
  return v.IsNull() ? kDefaultAdaptiveThreshold : v.AsFloat();
}

void CTolvekDocument::SetAdaptiveThreshold(float threshold) {
  CQFTVariant value;
  value.SetDouble(ShortestDouble(threshold));
  SetProperty(L"adap_samp_thres", value);
}

int CTolvekDocument::GetNumFractionalPasses() const {
  CQFTVariant v = Value(L"num_frac_passes");
  return v.IsNull() ? kDefaultNumFractionalPasses : v.AsInteger();
}

void CTolvekDocument::SetNumFractionalPasses(int passes) { SetProperty(L"num_frac_passes", CQFTVariant(passes)); }

int CTolvekDocument::GetTargetFrameTime() const {
  CQFTVariant v = Value(L"target_frame_time");
  const int stored = v.IsNull() ? kDefaultTargetFrameTime : v.AsInteger();
  // The minimum is applied on reading only: a stored 5 answers 10 and stays 5 in the record, while
  // a missing key answers 20.
  return stored < kMinimumTargetFrameTime ? kMinimumTargetFrameTime : stored;
}

void CTolvekDocument::SetTargetFrameTime(int milliseconds) {
  SetProperty(L"target_frame_time", CQFTVariant(milliseconds));
}

void CTolvekDocument::GetAmbientBottomColor(KV_Color& color) const {
  CQFTVariant v = Value(L"ambient_bottom_color");
  if (v.IsNull()) {
    color = KV_Color(0, 0, 0);
    return;
  }
  const CQFTColor c = v.AsColor();
  color = KV_Color(c.IRed(), c.IGreen(), c.IBlue(), c.IAlpha());
}

void CTolvekDocument::GetRenderSettings(CTolvekDocumentRenderSettings& settings) const {
  // These switches have no default constant: a missing key reads as off.
  auto flag = [this](const wchar_t* key) {
    CQFTVariant v = Value(key);
    return !v.IsNull() && v.AsBool();
  };
  settings.maxNumPasses = GetMaxNumPasses();
  settings.adaptiveSamplingOn = GetAdaptiveSamplingOn();
  settings.adaptiveThreshold = GetAdaptiveThreshold();
  settings.numFractionalPasses = GetNumFractionalPasses();
  settings.targetFrameTime = GetTargetFrameTime();
  settings.transparentBackgroundOn = flag(L"trans_background_on");
  settings.ambientBottomColorOn = flag(L"ambient_bottom_color_on");
  GetAmbientBottomColor(settings.ambientBottomColor);
}

bool CTolvekDocument::Write(KV_BinaryArchive& archive) const {
  const CTolvekEntityUserData* data = Wrapper()->GetDataForRead();
  return data != nullptr && data->Write(archive);
}

bool CTolvekDocument::Read(KV_BinaryArchive& archive) {
  SetToDefaults();
  CTolvekEntityUserData* data = Wrapper()->GetDataForWrite();
  return data != nullptr && data->Read(archive);
}

void CTolvekDocument::SetToDefaults() {
  if (CTolvekEntityUserData* data = Wrapper()->GetDataForWrite()) data->SetToDefaults();
}

bool CTolvekDocument::IsEqual(const CTolvekDocument& other) const {
  if (&other == this) return true;
  CTolvekEntityUserData* mine = Wrapper()->GetDataForRead();
  CTolvekEntityUserData* theirs = other.Wrapper()->GetDataForRead();
  // Two missing records count as equal, one missing record as different.
  if (mine == nullptr || theirs == nullptr) return mine == theirs;
  return mine->Root()->DataCRC() == theirs->Root()->DataCRC();
}

void CTolvekDocument::AnnounceChange() {
  CTolvekDocumentWrapper* wrapper = Wrapper();
  if (wrapper == nullptr || !wrapper->IsModified() || !wrapper->IsLastUser()) return;
  // Nothing is written through this temporary object, so its own destructor announces nothing and
  // the calls do not nest further.
  CTolvekDocument old(*wrapper);
  // The comparison is made before Commit, and Commit stands first in the condition below so that
  // it runs for an unchanged record too.
  const bool changed = wrapper->HasData() && !IsEqual(old);
  if (wrapper->Commit() && changed) TolvekAnnounceDocumentDataChanged(old, *this);
}

bool TolvekChangeSettingsWithoutUndo(const std::function<bool(CTolvekDocument&)>& change) {
  CTolvekDocumentDataLocation* location = TolvekDocumentDataLocation();
  CTolvekEntityUserData* live = location != nullptr ? location->GetData() : nullptr;
  if (live == nullptr) return false;
  // `change` edits the live record in place, so only a copy made beforehand still holds the old
  // settings.
  CTolvekEntityUserData before(*live);
  bool result = false;
  {
    CTolvekDocument settings(*live);
    result = change(settings);
  }
  const CTolvekDocument old(before);
  const CTolvekDocument now(*live);
  // The event depends on the records differing, not on what `change` answered: an edit followed by
  // false is still announced.
  if (!now.IsEqual(old)) TolvekAnnounceDocumentDataChanged(old, now);
  return result;
}
