#pragma once
// The plug-in object loaded once for the whole program (over a copy-free
// use of the built layout), a host document per test, and a receiver that
// records every document-data-changed event with both settings
// (Base/SettingsRecorder.h).

#include <gtest/gtest.h>

#include <string>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/SettingsRecorder.h"

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A private folder for the test's files, removed afterwards.
  std::string Folder();
  // Writes a document file into the folder and answers its path.
  std::string WriteDocumentFile(const std::string& name, const std::string& text);

  CUlvaneDoc* doc = nullptr;
  ChangeRecorder* recorder = nullptr;

 private:
  std::string m_folder;
};

// The plug-in's data entry of a document file: the settings record as an
// archive literal with the given record version and XML text.
std::string PlugInDataLine(int recordVersion, const std::string& xml);
