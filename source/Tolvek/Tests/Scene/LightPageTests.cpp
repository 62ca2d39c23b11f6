// The light properties page: what it shows for the selected lights, what
// each control event writes to them (in one undo step, never to locked or
// referenced lights), and its scripted form.

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneObject.h>
#include <ulvane/UlvaneView.h>

#include "LightTableFixture.h"
#include "Scene/TolvekPropertiesLightPage.h"

namespace {

using Page = CTolvekPropertiesLightPage;

KV_Light MakeLight(KV_Light::Style style, double intensity) {
  KV_Light light;
  light.m_style = style;
  light.m_intensity = intensity;
  return light;
}

// A spot light whose intensity, shadow intensity and hardness are all 0.5.
KV_Light HalfwaySpot() {
  KV_Light spot = MakeLight(KV_Light::world_spot_light, 0.5);
  spot.m_shadow_intensity = 0.5;
  spot.SetHotSpot(0.5);
  return spot;
}

class LightPageTest : public LightTableTest {
 protected:
  CUlvaneLight* AddSelected(const KV_Light& light, bool locked = false, bool reference = false) {
    CUlvaneObjectAttributes attributes;
    attributes.m_locked = locked;
    attributes.m_reference = reference;
    CUlvaneLight* added = doc->AddLight(light, &attributes);
    if (added) added->Select(true);
    return added;
  }
  const KV_Light& LightAt(const CUlvaneLight* light) const { return doc->LightTable().Light(light->LightIndex())->Light(); }
  // Runs the scripted form on the selection with these answers.
  int RunScript(const std::vector<std::wstring>& words) {
    UlvaneScriptWords().assign(words.begin(), words.end());
    const int result = page.RunScript(doc->SelectedObjects());
    UlvaneScriptWords().clear();
    return result;
  }
  Page page;
};

TEST_F(LightPageTest, DifferingIntensitiesShowEmptyAndOneEditSetsBothInOneUndoStep) {
  CUlvaneLight* a = AddSelected(MakeLight(KV_Light::world_point_light, 0.5));
  CUlvaneLight* b = AddSelected(MakeLight(KV_Light::world_point_light, 0.7));
  ASSERT_TRUE(a && b);
  page.UpdatePage();
  EXPECT_EQ(page.LightIndexes(), (std::vector<int>{a->LightIndex(), b->LightIndex()}));
  EXPECT_EQ(page.m_editIntensity.Text(), L"");
  const int records = doc->UndoRecordCount();

  page.m_editIntensity.SetText(L"60");
  page.OnEditLostFocus(Page::kIntensityEdit);
  EXPECT_DOUBLE_EQ(LightAt(a).m_intensity, 0.6);
  EXPECT_DOUBLE_EQ(LightAt(b).m_intensity, 0.6);
  EXPECT_EQ(doc->UndoRecordCount(), records + 1);
  EXPECT_EQ(doc->UndoDescription(), Page::kUndoDescription);
  EXPECT_EQ(page.m_editIntensity.Text(), L"60");  // the page shows the new common value

  ASSERT_TRUE(doc->Undo());
  EXPECT_DOUBLE_EQ(LightAt(a).m_intensity, 0.5);
  EXPECT_DOUBLE_EQ(LightAt(b).m_intensity, 0.7);
}

TEST_F(LightPageTest, HardnessIsOfferedOnlyWithASpotLight) {
  const struct {
    KV_Light::Style second;
    bool enabled;
  } cases[] = {{KV_Light::world_spot_light, true}, {KV_Light::world_point_light, false}};
  for (const auto& c : cases) {
    doc = UlvaneApp().NewDocument();
    UlvaneApp().SetActiveDoc(doc);
    ASSERT_TRUE(AddSelected(MakeLight(KV_Light::world_point_light, 1)) && AddSelected(MakeLight(c.second, 1)));
    Page fresh;
    fresh.UpdatePage();
    EXPECT_EQ(fresh.m_editHardness.enabled, c.enabled);
    EXPECT_EQ(fresh.m_sliderHardness.enabled, c.enabled);
    EXPECT_EQ(fresh.m_labelHardnessEnabled, c.enabled);
  }
}

// What the page shows for one value or for values that differ.
TEST_F(LightPageTest, SharedValuesAreShownAndDifferingOnesVary) {
  KV_Light first = MakeLight(KV_Light::world_spot_light, 1);
  first.m_diffuse = KV_Color(255, 0, 0);
  first.m_shadow_intensity = 0.29;
  first.SetHotSpot(0.5);
  CUlvaneLight* a = AddSelected(first);
  CUlvaneLight* b = AddSelected(first);
  ASSERT_TRUE(a && b);
  page.UpdatePage();
  EXPECT_EQ(page.m_btnOn.state, 1);
  EXPECT_TRUE(page.m_btnColor.color == KV_Color(255, 0, 0));
  EXPECT_EQ(page.m_btnColor.text, L"");
  EXPECT_TRUE(page.m_btnColor.suppressText);
  EXPECT_EQ(page.m_editShadowIntensity.Text(), L"29");
  EXPECT_EQ(page.m_sliderShadowIntensity.position, 29);
  EXPECT_EQ(page.m_editHardness.Text(), L"50");
  EXPECT_EQ(page.m_editSoftness.Text(), L"0");
  EXPECT_EQ(page.m_sliderShadowIntensity.maximum, 100);

  KV_Light second = first;
  second.m_bOn = false;
  second.m_diffuse = KV_Color(0, 0, 255);
  second.m_shadow_intensity = 0.4;
  second.SetHotSpot(0.7);
  ASSERT_TRUE(doc->LightTable().ModifyLight(second, b->LightIndex(), true, 0));
  { CTolvekUlvaneLightWrapper(LightAt(b)).SetShadowSoftness(20); }
  page.UpdatePage();
  EXPECT_EQ(page.m_btnOn.state, 2);
  EXPECT_EQ(page.m_btnColor.text, L"varies");
  EXPECT_FALSE(page.m_btnColor.suppressText);
  for (const auto* field : {&page.m_sliderShadowIntensity, &page.m_sliderHardness, &page.m_sliderSoftness})
    EXPECT_EQ(field->variesText, L"varies");
  for (const auto* field : {&page.m_editShadowIntensity, &page.m_editHardness, &page.m_editSoftness})
    EXPECT_EQ(field->Text(), L"");
  // The sliders stand at a default light's values.
  EXPECT_EQ(page.m_sliderShadowIntensity.position, TolvekLightPagePercent(KV_Light().m_shadow_intensity));
  EXPECT_EQ(page.m_sliderSoftness.position, 0);
}

// Values are clamped to 0..100 before they are shown in percent; a slider
// stops at its end.
TEST_F(LightPageTest, PercentFieldsShowTheClampedValue) {
  const struct {
    double value;
    const wchar_t* shown;
    int slider;
  } cases[] = {{1.0, L"100", 100}, {1.5, L"150", 100}, {150.0, L"10000", 100}, {200.0, L"10000", 100},
               {0.0, L"0", 0},     {-0.2, L"0", 0},     {0.29, L"29", 29},       {0.575, L"57", 57}};
  CUlvaneLight* light = AddSelected(KV_Light());
  ASSERT_NE(light, nullptr);
  for (const auto& c : cases) {
    KV_Light changed = LightAt(light);
    changed.m_shadow_intensity = c.value;
    changed.m_intensity = c.value;
    ASSERT_TRUE(doc->LightTable().ModifyLight(changed, light->LightIndex(), true, 0));
    page.UpdatePage();
    EXPECT_EQ(page.m_editShadowIntensity.Text(), c.shown) << c.value;
    EXPECT_EQ(page.m_editIntensity.Text(), c.shown) << c.value;
    EXPECT_EQ(page.m_sliderShadowIntensity.position, c.slider) << c.value;
  }
}

// Leaving a field as the page showed it, or a slider where the page put
// it, writes nothing: an intensity of 2.0 stays 2.0.
TEST_F(LightPageTest, UneditedFieldsAndUnmovedSlidersWriteNothing) {
  KV_Light bright = MakeLight(KV_Light::world_spot_light, 2.0);
  bright.m_shadow_intensity = 1.5;
  bright.SetHotSpot(0.555);
  CUlvaneLight* a = AddSelected(bright);
  CUlvaneLight* b = AddSelected(bright);
  ASSERT_TRUE(a && b);
  page.UpdatePage();
  watcher.modified.clear();
  const int records = doc->UndoRecordCount();
  for (int control : {Page::kIntensityEdit, Page::kShadowIntensityEdit, Page::kHardnessEdit, Page::kSoftnessEdit})
    page.OnEditLostFocus(control);
  for (int control : {Page::kShadowIntensitySlider, Page::kHardnessSlider, Page::kSoftnessSlider})
    page.OnHScroll(control);
  for (const CUlvaneLight* light : {a, b}) {
    EXPECT_DOUBLE_EQ(LightAt(light).m_intensity, 2.0);
    EXPECT_DOUBLE_EQ(LightAt(light).m_shadow_intensity, 1.5);
    EXPECT_DOUBLE_EQ(LightAt(light).m_hotspot, bright.m_hotspot);
  }
  EXPECT_TRUE(watcher.modified.empty());
  EXPECT_EQ(doc->UndoRecordCount(), records);

  // Typed back to what it showed: still nothing; a new number is written.
  page.m_editIntensity.SetText(L"200");
  page.OnEditLostFocus(Page::kIntensityEdit);
  EXPECT_TRUE(watcher.modified.empty());
  page.m_editIntensity.SetText(L"90");
  page.OnEditLostFocus(Page::kIntensityEdit);
  EXPECT_DOUBLE_EQ(LightAt(a).m_intensity, 0.9);
  EXPECT_DOUBLE_EQ(LightAt(b).m_intensity, 0.9);
  EXPECT_DOUBLE_EQ(LightAt(a).m_shadow_intensity, 1.5);  // the other fields stay
}

// A value the lights have already, entered again (the on box set as it is,
// a colour picked again, a number typed in another form), writes nothing:
// no undo step that does nothing, no redraw, no softness data. Beside a
// light that differs, only that light is written, in one undo step.
TEST_F(LightPageTest, AValueTheLightsHaveAlreadyWritesNothing) {
  KV_Light spot = HalfwaySpot();
  spot.m_diffuse = KV_Color(10, 20, 30);
  CUlvaneLight* light = AddSelected(spot);
  ASSERT_NE(light, nullptr);
  CUlvaneView* view = UlvaneApp().NewView(*doc, KV_3dmView(), 64, 48);
  ASSERT_NE(view, nullptr);
  const struct {
    const char* name;
    int control;
    std::function<void(Page&)> enter;
  } cases[] = {
      {"on", Page::kOnCheckBox, [](Page& p) { p.m_btnOn.state = 1; }},
      {"colour", Page::kColorButton, [](Page& p) { p.m_btnColor.color = KV_Color(10, 20, 30); }},
      {"intensity", Page::kIntensityEdit, [](Page& p) { p.m_editIntensity.SetText(L"050"); }},
      {"hardness", Page::kHardnessEdit, [](Page& p) { p.m_editHardness.SetText(L" 50"); }},
      {"softness", Page::kSoftnessEdit, [](Page& p) { p.m_editSoftness.SetText(L"00"); }},
  };
  const auto act = [&](int control) {
    if (control == Page::kOnCheckBox || control == Page::kColorButton)
      page.OnButtonClicked(control);
    else
      page.OnEditLostFocus(control);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page.UpdatePage();
    watcher.modified.clear();
    const int records = doc->UndoRecordCount(), redraws = view->RedrawRequests();
    c.enter(page);
    act(c.control);
    EXPECT_TRUE(watcher.modified.empty());
    EXPECT_EQ(doc->UndoRecordCount(), records);
    EXPECT_EQ(view->RedrawRequests(), redraws);
    EXPECT_FALSE(HasUserData(LightAt(light)));
  }

  KV_Light other = spot;
  other.m_diffuse = KV_Color(1, 2, 3);
  CUlvaneLight* differing = AddSelected(other);
  ASSERT_NE(differing, nullptr);
  page.UpdatePage();
  watcher.modified.clear();
  const int records = doc->UndoRecordCount();
  page.m_btnColor.color = KV_Color(10, 20, 30);
  act(Page::kColorButton);
  EXPECT_EQ(watcher.modified, std::vector<int>{differing->LightIndex()});
  EXPECT_EQ(doc->UndoRecordCount(), records + 1);
  ASSERT_TRUE(doc->Undo());
  EXPECT_TRUE(LightAt(differing).m_diffuse == KV_Color(1, 2, 3));
  EXPECT_TRUE(LightAt(light).m_diffuse == KV_Color(10, 20, 30));
}

// Every control event changes the editable lights and never a locked or
// referenced one.
struct ControlCase {
  const char* name;
  int control;
  std::function<void(Page&)> enter;  // what the user does before the event
  std::function<bool(const KV_Light&, int softness)> changed;
};
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }


// What the user does to the control, then the event it sends.
void Act(Page& page, const ControlCase& c) {
  c.enter(page);
  if (c.control == Page::kOnCheckBox || c.control == Page::kColorButton)
    page.OnButtonClicked(c.control);
  else if (c.control == Page::kShadowIntensitySlider || c.control == Page::kSoftnessSlider ||
           c.control == Page::kHardnessSlider)
    page.OnHScroll(c.control);
  else
    page.OnEditLostFocus(c.control);
}

class LightPageControlTest : public LightPageTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(LightPageControlTest, ChangesOnlyEditableLights) {
  const ControlCase& c = GetParam();
  KV_Light spot = MakeLight(KV_Light::world_spot_light, 1);
  CUlvaneLight* editable = AddSelected(spot);
  CUlvaneLight* locked = AddSelected(spot, true, false);
  CUlvaneLight* reference = AddSelected(spot, false, true);
  ASSERT_TRUE(editable && locked && reference);
  page.UpdatePage();
  Act(page, c);
  EXPECT_TRUE(c.changed(LightAt(editable), Softness(*doc->LightTable().Light(editable->LightIndex()))));
  for (const CUlvaneLight* untouched : {locked, reference}) {
    EXPECT_FALSE(c.changed(LightAt(untouched), Softness(*doc->LightTable().Light(untouched->LightIndex()))));
    EXPECT_FALSE(HasUserData(LightAt(untouched)));
  }
  // One replacement of the editable light, none of the others.
  EXPECT_EQ(watcher.modified, std::vector<int>{editable->LightIndex()});
}

const ControlCase kControlCases[] = {
    {"On", Page::kOnCheckBox, [](Page& p) { p.m_btnOn.state = 0; },
     [](const KV_Light& l, int) { return !l.m_bOn; }},
    {"Color", Page::kColorButton, [](Page& p) { p.m_btnColor.color = KV_Color(1, 2, 3); },
     [](const KV_Light& l, int) { return l.m_diffuse == KV_Color(1, 2, 3); }},
    {"Intensity", Page::kIntensityEdit, [](Page& p) { p.m_editIntensity.SetText(L"25"); },
     [](const KV_Light& l, int) { return l.m_intensity == 0.25; }},
    {"ShadowIntensity", Page::kShadowIntensityEdit, [](Page& p) { p.m_editShadowIntensity.SetText(L"30"); },
     [](const KV_Light& l, int) { return l.m_shadow_intensity == 0.3; }},
    {"Hardness", Page::kHardnessEdit, [](Page& p) { p.m_editHardness.SetText(L"40"); },
     [](const KV_Light& l, int) { return l.m_hotspot == 0.4; }},
    {"Softness", Page::kSoftnessEdit, [](Page& p) { p.m_editSoftness.SetText(L"15"); },
     [](const KV_Light&, int softness) { return softness == 15; }},
    {"ShadowIntensitySlider", Page::kShadowIntensitySlider, [](Page& p) { p.m_sliderShadowIntensity.position = 70; },
     [](const KV_Light& l, int) { return l.m_shadow_intensity == 0.7; }},
    {"SoftnessSlider", Page::kSoftnessSlider, [](Page& p) { p.m_sliderSoftness.position = 40; },
     [](const KV_Light&, int softness) { return softness == 40; }},
};

INSTANTIATE_TEST_SUITE_P(Controls, LightPageControlTest, ::testing::ValuesIn(kControlCases),
                         [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST_F(LightPageTest, DraggingTheSoftnessSliderStoresItOnceOnEveryLight) {
  CUlvaneLight* a = AddSelected(KV_Light());
  CUlvaneLight* b = AddSelected(KV_Light());
  ASSERT_TRUE(a && b);
  { CTolvekUlvaneLightWrapper(LightAt(a)).SetShadowSoftness(10); }
  watcher.modified.clear();
  page.UpdatePage();
  EXPECT_EQ(page.m_sliderSoftness.variesText, L"varies");
  page.m_sliderSoftness.position = 40;
  page.OnHScroll(Page::kSoftnessSlider);
  EXPECT_EQ(page.m_editSoftness.Text(), L"40");
  EXPECT_EQ(page.m_sliderSoftness.variesText, L"");
  EXPECT_EQ(Softness(*doc->LightTable().Light(a->LightIndex())), 40);
  EXPECT_EQ(Softness(*doc->LightTable().Light(b->LightIndex())), 40);
  EXPECT_EQ(watcher.modified, (std::vector<int>{a->LightIndex(), b->LightIndex()}));
  // The slider where the edit already stands: nothing to do.
  page.OnHScroll(Page::kSoftnessSlider);
  EXPECT_EQ(watcher.modified.size(), 2u);
}

// Leaving an empty ("varies") or unreadable field changes nothing.
TEST_F(LightPageTest, AnEmptyOrUnreadableFieldChangesNothing) {
  CUlvaneLight* a = AddSelected(MakeLight(KV_Light::world_point_light, 0.5));
  CUlvaneLight* b = AddSelected(MakeLight(KV_Light::world_point_light, 0.7));
  ASSERT_TRUE(a && b);
  page.UpdatePage();
  const int records = doc->UndoRecordCount();
  for (const wchar_t* text : {L"", L"  ", L"6o", L"99999999999"}) {
    page.m_editIntensity.SetText(text);
    page.OnEditLostFocus(Page::kIntensityEdit);
  }
  EXPECT_DOUBLE_EQ(LightAt(a).m_intensity, 0.5);
  EXPECT_DOUBLE_EQ(LightAt(b).m_intensity, 0.7);
  EXPECT_TRUE(watcher.modified.empty());
  EXPECT_EQ(doc->UndoRecordCount(), records);
}

// A typed number is refused only where it is unsound: a field with a
// slider takes its slider's range, 0..100; the intensity any number from 0
// up (a light brighter than 100 percent is sound, and shows as typed).
// Refused, nothing reaches a light and the field shows the lights again.
TEST_F(LightPageTest, TypedNumbersAreRefusedOnlyWhereUnsound) {
  const struct {
    int control;
    const wchar_t* typed;
    bool taken;
  } cases[] = {
      {Page::kIntensityEdit, L"-5", false},       {Page::kIntensityEdit, L"101", true},
      {Page::kIntensityEdit, L"250", true},       {Page::kIntensityEdit, L"100", true},
      {Page::kShadowIntensityEdit, L"-1", false}, {Page::kShadowIntensityEdit, L"0", true},
      {Page::kShadowIntensityEdit, L"101", false}, {Page::kHardnessEdit, L"150", false},
      {Page::kSoftnessEdit, L"101", false},       {Page::kSoftnessEdit, L"-20", false},
      {Page::kSoftnessEdit, L"100", true},
  };
  const KV_Light spot = HalfwaySpot();
  CUlvaneLight* light = AddSelected(spot);
  ASSERT_NE(light, nullptr);
  { CTolvekUlvaneLightWrapper(LightAt(light)).SetShadowSoftness(50); }
  for (const auto& c : cases) {
    ASSERT_TRUE(doc->LightTable().ModifyLight(spot, light->LightIndex(), true, 0));
    { CTolvekUlvaneLightWrapper(LightAt(light)).SetShadowSoftness(50); }
    page.UpdatePage();
    watcher.modified.clear();
    const int records = doc->UndoRecordCount();
    page.EditOf(c.control)->SetText(c.typed);
    page.OnEditLostFocus(c.control);
    const KV_Light& now = LightAt(light);
    const double values[] = {now.m_intensity, now.m_shadow_intensity, now.m_hotspot, Softness(*light) / 100.0};
    const int written = static_cast<int>(std::count_if(std::begin(values), std::end(values),
                                                       [](double value) { return value != 0.5; }));
    EXPECT_EQ(written, c.taken ? 1 : 0) << c.typed;
    EXPECT_EQ(doc->UndoRecordCount(), records + (c.taken ? 1 : 0)) << c.typed;
    // Taken, the lights have the number and the field shows it back.
    EXPECT_EQ(page.EditOf(c.control)->Text(), c.taken ? c.typed : L"50") << c.typed;
    if (!c.taken) {
      EXPECT_TRUE(watcher.modified.empty()) << c.typed;
    }
  }
  // 250 percent is a light at 2.5.
  page.m_editIntensity.SetText(L"250");
  page.OnEditLostFocus(Page::kIntensityEdit);
  EXPECT_DOUBLE_EQ(LightAt(light).m_intensity, 2.5);
}

// A slider move (a drag's steps, then its end) writes the lights at each
// step and becomes one undo step when it ends, which undo takes back whole.
TEST_F(LightPageTest, ASliderMoveIsWrittenAsItGoesAndRecordedOnceAtItsEnd) {
  ASSERT_TRUE(AddSelected(HalfwaySpot()) && AddSelected(HalfwaySpot()));
  for (int control : {Page::kShadowIntensitySlider, Page::kHardnessSlider, Page::kSoftnessSlider}) {
    SCOPED_TRACE(control);
    CTolvekPageSlider& slider = *page.SliderOf(control);
    // Where the page puts the slider: the lights' common value.
    const auto value = [&] {
      page.UpdatePage();
      return slider.position;
    };
    const int before = value(), records = doc->UndoRecordCount();
    for (int position : {before + 1, before + 2, before + 3}) {
      slider.position = position;
      page.OnSliderMoved(control);
      EXPECT_EQ(value(), position);
      EXPECT_EQ(doc->UndoRecordCount(), records);
    }
    watcher.modified.clear();
    page.OnSliderMoveEnded();
    EXPECT_TRUE(watcher.modified.empty());  // the end writes nothing more
    EXPECT_EQ(doc->UndoRecordCount(), records + 1);
    EXPECT_EQ(doc->UndoDescription(), Page::kUndoDescription);
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(value(), before);
    EXPECT_EQ(slider.variesText, L"");  // both lights alike again
    ASSERT_TRUE(doc->Redo());
    EXPECT_EQ(value(), before + 3);
    page.OnSliderMoveEnded();  // a second end records nothing
    EXPECT_EQ(doc->UndoRecordCount(), records + 1);
  }
}

// A slider move that comes back to where it started leaves every light
// exactly as it was (not at the slider's whole percent, and without user
// data it did not have), writes nothing more at its end, records no undo
// step and asks for no redraw; on its way it wrote the lights.
TEST_F(LightPageTest, ASliderMovedAwayAndBackLeavesTheLightsAsTheyWere) {
  KV_Light spot = MakeLight(KV_Light::world_spot_light, 0.5);
  spot.m_shadow_intensity = 0.295;  // shows 29
  spot.SetHotSpot(0.555);           // shows 55
  KV_Light bright = spot;
  bright.m_shadow_intensity = 1.5;  // the slider stops at 100
  KV_Light dim = spot;
  dim.m_shadow_intensity = 0.3;  // with `spot`: "varies"
  const struct {
    const char* name;
    int control;
    KV_Light first, second;
  } cases[] = {
      {"shadow intensity", Page::kShadowIntensitySlider, spot, spot},
      {"shadow intensity above 100", Page::kShadowIntensitySlider, bright, bright},
      {"varying shadow intensities", Page::kShadowIntensitySlider, spot, dim},
      {"hardness", Page::kHardnessSlider, spot, spot},
      {"softness", Page::kSoftnessSlider, spot, spot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc = UlvaneApp().NewDocument();
    UlvaneApp().SetActiveDoc(doc);
    const CUlvaneLight* lights[] = {AddSelected(c.first), AddSelected(c.second)};
    ASSERT_TRUE(lights[0] && lights[1]);
    CUlvaneView* view = UlvaneApp().NewView(*doc, KV_3dmView(), 64, 48);
    ASSERT_NE(view, nullptr);
    Page moved;
    moved.UpdatePage();
    CTolvekPageSlider& slider = *moved.SliderOf(c.control);
    const std::wstring varies = slider.variesText;
    const int start = slider.position, away = start >= 50 ? -1 : 1;
    const int records = doc->UndoRecordCount(), redraws = view->RedrawRequests();
    watcher.modified.clear();
    for (int position : {start + away, start + 2 * away, start + away, start}) {
      slider.position = position;
      moved.OnSliderMoved(c.control);
      if (position == start + 2 * away) {
        EXPECT_FALSE(watcher.modified.empty()) << "written as it moves";
      }
    }
    watcher.modified.clear();
    moved.OnSliderMoveEnded();
    EXPECT_TRUE(watcher.modified.empty());
    EXPECT_EQ(doc->UndoRecordCount(), records);
    EXPECT_EQ(view->RedrawRequests(), redraws);
    for (int i = 0; i < 2; ++i) {
      const KV_Light& before = i == 0 ? c.first : c.second;
      const KV_Light& now = LightAt(lights[i]);
      EXPECT_EQ(now.m_shadow_intensity, before.m_shadow_intensity) << i;
      EXPECT_EQ(now.m_hotspot, before.m_hotspot) << i;
      EXPECT_FALSE(HasUserData(now)) << i;
    }
    EXPECT_EQ(slider.position, start);
    EXPECT_EQ(slider.variesText, varies);
  }
}

// The scripted form: every option that differs is applied, Escape changes
// nothing, and hardness is offered only with a spot light.
struct ScriptCase {
  const char* name;
  std::vector<std::wstring> words;
  int result;
  double intensity;  // of every editable light afterwards; -1: as before
  double shadow;
  int softness;
  bool on;
};
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }


class LightPageScriptTest : public LightPageTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(LightPageScriptTest, AppliesEveryDifferingOption) {
  const ScriptCase& c = GetParam();
  CUlvaneLight* a = AddSelected(MakeLight(KV_Light::world_point_light, 0.5));
  CUlvaneLight* b = AddSelected(MakeLight(KV_Light::world_point_light, 0.7));
  CUlvaneLight* locked = AddSelected(MakeLight(KV_Light::world_point_light, 0.9), true);
  ASSERT_TRUE(a && b && locked);
  const int records = doc->UndoRecordCount();
  EXPECT_EQ(RunScript(c.words), c.result);
  const struct {
    const CUlvaneLight* light;
    double before;
  } lights[] = {{a, 0.5}, {b, 0.7}};
  for (const auto& [light, before] : lights) {
    EXPECT_DOUBLE_EQ(LightAt(light).m_intensity, c.intensity < 0 ? before : c.intensity);
    EXPECT_DOUBLE_EQ(LightAt(light).m_shadow_intensity, c.shadow);
    EXPECT_EQ(Softness(*doc->LightTable().Light(light->LightIndex())), c.softness);
    EXPECT_EQ(LightAt(light).m_bOn, c.on);
  }
  EXPECT_DOUBLE_EQ(LightAt(locked).m_intensity, 0.9);
  EXPECT_FALSE(HasUserData(LightAt(locked)));
  EXPECT_EQ(doc->UndoRecordCount(), records);  // the scripted form opens no undo record
}

const ScriptCase kScriptCases[] = {
    {"EnterAlone", {L"_Enter"}, CUlvaneCommand::success, -1, 1.0, 0, true},
    {"Intensity", {L"_Intensity", L"60", L"_Enter"}, CUlvaneCommand::success, 0.6, 1.0, 0, true},
    {"SeveralOptions",
     {L"_On", L"_Off", L"_Intensity", L"20", L"_ShadowIntensity", L"35", L"_ShadowSoftness", L"12", L"_Enter"},
     CUlvaneCommand::success, 0.2, 0.35, 12, false},
    {"SetBackToTheInitialValue", {L"_ShadowIntensity", L"50", L"_ShadowIntensity", L"100", L"_Enter"},
     CUlvaneCommand::success, -1, 1.0, 0, true},
    {"Escape", {L"_Intensity", L"60", L"_Escape"}, CUlvaneCommand::cancel, -1, 1.0, 0, true},
    {"HardnessWithoutASpotLight", {L"_Hardness", L"50", L"_Enter"}, CUlvaneCommand::cancel, -1, 1.0, 0, true},
    {"OutOfRange", {L"_Intensity", L"101", L"_Enter"}, CUlvaneCommand::cancel, -1, 1.0, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Answers, LightPageScriptTest, ::testing::ValuesIn(kScriptCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST_F(LightPageTest, TheScriptedFormSetsColourAndHardnessOfSpotLights) {
  CUlvaneLight* spot = AddSelected(MakeLight(KV_Light::world_spot_light, 1));
  CUlvaneLight* point = AddSelected(MakeLight(KV_Light::world_point_light, 1));
  ASSERT_TRUE(spot && point);
  EXPECT_EQ(RunScript({L"_Color", L"10,20,30", L"_Hardness", L"25", L"_Enter"}), CUlvaneCommand::success);
  for (const CUlvaneLight* light : {spot, point}) {
    EXPECT_TRUE(LightAt(light).m_diffuse == KV_Color(10, 20, 30));
    EXPECT_DOUBLE_EQ(LightAt(light).m_hotspot, 0.25);
  }
  // The page shows the result.
  EXPECT_EQ(page.m_editHardness.Text(), L"25");
  EXPECT_EQ(RunScript({L"_Enter"}), CUlvaneCommand::success);
  EXPECT_EQ(page.RunScript({}), CUlvaneCommand::nothing);
}

// The user turns to another window while the page shows this document's
// lights: every edit goes to the lights shown, not to the other document's
// lights at the same places of its table, and its undo step to the shown
// document.
TEST_F(LightPageTest, EditsGoToTheShownLightsWhileAnotherDocumentIsActive) {
  for (const ControlCase& c : kControlCases) {
    SCOPED_TRACE(c.name);
    doc = UlvaneApp().NewDocument();
    ASSERT_NE(doc, nullptr);
    UlvaneApp().SetActiveDoc(doc);
    KV_Light spot = MakeLight(KV_Light::world_spot_light, 1);
    CUlvaneLight* shown = AddSelected(spot);
    ASSERT_NE(shown, nullptr);
    Page fresh;
    fresh.UpdatePage();
    CUlvaneDoc* other = UlvaneApp().NewDocument();
    CUlvaneLight* elsewhere = other->AddLight(spot);
    ASSERT_NE(elsewhere, nullptr);
    ASSERT_EQ(elsewhere->LightIndex(), shown->LightIndex());
    elsewhere->Select(true);
    UlvaneApp().SetActiveDoc(other);
    const int records = doc->UndoRecordCount(), otherRecords = other->UndoRecordCount();

    Act(fresh, c);
    EXPECT_TRUE(c.changed(LightAt(shown), Softness(*doc->LightTable().Light(shown->LightIndex()))));
    const CUlvaneLight* untouched = other->LightTable().Light(elsewhere->LightIndex());
    ASSERT_NE(untouched, nullptr);
    EXPECT_FALSE(c.changed(untouched->Light(), Softness(*untouched)));
    EXPECT_FALSE(HasUserData(untouched->Light()));
    EXPECT_EQ(doc->UndoRecordCount(), records + 1);
    EXPECT_EQ(other->UndoRecordCount(), otherRecords);
  }
}

// The page refreshes on the host's change notices, except for the changes
// it makes itself.
TEST_F(LightPageTest, ItsOwnChangesDoNotRefreshItTwice) {
  struct CountingPage : Page {
    void UpdatePage() override {
      ++updates;
      Page::UpdatePage();
    }
    int updates = 0;
  } counting;
  // Passes every light-table change on to the page, as the panel does.
  struct Forwarder : CUlvaneEventWatcher {
    void LightTableEvent(TableEvent, CUlvaneDoc&, int, const KV_Light*) override { page->OnModifiedEvent(); }
    Page* page = nullptr;
  } forwarder;
  forwarder.page = &counting;
  forwarder.Register();
  forwarder.Enable(true);
  CUlvaneLight* a = AddSelected(KV_Light());
  CUlvaneLight* b = AddSelected(KV_Light());
  ASSERT_TRUE(a && b);
  counting.UpdatePage();
  counting.updates = 0;

  for (int control : {Page::kIntensityEdit, Page::kSoftnessEdit}) {
    counting.m_editIntensity.SetText(L"30");
    counting.m_editSoftness.SetText(L"30");
    counting.OnEditLostFocus(control);
    EXPECT_EQ(counting.updates, 1) << control;  // the refresh at the end of the change
    counting.updates = 0;
  }
  EXPECT_DOUBLE_EQ(LightAt(b).m_intensity, 0.3);
  EXPECT_EQ(Softness(*doc->LightTable().Light(b->LightIndex())), 30);

  // Someone else's change refreshes it.
  KV_Light changed = LightAt(a);
  changed.m_intensity = 0.8;
  ASSERT_TRUE(doc->LightTable().ModifyLight(changed, a->LightIndex(), true, 0));
  EXPECT_EQ(counting.updates, 1);
  EXPECT_EQ(counting.m_editIntensity.Text(), L"");
  forwarder.UnRegister();
}

}  // namespace
