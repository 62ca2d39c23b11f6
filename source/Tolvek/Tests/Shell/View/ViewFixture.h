#pragma once
// The plug-in object loaded once for the whole program from the built
// layout (its display pipeline class registered as the module does, so the
// layout's display-mode file makes "Raytraced with Vaxil"), a host document
// per test with the plug-in's settings, and views of it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneView.h>
#include <ulvane/UlvaneViewWindow.h>

// A host command of a given name that records the answers its script gave.
class RecordingCommand : public CUlvaneTestCommand {
 public:
  explicit RecordingCommand(const wchar_t* name) : m_name(name) {}
  KV_UUID CommandUUID() const override { return KV_UuidFromString(L"0A0B0C0D-0000-4000-8000-000000000051"); }
  const wchar_t* EnglishCommandName() const override { return m_name; }
  result RunCommand(const CUlvaneCommandContext& context) override;
  // One line per run: its answers separated by blanks.
  std::vector<std::string> runs;

 private:
  const wchar_t* m_name;
};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A view of the document (a camera looking down at the origin).
  CUlvaneView* NewView(int width, int height);
  // The drawing calls of a view's pipeline as "name args" lines, only those
  // whose name is given.
  static std::vector<std::string> Calls(const CUlvaneDisplayPipeline& pipeline, const std::vector<std::string>& names);

  CUlvaneDoc* doc = nullptr;
};
