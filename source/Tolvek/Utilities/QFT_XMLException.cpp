/*
 * Builds the exception message once, in the constructor, from the code's fixed text and the
 * caller's context.
 */
#include "Utilities/QFT_XMLException.h"

// The base starts with an empty message because ErrorText reads m_code, which is initialised after
// the base class.
CQFT_XMLException::CQFT_XMLException(int32_t code, const CQFTString& context)
    : CQFTRunTimeException(CQFTString()), m_code(code), m_context(context) {
  m_message.Format(L"Type: %S, Context: %S", ErrorText(), static_cast<const wchar_t*>(m_context));
}

// Codes outside the list are accepted and read as "Unknown error".
const wchar_t* CQFT_XMLException::ErrorText() const {
  switch (m_code) {
    case kOK: return L"OK";
    case kMalformedTag: return L"Malformed tag on read";
    case kTagNotFound: return L"Tag not found";
    case kEndTagNotFound: return L"End tag not found";
    case kBadFile: return L"Bad File";
    case kFileNotFound: return L"File Not Found";
    case kBadType: return L"Bad Type";
    case kNoValidXML: return L"No Valid XML";
    case kBadTagName: return L"Bad Tag Name";
    case kBadCharacters: return L"Bad Characters in String";
    default: return L"Unknown error";
  }
}
