#pragma once
// The document event watcher: made at load, on while the plug-in is loaded.
// It resets the plug-in's document settings for a new document (and for a
// file opened while no other open is in progress), keeps a record of every
// document being opened (nested opens, merges, references), refreshes the
// plug-in object's render-settings CRC and linear-workflow state, and
// forwards the begin and end of every host command to the plug-in object.

#include <ulvane/UlvaneEvents.h>

#include "Utilities/QFTUlOpenDocStack.h"

class CTolvekDocumentEventWatcher : public CUlvaneEventWatcher {
 public:
  void OnNewDocument(CUlvaneDoc& doc) override;
  void OnBeginOpenDocument(CUlvaneDoc& doc, const wchar_t* fileName, bool merge, bool reference) override;
  void OnEndOpenDocument(CUlvaneDoc& doc, const wchar_t* fileName, bool merge, bool reference) override;
  void OnBeginCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context) override;
  void OnEndCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context, int result) override;

  // True while the document's plug-in settings are as the document was made
  // or opened with; the plug-in writes its document data only when false.
  bool IsUnchanged() const { return m_unchanged; }
  void MarkChanged() { m_unchanged = false; }
  // Flags of the innermost open in progress; false when none is.
  bool TopIsMerge() const;
  bool TopIsReference() const;
  int OpenCount() const { return m_openDocuments.Count(); }

 private:
  // The render-settings CRC and linear workflow of the document, kept by the
  // plug-in object.
  static void RecordDocumentState(CUlvaneDoc& doc);

  CQFTUlOpenDocStack m_openDocuments;
  bool m_unchanged = true;
};
