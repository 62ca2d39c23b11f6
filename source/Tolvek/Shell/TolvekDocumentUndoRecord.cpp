/*
 * Opens a named undo record on the active document in the constructor and closes it in the
 * destructor, using the serial number that the opening call returned.
 */
#include "Shell/TolvekDocumentUndoRecord.h"

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekPlugInInfo.h"
#include "Utilities/QFTString.h"

CTolvekDocumentUndoRecord::CTolvekDocumentUndoRecord() : m_doc(UlvaneApp().ActiveDoc()) {
  const CQFTString name = CQFTString(TolvekPlugInName()) + L" document";
  if (m_doc) m_serial = m_doc->BeginUndoRecord(static_cast<const wchar_t*>(name));
}

CTolvekDocumentUndoRecord::~CTolvekDocumentUndoRecord() {
  // A serial of 0 means that no record was begun.
  if (m_doc && m_serial != 0) m_doc->EndUndoRecord(m_serial);
}
