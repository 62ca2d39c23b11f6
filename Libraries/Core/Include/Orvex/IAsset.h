#pragma once
// A data file loaded once by the asset manager and shared by reference count,
// its bytes (raw or translated) and the translators callers supply.

#include <cstddef>

#include <Orvex/Path.h>

namespace Orvex {

// The bytes of a loaded asset.
class IAssetData {
 public:
  virtual ~IAssetData() {}
  virtual size_t GetSize() = 0;
  virtual const char* GetData() = 0;
  // Deletes the object (raw data frees its buffer).
  virtual void Release() = 0;
};

// Turns the loaded bytes into a data object; implemented and owned by callers.
class IAssetDataTranslator {
 public:
  virtual ~IAssetDataTranslator() {}
  // Null when the bytes cannot be used. The bytes are only valid during the call.
  virtual IAssetData* Translate(const char* bytes, size_t size) = 0;
  // Deletes the translator; the asset manager never calls it. Named as the
  // photometric translator names its own third operation, which is this one.
  virtual void DeleteThis() = 0;
};

class IAsset {
 public:
  // Asset types: 1 and 4 text (a counted terminating 0 byte is added), 2 and 3
  // binary. Type 1 holds effect-library sources, type 3 sample data.
  enum Type { kTypeInvalid = 0, kTypeText = 1, kTypeBinary = 2, kTypeSamples = 3, kTypeText2 = 4 };

  enum Status : int {
    kUnknown = 0,
    kUnloaded = 1,
    kLoaded = 2,
    kInvalidPath = 3,
    kInvalidType = 4,
    kInvalidFileFormat = 5,
    kInvalidEncryptionScheme = 6,
    kInvalidCRC = 7,
    kUnreadableFile = 8,
    kOutOfMemory = 9,
    kReferenceUnderflow = 10,
    kNotFoundOnSearchPath = 11,
    kConflictingType = 12,
    kTranslationFailed = 13,
  };

  // Releases the data.
  virtual ~IAsset() {}
  virtual bool Open(const Path& path, int type) = 0;
  virtual int GetStatus() = 0;
  virtual const Path& GetPath() = 0;
  virtual int GetType() = 0;
  virtual IAssetData* GetData() = 0;
  // 0 without data.
  virtual size_t GetDataSize() = 0;
  // Null without data.
  virtual const char* GetDataPtr() = 0;
  virtual bool Load(IAssetDataTranslator* translator) = 0;
  virtual void Unload() = 0;
  virtual void AddReference() = 0;
  // The new count; at 0 already, sets the status "Reference Underflow" and answers 0.
  virtual unsigned RemoveReference() = 0;
  virtual unsigned GetReferenceCount() = 0;

  // The status's text ("(unknown status)" for values outside the table).
  static const char* StatusString(const Status& status);
};

}  // namespace Orvex
