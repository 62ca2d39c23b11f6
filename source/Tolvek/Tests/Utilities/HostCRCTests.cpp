// Which edits of a host light, material or texture change its CRC.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <ulvane/KvLight.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/KvTexture.h>

#include "Utilities/QFTCRCAccumulator.h"
#include "Utilities/QFTHostCRC.h"

namespace {

// The two switches of the CRC functions. leaveOutIds drops ids and, unless keepName is set, the
// name as well: a rename still counts with {true, true} but not with {true, false}, while a new id
// counts in neither.
struct Flags {
  bool leaveOutIds, keepName;
};
constexpr Flags kAll{false, false};

// One edit and whether it must change the CRC. A test takes the CRC of a fresh record, applies the
// edit and takes it again with the same flags.
template <class Record>
struct EditCase {
  const char* name;
  int style;  // lights only
  Flags flags;
  std::function<void(Record&)> edit;
  // False rows matter as much as true ones: they name edits that must leave the CRC as it was.
  bool changes;
  // Left empty by rows that start from the plain record. Whatever it does is in both CRCs, so it
  // does not count as a change itself.
  std::function<void(Record&)> setUp = nullptr;  // before the first CRC
};

// Length and width are set for every style, so a row that edits them on a style that ignores them
// really changes a nonzero value. The id is fixed, so that two lights made here differ only by
// what a row does.
KV_Light LightOfStyle(int style) {
  KV_Light light;
  light.m_style = static_cast<KV_Light::Style>(style);
  light.m_light_name = L"Key light";
  light.m_light_id = KV_UuidFromString("0A1B2C3D-0000-4000-8000-000000000001");
  light.m_length = KV_3dVector(2, 0, 0);
  light.m_width = KV_3dVector(0, 3, 0);
  return light;
}

// Beyond what 32 bits hold at four decimal digits: 300000 becomes 3000000000, above the limit of
// 2147483647. If such values were held at that limit, a move from 300000 to 310000 would go
// unnoticed.
void FarAway(KV_Light& light) { light.m_location.x = 300000; }

// Several rows come in pairs that differ only in style, flags or size. An intensity step of
// 0.00001 is a tenth of the last digit kept and is lost, while 0.001 is ten of them. The spot
// angle counts for the spot styles but not for a point light, and length and width count only
// where the style has that extent.
TEST(QFTLightCRC, EditsThatShowChangeIt) {
  constexpr int point = KV_Light::world_point_light, spot = KV_Light::world_spot_light,
                cameraSpot = KV_Light::camera_spot_light, linear = KV_Light::world_linear_light,
                rectangle = KV_Light::world_rectangular_light;
  const EditCase<KV_Light> cases[] = {
      {"intensity by 0.00001", point, kAll, [](KV_Light& l) { l.m_intensity += 0.00001; }, false},
      {"intensity by 0.001", point, kAll, [](KV_Light& l) { l.m_intensity += 0.001; }, true},
      {"spot angle of a spot light", spot, kAll, [](KV_Light& l) { l.SetSpotAngleRadians(0.5); }, true},
      {"spot angle of a camera spot light", cameraSpot, kAll, [](KV_Light& l) { l.SetSpotAngleRadians(0.5); }, true},
      {"spot angle of a point light", point, kAll, [](KV_Light& l) { l.SetSpotAngleRadians(0.5); }, false},
      {"hot spot of a spot light", spot, kAll, [](KV_Light& l) { l.SetHotSpot(0.25); }, true},
      {"rename", point, kAll, [](KV_Light& l) { l.m_light_name = L"Fill"; }, true},
      {"rename keeping the name", point, {true, true}, [](KV_Light& l) { l.m_light_name = L"Fill"; }, true},
      {"rename without ids", point, {true, false}, [](KV_Light& l) { l.m_light_name = L"Fill"; }, false},
      {"name letter case", point, kAll, [](KV_Light& l) { l.m_light_name = L"KEY LIGHT"; }, false},
      {"new id", point, kAll, [](KV_Light& l) { l.m_light_id = KV_CreateUuid(); }, true},
      {"new id without ids", point, {true, true}, [](KV_Light& l) { l.m_light_id = KV_CreateUuid(); }, false},
      {"switched off", point, kAll, [](KV_Light& l) { l.m_bOn = false; }, true},
      {"diffuse red", point, kAll, [](KV_Light& l) { l.m_diffuse = KV_Color(254, 255, 255); }, true},
      {"diffuse alpha", point, kAll, [](KV_Light& l) { l.m_diffuse = KV_Color(255, 255, 255, 9); }, false},
      {"power", point, kAll, [](KV_Light& l) { l.m_watts = 60; }, true},
      {"quadratic attenuation", point, kAll, [](KV_Light& l) { l.m_attenuation.z = 0.5; }, true},
      {"shadow intensity", point, kAll, [](KV_Light& l) { l.m_shadow_intensity = 0.5; }, true},
      {"direction", point, kAll, [](KV_Light& l) { l.m_direction.y = 0.1; }, true},
      {"moved from 300000 to 310000", point, kAll, [](KV_Light& l) { l.m_location.x = 310000; }, true, FarAway},
      {"moved from 300000 by 0.001", point, kAll, [](KV_Light& l) { l.m_location.x += 0.001; }, true, FarAway},
      {"length of a linear light", linear, kAll, [](KV_Light& l) { l.m_length.x = 4; }, true},
      {"length of a point light", point, kAll, [](KV_Light& l) { l.m_length.x = 4; }, false},
      {"width of a rectangular light", rectangle, kAll, [](KV_Light& l) { l.m_width.y = 4; }, true},
      {"width of a linear light", linear, kAll, [](KV_Light& l) { l.m_width.y = 4; }, false},
  };
  for (const auto& c : cases) {
    // A new light for each row, so that edits do not add up.
    KV_Light light = LightOfStyle(c.style);
    if (c.setUp) c.setUp(light);
    const uint32_t before = QFTLightCRC(light, c.flags.leaveOutIds, c.flags.keepName);
    c.edit(light);
    EXPECT_EQ(QFTLightCRC(light, c.flags.leaveOutIds, c.flags.keepName) != before, c.changes) << c.name;
  }
}

// One texture is enough for the rows that edit a texture and for the row that appends a second.
// Names and ids are filled in, so that renames and new ids replace real values.
KV_Material TexturedMaterial() {
  KV_Material material;
  material.m_material_name = L"Brick";
  material.m_material_id = KV_UuidFromString("0A1B2C3D-0000-4000-8000-000000000002");
  material.m_index_of_refraction = 1.5;
  KV_Texture& texture = material.m_textures.AppendNew();
  texture.m_image_file_name = L"C:/Maps/Brick.bmp";
  texture.m_texture_id = KV_UuidFromString("0A1B2C3D-0000-4000-8000-000000000003");
  return material;
}

// Needs a material with at least one texture, as TexturedMaterial makes it.
KV_Texture& FirstTexture(KV_Material& m) { return m.m_textures[0]; }

// Details that are easy to break: the id of a transparency texture counts even when ids are left
// out, unlike the texture's own id, and alpha counts in a border colour but not in the diffuse
// colour. Refraction keeps three digits: 1.5 and 1.5004 both give 1500, but 1.502 gives 1502. The
// style column is 0 here because materials have none.
TEST(QFTMaterialCRC, EditsThatShowChangeIt) {
  const EditCase<KV_Material> cases[] = {
      {"texture file letter case", 0, kAll, [](KV_Material& m) { FirstTexture(m).m_image_file_name = L"c:/maps/BRICK.BMP"; }, false},
      {"texture file", 0, kAll, [](KV_Material& m) { FirstTexture(m).m_image_file_name = L"C:/Maps/Stone.bmp"; }, true},
      {"texture id", 0, kAll, [](KV_Material& m) { FirstTexture(m).m_texture_id = KV_CreateUuid(); }, true},
      {"texture id without ids", 0, {true, false}, [](KV_Material& m) { FirstTexture(m).m_texture_id = KV_CreateUuid(); }, false},
      {"second texture", 0, kAll, [](KV_Material& m) { m.m_textures.AppendNew(); }, true},
      {"texture border alpha", 0, kAll, [](KV_Material& m) { FirstTexture(m).m_border_color = KV_Color(0, 0, 0, 1); }, true},
      {"texture filter", 0, kAll, [](KV_Material& m) { FirstTexture(m).m_magfilter = KV_Texture::nearest_filter; }, true},
      {"texture blend value", 0, kAll, [](KV_Material& m) { FirstTexture(m).m_blend_RGB[3] = 0.5; }, true},
      {"texture transform", 0, kAll, [](KV_Material& m) { FirstTexture(m).m_uvw[0][3] = 0.25; }, true},
      {"texture transparency id", 0, {true, false},
       [](KV_Material& m) { FirstTexture(m).m_transparency_texture_id = KV_CreateUuid(); }, true},
      {"index of refraction by 0.0004", 0, kAll, [](KV_Material& m) { m.m_index_of_refraction = 1.5004; }, false},
      {"index of refraction by 0.002", 0, kAll, [](KV_Material& m) { m.m_index_of_refraction = 1.502; }, true},
      {"reflectivity by 0.00001", 0, kAll, [](KV_Material& m) { m.SetReflectivity(0.00001); }, false},
      {"transparency", 0, kAll, [](KV_Material& m) { m.SetTransparency(0.5); }, true},
      {"shine", 0, kAll, [](KV_Material& m) { m.SetShine(20); }, true},
      {"emission", 0, kAll, [](KV_Material& m) { m.SetEmission(KV_Color(10, 0, 0)); }, true},
      {"reflection colour", 0, kAll, [](KV_Material& m) { m.m_reflection = KV_Color(0, 0, 0); }, true},
      {"diffuse alpha", 0, kAll, [](KV_Material& m) { m.SetDiffuse(KV_Color(m.Diffuse().Red(), m.Diffuse().Green(), m.Diffuse().Blue(), 7)); }, false},
      {"library reference", 0, kAll, [](KV_Material& m) { m.m_material_library = L"Lib/Brick"; }, true},
      {"rename", 0, kAll, [](KV_Material& m) { m.m_material_name = L"Stone"; }, true},
      {"rename without ids", 0, {true, false}, [](KV_Material& m) { m.m_material_name = L"Stone"; }, false},
      {"plug-in id", 0, kAll, [](KV_Material& m) { m.m_plugin_id = KV_CreateUuid(); }, true},
      {"plug-in id without ids", 0, {true, true}, [](KV_Material& m) { m.m_plugin_id = KV_CreateUuid(); }, false},
  };
  for (const auto& c : cases) {
    KV_Material material = TexturedMaterial();
    const uint32_t before = QFTMaterialCRC(material, c.flags.leaveOutIds, c.flags.keepName);
    c.edit(material);
    EXPECT_EQ(QFTMaterialCRC(material, c.flags.leaveOutIds, c.flags.keepName) != before, c.changes) << c.name;
  }
}

// Reads count bytes, at most 8, lowest first. Each byte is widened before the shift, since
// shifting an int by 32 or more is undefined. Four bytes pass through int32_t to get their sign
// back: 69 C5 FF FF is -14999, and would otherwise read as 4294952297.
int64_t LittleEndian(const unsigned char* bytes, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  if (count == 4) return static_cast<int32_t>(static_cast<uint32_t>(value));
  return static_cast<int64_t>(value);
}

TEST(QFTCRCAccumulator, DoublesBeyondThe32BitRangeTakeEightBytes) {
  const struct {
    double value;
    size_t width;
    int64_t fixed;
  } cases[] = {
      {1.5, 4, 15000},
      {-1.5, 4, -14999},  // 1e-10 is added before truncating toward zero
      {214748.3647, 4, std::numeric_limits<int32_t>::max()},
      {300000.0, 8, 3000000000LL},
      {-310000.0, 8, -3099999999LL},
      {1e30, 8, std::numeric_limits<int64_t>::max()},
      {-1e30, 8, std::numeric_limits<int64_t>::min()},
      {std::nan(""), 4, 0},
  };
  for (const auto& c : cases) {
    CQFTCRCAccumulator a;
    a.AddDouble(c.value);
    // Must hold before the bytes are read, because the next line reads c.width of them.
    ASSERT_EQ(a.ByteCount(), c.width) << c.value;
    EXPECT_EQ(LittleEndian(a.Bytes(), c.width), c.fixed) << c.value;
  }
}

}  // namespace
