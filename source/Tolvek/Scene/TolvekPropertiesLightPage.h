#pragma once
// The "Light" page of the host's object-properties panel. It edits, for
// every selected light at once, the on switch, colour, intensity, shadow
// intensity, spotlight hardness and the plug-in's shadow softness (kept in
// the light's user data); the scripted form offers the same as command-line
// options.
//
// The page keeps the state of its controls in the members below; when the
// host shows the page they also have windows (dialog template 2000): a
// refresh shows the state in them, and a control event reads the control
// that sent it before the page acts on it. Every edit is one undo step: a
// slider writes the lights as its thumb moves (without a redraw of the
// host's views) and records the whole move as one step where it ends; a
// move that ends where it started leaves the lights exactly as they were
// and records nothing.
//
// Percent fields show the value clamped to 0..100, times 100, cut to a whole
// number (a slider stops at 100). A typed number outside 0..100 is refused
// as the sliders refuse it: nothing is written and the field shows the
// lights again. Leaving a field, or letting go of a slider, the user did not
// change writes nothing. Locked, referenced and deleted lights are never
// changed. Every change goes to the document the page read its lights from,
// whichever document is active.

#include <string>
#include <vector>

#include <ui/AfxWnd.h>
#include <ulvane/KvBasics.h>
#include <ulvane/KvLight.h>
#include <ulvane/UlvaneDialogPages.h>
#include <ulvane/UlvaneUiControls.h>

class CUlvaneDoc;
class CUlvaneLight;

// The page's dialog template; registered once (the page's constructor does
// it), answers its id.
UINT TolvekRegisterLightPageTemplate();

// A check box with three states: 0 off, 1 on, 2 varies.
struct CTolvekPageCheckBox {
  int state = 0;
  CButton control;
  void Show();
  void Read();
};

// A colour button: shows the colour, or a text such as "varies".
struct CTolvekPageColorButton {
  KV_Color color;
  std::wstring text;
  bool suppressText = false;
  CUlvaneUiColorButton control;
  void Show();
  void Read();
};

// An integer edit: a number, or empty.
class CTolvekPageIntegerEdit {
 public:
  // What the page shows.
  void SetNumber(int number) { m_text = m_shown = std::to_wstring(number); }
  void Clear() { m_text.clear(), m_shown.clear(); }
  // What the user typed.
  void SetText(const wchar_t* text) { m_text = text ? text : L""; }
  const std::wstring& Text() const { return m_text; }
  // Whether the user changed what the page showed.
  bool Edited() const { return m_text != m_shown; }
  // The whole number the field holds; false when it holds none.
  bool GetNumber(int& number) const;
  bool enabled = true;
  CEdit control;
  void Show();
  void Read();

 private:
  std::wstring m_text;
  std::wstring m_shown;
};

// A gradient slider (range 0..100, line 1, page 10) that can show "varies" instead of its position.
struct CTolvekPageSlider {
  int position = 0;
  int shownPosition = 0;  // where the page last put it
  int minimum = 0, maximum = 100, lineSize = 1, pageSize = 10;
  std::wstring variesText;
  bool enabled = true;
  CUlvaneUiTrackbar control;
  void Show();
  void Read();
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
  // The window goes first, while the page can still take its last events.
  ~CTolvekPropertiesLightPage() override;

  const wchar_t* EnglishPageTitle() override { return L"Light"; }
  const wchar_t* LocalPageTitle() override { return L"Light"; }
  bool AppliesTo(const CUlvaneObject* object) const override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* exchange) override;
  void UpdatePage() override;
  int RunScript(const std::vector<CUlvaneObject*>& objects) override;
  void OnModifiedEvent() override;
  void OnDestroyRequest() override { delete this; }

  // Control events: a button clicked (on, colour), an edit left (other ids
  // are left alone).
  void OnButtonClicked(int control);
  void OnEditLostFocus(int control);
  // Slider events: its thumb moved (a drag's step, a key) writes the
  // slider's position to the lights at once, and back where the move
  // started puts the lights' own values back; the end of the move records
  // all it wrote as one undo step and redraws (nothing when it ends where
  // it started). OnHScroll is both: a move that ends at once.
  void OnSliderMoved(int control);
  void OnSliderMoveEnded();
  void OnHScroll(int control);

  // Writes the control's value to every light the page shows (in the
  // document it read them from) as one undo step.
  void Apply(int control);

  CTolvekPageCheckBox m_btnOn;
  CTolvekPageIntegerEdit m_editIntensity;
  CTolvekPageColorButton m_btnColor;
  CTolvekPageSlider m_sliderShadowIntensity;
  CTolvekPageIntegerEdit m_editShadowIntensity;
  CTolvekPageSlider m_sliderHardness;
  CTolvekPageIntegerEdit m_editHardness;
  bool m_labelHardnessEnabled = true;
  CStatic m_labelHardness;
  CTolvekPageSlider m_sliderSoftness;
  CTolvekPageIntegerEdit m_editSoftness;

  const std::vector<int>& LightIndexes() const { return m_aLightIndexes; }
  // The field or slider with that id; null for other ids.
  CTolvekPageIntegerEdit* EditOf(int control);
  CTolvekPageSlider* SliderOf(int control);
  CUlvaneUiDialogItemResizer& Resizer() { return m_resizer; }

  // Window events: the control that sent them is read first, then acted
  // on (a button clicked, a field left, a slider moved).
  void OnControlEvent(int control);
  template <int control>
  void OnControlEvent() {
    OnControlEvent(control);
  }
  void OnHScroll(UINT code, UINT position, CWnd* bar);

 private:
  // Shows the state in the windows (when the page has them).
  void ShowControls();

  // The document the page shows; null when it is closed.
  CUlvaneDoc* ShownDocument() const;
  // The number the control's field holds when it may be written; false
  // for an empty, unreadable or out-of-range field.
  bool NumberToWrite(int control, int& number);
  // Writes the control's value to the shown lights in `doc` that do not
  // have it already and answers how many it wrote; each light's state
  // before the first write of a slider move is kept in m_aMoveBefore when
  // `moving`.
  int WriteLights(CUlvaneDoc& doc, int control, int number, bool moving);
  // Puts the lights the slider move wrote in `doc` back as they were
  // before it; the move then holds nothing to record.
  void RestoreLightsBeforeMove(CUlvaneDoc& doc);

  // A light's state before the slider move being made wrote it.
  struct LightBefore {
    int index;
    KV_Light light;
  };

  std::vector<int> m_aLightIndexes;
  // The document whose selected lights the page shows (its serial number,
  // 0 for none): the one active when the page read them.
  unsigned int m_nDocumentSerial = 0;
  int m_iUpdating = 0;
  // The slider move being made: the lights it wrote (in the shown
  // document), each as it was before the move; the document, the slider
  // and the position it started from (0s when no move is being made).
  std::vector<LightBefore> m_aMoveBefore;
  unsigned int m_nMoveDocumentSerial = 0;
  int m_nMoveControl = 0;
  int m_nMoveStartPosition = 0;
  CUlvaneUiDialogItemResizer m_resizer;

  DECLARE_MESSAGE_MAP()
};

// A fraction as the page shows it: clamped to 0..100, times 100, cut.
int TolvekLightPagePercent(double fraction);
