// Display modes from profiles, views and the software display pipeline.

#include "HostFixture.h"

#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvaneProfile.h>
#include <ulvane/UlvaneView.h>

namespace {
// Differs from its base in runtime class and English name alone, so a test can tell by either of
// them that the attributes object was really exchanged.
class MarkedAttributes : public CDisplayPipelineAttributes {
  DECLARE_DYNCREATE(MarkedAttributes)
 public:
  const wchar_t* EnglishName() const override { return L"Marked"; }
};
IMPLEMENT_DYNCREATE(MarkedAttributes, CDisplayPipelineAttributes)

class MarkedPipeline : public CUlvaneDisplayPipeline_OGL {
  // Overrides nothing and therefore draws like its base. The runtime class name is what shows that
  // a view picked it.
  DECLARE_DYNCREATE(MarkedPipeline)
};
IMPLEMENT_DYNCREATE(MarkedPipeline, CUlvaneDisplayPipeline_OGL)

// Records the channels it is run on and the objects with their owners.
class RecordingConduit : public CUlvaneDisplayConduit {
 public:
  // Recording starts with construction. The class has no matching call that unregisters it, so the
  // test has to do that itself.
  explicit RecordingConduit(unsigned int mask) : CUlvaneDisplayConduit(mask) { CUlvaneDisplayPipeline::RegisterConduit(*this); }
  // An entry is the channel number, followed for drawn objects by the object's name and, if it has
  // an owner, by "in" and the owner's name. An object placed directly in the document has no
  // owner, so its entry ends after its own name.
  bool ExecConduit(CUlvaneDisplayPipeline& pipeline, unsigned int channel, bool&) override {
    std::string entry = std::to_string(channel);
    if (channel == UL_CHANNEL_DRAWOBJECT && m_pChannelAttrs && m_pChannelAttrs->m_pObject) {
      entry += " " + KV_Narrow(m_pChannelAttrs->m_pObject->Attributes().m_name.Str());
      if (const CUlvaneObject* owner = pipeline.GetObjectOwner(m_pChannelAttrs->m_nObjectOwnerIndex))
        entry += " in " + KV_Narrow(owner->Attributes().m_name.Str());
    }
    calls.push_back(entry);
    return true;
  }
  // Notices go into the same list as the channel calls, so a test also checks their order relative
  // to each other.
  void NotifyConduit(int code, CUlvaneDisplayPipeline&) override { calls.push_back("notify " + std::to_string(code)); }
  std::vector<std::string> calls;
};
}  // namespace

class DisplayTest : public HostTest {};

TEST_F(DisplayTest, ProfilesReadSectionsKeysAndValuesLeniently) {
  CUlvaneIniProfileContext p;
  ASSERT_TRUE(p.SetIniText("; comment\n[DisplayMode]\n Name = Raytraced \nSamples=7\nBad=7x\nColor=1, 2,3\nOn=yes\n[Other]\nName=x\n"));
  std::wstring text;
  int n = 0;
  bool on = false;
  uint32_t rgb = 0;
  // Section and key are matched without regard to case, and the blanks around the key and the
  // value are trimmed.
  ASSERT_TRUE(p.LoadString(L"displaymode", L"NAME", text));
  EXPECT_EQ(text, L"Raytraced");
  EXPECT_TRUE(p.LoadInt(L"DisplayMode", L"Samples", n));
  EXPECT_EQ(n, 7);
  // The whole value must be a number: 7x is refused and not read as 7.
  EXPECT_FALSE(p.LoadInt(L"DisplayMode", L"Bad", n));
  EXPECT_TRUE(p.LoadColor(L"DisplayMode", L"Color", rgb));
  EXPECT_EQ(KV_Color::FromPacked(rgb), KV_Color(1, 2, 3));
  EXPECT_TRUE(p.LoadBool(L"DisplayMode", L"On", on));
  EXPECT_TRUE(on);
  // The key Name exists in two other sections, but a lookup does not fall back to them.
  EXPECT_FALSE(p.LoadString(L"Missing", L"Name", text));
  EXPECT_FALSE(p.SetIniFileName(L"/nonexistent/profile.ini"));
}

TEST_F(DisplayTest, ReplacingTheAttributesClassKeepsTheSettings) {
  DisplayAttrsMgrListDesc* entry = CUlvaneDisplayAttrsMgr::AppendNewEntry();
  // Kept from before the exchange, because the new attributes object has to take over the identity
  // of the old one.
  const KV_UUID id = entry->m_pAttrs->Uuid();
  CUlvaneIniProfileContext p;
  p.SetIniText("[DisplayMode]\nName=Plug-in mode\nBackgroundMode=1\nSolidBackgroundColor=10,20,30\n");
  ASSERT_TRUE(entry->LoadProfile(L"DisplayMode", p));
  // The refused class comes first, so the successful exchange below also shows that the refusal
  // left the entry usable.
  EXPECT_FALSE(entry->ReplaceAttributes(RUNTIME_CLASS(CUlvaneDisplayPipeline)));  // not an attributes class
  ASSERT_TRUE(entry->ReplaceAttributes(RUNTIME_CLASS(MarkedAttributes)));
  EXPECT_STREQ(entry->m_pAttrs->GetRuntimeClass()->m_lpszClassName, "MarkedAttributes");
  EXPECT_EQ(entry->m_pAttrs->Uuid(), id);
  EXPECT_EQ(entry->m_pAttrs->m_SolidColor, KV_Color(10, 20, 30));
  // The profile named the mode "Plug-in mode", yet it is found through the EnglishName of the new
  // class, again without regard to case.
  EXPECT_EQ(CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(L"marked"), entry);
  EXPECT_EQ(CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(L"Wireframe")->m_pAttrs->Uuid(), UlvaneWireframeModeUuid);
}

TEST_F(DisplayTest, AViewMakesTheModesPipelineClass) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneView* view = UlvaneApp().NewView(*doc, FrontView(), 64, 48);
  EXPECT_STREQ(view->DisplayPipeline()->GetRuntimeClass()->m_lpszClassName, "CUlvaneDisplayPipeline_OGL");
  const KV_UUID pipelineId = KV_CreateUuid();
  ASSERT_TRUE(RegisterDisplayPipeline(RUNTIME_CLASS(MarkedPipeline), pipelineId, L"test", true, true));
  // Refused although the id is new: a pipeline class can be registered just once at a time.
  EXPECT_FALSE(RegisterDisplayPipeline(RUNTIME_CLASS(MarkedPipeline), KV_CreateUuid(), L"again", true, true));
  DisplayAttrsMgrListDesc* entry = CUlvaneDisplayAttrsMgr::AppendNewEntry();
  entry->m_pAttrs->SetName(L"Marked mode");
  // The class is set on the mode before the view switches to it, because the switch is what makes
  // the view exchange its pipeline.
  entry->m_pAttrs->SetPipeline(RUNTIME_CLASS(MarkedPipeline));
  ASSERT_TRUE(view->SetDisplayModeByName(L"Marked mode"));
  EXPECT_STREQ(view->DisplayPipeline()->GetRuntimeClass()->m_lpszClassName, "MarkedPipeline");
  EXPECT_TRUE(view->DisplayPipeline()->IsPipelineRegistered());
  EXPECT_FALSE(view->SetDisplayModeByName(L"No such mode"));
  EXPECT_TRUE(UnregisterDisplayPipeline(RUNTIME_CLASS(MarkedPipeline)));
  // Unregistering does not take the pipeline away from the view, which can still be asked for it.
  // What changes is the answer about its registration.
  EXPECT_FALSE(view->DisplayPipeline()->IsPipelineRegistered());
}

TEST_F(DisplayTest, ShadedFramesShowTheObjectInItsMaterialOverTheBackground) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneAppSettings::SetViewportBackgroundColor(KV_Color(0, 0, 0));  // the built-in modes show the viewport colour
  KV_Material red;
  red.SetDiffuse(KV_Color(200, 0, 0));
  CUlvaneObjectAttributes a;
  a.m_material_index = doc->AddMaterial(red);
  // The index alone is not enough to describe the choice: the source says that the object's own
  // material is meant.
  a.m_material_source = CUlvaneObjectAttributes::material_from_object;
  doc->AddMeshObject(CubeMesh(0, 0, 0, 1), &a);
  CUlvaneView* view = UlvaneApp().NewView(*doc, FrontView(), 80, 60);
  ASSERT_TRUE(view->DrawNow());
  const CUlvaneUiDib& picture = *view->BackBuffer();
  uint32_t centre = 0, corner = 0;
  // In an 80 by 60 frame (40, 30) is the middle, where the cube is, and (0, 0) is bare background.
  ASSERT_EQ(picture.GetPixel(40, 30, centre), 1);
  ASSERT_EQ(picture.GetPixel(0, 0, corner), 1);
  EXPECT_EQ(corner, 0u);
  // The face looks straight at the camera: fully lit diffuse red.
  EXPECT_EQ(KV_Color::FromPacked(centre), KV_Color(200, 0, 0));

  // Wireframe does not shade surfaces.
  ASSERT_TRUE(view->SetDisplayMode(UlvaneWireframeModeUuid));
  ASSERT_TRUE(view->DrawNow());
  // centre still holds the red of the shaded frame, so a 0 here can come only from reading the new
  // one.
  view->BackBuffer()->GetPixel(40, 30, centre);
  EXPECT_EQ(centre, 0u);
}

TEST_F(DisplayTest, ConduitsRunOnTheirChannelsWithTheObjectsAndOwners) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  std::vector<std::unique_ptr<CUlvaneObject>> parts;
  parts.push_back(std::make_unique<CUlvaneMeshObject>(CubeMesh(0, 0, 0, 1)));
  // Parts are named before the vector is moved into the definition, since parts is not to be used
  // afterwards.
  parts.back()->AttributesForChange().m_name = KV_wString(L"part");
  const int def = doc->AddInstanceDefinition(L"Block", std::move(parts));
  CUlvaneObjectAttributes a;
  a.m_name = KV_wString(L"placed");
  doc->AddInstanceObject(def, KV_Xform::Identity(), &a);
  CUlvaneView* view = UlvaneApp().NewView(*doc, FrontView(), 32, 32);
  RecordingConduit conduit(UL_CHANNEL_INITFRAMEBUFFER | UL_CHANNEL_DRAWOBJECT | UL_CHANNEL_POSTPROCESSFRAMEBUFFER);
  ASSERT_TRUE(view->DrawNow());
  // The entries come in frame order, not in numeric order: 32768, the object channel, runs before
  // 2048. The placed instance is reported first, without an owner, and then the part inside it
  // with the instance as its owner.
  EXPECT_EQ(conduit.calls, (std::vector<std::string>{"notify 7", "1", "32768 placed", "32768 part in placed", "2048"}));
  CUlvaneDisplayPipeline::UnregisterConduit(conduit);
  // The list is emptied after unregistering, so a channel call or a notice from the next frame
  // would show.
  conduit.calls.clear();
  view->DrawNow();
  EXPECT_TRUE(conduit.calls.empty());
}

TEST_F(DisplayTest, DrawingCallsAreRecordedAndBlendIntoTheBackBuffer) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneView* view = UlvaneApp().NewView(*doc, FrontView(), 16, 16);
  ASSERT_TRUE(view->DrawNow());
  CUlvaneDisplayPipeline& pipeline = *view->DisplayPipeline();
  // Drops the calls recorded while the frame was drawn, so that the two calls below sit at index 0
  // and 1.
  pipeline.ClearDrawCalls();
  uint32_t before = 0, after = 0;
  pipeline.BackBuffer().GetPixel(2, 2, before);
  ASSERT_TRUE(pipeline.FillSolidRect(0, 0, 4, 4, KV_Color(255, 255, 255).Packed(), 127));  // alpha 128
  pipeline.BackBuffer().GetPixel(2, 2, after);
  const KV_Color b = KV_Color::FromPacked(before), c = KV_Color::FromPacked(after);
  // The last argument of FillSolidRect is transparency, so 127 means alpha 255 - 127 = 128. The
  // added 127 rounds the division: over black this gives (32640 + 127) / 255 = 128, and over white
  // exactly 255.
  EXPECT_EQ(c.Red(), (255 * 128 + b.Red() * 127 + 127) / 255);
  pipeline.DrawString(L"100%s and more", 5, 0xffffff, POINT{1, 2}, false, 0, 9, L"Arial");  // text, never a format
  ASSERT_EQ(pipeline.DrawCalls().size(), 2u);
  EXPECT_EQ(pipeline.DrawCalls()[0].name, "FillSolidRect");
  // The percent sign must come through unchanged, and the colour is written as six hexadecimal
  // digits.
  EXPECT_EQ(pipeline.DrawCalls()[1].args, "100%s FFFFFF at 1,2 rotation 0 height 9 font Arial");
}
