#include "Scene/TolvekPropertiesLightPage.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneObject.h>

#include "Scene/TolvekUlvaneLightWrapper.h"

namespace {

using Page = CTolvekPropertiesLightPage;
constexpr const wchar_t* kVaries = L"varies";

bool IsEditable(const CUlvaneLight& light) { return !light.IsReference() && !light.IsDeleted() && !light.IsLocked(); }

// One value of the lights shown: the first light's, and whether all agree.
template <typename T>
struct Common {
  T value{};
  bool same = true;
  bool any = false;
  void Add(const T& v) {
    if (!any) value = v;
    else if (!(value == v)) same = false;
    any = true;
  }
  // The common value, or the fallback when the lights differ.
  T Or(const T& fallback) const { return same ? value : fallback; }
};

struct LightValues {
  Common<bool> on;
  Common<KV_Color> color;
  Common<double> shadow, hotspot, intensity;
  Common<int> softness;
  bool anySpot = false;
  int count = 0;

  void Add(const CUlvaneLight& light) {
    const KV_Light& l = light.Light();
    on.Add(l.m_bOn);
    color.Add(l.m_diffuse);
    shadow.Add(l.m_shadow_intensity);
    hotspot.Add(l.m_hotspot);
    intensity.Add(l.m_intensity);
    softness.Add(CTolvekUlvaneLightWrapper(light).GetShadowSoftness());
    anySpot = anySpot || l.IsSpotLight();
    ++count;
  }
};

int ClampToSlider(int value, const CTolvekPageSlider& slider) {
  return value < slider.minimum ? slider.minimum : value > slider.maximum ? slider.maximum : value;
}

// A percent field: the common value's percent in the edit (the slider's
// text cleared), or an empty edit and "varies" with the default's percent.
void ShowPercent(const Common<double>& values, double fallback, CTolvekPageIntegerEdit& edit,
                 CTolvekPageSlider* slider) {
  const int number = TolvekLightPagePercent(values.Or(fallback));
  if (values.same)
    edit.SetNumber(number);
  else
    edit.Clear();
  if (!slider) return;
  slider->variesText = values.same ? L"" : kVaries;
  slider->position = ClampToSlider(number, *slider);
}

// The setting a control edits, changed on a copy of a light; false for
// controls that do not change the light itself.
bool ChangeLight(const Page& page, int control, int number, KV_Light& light) {
  switch (control) {
    case Page::kOnCheckBox: light.m_bOn = page.m_btnOn.state == 1; return true;
    case Page::kColorButton: light.m_diffuse = page.m_btnColor.color; return true;
    case Page::kIntensityEdit: light.m_intensity = number / 100.0; return true;
    case Page::kShadowIntensityEdit: light.m_shadow_intensity = number / 100.0; return true;
    case Page::kHardnessEdit: light.SetHotSpot(number / 100.0); return true;
    default: return false;
  }
}

// What the scripted form asks for, in percent where the page shows percent.
struct ScriptValues {
  bool on = true;
  KV_Color color;
  double intensity = 0, shadow = 0, hardness = 0, softness = 0;
};

}  // namespace

int TolvekLightPagePercent(double fraction) {
  if (!(fraction > 0.0)) fraction = 0.0;  // NaN too
  if (fraction > 1.0) fraction = 1.0;
  // A little over the cut, so that 0.29 shows 29 and not 28.
  return static_cast<int>(std::floor(fraction * 100.0 + 1e-9));
}

bool CTolvekPageIntegerEdit::GetNumber(int& number) const {
  const wchar_t* text = m_text.c_str();
  while (*text == L' ') ++text;
  if (*text == 0) return false;
  wchar_t* end = nullptr;
  errno = 0;
  const long value = std::wcstol(text, &end, 10);
  if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  while (*end == L' ') ++end;
  if (*end != 0) return false;
  number = static_cast<int>(value);
  return true;
}

CTolvekPropertiesLightPage::CTolvekPropertiesLightPage() : CUlvaneObjectPropertiesDialogPage(kTemplate) {}

bool CTolvekPropertiesLightPage::AppliesTo(const CUlvaneObject* object) const {
  if (object) return object->ObjectType() == UL_light_object;
  const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  if (!doc) return false;
  for (const CUlvaneObject* selected : doc->SelectedObjects())
    if (CUlvaneLight::Cast(selected)) return true;
  return false;
}

BOOL CTolvekPropertiesLightPage::CreatePage(CWnd* hostDialog) {
  (void)hostDialog;
  return FALSE;
}

void CTolvekPropertiesLightPage::UpdatePage() {
  m_aLightIndexes.clear();
  const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  if (!doc) return;
  LightValues values;
  for (const CUlvaneObject* object : doc->SelectedObjects()) {
    const CUlvaneLight* light = CUlvaneLight::Cast(object);
    if (!light) continue;
    m_aLightIndexes.push_back(light->LightIndex());
    values.Add(*light);
  }
  if (values.count == 0) return;
  const KV_Light defaults;

  m_btnOn.state = values.on.same ? (values.on.value ? 1 : 0) : 2;

  m_btnColor.color = values.color.Or(defaults.m_diffuse);
  m_btnColor.text = values.color.same ? L"" : kVaries;
  m_btnColor.suppressText = values.color.same;

  ShowPercent(values.shadow, defaults.m_shadow_intensity, m_editShadowIntensity, &m_sliderShadowIntensity);
  ShowPercent(values.hotspot, defaults.m_hotspot, m_editHardness, &m_sliderHardness);
  ShowPercent(values.intensity, defaults.m_intensity, m_editIntensity, nullptr);

  if (values.softness.same)
    m_editSoftness.SetNumber(values.softness.value);
  else
    m_editSoftness.Clear();
  m_sliderSoftness.variesText = values.softness.same ? L"" : kVaries;
  m_sliderSoftness.position = ClampToSlider(values.softness.Or(0), m_sliderSoftness);

  m_editHardness.enabled = m_sliderHardness.enabled = m_labelHardnessEnabled = values.anySpot;
}

void CTolvekPropertiesLightPage::OnModifiedEvent() {
  if (m_iUpdating < 1) UpdatePage();
}

void CTolvekPropertiesLightPage::OnButtonClicked(int control) {
  if (control == kOnCheckBox || control == kColorButton) Apply(control);
}

void CTolvekPropertiesLightPage::OnEditLostFocus(int control) {
  if (EditOf(control)) Apply(control);
}

void CTolvekPropertiesLightPage::OnHScroll(int control) {
  CTolvekPageSlider* slider = SliderOf(control);
  CTolvekPageIntegerEdit* edit = EditOf(control - 1);
  if (!slider || !edit) return;
  int number = 0;
  if (edit->GetNumber(number) && number == slider->position) return;
  slider->variesText.clear();
  edit->SetNumber(slider->position);
  Apply(control - 1);
}

void CTolvekPropertiesLightPage::Apply(int control) {
  CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  if (!doc) return;
  int number = 0;
  // An empty ("varies") or unreadable field changes nothing.
  if (const CTolvekPageIntegerEdit* edit = EditOf(control); edit && !edit->GetNumber(number)) return;
  const unsigned int undo = doc->BeginUndoRecord(kUndoDescription);
  for (int index : m_aLightIndexes) {
    const CUlvaneLight* light = doc->LightTable().Light(index);
    if (!light || !IsEditable(*light)) continue;
    ++m_iUpdating;
    if (control == kSoftnessEdit) {
      CTolvekUlvaneLightWrapper(*light).SetShadowSoftness(number);
    } else {
      KV_Light copy = light->Light();
      if (ChangeLight(*this, control, number, copy)) doc->LightTable().ModifyLight(copy, index, true, 0);
    }
    --m_iUpdating;
  }
  doc->Redraw();
  UpdatePage();
  doc->EndUndoRecord(undo);
}

int CTolvekPropertiesLightPage::RunScript(const std::vector<CUlvaneObject*>& objects) {
  std::vector<int> indexes;
  CUlvaneDoc* doc = nullptr;
  LightValues values;
  for (const CUlvaneObject* object : objects) {
    const CUlvaneLight* light = CUlvaneLight::Cast(object);
    if (!light) continue;
    if (!doc) doc = light->Document();
    indexes.push_back(light->LightIndex());
    values.Add(*light);
  }
  if (indexes.empty() || !doc) return CUlvaneCommand::nothing;

  const KV_Light defaults;
  ScriptValues initial;
  initial.on = values.on.Or(defaults.m_bOn);
  initial.color = values.color.Or(defaults.m_diffuse);
  initial.intensity = TolvekLightPagePercent(values.intensity.Or(defaults.m_intensity));
  initial.shadow = TolvekLightPagePercent(values.shadow.Or(defaults.m_shadow_intensity));
  initial.hardness = TolvekLightPagePercent(values.hotspot.Or(defaults.m_hotspot));
  initial.softness = values.softness.Or(0);
  ScriptValues answer = initial;

  CUlvaneGetOption get;
  get.SetCommandPrompt(L"Light options");
  get.AcceptNothing();
  get.AddCommandOptionToggle(L"On", L"Off", L"On", answer.on, &answer.on);
  get.AddCommandOptionColor(L"Color", &answer.color);
  get.AddCommandOptionNumber(L"Intensity", &answer.intensity, nullptr, true, 0, 100);
  get.AddCommandOptionNumber(L"ShadowIntensity", &answer.shadow, nullptr, true, 0, 100);
  get.AddCommandOptionNumber(L"ShadowSoftness", &answer.softness, nullptr, true, 0, 100);
  if (values.anySpot) get.AddCommandOptionNumber(L"Hardness", &answer.hardness, nullptr, true, 0, 100);
  for (;;) {
    const CUlvaneGet::result result = get.GetOption();
    if (result == CUlvaneGet::option) continue;
    if (result == CUlvaneGet::nothing) break;
    return CUlvaneCommand::cancel;
  }

  // Every option that differs from its initial value is applied.
  const bool onChanged = answer.on != initial.on, colorChanged = !(answer.color == initial.color),
             intensityChanged = answer.intensity != initial.intensity, shadowChanged = answer.shadow != initial.shadow,
             hardnessChanged = answer.hardness != initial.hardness, softnessChanged = answer.softness != initial.softness;
  const bool lightChanged = onChanged || colorChanged || intensityChanged || shadowChanged || hardnessChanged;
  if (lightChanged || softnessChanged) {
    for (int index : indexes) {
      const CUlvaneLight* light = doc->LightTable().Light(index);
      if (!light || !IsEditable(*light)) continue;
      ++m_iUpdating;
      if (lightChanged) {
        KV_Light copy = light->Light();
        if (onChanged) copy.m_bOn = answer.on;
        if (colorChanged) copy.m_diffuse = answer.color;
        if (intensityChanged) copy.m_intensity = answer.intensity / 100.0;
        if (shadowChanged) copy.m_shadow_intensity = answer.shadow / 100.0;
        if (hardnessChanged) copy.SetHotSpot(answer.hardness / 100.0);
        doc->LightTable().ModifyLight(copy, index, true, 0);
      }
      if (softnessChanged) {
        if (const CUlvaneLight* current = doc->LightTable().Light(index))
          CTolvekUlvaneLightWrapper(*current).SetShadowSoftness(static_cast<int>(answer.softness));
      }
      --m_iUpdating;
    }
    doc->Redraw();
  }
  UpdatePage();
  return CUlvaneCommand::success;
}

CTolvekPageIntegerEdit* CTolvekPropertiesLightPage::EditOf(int control) {
  switch (control) {
    case kIntensityEdit: return &m_editIntensity;
    case kShadowIntensityEdit: return &m_editShadowIntensity;
    case kHardnessEdit: return &m_editHardness;
    case kSoftnessEdit: return &m_editSoftness;
    default: return nullptr;
  }
}

CTolvekPageSlider* CTolvekPropertiesLightPage::SliderOf(int control) {
  switch (control) {
    case kShadowIntensitySlider: return &m_sliderShadowIntensity;
    case kHardnessSlider: return &m_sliderHardness;
    case kSoftnessSlider: return &m_sliderSoftness;
    default: return nullptr;
  }
}
