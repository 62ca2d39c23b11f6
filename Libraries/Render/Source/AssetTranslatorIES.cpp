/*
 * Turns the text of an IES photometric file into an AssetDataIES table. Translate runs Parse,
 * which reads the header and keywords, the tilt section and then the numbers from one forward-only
 * pass of the reader, so each stage must consume exactly its own part of the text. IesAngleTable
 * then repairs the angles, classifies the symmetry and optionally normalises the result. The first
 * stage to fail ends the run, and its code stays in m_status. Descriptive entries gather in
 * m_header along the way, and the option flags must be set before Translate.
 */
#include "Orvex/Render/AssetTranslatorIES.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include <Orvex/IMgrConsole.h>

#include "IesAngleTable.h"
#include "IesTextReader.h"

namespace Orvex::Render {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;

class AssetTranslatorIES : public IAssetTranslatorIES {
 public:
  IAssetData* Translate(const char* text, size_t size) override;
  // The object deletes itself, so it must come from new, as CreateNewAssetTranslatorIES makes it,
  // and must not be used afterwards.
  void DeleteThis() override { delete this; }

  void SetReserved(bool on) override { m_reserved = on; }
  void SetParseKeywords(bool on) override { m_parseKeywords = on; }
  void SetIgnoreTilt(bool on) override { m_ignoreTilt = on; }
  void SetFixAngles(bool on) override { m_fixAngles = on; }
  void SetDumpToConsole(bool on) override { m_dump = on; }
  void SetNormalize(bool on) override { m_normalize = on; }
  bool GetReserved() const override { return m_reserved; }
  bool GetParseKeywords() const override { return m_parseKeywords; }
  bool GetIgnoreTilt() const override { return m_ignoreTilt; }
  bool GetFixAngles() const override { return m_fixAngles; }
  bool GetDumpToConsole() const override { return m_dump; }
  bool GetNormalize() const override { return m_normalize; }
  int GetStatus() const override { return m_status; }
  std::string GetDescription() const override { return std::string(); }
  HeaderInfo GetHeaderInfo() const override { return m_header; }
  Messages GetMessages() const override { return m_messages; }

 private:
  // Status for a failed read: the text ended, or a value was malformed.
  static int ReadFailure(IesTextReader::Result r) { return r == IesTextReader::kEnd ? kUnexpectedEnd : kMalformed; }

  int Parse(IesTextReader& reader, AssetDataIES& data);
  int ParseHeaderAndKeywords(IesTextReader& reader, AssetDataIES& data, std::string& tiltLine);
  int ParseTilt(IesTextReader& reader, AssetDataIES& data, const std::string& tiltLine);
  int ParseNumbers(IesTextReader& reader, AssetDataIES& data);
  int ParseAngleList(IesTextReader& reader, std::vector<float>& angles, const char* dumpTitle);
  void Keyword(const std::string& line);
  void Insert(const std::string& key, const std::string& value) { m_header.emplace(key, value); }
  // Format is always one of this file's literals; outside text only ever
  // goes in as an argument.
  template <typename... Args>
  void Dump(const char* format, Args... args) {
    if (!m_dump) return;
    char line[512];
    // A line longer than 511 characters is cut here rather than overrunning the buffer.
    std::snprintf(line, sizeof(line), format, args...);
    GetMgrConsole()->Info("%s", line);
  }

  bool m_reserved = false;
  bool m_parseKeywords = true;
  bool m_ignoreTilt = true;
  bool m_fixAngles = true;
  bool m_dump = false;
  bool m_normalize = true;
  int m_status = kNotRun;
  HeaderInfo m_header;
  Messages m_messages;
};

// Each call starts from a clean status, header and message list, so results of an earlier run must
// be fetched before the next one. The caller receives ownership of the returned data. On failure
// the half-filled table is freed, null is returned and GetStatus tells why, while the header
// entries gathered so far remain readable.
IAssetData* AssetTranslatorIES::Translate(const char* text, size_t size) {
  m_status = kNotRun;
  m_header.clear();
  m_messages.clear();
  std::unique_ptr<AssetDataIES> data(new (std::nothrow) AssetDataIES);
  if (!data) {
    m_status = kNoTable;
    return nullptr;
  }
  IesTextReader reader(text, size);
  m_status = Parse(reader, *data);
  if (m_status != kSuccess) return nullptr;
  return data.release();
}

int AssetTranslatorIES::Parse(IesTextReader& reader, AssetDataIES& data) {
  std::string tiltLine;
  // These chains treat any non-zero status as a failure, which relies on kSuccess being 0.
  if (int s = ParseHeaderAndKeywords(reader, data, tiltLine)) return s;
  if (int s = ParseTilt(reader, data, tiltLine)) return s;
  if (int s = ParseNumbers(reader, data)) return s;

  // The ranges are recorded here as the file gave them and again below as "Fixed" entries, so a
  // reader of the header can see what the repair changed.
  Insert("Vert. Angles", IesAngleTable::DescribeRange(data.anglesVert));
  Insert("Horz. Angles", IesAngleTable::DescribeRange(data.anglesHorz));
  if (int s = IesAngleTable::CheckAndRepair(data, m_fixAngles, m_messages)) return s;
  // Symmetry is judged on the repaired angles, so this must follow CheckAndRepair.
  if (int s = IesAngleTable::ClassifySymmetry(data, data.symmetryHorz)) return s;
  // Indexed directly by symmetryHorz: the order of the texts must match the values
  // ClassifySymmetry stores.
  static const char* const kSymmetryTexts[] = {"No symmetry",       "Constant",          "0..90 (Quad Symmetry)",
                                               "0..180 / 180..360", "90..270 / 270..90", "0..90 / -90..0"};
  Insert("Horz. Symmetry", kSymmetryTexts[data.symmetryHorz]);
  Insert("Fixed V. Angles", IesAngleTable::DescribeRange(data.anglesVert));
  Insert("Fixed H. Angles", IesAngleTable::DescribeRange(data.anglesHorz));
  if (m_normalize) IesAngleTable::Normalise(data);
  return kSuccess;
}

// Decides the format from the first line, then collects keyword lines until the one that begins
// with "TILT=", which is handed on to ParseTilt. Text that ends before such a line gives
// kUnexpectedEnd.
int AssetTranslatorIES::ParseHeaderAndKeywords(IesTextReader& reader, AssetDataIES& data, std::string& tiltLine) {
  std::string line;
  if (reader.ReadLine(line) != IesTextReader::kOk) return kUnexpectedEnd;
  Dump("\nHeader Line: %s", line.c_str());
  static const struct {
    const char* firstLine;
    const char* name;
  } kForms[] = {{nullptr, "IESNA_LM_63_1986"},
                {"IESNA91", "IESNA_LM_63_1991"},
                {"IESNA:LM-63-1995", "IESNA_LM_63_1995"},
                {"IESNA:LM-63-2002", "IESNA_LM_63_2002"}};
  data.fileFormat = AssetDataIES::kLM63_1986;
  // Starts at 1 because entry 0 has no identifying line: it is the fallback when nothing matches,
  // and its null pointer must not be compared.
  for (int form = 1; form < 4; ++form)
    if (line == kForms[form].firstLine) data.fileFormat = form;
  Dump("version     : %s\n", kForms[data.fileFormat].name);
  Insert("File Format", kForms[data.fileFormat].name);
  // A recognised format line is used up, so the next one is fetched. In the 1986 form the first
  // line is already a keyword or tilt line and must go through the loop below.
  if (data.fileFormat != AssetDataIES::kLM63_1986 && reader.ReadLine(line) != IesTextReader::kOk)
    return kUnexpectedEnd;

  while (line.compare(0, 5, "TILT=") != 0) {
    Dump("Keyword line: %s", line.c_str());
    if (m_parseKeywords && line.size() > 1) Keyword(line);
    if (reader.ReadLine(line) != IesTextReader::kOk) return kUnexpectedEnd;
  }
  tiltLine = line;
  return kSuccess;
}

// Splits a line at its brackets: "[TEST] 42" gives the key "TEST" and the value " 42", leading
// space included. A line without a bracket pair is kept whole under "keyword".
void AssetTranslatorIES::Keyword(const std::string& line) {
  const size_t open = line.find('[');
  const size_t close = line.rfind(']');
  if (open != std::string::npos && close != std::string::npos && close > open)
    Insert(line.substr(open + 1, close - open - 1), line.substr(close + 1));
  else
    Insert("keyword", line);
}

// Only "NONE" succeeds whatever the options are. The other forms are read or noted, then accepted
// only when tilt is to be ignored.
int AssetTranslatorIES::ParseTilt(IesTextReader& reader, AssetDataIES& data, const std::string& tiltLine) {
  Dump("Tilt header : %s", tiltLine.c_str());
  // The keyword loop stopped on a line starting with the five characters "TILT=", so this substr
  // cannot start past the end.
  const std::string tilt = tiltLine.substr(5);
  if (tilt.compare(0, 4, "NONE") == 0) {
    data.tiltType = AssetDataIES::kTiltNone;
    Insert("Tilt Type", "None");
    return kSuccess;
  }
  if (tilt.compare(0, 7, "INCLUDE") == 0) {
    data.tiltType = AssetDataIES::kTiltIncluded;
    Insert("Tilt Type", "Included");
    IesTextReader::Result r = reader.ReadInt(data.lampToLuminaireGeometry);
    if (r == IesTextReader::kOk) r = reader.ReadInt(data.numTiltPairs);
    if (r != IesTextReader::kOk) return ReadFailure(r);
    if (data.numTiltPairs < 0) return kMalformed;
    // Each value needs at least two characters of text: more pairs than
    // that can only mean the text ends early.
    if (static_cast<size_t>(data.numTiltPairs) > reader.Remaining() / 4 + 1) return kUnexpectedEnd;
    Dump("\nTilt Type   : %d", data.lampToLuminaireGeometry);
    Dump("\n# Tilt Vals : %d", data.numTiltPairs);
    Dump("%s", "\nTilt values :");
    // Each pair is two numbers, so 3 pairs mean 6 reads. The values are not stored, but must be
    // consumed to leave the reader at the lamp count that ParseNumbers expects.
    for (int i = 0; i < 2 * data.numTiltPairs; ++i) {
      float value = 0.0f;
      if ((r = reader.ReadFloat(value)) != IesTextReader::kOk) return ReadFailure(r);
      Dump(" %5.1f", static_cast<double>(value));
    }
  } else {
    data.tiltType = AssetDataIES::kTiltFromFile;
    Insert("Tilt Type", "From File");
    Insert("Tilt File", tilt);
  }
  if (!m_ignoreTilt) return kTiltNotIgnored;
  // From here the data counts as having no tilt, while the "Tilt Type" header entry still tells
  // what the file declared.
  data.tiltType = AssetDataIES::kTiltNone;
  return kSuccess;
}

// Reads the fixed run of numbers, then the vertical angles, the horizontal angles and the
// intensities, in that order. Once one read fails, r stays set and the later reads are skipped, so
// the first failure decides the status.
int AssetTranslatorIES::ParseNumbers(IesTextReader& reader, AssetDataIES& data) {
  float dropped = 0.0f;
  IesTextReader::Result r = reader.ReadInt(data.numLamps);
  if (r == IesTextReader::kOk) r = reader.ReadFloat(data.lumensPerLamp);
  if (r == IesTextReader::kOk) r = reader.ReadFloat(data.candelaMultiplier);
  if (r == IesTextReader::kOk) r = reader.ReadInt(data.numAnglesVert);
  if (r == IesTextReader::kOk) r = reader.ReadInt(data.numAnglesHorz);
  if (r == IesTextReader::kOk) r = reader.ReadInt(data.photometricType);
  if (r == IesTextReader::kOk) r = reader.ReadInt(data.unitsType);
  if (r == IesTextReader::kOk) r = reader.ReadFloat(data.width);
  if (r == IesTextReader::kOk) r = reader.ReadFloat(data.length);
  if (r == IesTextReader::kOk) r = reader.ReadFloat(data.height);
  if (r == IesTextReader::kOk) r = reader.ReadFloat(data.ballastFactor);
  // This number is not kept, but has to be read so that the next one lands in inputWatts.
  if (r == IesTextReader::kOk) r = reader.ReadFloat(dropped);
  if (r == IesTextReader::kOk) r = reader.ReadFloat(data.inputWatts);
  if (r != IesTextReader::kOk) return ReadFailure(r);
  data.width = std::fabs(data.width);
  data.length = std::fabs(data.length);
  data.height = std::fabs(data.height);
  // The range check assumes kTypeC is the lowest type and kTypeA the highest. Type A is a valid
  // value that gets its own status instead of kMalformed.
  if (data.photometricType < IAssetDataIES::kTypeC || data.photometricType > IAssetDataIES::kTypeA) return kMalformed;
  if (data.photometricType == IAssetDataIES::kTypeA) return kUnsupportedType;

  // Both counts must be positive before the sum below, where a negative one would turn into a huge
  // unsigned number.
  if (data.numAnglesVert < 1 || data.numAnglesHorz < 1) return kNoTable;
  // The counts come from the file: the table must fit in what is left of
  // the text (two characters per value at least) before anything is made.
  const unsigned long long values = static_cast<unsigned long long>(data.numAnglesVert) * data.numAnglesHorz +
                                    static_cast<unsigned long long>(data.numAnglesVert) + data.numAnglesHorz;
  // With 3 vertical and 2 horizontal angles, values is 6 + 3 + 2 = 11, so at least 20 characters
  // must remain. The extra 1 allows for a last value with no separator after it.
  if (values > reader.Remaining() / 2 + 1) return kUnexpectedEnd;
  data.intensities.resize(static_cast<size_t>(data.numAnglesVert) * static_cast<size_t>(data.numAnglesHorz));

  // The assignment inside the argument sizes the member first and yields a reference to it, so
  // ParseAngleList fills the member itself.
  if (int s = ParseAngleList(reader, data.anglesVert = std::vector<float>(static_cast<size_t>(data.numAnglesVert)),
                             "vAngles     :"))
    return s;
  if (int s = ParseAngleList(reader, data.anglesHorz = std::vector<float>(static_cast<size_t>(data.numAnglesHorz)),
                             "hAngles     :"))
    return s;
  Dump("%s", "Intensity Data:");
  for (float& value : data.intensities) {
    if ((r = reader.ReadFloat(value)) != IesTextReader::kOk) return ReadFailure(r);
    Dump(" %10.2f", static_cast<double>(value));
  }
  return kSuccess;
}

// Reads as many angles as the vector already holds and stores them in radians: 90 in the text
// becomes about 1.5708. The later angle checks therefore work on radians.
int AssetTranslatorIES::ParseAngleList(IesTextReader& reader, std::vector<float>& angles, const char* dumpTitle) {
  Dump("%s", dumpTitle);
  for (float& angle : angles) {
    const IesTextReader::Result r = reader.ReadFloat(angle);
    if (r != IesTextReader::kOk) return ReadFailure(r);
    angle *= kDegreesToRadians;
    Dump(" %5.1f", static_cast<double>(angle));
  }
  return kSuccess;
}

}  // namespace

// Gives null when memory runs out. The caller releases the object through DeleteThis.
IAssetTranslatorIES* CreateNewAssetTranslatorIES() { return new (std::nothrow) AssetTranslatorIES; }

}  // namespace Orvex::Render
