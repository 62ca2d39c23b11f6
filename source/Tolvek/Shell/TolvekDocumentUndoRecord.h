#pragma once
// One undo record "<plug-in name> document" on the active document around
// changes of the plug-in's document settings; ended when the guard goes,
// also when a change throws. Without an active document nothing is begun.

class CUlvaneDoc;

class CTolvekDocumentUndoRecord {
 public:
  CTolvekDocumentUndoRecord();
  ~CTolvekDocumentUndoRecord();
  CTolvekDocumentUndoRecord(const CTolvekDocumentUndoRecord&) = delete;
  CTolvekDocumentUndoRecord& operator=(const CTolvekDocumentUndoRecord&) = delete;

 private:
  CUlvaneDoc* m_doc;
  unsigned int m_serial = 0;
};
