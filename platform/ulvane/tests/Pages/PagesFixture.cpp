/*
 * Supplies a plug-in with two dialog pages and writes down what happens to them, so that tests can
 * check the sequence of calls. SetUp clears the UI, the application and the records, registers the
 * dialog templates and loads the plug-in, which creates a page whenever a dialog asks for its
 * pages. The options page copies its settings from g_pages into list items and writes changed ones
 * back on apply. The light page instead changes the selected lights in the document at once, and
 * counts its own changes so that it does not refresh in answer to them.
 */
#include "PagesFixture.h"

#include <cmath>

#include <ui/System.h>
#include <ui/TestControl.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>

// Global because the pages log their own deletion, and the tests read the records after the dialog
// and its pages are gone.
PageRecords g_pages;

namespace {

// The ids must match those the pages look up. The static control only marks the place where the
// options page builds its list.
void RegisterTemplates() {
  DialogTemplate options{kOptionsTemplate, "", WS_POPUP | WS_SYSMENU | DS_SETFONT, 0, "Shell", 8, 0, 0, 261, 274, {}};
  options.controls = {{kListPlaceholder, ControlKind::kStatic, "", 7, 7, 247, 260, 0}};
  RegisterDialogTemplate(options);
  DialogTemplate light{kLightTemplate, "", WS_POPUP, 0, "Shell", 8, 0, 0, 90, 139, {}};
  light.controls = {{kColorButton, ControlKind::kButton, "", 7, 12, 54, 14, 0},
                    {kOnBox, ControlKind::kCheckBox, "&On", 7, 31, 79, 10, 0},
                    {kIntensitySlider, ControlKind::kTrackbar, "", 30, 120, 56, 12, 0}};
  RegisterDialogTemplate(light);
}

// Three groups of five settings, written back on apply when they changed.
class OptionsPage : public CUlvaneOptionsDialogPage {
 public:
  explicit OptionsPage(CWnd* parent)
      : CUlvaneOptionsDialogPage(kOptionsTemplate, parent),
        m_maxPasses(L"Maximum Render Passes", nullptr, 2),
        m_adaptive(L"Adaptive Sampling", nullptr, 2),
        m_threshold(L"Adaptive Sampling Threshold", nullptr, 2),
        m_fractional(L"Num Fractional Passes", nullptr, 2),
        m_frameTime(L"Target Frame Time", nullptr, 2) {}
  ~OptionsPage() override { g_pages.log.push_back("options page deleted"); }
  const wchar_t* EnglishPageTitle() override { return L"Pages"; }
  const wchar_t* LocalPageTitle() override { return L"Pages"; }
  bool ShowDefaultsButton() const override { return false; }

  BOOL OnInitDialog() override {
    CUlvaneOptionsDialogPage::OnInitDialog();
    CWnd* placeholder = GetDlgItem(kListPlaceholder);
    if (placeholder == nullptr) return TRUE;
    // Style and rectangle have to be read before the placeholder is destroyed. The list then takes
    // over all three, id included, so a lookup by the placeholder's id finds the list from then
    // on.
    const DWORD style = placeholder->GetStyle();
    RECT rect;
    placeholder->GetWindowRect(&rect);
    placeholder->DestroyWindow();
    m_list.SetBorders(0, 0, 0, 0);
    m_list.ModifyListStyle(1, 136);
    m_list.SetIndentItems(true);
    if (!m_list.CreateOptionsList(this, style, rect, kListPlaceholder)) return TRUE;
    m_list.SetLabelBkGrndColor(GetSysColor(COLOR_3DFACE));
    AddGroup(L"Multi Pass", {&m_maxPasses});
    AddGroup(L"Adaptive Sampling", {&m_adaptive, &m_threshold});
    AddGroup(L"Fractional Passes", {&m_fractional, &m_frameTime});
    // The values are loaded once the list exists and holds its items.
    Load();
    g_pages.log.push_back("options page initialised");
    return TRUE;
  }

  // Compares each box with the stored setting and logs only real changes, in this fixed order. If
  // only the threshold went from 0.005 to 0.01, the log gains just "set threshold". The applied
  // count rises even when nothing changed.
  BOOL OnApply() override {
    ++g_pages.applied;
    PageSettings& s = g_pages.settings;
    auto note = [](const char* what) { g_pages.log.push_back(std::string("set ") + what); };
    if (m_maxPasses.Integer() != s.maxPasses) s.maxPasses = m_maxPasses.Integer(), note("max passes");
    if ((m_adaptive.GetCheck() == 1) != s.adaptive) s.adaptive = m_adaptive.GetCheck() == 1, note("adaptive");
    if (m_threshold.Number() != s.threshold) s.threshold = m_threshold.Number(), note("threshold");
    if (m_fractional.Integer() != s.fractional) s.fractional = m_fractional.Integer(), note("fractional");
    if (m_frameTime.Integer() != s.frameTime) s.frameTime = m_frameTime.Integer(), note("frame time");
    return TRUE;
  }

 private:
  void AddGroup(const wchar_t* title, std::initializer_list<CUlvaneUiOptionsListCtrlItem*> items) {
    // AddItem's result is taken as one more than the heading's index, hence the heading - 1 below.
    // The heading is made with new and left to the list.
    const int heading = m_list.AddItem(new CUlvaneUiOptionsListCtrlSeparator(title, 0));
    for (CUlvaneUiOptionsListCtrlItem* item : items) {
      // The items are members of the page. If the list deleted them as well, they would be
      // destroyed twice.
      item->SetAutoDelete(false);
      m_list.AddItem(item);
      item->SetParentIndex(heading - 1);
      m_list.Expand(heading - 1);
    }
  }
  // Sets the type and limits of each box before its number. The limits are what later refuses
  // typed text: at least 1 for the passes, and 0 to 0.05 for the threshold.
  void Load() {
    const PageSettings& s = g_pages.settings;
    m_maxPasses.SetSpinner(true);
    m_maxPasses.SetEditType(CUlvaneUiOptionsListCtrlEditBox::integer_type);
    m_maxPasses.SetMinimum(true, 1);
    m_maxPasses.SetNumber(s.maxPasses);
    m_adaptive.SetCheck(s.adaptive ? 1 : 0);
    m_threshold.SetEditType(CUlvaneUiOptionsListCtrlEditBox::real_type);
    m_threshold.SetMinimum(true, 0.0);
    m_threshold.SetMaximum(true, 0.05);
    m_threshold.SetNumber(s.threshold);
    // The two boxes differ only in their value and upper limit, 5 and 1000. The first entry spells
    // out the tuple, which gives the list its element type.
    for (auto [box, value, high] : {std::tuple{&m_fractional, s.fractional, 5}, {&m_frameTime, s.frameTime, 1000}}) {
      box->SetSpinner(true);
      box->SetEditType(CUlvaneUiOptionsListCtrlEditBox::integer_type);
      box->SetMinimum(true, 0);
      box->SetMaximum(true, high);
      box->SetNumber(value);
    }
  }

  CUlvaneUiOptionsListCtrl m_list;
  CUlvaneUiOptionsListCtrlEditBox m_maxPasses;
  CUlvaneUiOptionsListCtrlCheckBox m_adaptive;
  CUlvaneUiOptionsListCtrlEditBox m_threshold;
  CUlvaneUiOptionsListCtrlEditBox m_fractional;
  CUlvaneUiOptionsListCtrlEditBox m_frameTime;
};

// Reads the selection anew on every call, so callers work on what is selected at that moment. The
// result is empty without an active document, and objects that are not lights are left out.
std::vector<CUlvaneLight*> SelectedLights() {
  std::vector<CUlvaneLight*> lights;
  if (CUlvaneDoc* doc = UlvaneApp().ActiveDoc())
    for (CUlvaneObject* object : doc->SelectedObjects())
      if (CUlvaneLight* light = CUlvaneLight::Cast(object)) lights.push_back(light);
  return lights;
}

// Edits the intensity and colour of the selected lights.
class LightPage : public CUlvaneObjectPropertiesDialogPage {
 public:
  LightPage() : CUlvaneObjectPropertiesDialogPage(kLightTemplate) {}
  ~LightPage() override { g_pages.log.push_back("light page deleted"); }
  const wchar_t* EnglishPageTitle() override { return L"Light"; }
  const wchar_t* LocalPageTitle() override { return L"Light"; }

  // Given an object, only its type counts. Given null, the question is about the whole selection,
  // and one light among other objects is enough.
  bool AppliesTo(const CUlvaneObject* object) const override {
    if (object != nullptr) return object->ObjectType() == UL_light_object;
    return !SelectedLights().empty();
  }

  BOOL OnInitDialog() override {
    CUlvaneObjectPropertiesDialogPage::OnInitDialog();
    m_resizer.Attach(this);
    m_resizer.Add(kColorButton, 3);
    m_resizer.Add(kIntensitySlider, 2);
    // Slider positions are percent of intensity, so 0 to 100 stands for 0.0 to 1.0.
    m_slider.SetRange(0, 100);
    m_slider.SetLineSize(1);
    m_slider.SetPageSize(10);
    return TRUE;
  }

  // Logs before the early return, so calls that change nothing are recorded too. Every light is
  // compared with the first, and a property that differs anywhere is shown as "varies" instead of
  // a value.
  void UpdatePage() override {
    g_pages.log.push_back("update");
    const std::vector<CUlvaneLight*> lights = SelectedLights();
    if (lights.empty() || m_hWnd == nullptr) return;
    bool sameIntensity = true, sameColor = true;
    for (const CUlvaneLight* light : lights) {
      sameIntensity = sameIntensity && light->Light().m_intensity == lights[0]->Light().m_intensity;
      sameColor = sameColor && light->Light().m_diffuse == lights[0]->Light().m_diffuse;
    }
    if (sameIntensity) {
      m_slider.ClearVariesText();
      // The fraction of a percent is cut off: an intensity of 0.476 gives 47.6 and the slider
      // stands at 47.
      m_slider.SetPos(static_cast<int>(std::trunc(lights[0]->Light().m_intensity * 100)));
    } else {
      m_slider.SetVariesText(L"varies");
    }
    m_color.SetColor(sameColor ? lights[0]->Light().m_diffuse : KV_Color());
    m_color.SetText(sameColor ? L"" : L"varies");
    m_color.SetSuppressText(sameColor);
  }

  void OnModifiedEvent() override {
    // The counter is above zero while this page modifies a light itself. Without the test, each
    // change made here would refresh the page in the middle of its own edit.
    if (m_updating < 1) UpdatePage();
  }

  int RunScript(const std::vector<CUlvaneObject*>& objects) override {
    g_pages.log.push_back("script " + std::to_string(objects.size()));
    CUlvaneGetOption get;
    get.SetCommandPrompt(L"Light options");
    get.AcceptNothing();
    // -1 lies outside the option's range of 0 to 100, so it means that no intensity was given. A
    // given 0 is still applied.
    double intensity = -1;
    get.AddCommandOptionNumber(L"Intensity", &intensity, nullptr, true, 0, 100);
    for (;;) {
      const CUlvaneGet::result answer = get.GetOption();
      // After an option the prompt is repeated, so several can be given. Enter alone ends the
      // loop, and any other answer cancels before a light is changed.
      if (answer == CUlvaneGet::option) continue;
      if (answer != CUlvaneGet::nothing) return CUlvaneCommand::cancel;
      break;
    }
    if (intensity >= 0) SetIntensity(intensity / 100);
    return CUlvaneCommand::success;
  }

 protected:
  void DoDataExchange(CDataExchange* exchange) override {
    CUlvaneObjectPropertiesDialogPage::DoDataExchange(exchange);
    DDX_Control(exchange, kColorButton, m_color);
    DDX_Control(exchange, kIntensitySlider, m_slider);
  }
  // The intensity is set where the slider's move ends.
  void OnHScroll(UINT code, UINT position, CWnd* bar) {
    if (bar == &m_slider) {
      g_pages.scrolls.push_back({code, static_cast<int>(position)});
      // The end message carries position 0, so the value is read from the slider itself. Changing
      // the lights only here gives one change per drag, however many places the thumb passed.
      if (code == TB_ENDTRACK) {
        m_slider.ClearVariesText();
        SetIntensity(m_slider.GetPos() / 100.0);
      }
    }
    CUlvaneObjectPropertiesDialogPage::OnHScroll(code, position, bar);
  }
  void OnColor() {
    for (CUlvaneLight* light : SelectedLights()) {
      // Starts from a copy of the light's record, so that its other properties keep their values.
      // The change goes through the document, which the page must not answer with a refresh.
      KV_Light changed = light->Light();
      changed.m_diffuse = m_color.Color();
      ++m_updating;
      light->Document()->ModifyLight(light, changed);
      --m_updating;
    }
  }
  DECLARE_MESSAGE_MAP()

 private:
  void SetIntensity(double intensity) {
    for (CUlvaneLight* light : SelectedLights()) {
      KV_Light changed = light->Light();
      changed.m_intensity = intensity;
      ++m_updating;
      light->Document()->ModifyLight(light, changed);
      --m_updating;
    }
    // One entry per call, whatever the number of lights. Rounding hides floating-point error: 0.29
    // * 100 falls just below 29 but is logged as 29.
    g_pages.log.push_back("intensity " + std::to_string(static_cast<int>(std::lround(intensity * 100))));
  }
  CUlvaneUiColorButton m_color;
  CUlvaneUiTrackbar m_slider;
  CUlvaneUiDialogItemResizer m_resizer;
  int m_updating = 0;
};

BEGIN_MESSAGE_MAP(LightPage, CUlvaneObjectPropertiesDialogPage)
ON_WM_HSCROLL()
ON_BN_CLICKED(kColorButton, OnColor)
END_MESSAGE_MAP()

}  // namespace

KV_UUID PagesPlugIn::PlugInID() const { return KV_UuidFromString(L"1C0B8E2A-7D45-4E8F-9B31-5A6C7D8E9F10"); }

void PagesPlugIn::AddPagesToDocumentPropertiesDialog(HWND parent, KV_SimpleArray<CUlvaneOptionsDialogPage*>& pages) {
  // The page is handed over with the list: nothing here keeps or deletes it.
  pages.Append(new OptionsPage(CWnd::FromHandle(parent)));
}

void PagesPlugIn::AddPagesToObjectPropertiesDialog(KV_SimpleArray<CUlvaneObjectPropertiesDialogPage*>& pages) {
  pages.Append(new LightPage());
}

// The UI is cleared before the templates are registered, and the records are emptied before the
// plug-in loads, so nothing from an earlier test is left in them.
void PagesTest::SetUp() {
  ui::test::Reset();
  UlvaneApp().Reset();
  g_pages = PageRecords();
  RegisterTemplates();
  std::string error;
  ASSERT_TRUE(CUlvanePlugInManager::LoadPlugInObject(plugIn, error)) << error;
}

// gtest calls this before it destroys the fixture, so the plug-in object still exists while the
// application is reset.
void PagesTest::TearDown() {
  ui::test::Reset();
  UlvaneApp().Reset();
}
