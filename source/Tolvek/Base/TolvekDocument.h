#pragma once
// The renderer settings the plug-in keeps with a document, typed. Make one
// on the stack, read or change values and let it go: when the last object of
// the active document goes and the settings really changed, the event
// machine's document-data-changed event carries the old and new settings,
// and the shared wrapper turns the change into one host undo step.
//
// Keys under "plugin_data/properties" (child node name; the value is the
// child's default property): max_num_pass, adap_samp_on, adap_samp_thres,
// num_frac_passes, target_frame_time (ms, read as at least 10),
// trans_background_on, ambient_bottom_color_on, ambient_bottom_color.

#include <functional>

#include <ulvane/KvArchive.h>
#include <ulvane/KvBasics.h>

#include "Base/TolvekDocumentData.h"
#include "Utilities/QFTVariant.h"

// A snapshot of the eight settings, each with its default and range applied.
struct CTolvekDocumentRenderSettings {
  int32_t maxNumPasses = 0;
  bool adaptiveSamplingOn = false;
  float adaptiveThreshold = 0.0f;
  int32_t numFractionalPasses = 0;
  int32_t targetFrameTime = 0;
  bool transparentBackgroundOn = false;
  bool ambientBottomColorOn = false;
  KV_Color ambientBottomColor;
};

class CTolvekDocument {
 public:
  static constexpr int kDefaultMaxNumPasses = 256;
  static constexpr bool kDefaultAdaptiveSamplingOn = true;
  static constexpr float kDefaultAdaptiveThreshold = 0.005f;
  static constexpr int kDefaultNumFractionalPasses = 3;
  static constexpr int kDefaultTargetFrameTime = 20;
  static constexpr int kMinimumTargetFrameTime = 10;

  // The active document's settings (through the shared wrapper).
  CTolvekDocument();
  // The settings held in `data` (neither copied nor owned). Such an object
  // never announces a change and records no undo step.
  explicit CTolvekDocument(CTolvekEntityUserData& data);
  // The settings as they were before `wrapper`'s changes.
  explicit CTolvekDocument(CTolvekDocumentWrapper& wrapper);
  virtual ~CTolvekDocument();
  CTolvekDocument(const CTolvekDocument&) = delete;
  CTolvekDocument& operator=(const CTolvekDocument&) = delete;

  // The key's value; a null variant when the key or its path is missing.
  CQFTVariant& GetProperty(const wchar_t* key) const;
  // Stores the value (a new child when the key is missing); nothing when
  // "plugin_data/properties" is missing.
  void SetProperty(const wchar_t* key, const CQFTVariant& value);

  int GetMaxNumPasses() const;
  void SetMaxNumPasses(int passes);
  bool GetAdaptiveSamplingOn() const;
  void SetAdaptiveSamplingOn(bool on);
  float GetAdaptiveThreshold() const;
  // Stored as a double, so that small thresholds keep their digits in files.
  void SetAdaptiveThreshold(float threshold);
  int GetNumFractionalPasses() const;
  void SetNumFractionalPasses(int passes);
  int GetTargetFrameTime() const;
  void SetTargetFrameTime(int milliseconds);
  void GetAmbientBottomColor(KV_Color& color) const;
  void GetRenderSettings(CTolvekDocumentRenderSettings& settings) const;

  bool Write(KV_BinaryArchive& archive) const;
  // Defaults first, so that a failed or refused read leaves the defaults.
  bool Read(KV_BinaryArchive& archive);
  void SetToDefaults();
  // True for the same object or trees with the same fingerprint.
  bool IsEqual(const CTolvekDocument& other) const;
  // Run by the destructor: the event after the last user's changes.
  void AnnounceChange();

  CTolvekDocumentWrapper* Wrapper() const;

 private:
  void OverRecord(CTolvekEntityUserData* data);
  // A copy of the key's value (reading never changes the stored value).
  CQFTVariant Value(const wchar_t* key) const;

  CTolvekDocumentWrapper* m_ownWrapper = nullptr;
  CTolvekDocumentWrapperRef* m_reference = nullptr;
  CTolvekTempDocumentDataLocation* m_tempLocation = nullptr;
};

// Changes the active document's settings outside the user's edits (a new
// document, a file being opened): `change` works on them directly, without a
// snapshot or an undo step; when they differ afterwards, the change is
// announced with the old and new settings. Answers what `change` answered.
bool TolvekChangeSettingsWithoutUndo(const std::function<bool(CTolvekDocument&)>& change);
