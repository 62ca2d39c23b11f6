// Shaders by class name over an effects manager that records what it is
// asked to create and destroy.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <ui/TestControl.h>

#include "../../../../Libraries/Effects/Tests/Support/FakeShader.h"
#include "../../../../Libraries/Effects/Tests/Support/NullMgrEffects.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"

namespace {

using Orvex::Effects::IShader;

// Reports the class name it was made with, which lets the manager below name a shader in its log
// from the pointer alone.
class ClassShader : public Orvex::Effects::Testing::FakeShader {
 public:
  explicit ClassShader(std::string className) : className(std::move(className)) {}
  std::string GetClassName() override { return className; }
  std::string className;
};

// Knows the classes "Lambert" and "Mirror"; logs every creation and
// destruction with the class name.
class RecordingMgrEffects : public Orvex::Effects::Testing::NullMgrEffects {
 public:
  IShader* CreateShader(const std::string& name, Orvex::Result*) override {
    // Logged before the name is checked, so failed attempts show up in the log as well.
    log.push_back("create " + name);
    if (name != "Lambert" && name != "Mirror") return nullptr;
    // The manager owns the shader. The pointer it returns is valid until DestroyShader or the end
    // of the manager.
    live.push_back(std::make_unique<ClassShader>(name));
    return live.back().get();
  }
  IShader* CreateShader(const std::string& name) override { return CreateShader(name, nullptr); }
  void DestroyShader(IShader* shader) override {
    // The name is read first because the erase below deletes the shader. The shader has to be a
    // live one of this manager, since erase needs an element that was found.
    log.push_back("destroy " + shader->GetClassName());
    live.erase(std::find_if(live.begin(), live.end(), [&](const auto& s) { return s.get() == shader; }));
  }
  std::vector<std::string> log;
  std::vector<std::unique_ptr<ClassShader>> live;
};

using Log = std::vector<std::string>;

TEST(SetToShader, KeepsReplacesOrFailsWithOneMessage) {
  // The expected logs fix the order: a held shader of another class is destroyed before the new
  // one is created. A wanted class that cannot be made therefore leaves no shader at all, not the
  // old one.
  const struct {
    const char* held;  // class created first, or null
    const wchar_t* wanted;
    bool answer;
    Log log;  // after the first shader was made
    bool kept;
  } cases[] = {
      {"Lambert", L"Lambert", true, {}, true},
      {"Lambert", L"Mirror", true, {"destroy Lambert", "create Mirror"}, false},
      {nullptr, L"Mirror", true, {"create Mirror"}, false},
      {"Lambert", L"lambert", false, {"destroy Lambert", "create lambert"}, false},  // class names keep their case
      {nullptr, L"Nope", false, {"create Nope"}, false},
      {"Mirror", L"Nope", false, {"destroy Mirror", "create Nope"}, false},
  };
  const CTolvekPalvio session("/nonexistent/");  // not up: messages go to a message box
  for (const auto& c : cases) {
    RecordingMgrEffects manager;
    IShader* shader = c.held ? manager.CreateShader(c.held) : nullptr;
    IShader* const first = shader;
    // Drops the entry for the held shader, so the log shows only what SetToShader asked for.
    manager.log.clear();
    // The recorded boxes add up over the cases, so only the increase is checked: one box for a
    // failure, none for a success.
    const size_t boxes = ui::test::MessageBoxes().size();
    EXPECT_EQ(SetToShader(manager, session, shader, c.wanted), c.answer) << c.wanted;
    EXPECT_EQ(manager.log, c.log) << c.wanted;
    if (c.kept) {
      EXPECT_EQ(shader, first) << c.wanted;  // (a new one may reuse the old one's memory)
    }
    // SetToShader changes the caller's pointer, and after a failure it is null and does not point
    // to the destroyed shader.
    EXPECT_EQ(shader != nullptr, c.answer) << c.wanted;
    if (shader) {
      EXPECT_EQ(shader->GetClassName(), CQFTString(c.wanted).AsMBCSString());
    }
    // Shows that a replaced shader is really gone and not just forgotten by the caller.
    EXPECT_EQ(manager.live.size(), shader ? 1u : 0u) << c.wanted;
    const std::vector<ui::test::RecordedMessageBox> shown = ui::test::MessageBoxes();
    ASSERT_EQ(shown.size(), boxes + (c.answer ? 0 : 1)) << c.wanted;
    if (!c.answer) {
      EXPECT_EQ(shown.back().text,
                "SetToShader: Could not create a shader by name:" + std::string(CQFTString(c.wanted).AsMBCSString()) + "\n");
    }
  }
}

TEST(TolvekReleaseShader, DestroysAHeldShaderOnly) {
  RecordingMgrEffects manager;
  IShader* shader = nullptr;
  // A null pointer is accepted and the manager is not called.
  TolvekReleaseShader(manager, shader);
  EXPECT_EQ(manager.log, Log{});
  shader = manager.CreateShader("Mirror");
  TolvekReleaseShader(manager, shader);
  // The pointer is cleared along with the destruction, so releasing it again would do nothing.
  EXPECT_EQ(shader, nullptr);
  EXPECT_EQ(manager.log, (Log{"create Mirror", "destroy Mirror"}));
  EXPECT_TRUE(manager.live.empty());
}

TEST(TolvekUtilitySubNodeName, SixNamesAndEmptyElsewhere) {
  const struct {
    int index;
    const wchar_t* name;
  } cases[] = {{-1, L""},          {0, L"bp-reflected"},  {1, L"bp-refracted"}, {2, L"gi-material"},
               {3, L"bp-shadow"},  {4, L"bp-subsurface"}, {5, L"bp-base"},      {6, L""}};
  for (const auto& c : cases) {
    // Starts with other text, so the empty names expected for -1 and 6 show that the string is
    // overwritten even outside the range 0 to 5.
    CQFTString out(L"stale");
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(TolvekUtilitySubNodeName(out, c.index))), c.name) << c.index;
  }
}

}  // namespace
