// Geometry-library values: uuids, CRCs, transforms, viewports, archives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <ulvane/KvArchive.h>
#include <ulvane/KvViewport.h>

// Braces and lower case are accepted, but the hyphens are required, as are the full number of
// digits and hexadecimal characters.
TEST(KvUuid, ParsesTheTextFormsAndRefusesOthers) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10", true},
      {"{3f1e2d4c-5b6a-4798-8a7b-6c5d4e3f2a10}", true},
      {"3F1E2D4C5B6A47988A7B6C5D4E3F2A10", false},
      {"3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A1", false},
      {"3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2AXY", false},
      {"", false},
  };
  for (const Case& c : cases) {
    KV_UUID id;
    EXPECT_EQ(KV_UuidParse(c.text, id), c.ok) << c.text;
    if (c.ok) {
      // Both accepted spellings must print in one form, upper case without braces.
      EXPECT_EQ(KV_UuidToString(id), "3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10") << c.text;
    }
  }
  // Where KV_UuidParse reports failure, this variant returns the nil uuid, so a caller cannot tell
  // bad text from a written nil.
  EXPECT_EQ(KV_UuidFromString("nonsense"), KV_nil_uuid);
  const KV_UUID a = KV_CreateUuid(), b = KV_CreateUuid();
  EXPECT_NE(a, b);
  EXPECT_EQ(KV_UuidFromString(KV_UuidToString(a).c_str()), a);
}

TEST(KvCrc, MatchesTheStandardCheckValuesAndChains) {
  const char* digits = "123456789";
  // The arguments are the starting value, the byte count and the data. This is the published
  // CRC-32 result for these nine digits.
  EXPECT_EQ(KV_CRC32(0, 9, digits), 0xCBF43926u);
  // Passing a result as the next starting value continues the sum, so 4 bytes and then 5 must
  // equal all 9 at once.
  EXPECT_EQ(KV_CRC32(KV_CRC32(0, 4, digits), 5, digits + 4), KV_CRC32(0, 9, digits));
  EXPECT_EQ(KV_CRC16(0xFFFF, 9, digits), 0x29B1);  // CRC-16/CCITT-FALSE
}

TEST(KvXform, InverseUndoesARotationAndTranslation) {
  // The right-hand factor acts on a point first: rotate, then translate. The rotation's centre is
  // off the origin, so the inverse has to undo that shift as well.
  const KV_Xform x = KV_Xform::Translation({1, 2, 3}) * KV_Xform::Rotation(0.7, {1, 1, 0}, {0.5, 0, 2});
  KV_Xform inverse = x;
  ASSERT_TRUE(inverse.Invert());
  EXPECT_TRUE((inverse * x).IsIdentity(1e-12));
  const KV_3dPoint p(4, -2, 7);
  const KV_3dPoint back = inverse * (x * p);
  EXPECT_NEAR(back.x, p.x, 1e-12);
  EXPECT_NEAR(back.y, p.y, 1e-12);
  EXPECT_NEAR(back.z, p.z, 1e-12);
  // A scale of 0 flattens y, so different points share one image and no inverse exists.
  KV_Xform singular = KV_Xform::Scale(1, 0, 1);
  EXPECT_FALSE(singular.Invert());
  KV_Xform tile;
  // Maps [0, 1] to [0.25, 0.75] along axis 0 only: x = 1 goes to 0.25 + 1 * 0.5 = 0.75, and y
  // stays 9.
  ASSERT_TRUE(tile.IntervalChange(0, 0, 1, 0.25, 0.75));
  EXPECT_DOUBLE_EQ((tile * KV_3dPoint(1, 9, 9)).x, 0.75);
  EXPECT_DOUBLE_EQ((tile * KV_3dPoint(1, 9, 9)).y, 9);
}

TEST(KvViewport, ProjectsTheTargetToThePortCentreAndBack) {
  for (bool perspective : {true, false}) {
    KV_Viewport vp;
    vp.SetProjection(perspective);
    // The order is left, right, bottom, top. Bottom 300 and top 0 make y run down, and the centre
    // is (200, 150).
    ASSERT_TRUE(vp.SetScreenPort(0, 400, 300, 0));
    // From (5, -5, 5), five steps of (-1, 1, -1) reach the origin, so the origin lies on the view
    // axis and must land on the port's centre. The up vector need not be perpendicular to the
    // direction.
    ASSERT_TRUE(vp.SetCameraFrame({5, -5, 5}, {-1, 1, -1}, {0, 0, 1}));
    if (!perspective) {
      // The 8 x 6 frustum has the 4:3 shape of the 400 x 300 port. The perspective pass keeps the
      // frustum it already has.
      ASSERT_TRUE(vp.SetFrustum(-4, 4, -3, 3, 0.1, 100));
    }
    KV_Xform toScreen, toWorld;
    ASSERT_TRUE(vp.GetXform(KV_world_cs, KV_screen_cs, toScreen));
    ASSERT_TRUE(vp.GetXform(KV_screen_cs, KV_world_cs, toWorld));
    const KV_3dPoint s = toScreen * KV_3dPoint(0, 0, 0);
    EXPECT_NEAR(s.x, 200, 1e-9);
    EXPECT_NEAR(s.y, 150, 1e-9);
    // A point above the target lands above the centre (screen y runs down).
    EXPECT_LT((toScreen * KV_3dPoint(0, 0, 1)).y, 150);
    // The screen point still carries its depth, so the way back gives the original point and not
    // just some point on the view ray.
    const KV_3dPoint w = toWorld * s;
    EXPECT_NEAR(w.x, 0, 1e-9);
    EXPECT_NEAR(w.z, 0, 1e-9);
  }
  KV_Viewport vp;
  // An up vector parallel to the direction leaves the sideways axis undefined, so it is refused.
  // The frustum below fails because its left exceeds its right.
  EXPECT_FALSE(vp.SetCameraFrame({0, 0, 0}, {0, 0, 1}, {0, 0, 2}));
  EXPECT_FALSE(vp.SetFrustum(1, -1, -1, 1, 1, 10));
}

TEST(KvArchive, RoundTripsValuesAndNestedChunks) {
  KV_BinaryArchive out;
  const KV_UUID id = KV_CreateUuid();
  // Chunks nest, so each begin needs its own end, the inner before the outer.
  ASSERT_TRUE(out.BeginWrite3dmChunk(0x40000000, 1, 0));
  // The text mixes accented letters with a character above U+FFFF, which takes two units where
  // wide characters have 16 bits.
  ASSERT_TRUE(out.WriteInt(-7) && out.WriteDouble(2.5) && out.WriteString(L"r\u00e9sum\u00e9 \U0001F600") && out.WriteUuid(id));
  ASSERT_TRUE(out.BeginWrite3dmChunk(7, 2, 3) && out.WriteInt(99) && out.EndWrite3dmChunk());
  ASSERT_TRUE(out.WriteBool(true) && out.EndWrite3dmChunk());

  KV_BinaryArchive in(out.Data());
  uint32_t type = 0, innerType = 0;
  int major = 0, minor = 0;
  int32_t i = 0;
  double d = 0;
  std::wstring text;
  KV_UUID readId;
  bool flag = false;
  ASSERT_TRUE(in.BeginRead3dmChunk(type, major, minor));
  EXPECT_EQ(type, 0x40000000u);
  EXPECT_EQ(major, 1);
  // Values must be read in the order and with the types they were written.
  ASSERT_TRUE(in.ReadInt(i) && in.ReadDouble(d) && in.ReadString(text) && in.ReadUuid(readId));
  EXPECT_EQ(i, -7);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(text, L"r\u00e9sum\u00e9 \U0001F600");
  EXPECT_EQ(readId, id);
  // Reuses major and minor, so the outer chunk's version is lost from here on.
  ASSERT_TRUE(in.BeginRead3dmChunk(innerType, major, minor));
  EXPECT_EQ(innerType, 7u);
  ASSERT_TRUE(in.EndRead3dmChunk());  // skips the unread 99
  // Reading true here shows that the end of the inner chunk put the position just behind it, not
  // at the unread 99.
  ASSERT_TRUE(in.ReadBool(flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(in.EndRead3dmChunk());
}

TEST(KvArchive, RefusesLengthsBeyondTheData) {
  KV_BinaryArchive out;
  ASSERT_TRUE(out.BeginWrite3dmChunk(1, 1, 0) && out.WriteString(L"abcdef") && out.EndWrite3dmChunk());
  std::vector<uint8_t> cut = out.Data();
  cut.resize(cut.size() - 3);  // the chunk claims more than is left
  KV_BinaryArchive truncated(cut);
  uint32_t type;
  int major, minor;
  // The failure comes when the chunk is opened, before any of its contents are read.
  EXPECT_FALSE(truncated.BeginRead3dmChunk(type, major, minor));
  EXPECT_TRUE(truncated.Failed());

  // The first four bytes are a little-endian length of 0x7fffffff, with two bytes behind it. The
  // length has to be checked against what is left before it is used.
  KV_BinaryArchive hugeString(std::vector<uint8_t>{0xff, 0xff, 0xff, 0x7f, 'a', 0});
  std::wstring text;
  EXPECT_FALSE(hugeString.ReadString(text));
  int32_t after = 0;
  EXPECT_FALSE(hugeString.ReadInt(after));  // a failed archive stays failed
}
