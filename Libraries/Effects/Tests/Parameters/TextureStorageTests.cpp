/*
 * Checks storages that keep their elements in the texels of a texture. The length is rounded up to
 * a texture size, and that capacity, not the length, bounds reads and writes. Changing the length
 * respecifies the texture only when the rounded size differs. Apply sets the texture together with
 * its width and height, so the program must know both size uniforms.
 */
#include <gtest/gtest.h>

#include <vector>

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Effects/ParameterStorageTexture.h>

#include "Support/KnownUniformsProgram.h"
#include "EffectsFixture.h"
#include "Support/RecordingPrimitive.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;

namespace {

// Supplies the base name; the size uniforms are this name with "Width" and "Height" added.
struct NamedOwner {
  std::string GetNameMangled() const { return "m_ramp_k2"; }
};

template <class T>
using TextureStorage = ParameterStorageApplyTexture<ParameterStorageTexture<NamedOwner, T>>;

class TextureStorageTest : public EffectsFixture {
 protected:
  NamedOwner owner;
};

}  // namespace

TEST(TextureSize, RowsOfAtMost512InPowersOfTwo) {
  // Each row is length, width, height. Length 5 rounds up to 8 x 1; 1536 fills three rows of 512,
  // which round up to 4. Length 0 still gives one texel.
  const int cases[][3] = {{0, 1, 1},     {1, 1, 1},     {2, 2, 1},      {5, 8, 1},
                          {512, 512, 1}, {513, 512, 2}, {1000, 512, 2}, {1536, 512, 4}};
  for (const auto& c : cases) {
    int width = 0, height = 0;
    TextureSizeForLength(c[0], width, height);
    EXPECT_EQ(c[1], width) << c[0];
    EXPECT_EQ(c[2], height) << c[0];
  }
}

TEST_F(TextureStorageTest, ElementsLandInTexelsUpToTheCapacity) {
  TextureStorage<Vector2f> storage;
  ASSERT_TRUE(storage.Init(&manager, &owner, 5, true));
  ASSERT_NE(nullptr, storage.GetTexture());
  EXPECT_EQ(8, storage.GetTexture()->GetWidth());
  EXPECT_EQ(1, storage.GetTexture()->GetHeight());
  // Two-component elements are stored in three-component texels; the unused z is checked to be
  // zero below.
  EXPECT_EQ(IQVTexImage::kTF_RGBFloat, storage.GetTexture()->GetTextureFormat());

  ASSERT_TRUE(storage.Set(Vector2f(1.5f, -2.0f), 2));
  Vector2f back;
  storage.Get(back, 2);
  EXPECT_EQ(Vector2f(1.5f, -2.0f), back);
  EXPECT_EQ(0.0f, static_cast<Value<Vector3f>*>(storage.GetValue())->Get(2).z);

  EXPECT_TRUE(storage.Set(Vector2f(3, 3), 7));  // a spare texel
  EXPECT_TRUE(storage.Get(back, 7));
  EXPECT_EQ(Vector2f(3, 3), back);
  // Five elements give 8 texels, so index 7 is accepted above and 8 is the first one out of range.
  EXPECT_FALSE(storage.Set(Vector2f(3, 3), 8));
  for (int outside : {8, -1}) {
    EXPECT_FALSE(storage.Get(back, outside));
    EXPECT_EQ(Vector2f(3, 3), back);
  }
  const Vector2f nine[9] = {};
  EXPECT_FALSE(storage.Set(nine, 9));
  EXPECT_EQ((Lines{"Value::Set Index Out of Bounds\n", "Value::SetArray Array Out of Bounds\n"}), lines.Lines());
}

TEST_F(TextureStorageTest, LengthChangesRespecifyOnlyWhenTheSizeChanges) {
  TextureStorage<float> storage;
  ASSERT_TRUE(storage.Init(&manager, &owner, 5, true));
  std::vector<int> lengths;
  struct Recorder {
    std::vector<int>* lengths;
    bool OnLength(int n) {
      lengths->push_back(n);
      return true;
    }
  } recorder{&lengths};
  IStorage::ListenerLength onLength(&recorder, &Recorder::OnLength);
  storage.AddListenerChangeLength(onLength);
  storage.Set(4.0f, 1);

  // Six elements still fit the 8 texels: the listener hears of the new length but the width stays.
  EXPECT_TRUE(storage.SetLength(6));
  EXPECT_EQ(6, storage.GetLength());
  EXPECT_EQ(8, storage.GetWidth());
  EXPECT_TRUE(storage.SetLength(6));  // same length: no listener
  EXPECT_TRUE(storage.SetLength(600));
  EXPECT_EQ(512, storage.GetTexture()->GetWidth());
  EXPECT_EQ(2, storage.GetTexture()->GetHeight());
  EXPECT_EQ((std::vector<int>{6, 600}), lengths);
  float out = 0;
  // The element written at length 5 survives the move from 8 x 1 to 512 x 2.
  storage.Get(out, 1);
  EXPECT_EQ(4.0f, out);
  EXPECT_FALSE(storage.SetLength(-1));
  EXPECT_EQ(600, storage.GetLength());
  EXPECT_EQ(512, storage.GetTexture()->GetWidth());
  EXPECT_EQ((std::vector<int>{6, 600}), lengths);

  TextureStorage<Vector4f> fixed;
  ASSERT_TRUE(fixed.Init(&manager, &owner, 3, false));
  // A fixed storage may still change its length within its texels: 3 rounds up to 4, while 5 would
  // need 8.
  EXPECT_TRUE(fixed.SetLength(4));  // 4 x 1 texels already
  EXPECT_FALSE(fixed.SetLength(5));
  EXPECT_EQ(4, fixed.GetLength());
}

TEST_F(TextureStorageTest, ApplyBindsTheTextureAndItsSize) {
  TextureStorage<Vector3f> storage;
  ASSERT_TRUE(storage.Init(&manager, &owner, 20, false));
  RecordingPrimitive primitive;
  KnownUniformsProgram program;
  EXPECT_FALSE(storage.Apply(&primitive, &program, "ignored", 4));  // no width uniform
  program.known = {"m_ramp_k2Width"};
  EXPECT_FALSE(storage.Apply(&primitive, &program, "ignored", 4));  // no height uniform
  // Drops what the refused applies may have recorded, so the count below covers the complete one
  // alone.
  primitive.calls.clear();
  program.known = {"m_ramp_k2Width", "m_ramp_k2Height"};
  EXPECT_TRUE(storage.Apply(&primitive, &program, "ignored", 4));
  ASSERT_EQ(3u, primitive.calls.size());
  // Only the start is compared, because the rest is a handle that differs between runs. The
  // texture goes to the location passed in, and the given name is ignored for the owner's.
  EXPECT_EQ(0u, primitive.calls[0].find("m_ramp_k2@4 texture 1 0x"));
  // Twenty elements round up to a texture of 32 x 1.
  EXPECT_EQ("m_ramp_k2Width@9 int 1 32", primitive.calls[1]);
  EXPECT_EQ("m_ramp_k2Height@10 int 1 1", primitive.calls[2]);

  AssertRecorder asserts;
  TextureStorage<float> negative;
  EXPECT_FALSE(negative.Init(&manager, &owner, -1, true));
  EXPECT_EQ(Lines{"nValues >= 0"}, asserts.expressions);
}
