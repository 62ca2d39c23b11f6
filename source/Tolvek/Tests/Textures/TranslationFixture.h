#pragma once
// The fixture of every translator test: the bench's session, a fresh test
// scene server over it, the console lines of the test, and the check that
// the test gives back every shader and texture it made: the live counts at
// its end (after its own objects are gone) equal those at its start.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/IConsole.h>

#include "../../../../Libraries/Effects/Tests/Support/ConsoleLines.h"
#include "TestSceneServer.h"
#include "TranslationSession.h"

class CUlMpxContent;
class CUlMpxTexture;
namespace Orvex {
namespace Effects {
class IShader;
}
}  // namespace Orvex

class TranslationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CTolvekTestSceneServer& Server() { return *m_server; }
  CTolvekPalvio* Session() { return m_session; }
  // A shader made by class name for the test; the test gives it back with
  // Release (or a translator does).
  Orvex::Effects::IShader* Create(const char* className);
  void Release(Orvex::Effects::IShader*& shader);
  // Console lines of the test at one level (Orvex::IConsole levels).
  std::vector<std::string> Lines(int level) const { return m_console.Lines(level); }
  std::vector<std::string> Errors() const { return Lines(Orvex::IConsole::kError); }
  std::vector<std::string> Warnings() const { return Lines(Orvex::IConsole::kWarning); }
  void ClearLines() { m_console.Clear(); }

 private:
  CTolvekPalvio* m_session = nullptr;
  std::unique_ptr<CTolvekTestSceneServer> m_server;
  TranslationLiveCounts m_start;
  ConsoleLines m_console;
};

// A new host texture content of a type with the type's defaults (the render
// kit's factory), owned by the caller.
std::unique_ptr<CUlMpxTexture> NewTextureContent(const KV_UUID& type);
