/*
 * Connects the settings record to the undo machinery and to the plug-in object. The shared wrapper
 * works over the plug-in's location and, when recording, marks the document's settings changed at
 * the first change; a temporary wrapper is built with recording off, so OnFirstChange leaves the
 * mark alone. Undo and redo arrive at OnUndoData, which wraps both records as settings objects and
 * announces them.
 */
#include "Base/TolvekDocumentData.h"

#include "Base/TolvekDocument.h"
#include "Base/TolvekPlugInInfo.h"

const CQFTString& TolvekDocumentUndoName() {
  static const CQFTString name = CQFTString(TolvekPlugInName()) + L"_document";
  return name;
}

CTolvekDocumentDataLocation::CTolvekDocumentDataLocation() : CTolvekDocumentDataLocationBase(KV_CreateUuid()) {}

bool CTolvekDocumentDataLocation::OnUndoData(CUlvaneDoc&, const CUlvaneCommand*, bool, unsigned int,
                                             CTolvekEntityUserData& current, CTolvekEntityUserData& restored) {
  CTolvekDocument before(current);
  CTolvekDocument after(restored);
  TolvekAnnounceDocumentDataChanged(before, after);
  return false;
}

// Without a plug-in object there is no location to take the uuid from, so the nil uuid is used.
CTolvekTempDocumentDataLocation::CTolvekTempDocumentDataLocation(CTolvekEntityUserData* data)
    : CTolvekDocumentDataLocationBase(TolvekDocumentDataLocation() != nullptr ? TolvekDocumentDataLocation()->Uuid()
                                                                              : KV_nil_uuid),
      m_data(data) {}

CTolvekDocumentWrapper::CTolvekDocumentWrapper(CTolvekDocumentDataLocationBase* location, const CQFTString& undoName,
                                               bool recording)
    : CQFTUlDocumentDataWrapper(location, undoName, recording, true) {}

CTolvekDocumentWrapper::CTolvekDocumentWrapper(CTolvekDocumentDataLocationBase* location)
    : CQFTUlDocumentDataWrapper(location, CQFTString(L"Temp"), false, false) {}

void CTolvekDocumentWrapper::OnFirstChange() {
  if (!IsRecording()) return;
  TolvekMarkDocumentDataChanged();
}

CTolvekDocumentWrapperRef::CTolvekDocumentWrapperRef(bool recording)
    : CQFTUlDocumentDataWrapperRef(TolvekDocumentDataLocation(), TolvekDocumentUndoName(), recording) {}
