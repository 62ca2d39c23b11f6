/*
 * Gives each document test a fresh host document, a change recorder and a temporary folder made on
 * first use, and builds the document files that tests open.
 */
#include "DocumentFixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/Support/LoadedPlugIn.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_loaded = ::testing::AddGlobalTestEnvironment(new LoadedPlugIn);

}  // namespace

void DocumentTest::SetUp() {
  doc = UlvaneApp().NewDocument();
  // Created after the document, so the new document's own events are not among the recorded
  // changes.
  recorder = new ChangeRecorder();
}

void DocumentTest::TearDown() {
  delete recorder;
  UlvaneApp().Reset();
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
}

std::string DocumentTest::Folder() {
  if (m_folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvek-document-XXXXXX").string();
    // Fills in the X's in place; on failure the folder stays empty and the next call tries again.
    if (mkdtemp(pattern.data()) != nullptr) m_folder = pattern;
  }
  return m_folder;
}

std::string DocumentTest::WriteDocumentFile(const std::string& name, const std::string& text) {
  const std::string path = Folder() + "/" + name;
  // The temporary stream closes at the end of the statement, so the file is complete before its
  // path is returned.
  std::ofstream(path) << "ulvane-document 1\n" << text;
  return path;
}

std::string PlugInDataLine(int recordVersion, const std::string& xml) {
  return "plugin-data " + KV_UuidToString(TolvekPlugInUuid()) + " archive chunk 0x40000000 1 0 int " +
         std::to_string(recordVersion) + " int 2 utf8 \"" + xml + "\" end-chunk\n";
}
