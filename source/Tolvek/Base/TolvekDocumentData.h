#pragma once
// Where the plug-in's document settings live and how they are changed:
// the plug-in object's location holds the active document's record; a
// temporary location stands for any other record; the shared wrapper and its
// references hand out access with snapshots and undo (Utilities/QFTUlDocumentData.h).

#include "Base/TolvekEntityUserData.h"
#include "Utilities/QFTUlDocumentData.h"

class CTolvekDocument;
class CTolvekDocumentDataLocation;

using CTolvekDocumentDataLocationBase = CQFTUlDocumentDataLocation<CTolvekEntityUserData>;

// The name of the undo records of settings changes: the plug-in's name
// followed by "_document".
const CQFTString& TolvekDocumentUndoName();

// What the settings reach of the plug-in object, through its interface
// (Base/ITolvekPlugIn.cpp defines them): its location (made on first
// use), its document watcher's mark that the settings changed and the event
// machine's document-data-changed event; null and nothing without a plug-in
// object.
CTolvekDocumentDataLocation* TolvekDocumentDataLocation();
void TolvekMarkDocumentDataChanged();
void TolvekAnnounceDocumentDataChanged(const CTolvekDocument& old, const CTolvekDocument& now);

// The active document's record, owned by the plug-in object. Undo and redo
// of a settings change announce the change (old and restored settings).
class CTolvekDocumentDataLocation : public CTolvekDocumentDataLocationBase {
 public:
  CTolvekDocumentDataLocation();
  CTolvekEntityUserData* GetData() override { return &m_data; }
  bool OnUndoData(CUlvaneDoc& doc, const CUlvaneCommand* command, bool undo, unsigned int serial,
                  CTolvekEntityUserData& current, CTolvekEntityUserData& restored) override;
  void AfterUndoData(CUlvaneDoc&, const CUlvaneCommand*, bool, unsigned int, CTolvekEntityUserData&,
                     CTolvekEntityUserData&) override {}

 private:
  CTolvekEntityUserData m_data;
};

// A record the location does not own (its uuid is the plug-in's location's).
class CTolvekTempDocumentDataLocation : public CTolvekDocumentDataLocationBase {
 public:
  explicit CTolvekTempDocumentDataLocation(CTolvekEntityUserData* data);
  CTolvekEntityUserData* GetData() override { return m_data; }
  bool OnUndoData(CUlvaneDoc&, const CUlvaneCommand*, bool, unsigned int, CTolvekEntityUserData&,
                  CTolvekEntityUserData&) override {
    return false;
  }
  void AfterUndoData(CUlvaneDoc&, const CUlvaneCommand*, bool, unsigned int, CTolvekEntityUserData&,
                     CTolvekEntityUserData&) override {}

 private:
  CTolvekEntityUserData* m_data;
};

class CTolvekDocumentWrapper : public CQFTUlDocumentDataWrapper<CTolvekEntityUserData> {
 public:
  // The shared wrapper (made by the first reference).
  CTolvekDocumentWrapper(CTolvekDocumentDataLocationBase* location, const CQFTString& undoName, bool recording);
  // A wrapper of its own over a temporary location: it takes no snapshot,
  // records no undo step and does not mark the document's settings changed.
  explicit CTolvekDocumentWrapper(CTolvekDocumentDataLocationBase* location);
  int Kind() const { return 5; }

 protected:
  // Clears the document watcher's unchanged flag, so that the settings are
  // saved with the document from now on.
  void OnFirstChange() override;
  CQFTString DefaultUndoName() const override { return TolvekDocumentUndoName(); }
};

// One use of the shared wrapper over the plug-in object's location.
class CTolvekDocumentWrapperRef : public CQFTUlDocumentDataWrapperRef<CTolvekDocumentWrapper, CTolvekEntityUserData> {
 public:
  explicit CTolvekDocumentWrapperRef(bool recording);
  CTolvekDocumentWrapper* Wrapper() const { return Shared(); }
};
