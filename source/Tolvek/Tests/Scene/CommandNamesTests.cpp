// The save, view-capture and print tests compare English names with regard
// to case.

#include <gtest/gtest.h>

#include <ulvane/UlvaneCommand.h>

#include "Scene/TolvekCommandNames.h"

namespace {

// Supplies a chosen English name to the three tests. The UUID is the same for every instance, so
// the name is all that tells one command from another.
class NamedCommand : public CUlvaneTestCommand {
 public:
  // Keeps the pointer without copying the text, so the name must outlive the command; the string
  // literals of the table do.
  explicit NamedCommand(const wchar_t* name) : m_name(name) {}
  KV_UUID CommandUUID() const override { return KV_UUID(); }
  const wchar_t* EnglishCommandName() const override { return m_name; }
  result RunCommand(const CUlvaneCommandContext&) override { return success; }

 private:
  const wchar_t* m_name;
};

// A trailing space or one changed letter case is enough to miss, and an empty or null name must
// match none of the three.
TEST(TolvekCommandNames, ExactNamesOnly) {
  const struct {
    const wchar_t* name;
    bool save, capture, print;
  } cases[] = {
      {L"Save", true, false, false},
      {L"SaveAs", true, false, false},
      {L"IncrementalSave", true, false, false},
      {L"SaveSmall", true, false, false},
      {L"SaveAsTemplate", true, false, false},
      {L"Autosave", true, false, false},
      {L"save", false, false, false},
      {L"AutoSave", false, false, false},
      {L"SaveAs ", false, false, false},
      {L"Export", false, false, false},
      {L"ViewCaptureToFile", false, true, false},
      {L"ViewCaptureToClipboard", false, true, false},
      {L"viewcapturetofile", false, false, false},
      {L"Print", false, false, true},
      {L"PRINT", false, false, false},
      {L"", false, false, false},
      {nullptr, false, false, false},
  };
  for (const auto& c : cases) {
    const NamedCommand command(c.name);
    // An empty name and a null one both print as nothing, so a failure message adds "(null)" to
    // tell them apart.
    const char* shown = c.name ? "" : "(null)";
    EXPECT_EQ(TolvekIsSaveCommand(command), c.save) << (c.name ? c.name : L"") << shown;
    EXPECT_EQ(TolvekIsViewCaptureCommand(command), c.capture) << (c.name ? c.name : L"") << shown;
    EXPECT_EQ(TolvekIsPrintCommand(command), c.print) << (c.name ? c.name : L"") << shown;
  }
}

}  // namespace
