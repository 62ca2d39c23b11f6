#pragma once
// Line and token reading over the text of a photometric light file. Line
// ends are normalised first (CR LF and lone CR become LF).
#include <string>

namespace Orvex::Render {

class IesTextReader {
 public:
  enum Result { kOk, kEnd, kBad };

  IesTextReader(const char* text, size_t size);

  // The next line without its line end; kEnd at the end of the text.
  Result ReadLine(std::string& line);
  // The next whitespace-separated value; kEnd at the end of the text, kBad
  // when the token is not a number (or, for ints, not a whole number).
  Result ReadFloat(float& value);
  Result ReadInt(int& value);
  // Characters not yet read: an upper bound for the number of values left.
  size_t Remaining() const { return m_text.size() - m_pos; }

 private:
  Result ReadToken(double& value);

  std::string m_text;
  size_t m_pos = 0;
};

}  // namespace Orvex::Render
