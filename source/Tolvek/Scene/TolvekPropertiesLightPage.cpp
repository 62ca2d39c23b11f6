#include "Scene/TolvekPropertiesLightPage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <utility>

#include <ui/Controls.h>
#include <ui/Dialog.h>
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
  slider->position = slider->shownPosition = ClampToSlider(number, *slider);
}

// Sets the field; false when it held the value already.
template <typename T>
bool Change(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

// The setting a control edits, changed on a copy of a light; false when the
// light has that setting already and for controls that do not change the
// light itself.
bool ChangeLight(const Page& page, int control, int number, KV_Light& light) {
  switch (control) {
    case Page::kOnCheckBox: return Change(light.m_bOn, page.m_btnOn.state == 1);
    case Page::kColorButton: return Change(light.m_diffuse, page.m_btnColor.color);
    case Page::kIntensityEdit: return Change(light.m_intensity, number / 100.0);
    case Page::kShadowIntensityEdit: return Change(light.m_shadow_intensity, number / 100.0);
    case Page::kHardnessEdit: {
      const double before = light.m_hotspot;
      light.SetHotSpot(number / 100.0);
      return light.m_hotspot != before;
    }
    default: return false;
  }
}

// One undo step for the lights a slider move wrote: each light as it was
// before the move and as the move left it.
class LightsMovedUndoStep : public CUlvaneUndoEventHandler {
 public:
  struct Change {
    int index;
    KV_Light before, after;
  };
  explicit LightsMovedUndoStep(std::vector<Change> changes) : m_changes(std::move(changes)) {}
  void Undo(CUlvaneDoc& doc, const CUlvaneCommand*, bool undo, unsigned int) override {
    for (const Change& change : m_changes)
      doc.LightTable().ModifyLight(undo ? change.before : change.after, change.index, true, 0);
  }

 private:
  std::vector<Change> m_changes;
};

// What the scripted form asks for, in percent where the page shows percent.
struct ScriptValues {
  bool on = true;
  KV_Color color;
  double intensity = 0, shadow = 0, hardness = 0, softness = 0;
};

}  // namespace

int TolvekLightPagePercent(double fraction) {
  if (!(fraction > 0.0)) fraction = 0.0;  // NaN too
  if (fraction > 100.0) fraction = 100.0;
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

void CTolvekPageCheckBox::Show() {
  if (control.GetSafeHwnd()) control.SetCheck(state);
}

void CTolvekPageCheckBox::Read() {
  if (control.GetSafeHwnd()) state = control.GetCheck();
}

void CTolvekPageColorButton::Show() {
  if (!control.GetSafeHwnd()) return;
  control.SetColor(color);
  control.SetText(text.c_str());
  control.SetSuppressText(suppressText);
}

void CTolvekPageColorButton::Read() {
  if (control.GetSafeHwnd()) color = control.Color();
}

void CTolvekPageIntegerEdit::Show() {
  if (!control.GetSafeHwnd()) return;
  control.SetWindowText(m_text.c_str());
  control.EnableWindow(enabled);
}

void CTolvekPageIntegerEdit::Read() {
  if (control.GetSafeHwnd()) control.GetWindowText(m_text);
}

void CTolvekPageSlider::Show() {
  if (!control.GetSafeHwnd()) return;
  control.SetRange(minimum, maximum);
  control.SetLineSize(lineSize);
  control.SetPageSize(pageSize);
  control.SetPos(position);
  control.SetVariesText(variesText.c_str());
  control.EnableWindow(enabled);
}

void CTolvekPageSlider::Read() {
  if (control.GetSafeHwnd()) position = control.GetPos();
}

UINT TolvekRegisterLightPageTemplate() {
  static const BOOL registered = [] {
    // Styles of the template's controls.
    constexpr DWORD kEtchedLine = 0x0010, kBothSides = 0x0008, kNoTicks = 0x0010;
    const DWORD line = kEtchedLine | WS_CHILD | WS_VISIBLE, label = WS_CHILD | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, slider = kBothSides | kNoTicks | WS_TABSTOP;
    using Kind = ControlKind;
    DialogTemplate page{Page::kTemplate, "", WS_POPUP | WS_SYSMENU | DS_SETFONT, 0, "MS Shell Dlg", 8, 0, 0, 90, 139, {}};
    page.controls = {
        {2001, Kind::kStatic, "", 0, 6, 90, 1, line},
        {2002, Kind::kStatic, "&Color ", 0, 2, 19, 8, label},
        {Page::kColorButton, Kind::kButton, "", 7, 12, 54, 14, BS_OWNERDRAW | WS_TABSTOP},
        {Page::kOnCheckBox, Kind::kCheckBox, "&On", 7, 31, 79, 10, BS_AUTO3STATE | WS_TABSTOP},
        {2005, Kind::kStatic, "", 0, 48, 90, 1, line},
        {2006, Kind::kStatic, "Shadow intensity ", 0, 44, 60, 8, label},
        {Page::kShadowIntensityEdit, Kind::kEdit, "", 7, 54, 20, 14, edit},
        {Page::kShadowIntensitySlider, Kind::kTrackbar, "", 30, 56, 56, 12, slider},
        {2009, Kind::kStatic, "", 0, 79, 90, 1, line},
        {Page::kHardnessLabel, Kind::kStatic, "Spotlight hardness ", 0, 75, 60, 8, label},
        {Page::kHardnessEdit, Kind::kEdit, "", 7, 86, 20, 14, edit},
        {Page::kHardnessSlider, Kind::kTrackbar, "", 30, 88, 56, 12, slider},
        {Page::kIntensityEdit, Kind::kEdit, "", 62, 12, 24, 14, edit},
        {2018, Kind::kStatic, "", 0, 110, 90, 1, line},
        {2015, Kind::kStatic, "Shadow softness ", 0, 106, 60, 8, label},
        {Page::kSoftnessEdit, Kind::kEdit, "", 7, 118, 20, 14, edit},
        {Page::kSoftnessSlider, Kind::kTrackbar, "", 30, 120, 56, 12, slider},
    };
    return RegisterDialogTemplate(page);
  }();
  (void)registered;
  return Page::kTemplate;
}

BEGIN_MESSAGE_MAP(CTolvekPropertiesLightPage, CUlvaneObjectPropertiesDialogPage)
ON_BN_CLICKED(Page::kOnCheckBox, OnControlEvent<Page::kOnCheckBox>)
ON_BN_CLICKED(Page::kColorButton, OnControlEvent<Page::kColorButton>)
ON_EN_KILLFOCUS(Page::kShadowIntensityEdit, OnControlEvent<Page::kShadowIntensityEdit>)
ON_EN_KILLFOCUS(Page::kHardnessEdit, OnControlEvent<Page::kHardnessEdit>)
ON_EN_KILLFOCUS(Page::kSoftnessEdit, OnControlEvent<Page::kSoftnessEdit>)
ON_EN_KILLFOCUS(Page::kIntensityEdit, OnControlEvent<Page::kIntensityEdit>)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CTolvekPropertiesLightPage::CTolvekPropertiesLightPage()
    : CUlvaneObjectPropertiesDialogPage(TolvekRegisterLightPageTemplate()) {}

CTolvekPropertiesLightPage::~CTolvekPropertiesLightPage() {
  if (GetSafeHwnd()) DestroyWindow();
  // A move the page goes away in still becomes its undo step.
  OnSliderMoveEnded();
}

void CTolvekPropertiesLightPage::DoDataExchange(CDataExchange* exchange) {
  CUlvaneObjectPropertiesDialogPage::DoDataExchange(exchange);
  DDX_Control(exchange, kOnCheckBox, m_btnOn.control);
  DDX_Control(exchange, kIntensityEdit, m_editIntensity.control);
  DDX_Control(exchange, kColorButton, m_btnColor.control);
  DDX_Control(exchange, kShadowIntensitySlider, m_sliderShadowIntensity.control);
  DDX_Control(exchange, kShadowIntensityEdit, m_editShadowIntensity.control);
  DDX_Control(exchange, kHardnessSlider, m_sliderHardness.control);
  DDX_Control(exchange, kHardnessEdit, m_editHardness.control);
  DDX_Control(exchange, kHardnessLabel, m_labelHardness);
  DDX_Control(exchange, kSoftnessSlider, m_sliderSoftness.control);
  DDX_Control(exchange, kSoftnessEdit, m_editSoftness.control);
}

BOOL CTolvekPropertiesLightPage::OnInitDialog() {
  CUlvaneObjectPropertiesDialogPage::OnInitDialog();
  m_resizer.Attach(this);
  const int stretched[] = {kColorButton, kShadowIntensitySlider, kHardnessSlider, kSoftnessSlider, 2001, 2005, 2009, 2015};
  for (int control : stretched)
    m_resizer.Add(control, 3);
  m_resizer.Add(kIntensityEdit, 2);
  ShowControls();
  return TRUE;
}

void CTolvekPropertiesLightPage::ShowControls() {
  if (!GetSafeHwnd()) return;
  m_btnOn.Show();
  m_btnColor.Show();
  for (CTolvekPageIntegerEdit* edit : {&m_editIntensity, &m_editShadowIntensity, &m_editHardness, &m_editSoftness})
    edit->Show();
  for (CTolvekPageSlider* slider : {&m_sliderShadowIntensity, &m_sliderHardness, &m_sliderSoftness}) slider->Show();
  if (m_labelHardness.GetSafeHwnd()) m_labelHardness.EnableWindow(m_labelHardnessEnabled);
}

void CTolvekPropertiesLightPage::OnControlEvent(int control) {
  if (control == kOnCheckBox) {
    m_btnOn.Read();
    OnButtonClicked(control);
  } else if (control == kColorButton) {
    m_btnColor.Read();
    OnButtonClicked(control);
  } else if (CTolvekPageIntegerEdit* edit = EditOf(control)) {
    edit->Read();
    OnEditLostFocus(control);
  }
}

void CTolvekPropertiesLightPage::OnHScroll(UINT code, UINT position, CWnd* bar) {
  const int control = bar ? bar->GetDlgCtrlID() : 0;
  if (CTolvekPageSlider* slider = SliderOf(control)) {
    slider->Read();
    // A drag sends a message at each place the thumb passes and one where
    // it is let go, a key one for its step; each ends with TB_ENDTRACK.
    if (code == TB_ENDTRACK)
      OnSliderMoveEnded();
    else
      OnSliderMoved(control);
  }
  CUlvaneObjectPropertiesDialogPage::OnHScroll(code, position, bar);
}

bool CTolvekPropertiesLightPage::AppliesTo(const CUlvaneObject* object) const {
  if (object) return object->ObjectType() == UL_light_object;
  const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  if (!doc) return false;
  for (const CUlvaneObject* selected : doc->SelectedObjects())
    if (CUlvaneLight::Cast(selected)) return true;
  return false;
}

void CTolvekPropertiesLightPage::UpdatePage() {
  m_aLightIndexes.clear();
  const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  m_nDocumentSerial = doc ? doc->RuntimeSerialNumber() : 0;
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
  m_sliderSoftness.position = m_sliderSoftness.shownPosition = ClampToSlider(values.softness.Or(0), m_sliderSoftness);

  m_editHardness.enabled = m_sliderHardness.enabled = m_labelHardnessEnabled = values.anySpot;
  ShowControls();
}

void CTolvekPropertiesLightPage::OnModifiedEvent() {
  if (m_iUpdating < 1) UpdatePage();
}

void CTolvekPropertiesLightPage::OnButtonClicked(int control) {
  if (control == kOnCheckBox || control == kColorButton) Apply(control);
}

void CTolvekPropertiesLightPage::OnEditLostFocus(int control) {
  // A field left as the page showed it writes nothing back: its number may
  // be a clamped or cut form of the lights' values.
  if (const CTolvekPageIntegerEdit* edit = EditOf(control); edit && edit->Edited()) Apply(control);
}

void CTolvekPropertiesLightPage::OnSliderMoved(int control) {
  CTolvekPageSlider* slider = SliderOf(control);
  CTolvekPageIntegerEdit* edit = EditOf(control - 1);
  if (!slider || !edit) return;
  int number = 0;
  if (edit->GetNumber(number) && number == slider->position) return;
  // A slider that stops short of its field's number (a value above 100
  // percent) and was not moved writes nothing back either.
  if (slider->variesText.empty() && slider->position == slider->shownPosition) return;
  CUlvaneDoc* doc = ShownDocument();
  if (!doc) return;
  if (m_nMoveDocumentSerial != m_nDocumentSerial || m_nMoveControl != control) {
    // A new move (a move of another slider or document ends first): it
    // starts where the page put the slider.
    OnSliderMoveEnded();
    m_nMoveDocumentSerial = m_nDocumentSerial;
    m_nMoveControl = control;
    m_nMoveStartPosition = slider->shownPosition;
  }
  if (slider->position == m_nMoveStartPosition) {
    // Back where the move started: the lights it wrote get their own values
    // again, exactly (not the slider's rounded percent), and the move has
    // nothing to record.
    RestoreLightsBeforeMove(*doc);
  } else {
    slider->variesText.clear();
    edit->SetNumber(slider->position);
    WriteLights(*doc, control - 1, slider->position, true);
  }
  UpdatePage();
}

void CTolvekPropertiesLightPage::RestoreLightsBeforeMove(CUlvaneDoc& doc) {
  std::vector<LightBefore> written;
  written.swap(m_aMoveBefore);
  for (const LightBefore& before : written) {
    const CUlvaneLight* light = doc.LightTable().Light(before.index);
    if (!light || !IsEditable(*light)) continue;
    ++m_iUpdating;
    doc.LightTable().ModifyLight(before.light, before.index, true, 0);
    --m_iUpdating;
  }
}

void CTolvekPropertiesLightPage::OnSliderMoveEnded() {
  std::vector<LightBefore> written;
  written.swap(m_aMoveBefore);
  CUlvaneDoc* doc = m_nMoveDocumentSerial ? CUlvaneDoc::FromRuntimeSerialNumber(m_nMoveDocumentSerial) : nullptr;
  m_nMoveDocumentSerial = 0;
  m_nMoveControl = 0;
  if (written.empty() || !doc) return;
  std::vector<LightsMovedUndoStep::Change> changes;
  for (LightBefore& before : written)
    if (const CUlvaneLight* light = doc->LightTable().Light(before.index))
      changes.push_back({before.index, std::move(before.light), light->Light()});
  const unsigned int undo = doc->BeginUndoRecord(kUndoDescription);
  doc->AddCustomUndoEvent(new LightsMovedUndoStep(std::move(changes)));
  doc->EndUndoRecord(undo);
  doc->Redraw();
}

void CTolvekPropertiesLightPage::OnHScroll(int control) {
  OnSliderMoved(control);
  OnSliderMoveEnded();
}

CUlvaneDoc* CTolvekPropertiesLightPage::ShownDocument() const {
  // The lights the page shows are those of the document it read them from,
  // whichever window is active now; a closed document takes nothing.
  return m_nDocumentSerial ? CUlvaneDoc::FromRuntimeSerialNumber(m_nDocumentSerial) : nullptr;
}

bool CTolvekPropertiesLightPage::NumberToWrite(int control, int& number) {
  const CTolvekPageIntegerEdit* edit = EditOf(control);
  if (!edit) return true;  // a button: no number
  // An empty ("varies") field changes nothing; an unreadable or unsound
  // number neither, and the field shows the lights again. A field with a
  // slider takes its slider's range (a shadow intensity or a hot spot is a
  // share of 0..100 percent, the softness has no meaning beyond its
  // slider); the intensity, which has none, takes any number from 0 up: a
  // light may shine brighter than 100 percent, and a light at 1.5 shows 150.
  if (edit->Text().find_first_not_of(L' ') == std::wstring::npos) return false;
  const CTolvekPageSlider* slider = SliderOf(control + 1);
  const int minimum = slider ? slider->minimum : 0;
  const int maximum = slider ? slider->maximum : INT_MAX;
  if (edit->GetNumber(number) && number >= minimum && number <= maximum) return true;
  UpdatePage();
  return false;
}

int CTolvekPropertiesLightPage::WriteLights(CUlvaneDoc& doc, int control, int number, bool moving) {
  int written = 0;
  for (int index : m_aLightIndexes) {
    const CUlvaneLight* light = doc.LightTable().Light(index);
    if (!light || !IsEditable(*light)) continue;
    const bool softness = control == kSoftnessEdit;
    KV_Light copy;
    bool changes = false;
    if (softness) {
      changes = CTolvekUlvaneLightWrapper(*light).GetShadowSoftness() != number;
    } else {
      copy = light->Light();
      changes = ChangeLight(*this, control, number, copy);
    }
    // A light that has the value already is left alone: written, it would
    // make an undo step that does nothing.
    if (!changes) continue;
    if (moving && std::none_of(m_aMoveBefore.begin(), m_aMoveBefore.end(),
                               [index](const LightBefore& before) { return before.index == index; }))
      m_aMoveBefore.push_back({index, light->Light()});
    ++m_iUpdating;
    if (softness)
      CTolvekUlvaneLightWrapper(*light, doc).SetShadowSoftness(number);
    else
      doc.LightTable().ModifyLight(copy, index, true, 0);
    --m_iUpdating;
    ++written;
  }
  return written;
}

void CTolvekPropertiesLightPage::Apply(int control) {
  OnSliderMoveEnded();
  CUlvaneDoc* doc = ShownDocument();
  if (!doc) return;
  int number = 0;
  if (!NumberToWrite(control, number)) return;
  // A record that gets no change is no undo step.
  const unsigned int undo = doc->BeginUndoRecord(kUndoDescription);
  if (WriteLights(*doc, control, number, false) > 0) doc->Redraw();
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
          CTolvekUlvaneLightWrapper(*current, *doc).SetShadowSoftness(static_cast<int>(answer.softness));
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
