// A tiny plug-in for the host's tests. It registers a pipeline class and a
// display mode read from "TestRaytraced.ini" beside the module, "renders"
// passes on a window-less timer (each pass paints the picture a known colour
// and asks the view to redraw), says when the last pass is done, keeps its
// pass target as document data, and offers one command with options.

#include <dlfcn.h>

#include <string>
#include <thread>

#include <ui/Timers.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvanePlugIn.h>
#include <ulvane/UlvaneView.h>

namespace {
const wchar_t* const kPlugInId = L"3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10";
const KV_UUID kPipelineId = KV_UuidFromString("3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A11");
const KV_UUID kModeId = KV_UuidFromString("3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A12");

// Passes done so far. The timer callback alone raises it, and UlvaneTestPlugInReset puts it back
// to 0.
int g_passes = 0;
int g_targetPasses = 4;
bool g_cannotFinish = false;
// Non-zero while the pass timer runs, which keeps DrawMiddleground from starting a second one.
UINT_PTR g_timer = 0;
// The view drawn last, which the timer asks to redraw. The pipeline's destructor clears it.
CUlvaneView* g_view = nullptr;

// The colour of the picture after `pass` passes.
uint32_t PassColour(int pass) { return KV_Color(40 * pass % 256, 200, 255 - 30 * pass % 256).Packed() & 0xffffff; }

void OnPassTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (g_passes < g_targetPasses) {
    ++g_passes;
    // Passes are reported from a thread of their own, as a renderer does.
    const std::wstring line = L"Test plug-in: pass " + std::to_wstring(g_passes);
    // The join makes the callback wait, so the lines stay in pass order. PostStatusLine must not
    // wait for the calling thread in turn, or both would hang.
    std::thread([line] { UlvaneApp().PostStatusLine(line.c_str()); }).join();
  }
  if (g_view) g_view->Redraw(0);
  // Tested after the count goes up, so the timer ends in the same tick as the last pass: from 0
  // with a target of 4 it fires four times.
  if (g_passes >= g_targetPasses && g_timer) {
    KillTimer(nullptr, g_timer);
    g_timer = 0;
  }
}

std::string ModuleFolder() {
  Dl_info info{};
  // Any function of this module would do here; its address tells dladdr which file to name. The
  // result ends with a slash, or is empty on failure, which makes the file name relative.
  if (!dladdr(reinterpret_cast<void*>(&PassColour), &info) || !info.dli_fname) return "";
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}
}  // namespace

class CTestPipeline : public CUlvaneDisplayPipeline_OGL {
  // Supplies the run-time class whose CreateObject lets CUlvaneView::SetDisplayMode build this
  // pipeline without knowing its type.
  DECLARE_DYNCREATE(CTestPipeline)
 public:
  bool DrawMiddleground() override {
    const bool ok = CUlvaneDisplayPipeline_OGL::DrawMiddleground();
    // The first draw starts the passes. Once they are done g_timer is 0 again, so after a higher
    // target or a reset the next draw starts a new timer. It has no window, so the id returned
    // here is needed to stop it.
    if (!g_timer && g_passes < g_targetPasses) g_timer = SetTimer(nullptr, 0, 2, &OnPassTimer);
    g_view = GetView();
    if (g_passes > 0) {
      CUlvaneUiDib frame;
      frame.CreateDib(BackBuffer().Width(), BackBuffer().Height(), 32, true);
      // Covers the base class's picture from pass 1 on. Pass 1 gives red 40, green 200, blue 225;
      // at pass 7 red wraps to 280 % 256 = 24.
      frame.Fill(PassColour(g_passes));
      CopyToBackBuffer(frame);
    }
    return ok;
  }
  bool PostProcessFrameBuffer() override {
    DrawString((L"Pass " + std::to_wstring(g_passes)).c_str(), -1, 0xffffff, POINT{4, 4}, false, 0, 9, L"Arial");
    return CUlvaneDisplayPipeline_OGL::PostProcessFrameBuffer();
  }
  ~CTestPipeline() override {
    // Without this the timer could ask a destroyed view to redraw. The test leaves the pointer
    // alone when it names another view.
    if (g_view == GetView()) g_view = nullptr;
  }
};
IMPLEMENT_DYNCREATE(CTestPipeline, CUlvaneDisplayPipeline_OGL)

class CTestAttributes : public CDisplayPipelineAttributes {
  DECLARE_DYNCREATE(CTestAttributes)
 public:
  void Defaults() override {
    // The base defaults come first, since they could overwrite the id and pipeline set after them.
    CDisplayPipelineAttributes::Defaults();
    SetUuid(kModeId);
    SetPipeline(RUNTIME_CLASS(CTestPipeline));
  }
};
IMPLEMENT_DYNCREATE(CTestAttributes, CDisplayPipelineAttributes)

class CTestPassesCommand : public CUlvaneCommand {
 public:
  KV_UUID CommandUUID() const override { return KV_UuidFromString("3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A13"); }
  const wchar_t* EnglishCommandName() const override { return L"TestPlugInPasses"; }
  result RunCommand(const CUlvaneCommandContext&) override {
    CUlvaneGetOption get;
    get.SetCommandPrompt(L"Passes");
    // The option writes into this local copy, so a cancelled command leaves g_targetPasses
    // unchanged.
    double passes = g_targetPasses;
    get.AddCommandOptionNumber(L"Target", &passes, nullptr, true, 1, 1000);
    get.AcceptNothing(true);
    for (;;) {
      const CUlvaneGet::result r = get.GetOption();
      // Changing the option prompts again. Only an empty answer, which AcceptNothing permits, ends
      // the loop and applies the value; other results cancel.
      if (r == CUlvaneGet::option) continue;
      if (r != CUlvaneGet::nothing) return cancel;
      break;
    }
    g_targetPasses = static_cast<int>(passes);
    UlvaneApp().Print(L"Test plug-in: %d passes\n", g_targetPasses);
    return success;
  }
};
static CTestPassesCommand g_passesCommand;

// Makes the plug-in say that it cannot finish its work.
class CTestCannotFinishCommand : public CUlvaneCommand {
 public:
  KV_UUID CommandUUID() const override { return KV_UuidFromString("3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A14"); }
  const wchar_t* EnglishCommandName() const override { return L"TestPlugInCannotFinish"; }
  result RunCommand(const CUlvaneCommandContext&) override {
    // Nothing here sets this back, so UlvanePlugInWorkDone answers -1 from now on, even after a
    // reset.
    g_cannotFinish = true;
    return success;
  }
};
static CTestCannotFinishCommand g_cannotFinishCommand;

class CTestPlugIn : public CUlvaneUtilityPlugIn {
 public:
  KV_UUID PlugInID() const override { return KV_UuidFromString(kPlugInId); }
  const wchar_t* PlugInName() const override { return L"UlvaneTestPlugIn"; }
  const wchar_t* PlugInVersion() const override { return L"1.0"; }
  int OnLoadPlugIn() override {
    RegisterDisplayPipeline(RUNTIME_CLASS(CTestPipeline), kPipelineId, L"UlvaneTestPlugIn", true, true);
    DisplayAttrsMgrListDesc* entry = CUlvaneDisplayAttrsMgr::FindDisplayAttrsDesc(kModeId);
    // An entry that already exists is kept, so the INI file is read only for a new one. A file
    // that cannot be read is no error; the entry then goes on without it.
    if (!entry) {
      entry = CUlvaneDisplayAttrsMgr::AppendNewEntry();
      if (!entry) return 0;
      entry->m_pAttrs->SetUuid(kModeId);
      CUlvaneIniProfileContext profile(1);
      if (profile.SetIniFileName(KV_Widen(ModuleFolder() + "TestRaytraced.ini").c_str()))
        entry->LoadProfile(L"DisplayMode", profile);
    }
    // This and the next call run for new and existing entries alike, so the mode ends up with the
    // test pipeline whatever was loaded before.
    entry->ReplaceAttributes(RUNTIME_CLASS(CTestAttributes));
    entry->m_pAttrs->SetPipeline(RUNTIME_CLASS(CTestPipeline));
    UlvaneApp().Print(L"Loading %ls\n", PlugInName());
    return 1;
  }
  void OnUnloadPlugIn() override {
    // The callback is code of this module, so the timer must stop before the module goes away.
    if (g_timer) KillTimer(nullptr, g_timer);
    g_timer = 0;
    UnregisterDisplayPipeline(RUNTIME_CLASS(CTestPipeline));
    CUlvaneDisplayAttrsMgr::DeleteEntry(kModeId);
    UlvaneApp().Print(L"Unloading %ls\n", PlugInName());
  }
  bool CallWriteDocument(const CUlvaneFileWriteOptions& options) override { return options.Mode() != 7; }
  bool WriteDocument(CUlvaneDoc&, KV_BinaryArchive& archive, const CUlvaneFileWriteOptions&) override {
    // The leading 1 is the version that ReadDocument insists on; both sides must keep the same
    // order of integers.
    return archive.WriteInt(1) && archive.WriteInt(g_targetPasses);
  }
  bool ReadDocument(CUlvaneDoc&, KV_BinaryArchive& archive, const CUlvaneFileReadOptions&) override {
    int32_t version = 0, passes = 0;
    // The range is that of the Target option. The target is assigned only after every check, so
    // bad data leaves it as it was.
    if (!archive.ReadInt(version) || version != 1 || !archive.ReadInt(passes) || passes < 1 || passes > 1000) return false;
    g_targetPasses = passes;
    return true;
  }
};
static CTestPlugIn g_plugIn;

extern "C" {
// C linkage keeps these names unmangled, so they can be looked up by name in the loaded module.
int UlvanePlugInSdkVersion() { return ULVANE_SDK_VERSION; }
int UlvanePlugInSdkServiceRelease() { return ULVANE_SDK_SERVICE_RELEASE; }
const wchar_t* UlvanePlugInName() { return L"UlvaneTestPlugIn"; }
const wchar_t* UlvanePlugInId() { return kPlugInId; }
const char* UlvanePlugInVersion() { return "1.0"; }
const wchar_t* UlvanePlugInDeveloperOrganization() { return L"Orvex test team"; }
// -1 takes precedence over finished passes; otherwise 1 means done and 0 still working.
int UlvanePlugInWorkDone() { return g_cannotFinish ? -1 : g_passes >= g_targetPasses ? 1 : 0; }
// Test access to the plug-in's state.
int UlvaneTestPlugInPasses() { return g_passes; }
int UlvaneTestPlugInTargetPasses() { return g_targetPasses; }
uint32_t UlvaneTestPlugInPassColour(int pass) { return PassColour(pass); }
// Resets the count alone: the target and a running timer stay as they are.
void UlvaneTestPlugInReset() { g_passes = 0; }
}
