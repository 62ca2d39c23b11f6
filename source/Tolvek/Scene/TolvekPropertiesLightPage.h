#pragma once
// The "Light" page of the host's object-properties panel, as a page model
// without a window: the state of its controls is kept here, and the host's
// (or a test's) control events drive it. It edits, for every selected light
// at once, the on switch, colour, intensity, shadow intensity, spotlight
// hardness and the plug-in's shadow softness (kept in the light's user
// data); the scripted form offers the same as command-line options.
//
// Percent fields show a fraction clamped to 0..1, times 100, cut to a whole
// number. Locked, referenced and deleted lights are never changed.

#include <string>
#include <vector>

#include <ulvane/KvBasics.h>
#include <ulvane/KvLight.h>
#include <ulvane/UlvaneDialogPages.h>

class CUlvaneDoc;
class CUlvaneLight;

// A check box with three states: 0 off, 1 on, 2 varies.
struct CTolvekPageCheckBox {
  int state = 0;
};

// A colour button: shows the colour, or a text such as "varies".
struct CTolvekPageColorButton {
  KV_Color color;
  std::wstring text;
  bool suppressText = false;
};

// An integer edit: a number, or empty.
class CTolvekPageIntegerEdit {
 public:
  void SetNumber(int number) { m_text = std::to_wstring(number); }
  void Clear() { m_text.clear(); }
  // What the user typed.
  void SetText(const wchar_t* text) { m_text = text ? text : L""; }
  const std::wstring& Text() const { return m_text; }
  // The whole number the field holds; false when it holds none.
  bool GetNumber(int& number) const;
  bool enabled = true;

 private:
  std::wstring m_text;
};

// A gradient slider (range 0..100, line 1, page 10) that can show "varies" instead of its position.
struct CTolvekPageSlider {
  int position = 0;
  int minimum = 0, maximum = 100, lineSize = 1, pageSize = 10;
  std::wstring variesText;
  bool enabled = true;
};

class CTolvekPropertiesLightPage : public CUlvaneObjectPropertiesDialogPage {
 public:
  enum Control {
    kTemplate = 2000,
    kColorButton = 2003,
    kOnCheckBox = 2004,
    kShadowIntensityEdit = 2007,
    kShadowIntensitySlider = 2008,
    kHardnessLabel = 2010,
    kHardnessEdit = 2011,
    kHardnessSlider = 2012,
    kIntensityEdit = 2013,
    kSoftnessEdit = 2016,
    kSoftnessSlider = 2017,
  };
  static constexpr const wchar_t* kUndoDescription = L"Light property change";

  CTolvekPropertiesLightPage();
  ~CTolvekPropertiesLightPage() override = default;

  const wchar_t* EnglishPageTitle() override { return L"Light"; }
  const wchar_t* LocalPageTitle() override { return L"Light"; }
  bool AppliesTo(const CUlvaneObject* object) const override;
  // The page has no window of its own yet: the panel leaves it out and
  // only its scripted form runs there.
  BOOL CreatePage(CWnd* hostDialog) override;
  void UpdatePage() override;
  int RunScript(const std::vector<CUlvaneObject*>& objects) override;
  void OnModifiedEvent() override;
  void OnDestroyRequest() override { delete this; }

  // Control events: a button clicked (on, colour), an edit left, a slider
  // moved (other ids are left alone).
  void OnButtonClicked(int control);
  void OnEditLostFocus(int control);
  void OnHScroll(int control);

  // Writes the control's value to every selected light.
  void Apply(int control);

  CTolvekPageCheckBox m_btnOn;
  CTolvekPageIntegerEdit m_editIntensity;
  CTolvekPageColorButton m_btnColor;
  CTolvekPageSlider m_sliderShadowIntensity;
  CTolvekPageIntegerEdit m_editShadowIntensity;
  CTolvekPageSlider m_sliderHardness;
  CTolvekPageIntegerEdit m_editHardness;
  bool m_labelHardnessEnabled = true;
  CTolvekPageSlider m_sliderSoftness;
  CTolvekPageIntegerEdit m_editSoftness;

  const std::vector<int>& LightIndexes() const { return m_aLightIndexes; }

 private:
  CTolvekPageIntegerEdit* EditOf(int control);
  CTolvekPageSlider* SliderOf(int control);

  std::vector<int> m_aLightIndexes;
  int m_iUpdating = 0;
};

// A fraction as the page shows it: clamped to 0..1, times 100, cut.
int TolvekLightPagePercent(double fraction);
