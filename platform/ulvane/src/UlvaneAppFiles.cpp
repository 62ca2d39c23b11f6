// Opening and saving documents in the host's text format.

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneDocumentFile.h>
#include <ulvane/UlvaneEvents.h>
#include <ulvane/UlvaneFiles.h>
#include <ulvane/UlvanePlugIn.h>
#include <ulvane/UlvaneView.h>

namespace {
// Shifted as size_t: 268,435,456 bytes. The error text in OpenDocument spells the same limit as
// 256 MiB, so the two change together.
constexpr size_t kMaxDocumentBytes = size_t(256) << 20;
}

// Returns a document that m_docs owns, or null with the reason in `error`. The file is read before
// a document exists, so a failed read adds nothing to m_docs and sends no watcher event.
CUlvaneDoc* CUlvaneApp::OpenDocument(const std::string& pathIn, std::string& error) {
  const std::string path = UlvaneNormalizePath(pathIn);
  std::string text;
  if (!UlvaneReadSmallFile(path, text, kMaxDocumentBytes)) {
    error = "cannot read " + path + " (missing, unreadable or larger than 256 MiB)";
    return nullptr;
  }
  OpenStatusLines();
  // The document joins m_docs before it is filled, so a failed parse has to take it out again
  // through CloseDocument.
  m_docs.push_back(std::make_unique<CUlvaneDoc>());
  CUlvaneDoc* doc = m_docs.back().get();
  const std::wstring widePath = KV_Widen(path);
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnBeginOpenDocument(*doc, widePath.c_str(), false, false); });
  UlvaneDocumentViews views;
  std::string why;
  if (!UlvaneReadDocumentText(text, *doc, views, why)) {
    error = path + ": " + why;
    // A failed parse still sends the end event that answers the begin event, and sends it before
    // CloseDocument because the event passes a reference to the document.
    UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnEndOpenDocument(*doc, widePath.c_str(), false, false); });
    CloseDocument(doc);
    return nullptr;
  }
  doc->SetPathName(widePath);
  UlvaneReadPlugInData(*doc, CUlvaneFileReadOptions{});
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnEndOpenDocument(*doc, widePath.c_str(), false, false); });
  // Pairs each stored view with the size at the same index, width first, as SaveDocument pushes
  // them.
  for (size_t i = 0; i < views.views.size(); ++i) NewView(*doc, views.views[i], views.sizes[i].first, views.sizes[i].second);
  if (!m_active) SetActiveDoc(doc);
  // Comes last so that nothing the loading steps did leaves the new document marked as modified.
  doc->SetModified(false);
  return doc;
}

bool CUlvaneApp::SaveDocument(CUlvaneDoc& doc, const std::string& pathIn, std::string& error, int writeMode) {
  const std::string path = UlvaneNormalizePath(pathIn);
  const std::wstring widePath = KV_Widen(path);
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnBeginSaveDocument(doc, widePath.c_str()); });
  CUlvaneFileWriteOptions options;
  options.m_mode = writeMode;
  // Has to run before UlvaneWriteDocumentText, which makes the file's text from the document.
  UlvaneWritePlugInData(doc, options);
  UlvaneDocumentViews views;
  for (CUlvaneView* v : ViewsOf(&doc)) {
    views.views.push_back(v->MainViewport().View());
    views.sizes.emplace_back(v->Width(), v->Height());
  }
  const bool ok = UlvaneWriteFile(path, UlvaneWriteDocumentText(doc, views));
  if (!ok) error = "cannot write " + path;
  // Templates and autosaves are copies: the document keeps its own file.
  if (ok && writeMode != 3 && writeMode != 4) doc.SetPathName(widePath), doc.SetModified(false);
  // Sent after a failed write too; the event carries no result, which only the return value and
  // `error` tell.
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnEndSaveDocument(doc, widePath.c_str()); });
  return ok;
}
