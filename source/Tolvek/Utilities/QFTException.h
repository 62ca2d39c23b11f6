#pragma once
// The library's exceptions: a message and a report for the code that catches
// them.

#include "Utilities/QFTString.h"

class CQFTException {
 public:
  explicit CQFTException(const CQFTString& message) : m_message(message) {}
  CQFTException(const CQFTException& other) = default;
  virtual ~CQFTException() = default;
  virtual void Report() const = 0;
  const CQFTString& Message() const { return m_message; }

 protected:
  CQFTString m_message;
};

class CQFTRunTimeException : public CQFTException {
 public:
  explicit CQFTRunTimeException(const CQFTString& message) : CQFTException(message) {}
  // Shows the message in a message box without owner, titled "Error".
  void Report() const override;
};
