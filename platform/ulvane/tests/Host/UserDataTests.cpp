// Plug-in user data on objects and documents, copied with objects and kept
// through save and open, also when its class is not registered.

#include "HostFixture.h"

#include <ulvane/KvUserData.h>
#include <ulvane/UlvaneDocumentFile.h>
#include <ulvane/UlvaneMouse.h>
#include <ulvane/UlvaneView.h>

namespace {
const char* const kClassUuid = "7A6B5C4D-3E2F-4011-9223-344556677889";

// The payload is a single 32-bit integer. Read turns down a negative one, which gives the tests a
// way to make stored data unreadable.
class ShadowData : public KV_UserData {
 public:
  bool Archive() const override { return true; }
  bool Write(KV_BinaryArchive& a) const override { return a.WriteInt(softness); }
  bool Read(KV_BinaryArchive& a) override { return a.ReadInt(softness) && softness >= 0; }
  int32_t softness = 0;
};

KV_UserData* CreateShadow() { return new ShadowData; }
// The casts hold because the class id pairs this function with CreateShadow, so both sides are
// ShadowData.
bool CopyShadow(const KV_UserData* from, KV_UserData* to) {
  static_cast<ShadowData*>(to)->softness = static_cast<const ShadowData*>(from)->softness;
  return true;
}

// The caller owns the result until an attach succeeds; from then on the object it was attached to
// does.
ShadowData* NewShadow(const KV_ClassId& cls, int softness) {
  auto* d = static_cast<ShadowData*>(cls.Create());
  d->softness = softness;
  return d;
}

std::string SaveText(const CUlvaneDoc& doc) { return UlvaneWriteDocumentText(doc, UlvaneDocumentViews{}); }
}  // namespace

class UserDataTest : public HostTest {};

TEST_F(UserDataTest, AttachedDataIsFoundCopiedAndHandedBack) {
  // Constructing the class id registers it under its name. It is a local, so each test registers
  // the class for just as long as it needs it.
  KV_ClassId cls("ShadowData", "KV_UserData", &CreateShadow, &CopyShadow, kClassUuid);
  EXPECT_EQ(KV_ClassId::ClassId("ShadowData"), &cls);
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneLight* light = doc->AddLight(KV_Light());
  ShadowData* data = NewShadow(cls, 3);
  ASSERT_TRUE(light->AttachUserData(data));
  std::unique_ptr<ShadowData> twice(NewShadow(cls, 4));
  EXPECT_FALSE(light->AttachUserData(twice.get()));  // one per class; the caller keeps it
  EXPECT_EQ(light->GetUserData(cls.Uuid()), data);

  // The duplicate must hold a data object of its own with an equal value. A shared pointer would
  // leave two owners for one object.
  std::unique_ptr<CUlvaneObject> copy = light->Duplicate();
  auto* copied = static_cast<ShadowData*>(copy->GetUserData(cls.Uuid()));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, data);
  EXPECT_EQ(copied->softness, 3);

  // Detaching hands ownership back, so the data goes into a unique_ptr, and the light no longer
  // finds it.
  std::unique_ptr<KV_UserData> back(light->DetachUserData(cls.Uuid()));
  EXPECT_EQ(back.get(), data);
  EXPECT_EQ(light->GetUserData(cls.Uuid()), nullptr);
}

TEST_F(UserDataTest, SavedDataComesBackAndUnknownClassesAreKept) {
  std::string text;
  // Kept outside the block so that the light can be looked up by its id in the document read back
  // at the end.
  KV_UUID lightId;
  {
    // The class id lives only in this block. The next block depends on its being gone, because the
    // class must be unknown there.
    KV_ClassId cls("ShadowData", "KV_UserData", &CreateShadow, &CopyShadow, kClassUuid);
    CUlvaneDoc doc;
    CUlvaneLight* light = doc.AddLight(KV_Light());
    lightId = light->Id();
    ASSERT_TRUE(light->AttachUserData(NewShadow(cls, 5)));
    ASSERT_TRUE(doc.AttachUserData(NewShadow(cls, 9)));
    text = SaveText(doc);
  }
  std::string error;
  {  // without the class the data is kept as it is and written back
    CUlvaneDoc doc;
    UlvaneDocumentViews views;
    ASSERT_TRUE(UlvaneReadDocumentText(text, doc, views, error)) << error;
    // One record came from the light and one from the document. Neither can be turned into an
    // object here, yet both must be written back unchanged.
    EXPECT_EQ(doc.UnknownUserData().size(), 2u);
    EXPECT_EQ(SaveText(doc), text);
  }
  KV_ClassId cls("ShadowData", "KV_UserData", &CreateShadow, &CopyShadow, kClassUuid);
  CUlvaneDoc doc;
  UlvaneDocumentViews views;
  ASSERT_TRUE(UlvaneReadDocumentText(text, doc, views, error)) << error;
  EXPECT_TRUE(doc.UnknownUserData().empty());
  // With the class registered again, the same text yields real objects, on the owners they were
  // saved from: 5 on the light and 9 on the document.
  auto* onLight = static_cast<ShadowData*>(doc.LookupObject(lightId)->GetUserData(cls.Uuid()));
  auto* onDoc = static_cast<ShadowData*>(doc.GetUserData(cls.Uuid()));
  ASSERT_TRUE(onLight && onDoc);
  EXPECT_EQ(onLight->softness, 5);
  EXPECT_EQ(onDoc->softness, 9);

  // Data its class refuses to read names the line.
  const std::string bad = "ulvane-document 1\nuserdata document " + std::string(kClassUuid) + " FFFFFFFF\n";
  CUlvaneDoc refused;
  // FFFFFFFF is four bytes with all bits set, which is -1 in whatever byte order it is read.
  // ShadowData::Read refuses it.
  EXPECT_FALSE(UlvaneReadDocumentText(bad, refused, views, error));
  EXPECT_NE(error.find("line 2: the user data of class ShadowData cannot be read"), std::string::npos) << error;
}

TEST_F(UserDataTest, ALightObjectAndItsLightShareOneListAndCopiesKeepIt) {
  KV_ClassId cls("ShadowData", "KV_UserData", &CreateShadow, &CopyShadow, kClassUuid);
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneLight* light = doc->AddLight(KV_Light());
  ShadowData* onObject = NewShadow(cls, 30);
  ASSERT_TRUE(light->AttachUserData(onObject));
  EXPECT_EQ(light->Light().GetUserData(cls.Uuid()), onObject);
  // The data was attached through the object and is detached through its light record. The object
  // must then find nothing, which shows that there is one list and not two kept in step.
  std::unique_ptr<KV_UserData> back(light->Light().DetachUserData(cls.Uuid()));
  EXPECT_EQ(light->GetUserData(cls.Uuid()), nullptr);
  // release() gives up the pointer in the same step that the record takes it over, so it has one
  // owner.
  ASSERT_TRUE(light->Light().AttachUserData(back.release()));
  EXPECT_EQ(light->GetUserData(cls.Uuid()), onObject);

  // A copied light record duplicates the data through its class id.
  const KV_Light copy = light->Light();
  auto* copied = static_cast<ShadowData*>(copy.GetUserData(cls.Uuid()));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, onObject);
  EXPECT_EQ(copied->softness, 30);
  KV_Light assigned;
  // Assignment is checked apart from copy construction, since a class can handle its user data
  // differently in the two.
  assigned = copy;
  ASSERT_NE(assigned.GetUserData(cls.Uuid()), nullptr);
  EXPECT_EQ(static_cast<ShadowData*>(assigned.GetUserData(cls.Uuid()))->softness, 30);
}

TEST_F(UserDataTest, MovingAndPurgingUserData) {
  KV_ClassId cls("ShadowData", "KV_UserData", &CreateShadow, &CopyShadow, kClassUuid);
  KV_Light holder, target;
  ShadowData* data = NewShadow(cls, 7);
  ASSERT_TRUE(holder.AttachUserData(data));
  // The return value is the number of records moved. The pointer found on the target is the one
  // attached to the holder, so nothing was copied.
  EXPECT_EQ(target.MoveUserData(holder), 1);
  EXPECT_EQ(target.GetUserData(cls.Uuid()), data);
  EXPECT_EQ(holder.UserDataList().Count(), 0);

  // A class already on the target stays with the source.
  ASSERT_TRUE(holder.AttachUserData(NewShadow(cls, 8)));
  EXPECT_EQ(target.MoveUserData(holder), 0);
  EXPECT_EQ(holder.UserDataList().Count(), 1);
  EXPECT_EQ(static_cast<ShadowData*>(target.GetUserData(cls.Uuid()))->softness, 7);
  // Moving a record's data onto itself must count nothing.
  EXPECT_EQ(target.MoveUserData(target), 0);

  target.PurgeUserData();
  EXPECT_EQ(target.GetUserData(cls.Uuid()), nullptr);
  // Records made in one module and deleted in another share the host's allocator.
  std::unique_ptr<KV_Light> made(new KV_Light(holder));
  // The refused move left the data with value 8 on the holder, so the copy made from it carries
  // one record.
  EXPECT_EQ(made->UserDataList().Count(), 1);
}

namespace {
// A callback that enables itself when built and notes each click as button * 1000 + x, so one
// number shows both. The left button at x = 7 is noted as 1007.
class ClickCounter : public CUlvaneMouseCallback {
 public:
  explicit ClickCounter(bool handles) : m_handles(handles) { Enable(true); }
  bool OnMouseDown(CUlvaneView&, int button, unsigned int, const POINT& p) override {
    clicks.push_back(button * 1000 + p.x);
    return m_handles;
  }
  std::vector<int> clicks;

 private:
  bool m_handles;
};
}  // namespace

TEST_F(UserDataTest, MouseClicksGoToEnabledCallbacksUntilOneHandlesThem) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  CUlvaneView* view = UlvaneApp().NewView(*doc, KV_3dmView(), 32, 32);
  // Callbacks are asked in the order they were enabled. The first declines and passes the click
  // on, the second handles it, and the third must not hear of it.
  ClickCounter first(false), second(true), third(true);
  EXPECT_TRUE(UlvaneSendMouseDown(*view, CUlvaneMouseCallback::left_button, 0, POINT{7, 3}));
  EXPECT_EQ(first.clicks, std::vector<int>{1007});
  EXPECT_EQ(second.clicks, std::vector<int>{1007});
  EXPECT_TRUE(third.clicks.empty());
  second.Enable(false);
  third.Enable(false);
  // Only the first callback is still enabled, and it declines, so the send reports that nobody
  // handled the click.
  EXPECT_FALSE(UlvaneSendMouseDown(*view, CUlvaneMouseCallback::right_button, 0, POINT{1, 1}));
  EXPECT_EQ(first.clicks.size(), 2u);
}
