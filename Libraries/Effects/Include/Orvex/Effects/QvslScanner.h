#pragma once
// Cuts the text of one effect library into tokens, longest match first, and
// hands each token to a sink in text order. The text belongs to the caller
// and must outlive Scan.

#include <cstdint>
#include <string>

namespace Orvex {
namespace Effects {

class IParser;

class QvslScanner {
 public:
  QvslScanner() = default;
  ~QvslScanner() = default;
  void Shutdown() {}

  // Binds the sink and the text; lines are counted from firstLine + 1.
  // Always true.
  bool Init(IParser* parser, const std::string& text, int firstLine);

  // Scans the whole text. False at once for an empty text (nothing sent) or
  // after the end was reached before; false when a character that starts no
  // token stopped it (the tokens before it were sent); true at the end.
  bool Scan();

 private:
  enum State { kState_Stopped = 0, kState_Start = 1, kState_Done = 2 };

  void Deliver(int rule, const char* end);
  void LineFeedAt(const char* lineFeed);
  // Each answers the end of the longest token of its kind starting at _pStart
  // and sets _iRule; null when none starts there.
  const char* MatchComment();
  const char* MatchNumber();
  const char* MatchWord();
  const char* MatchOperator();

  IParser* _pParser = nullptr;
  const char* _pStart = nullptr;
  const char* _pEnd = nullptr;
  int _iRule = 0;
  int _iState = 0;
  const char* _pRead = nullptr;
  const char* _pTextEnd = nullptr;
  const char* _pInputEnd = nullptr;
  const char* _pLineStart = nullptr;
  int32_t _iLine = 0;
};

}  // namespace Effects
}  // namespace Orvex
