#pragma once
// Reads photometric light files (the 1986, 1991, 1995 and 2002 forms of the
// LM-63 text format) into an AssetDataIES: checks and optionally repairs the
// angle lists, classifies the horizontal symmetry, normalises the values and
// keeps the header information and the repair messages.
#include <list>
#include <map>
#include <string>

#include <Orvex/Render/AssetDataIES.h>

namespace Orvex::Render {

class IAssetTranslatorIES : public IAssetDataTranslator {
 public:
  enum Status {
    kSuccess = 0,
    kNotRun = 1,
    kUnexpectedEnd = 2,
    kTiltNotIgnored = 3,
    kUnsupportedType = 4,
    kMalformed = 5,
    kNoTable = 6,
    kMissingArray = 7,
    kInvalidVerticalAngles = 8,
    kInvalidHorizontalAngles = 9,
  };
  using HeaderInfo = std::map<std::string, std::string>;
  using Messages = std::list<std::string>;

  // The text of a file; reading stops at size bytes or a 0 byte. Null on
  // failure (see GetStatus); otherwise an AssetDataIES owned by the caller.
  IAssetData* Translate(const char* text, size_t size) override = 0;
  // The base's deleting operation, in its slot.
  void DeleteThis() override = 0;

  virtual void SetReserved(bool on) = 0;  // has no effect
  virtual void SetParseKeywords(bool on) = 0;
  virtual void SetIgnoreTilt(bool on) = 0;
  virtual void SetFixAngles(bool on) = 0;
  virtual void SetDumpToConsole(bool on) = 0;
  virtual void SetNormalize(bool on) = 0;
  virtual bool GetReserved() const = 0;
  virtual bool GetParseKeywords() const = 0;
  virtual bool GetIgnoreTilt() const = 0;
  virtual bool GetFixAngles() const = 0;
  virtual bool GetDumpToConsole() const = 0;
  virtual bool GetNormalize() const = 0;
  virtual int GetStatus() const = 0;
  // Always empty.
  virtual std::string GetDescription() const = 0;
  virtual HeaderInfo GetHeaderInfo() const = 0;
  virtual Messages GetMessages() const = 0;
};

// Null when memory runs out. Destroy with DeleteThis.
IAssetTranslatorIES* CreateNewAssetTranslatorIES();

}  // namespace Orvex::Render
