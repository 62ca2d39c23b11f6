#pragma once
// Errors of the XML reader and of variant assignment, with a code and the text
// they concern. The message reads "Type: <code text>, Context: <context>".

#include <cstdint>

#include "Utilities/QFTException.h"

class CQFT_XMLException : public CQFTRunTimeException {
 public:
  enum Code : int32_t {
    kOK = 0,
    kMalformedTag = 1,
    kTagNotFound = 2,
    kEndTagNotFound = 3,
    kBadFile = 4,
    kFileNotFound = 5,
    kBadType = 6,
    kNoValidXML = 7,
    kBadTagName = 8,
    kBadCharacters = 9,
  };
  CQFT_XMLException(int32_t code, const CQFTString& context);
  CQFT_XMLException(const CQFT_XMLException& other) = default;

  int32_t Code() const { return m_code; }
  const wchar_t* ErrorText() const;
  const CQFTString& Context() const { return m_context; }

 private:
  int32_t m_code;
  CQFTString m_context;
};
