/*
 * Hands a caught exception's message, as narrow text, to the user.
 */
#include "Utilities/QFTException.h"

#include <ui/CommonDialogs.h>

void CQFTRunTimeException::Report() const {
  MessageBox(nullptr, m_message.AsMBCSString(), "Error", MB_OK | MB_ICONERROR);
}
