// Commands run from scripts, with their options read from the script words.

#include "HostFixture.h"

#include <ulvane/UlvaneCommand.h>

namespace {
// Asks like a render-control command: two toggles, Enter to finish.
class ToggleCommand : public CUlvaneCommand {
 public:
  KV_UUID CommandUUID() const override { return KV_UuidFromString("0A0B0C0D-0001-4000-8000-000000000001"); }
  const wchar_t* EnglishCommandName() const override { return L"TestToggles"; }
  // The options are bound to the members by pointer, so GetOption stores each value itself and the
  // loop only goes round for the next word. Enter ends the loop with success. Any other answer,
  // such as a bad value or the end of the script, leaves early and makes RunScript return false.
  result RunCommand(const CUlvaneCommandContext& context) override {
    CUlvaneGetOption get;
    get.SetCommandPrompt(L"Toggles");
    get.AddCommandOptionToggle(L"Render", L"No", L"Yes", render, &render);
    get.AddCommandOptionToggle(L"Locked", L"No", L"Yes", locked, &locked);
    get.AddCommandOptionNumber(L"Passes", &passes, nullptr, true, 1, 1024);
    get.AddCommandOptionColor(L"Color", &color);
    // Without this, Enter would not count as an answer, and the loop has no other way to finish
    // successfully.
    get.AcceptNothing(true);
    for (;;) {
      const CUlvaneGet::result r = get.GetOption();
      if (r == CUlvaneGet::option) {
        picked.push_back(KV_Narrow(get.Option()->m_english_option_name));
        continue;
      }
      if (r == CUlvaneGet::nothing) break;
      return nothing;
    }
    sawDocument = context.Document() == UlvaneApp().ActiveDoc();
    return success;
  }
  // These starting values are what a cancelled script must leave in place: in the table below, a
  // refused 5000 still expects 10 passes. sawDocument turns true only when the command runs to its
  // end.
  bool render = true, locked = false, sawDocument = false;
  double passes = 10;
  KV_Color color;
  std::vector<std::string> picked;
};
}  // namespace

class CommandTest : public HostTest {};

TEST_F(CommandTest, ScriptWordsPickOptionsAndValues) {
  // Values are read by the kind of option. A toggle takes the next word if it is one of its values
  // and flips otherwise, so Locked given twice goes from false to true and back. Command names
  // match without the underscore and in any case.
  struct Case {
    const wchar_t* script;
    bool ok;
    bool render, locked;
    double passes;
    KV_Color color = KV_Color();
  } cases[] = {
      {L"_TestToggles _Render _No _Enter", true, false, false, 10},
      {L"_TestToggles _Locked _Yes _Render _Yes _Enter", true, true, true, 10},
      {L"testtoggles _Locked _Locked _Enter", true, true, false, 10},  // no value: flips twice
      {L"_TestToggles _Passes 64 _Enter", true, true, false, 64},
      {L"_TestToggles _Passes 5000 _Enter", false, true, false, 10},  // out of range: cancel
      {L"_TestToggles _Render _Yes", false, true, false, 10},         // the script ran out: cancel
      {L"_TestToggles _Bogus _Enter", false, true, false, 10},
      {L"_TestToggles _Color 255,128,0 _Enter", true, true, false, 10, KV_Color(255, 128, 0)},
      {L"_TestToggles _Color 256,0,0 _Enter", false, true, false, 10},  // component out of range
      {L"_TestToggles _Color 1,2 _Enter", false, true, false, 10},      // too few components
      {L"_TestToggles _Color 1,2,3,4 _Enter", false, true, false, 10},  // too many
      {L"_TestToggles _Color -1,2,3 _Enter", false, true, false, 10},
  };
  for (const Case& c : cases) {
    // A new command for each case brings back the starting values. It leaves the command list at
    // the end of the pass, so the next one can take the same name.
    ToggleCommand command;
    UlvaneApp().NewDocument();
    EXPECT_EQ(UlvaneApp().RunScript(c.script), c.ok) << KV_Narrow(c.script);
    EXPECT_EQ(command.render, c.render) << KV_Narrow(c.script);
    EXPECT_EQ(command.locked, c.locked) << KV_Narrow(c.script);
    EXPECT_EQ(command.passes, c.passes) << KV_Narrow(c.script);
    EXPECT_TRUE(command.color == c.color) << KV_Narrow(c.script);
    if (c.ok) {
      EXPECT_TRUE(command.sawDocument);
    }
    // Holds after failures too: words left behind a refused one, such as the Enter after Bogus,
    // must not be read by the next script.
    EXPECT_TRUE(UlvaneScriptWords().empty());
  }
}

TEST_F(CommandTest, CommandsAreAnnouncedToWatchersAndUnknownOnesReported) {
  ToggleCommand command;
  RecordingWatcher watcher;
  EXPECT_EQ(UlvaneApp().ActiveCommand(), nullptr);
  // The empty line between the two commands is skipped, so it adds no notice and does not make the
  // script fail.
  EXPECT_TRUE(UlvaneApp().RunScript(L"_TestToggles _Enter\n\n_TestToggles _Enter"));
  EXPECT_EQ(watcher.notices, (std::vector<std::string>{"begin TestToggles (active)", "end TestToggles 0", "begin TestToggles (active)",
                                                        "end TestToggles 0"}));
  EXPECT_EQ(UlvaneApp().ActiveCommand(), nullptr);
  // The words after the name are printf conversions, so a message that used the script text as its
  // format would go wrong here.
  EXPECT_FALSE(UlvaneApp().RunScript(L"_NoSuchCommand %s%n"));
  EXPECT_NE(UlvaneApp().CommandLineText().find(L"Unknown command: _NoSuchCommand"), std::wstring::npos);
}

TEST_F(CommandTest, CommandsLeaveTheListWhenDestroyed) {
  {
    ToggleCommand command;
    EXPECT_EQ(UlvaneFindCommand(L"_testtoggles"), &command);
  }
  // The inner scope has destroyed the command by now. An entry left in the list would point to a
  // dead object.
  EXPECT_EQ(UlvaneFindCommand(L"TestToggles"), nullptr);
}
