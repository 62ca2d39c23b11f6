/*
 * Keeps the plug-in's settings and cached render state in step with documents being made and
 * opened. Begin and end notices push and pop a stack whose top describes the innermost open; the
 * same stack tells whether an open is the outermost one. RecordDocumentState then stores the
 * values against which later property changes are compared.
 */
#include "Shell/TolvekDocumentEventWatcher.h"

#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekDocument.h"
#include "Base/TolvekLinearWorkflow.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekRenderSettingsCRC.h"

void CTolvekDocumentEventWatcher::RecordDocumentState(CUlvaneDoc& doc) {
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  if (plugIn == nullptr) return;
  plugIn->SetRenderSettingsCRC(TolvekRenderSettingsCRC(doc.Properties().RenderSettings()));
  bool on = false;
  double gamma = 1.0;
  TolvekLinearWorkflowInfo(on, gamma);
  plugIn->SetLinearWorkflowOn(on);
  plugIn->SetLinearWorkflowGamma(gamma);
}

void CTolvekDocumentEventWatcher::OnNewDocument(CUlvaneDoc& doc) {
  TolvekChangeSettingsWithoutUndo([](CTolvekDocument& settings) {
    settings.SetToDefaults();
    return true;
  });
  // Set after the reset, so the flag ends up true whatever the reset did to it.
  m_unchanged = true;
  RecordDocumentState(doc);
}

void CTolvekDocumentEventWatcher::OnBeginOpenDocument(CUlvaneDoc& doc, const wchar_t* fileName, bool merge,
                                                      bool reference) {
  // Must run before the push, while an empty stack still means that this is the outermost open. A
  // merge keeps the settings of the document it goes into.
  if (m_openDocuments.Top() == nullptr && !merge) OnNewDocument(doc);
  m_openDocuments.Push(CQFTString(fileName != nullptr ? fileName : L""), merge, reference);
}

void CTolvekDocumentEventWatcher::OnEndOpenDocument(CUlvaneDoc& doc, const wchar_t*, bool, bool) {
  // An end without a recorded begin leaves the empty stack alone.
  if (m_openDocuments.Top() != nullptr) m_openDocuments.Pop();
  RecordDocumentState(doc);
}

bool CTolvekDocumentEventWatcher::TopIsMerge() const {
  const CQFTUlOpenDocStackItem* top = m_openDocuments.Top();
  return top != nullptr && top->m_merge;
}

bool CTolvekDocumentEventWatcher::TopIsReference() const {
  const CQFTUlOpenDocStackItem* top = m_openDocuments.Top();
  return top != nullptr && top->m_reference;
}

void CTolvekDocumentEventWatcher::OnBeginCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context) {
  (void)context;
  if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->OnBeginCommand(command);
}

void CTolvekDocumentEventWatcher::OnEndCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context,
                                               int result) {
  (void)context, (void)result;
  if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->OnEndCommand(command);
}
