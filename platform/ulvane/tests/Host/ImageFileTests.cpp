// Image files: BMP and RGBE round trips, refused files named in their
// messages, and where image names are found.

#include "HostFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <ulvane/UlvaneImage.h>

using namespace std::string_literals;

namespace {
// A private folder of the test, removed with what it holds.
class TempFolder {
 public:
  // mkdtemp replaces the X's in the array with a unique ending and creates the folder, so the
  // template has to be a writable array and not a literal.
  TempFolder() {
    char name[] = "/tmp/ulvane-images-XXXXXX";
    if (mkdtemp(name)) path = name;
  }
  ~TempFolder() {
    // Newest first, so that files go before the folders that hold them; std::remove on a folder
    // works only once it is empty.
    for (auto it = made.rbegin(); it != made.rend(); ++it) std::remove(it->c_str());
    // This too needs an empty folder. A test that writes here without File or Folder must delete
    // its file itself, as the round trip test does.
    rmdir(path.c_str());
  }
  // mkdir makes one level, so a parent such as "s2" has to be created before "s2/sub".
  std::string Folder(const std::string& name) {
    const std::string p = path + '/' + name;
    mkdir(p.c_str(), 0700);
    made.push_back(p);
    return p;
  }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string p = path + '/' + name;
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    made.push_back(p);
    return p;
  }
  std::string path;

 private:
  std::vector<std::string> made;
};

// Pixels with runs and changes, values on the byte grid; `scale` > 1 gives
// high dynamic range.
CUlvaneImage Pattern(int width, int height, float scale) {
  // The left half of a row has constant red, which suits run-length coding, and the right half
  // changes from pixel to pixel.
  CUlvaneImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float run = x < width / 2 ? 51.0f : float((x * 37 + y * 11) % 256);
      // Green climbs from 0 in the first row to scale in the last. The integer division keeps it
      // on whole byte steps, and max avoids dividing by zero for a height of 1.
      image.SetPixel(x, y, run / 255.0f * scale, float(y * 255 / std::max(1, height - 1)) / 255.0f * scale,
                     float((x + y) % 2) * scale, float((x * 7) % 256) / 255.0f);
    }
  return image;
}

// Any name other than "hdr" gives a BMP, with alpha just for "bmp32".
std::string Encode(const std::string& format, const CUlvaneImage& image) {
  std::string bytes;
  if (format == "hdr") UlvaneEncodeHdr(image, bytes);
  else UlvaneEncodeBmp(image, format == "bmp32", bytes);
  return bytes;
}

// Overwrites four bytes in place, lowest byte first, so the string must already reach at + 4. For
// example 16385 (0x4001) is stored as 01 40 00 00.
void PutLe32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
}
}  // namespace

class ImageFileTest : public HostTest {};

TEST_F(ImageFileTest, BmpAndRgbeFilesRoundTrip) {
  // Run-length scanlines in RGBE files start at a width of 8, so widths 40 and 5 cover both ways
  // of storing a row. A width of 7 gives 21 bytes per 24-bit row, which needs 3 bytes of padding.
  const struct {
    const char* format;
    int width, height;
    float scale;
    bool keepsAlpha;
    float tolerance;  // relative to the pixel's largest channel
  } cases[] = {
      {"bmp24", 7, 5, 1.0f, false, 0.0f},     // rows padded to 4 bytes
      {"bmp32", 9, 4, 1.0f, true, 0.0f},
      {"hdr", 40, 6, 1000.0f, false, 1.0f / 128},  // run-length scanlines
      {"hdr", 5, 3, 0.001f, false, 1.0f / 128},    // flat scanlines
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width));
    const CUlvaneImage image = Pattern(c.width, c.height, c.scale);
    const std::string path = folder.path + "/round." + c.format;
    const std::string saved = std::string(c.format) == "hdr" ? UlvaneSaveHdr(path, image)
                                                             : UlvaneSaveBmp(path, image, std::string(c.format) == "bmp32");
    ASSERT_EQ(saved, "");
    CUlvaneImage back;
    ASSERT_EQ(UlvaneLoadImage(path, back), "");
    // The folder does not track this file, and its removal at the end needs it gone.
    std::remove(path.c_str());
    ASSERT_EQ(back.Width(), c.width);
    ASSERT_EQ(back.Height(), c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const float* want = image.Pixel(x, y);
        const float* got = back.Pixel(x, y);
        // RGBE keeps one exponent for three channels, so a dim channel beside a bright one loses
        // precision. The allowed error therefore scales with the largest channel: at 1000 it is
        // about 7.8.
        const float largest = std::max(want[0], std::max(want[1], want[2]));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], largest * c.tolerance + 1e-6f) << x << "," << y << " channel " << k;
        // Formats without alpha must read back as fully opaque, not with the pattern's alpha.
        EXPECT_EQ(got[3], c.keepsAlpha ? want[3] : 1.0f) << x << "," << y;
      }
  }
}

TEST_F(ImageFileTest, ReadersRefuseBadFilesNamingThem) {
  const CUlvaneImage image = Pattern(12, 4, 2.0f);
  const std::string bmp = Encode("bmp24", image), hdr = Encode("hdr", image);
  // Each string starts as a valid file or a piece of one and gets a single field damaged, so that
  // the expected message has one cause. The BMP offsets are 10 for the pixel data offset, 14 for
  // the header length, 18 for the width, 22 for the height and 28 for the bit depth.
  std::string wide = bmp, tall = hdr, bigHeader = bmp.substr(0, 60), farData = bmp, eightBit = bmp, topDownHuge = bmp;
  PutLe32(wide, 18, 16385);
  PutLe32(bigHeader, 14, 124);  // a longer header than the file holds
  PutLe32(farData, 10, uint32_t(bmp.size() + 1));
  eightBit[28] = 8;
  // A negative height marks a top-down image; the limit applies to its size without the sign,
  // hence 12x20000 in the message.
  PutLe32(topDownHuge, 22, uint32_t(int32_t(-20000)));
  // The RGBE size line reads "-Y 4 +X 12". If the encoder wrote it differently, find would return
  // npos and replace would throw.
  tall.replace(tall.find("-Y 4"), 4, "-Y 20000");
  // In run.hdr, 02 02 00 08 opens a run-length scanline of 8 pixels and 0x89 asks for a run of
  // 0x89 - 128 = 9, one too many. Its literal needs the s suffix because it holds a zero byte, at
  // which a plain C string would end.
  const struct {
    const char* file;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"short.bmp", bmp.substr(0, 16), "the BMP header is truncated"},
      {"cut.bmp", bmp.substr(0, bmp.size() - 1), "the image data is truncated"},
      {"wide.bmp", wide, "the image size 16385x4 is outside 1..16384"},
      {"huge.bmp", topDownHuge, "the image size 12x20000 is outside 1..16384"},
      {"header.bmp", bigHeader, "the BMP header is truncated"},
      {"far.bmp", farData, "the pixel data offset is outside the file"},
      {"eight.bmp", eightBit, "only 24- and 32-bit BMP files are read (this one has 8 bits)"},
      {"cut.hdr", hdr.substr(0, hdr.size() - 3), "the image data is truncated"},
      {"header.hdr", hdr.substr(0, 20), "the RGBE header is truncated"},
      {"tall.hdr", tall, "the image size 12x20000 is outside 1..16384"},
      {"xyz.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n\x80\x80\x80\x80", "unsupported RGBE format 32-bit_rle_xyze"},
      {"turned.hdr", "#?RADIANCE\n\n+X 1 -Y 1\n\x80\x80\x80\x80", "unsupported RGBE image orientation +X 1 -Y 1"},
      {"run.hdr", "#?RADIANCE\n\n-Y 1 +X 8\n\x02\x02\x00\x08\x89\x01"s + std::string(6, '\0'),
       "a scanline's run-length data is corrupt"},
      {"text.bmp", "hello", "not a BMP or RGBE image"},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder.File(c.file, c.bytes);
    // Starts with a 2 x 2 image so that a failed load which altered or cleared it would show.
    CUlvaneImage loaded = Pattern(2, 2, 1.0f);
    const std::string error = UlvaneLoadImage(path, loaded);
    EXPECT_EQ(error, path + ": " + c.message) << c.file;
    EXPECT_EQ(loaded.Width(), 2) << c.file;  // untouched
  }
  CUlvaneImage none;
  EXPECT_EQ(UlvaneLoadImage(folder.path + "/missing.bmp", none), folder.path + "/missing.bmp: the file cannot be read");
  EXPECT_EQ(UlvaneSaveBmp(folder.path + "/empty.bmp", CUlvaneImage()), folder.path + "/empty.bmp: the image is empty");
  // The constructor applies the same limit of 16384 and yields an empty image instead of a large
  // one.
  EXPECT_TRUE(CUlvaneImage(16385, 1).IsEmpty());
}

TEST_F(ImageFileTest, PlainThirtyTwoBitFilesWithoutAlphaAreOpaque) {
  // Needed for its 54 header bytes alone: 14 for the file header and 40 for the info header. The
  // pixels are replaced below.
  std::string bytes = Encode("bmp24", Pattern(2, 2, 1.0f));
  // Rewrite as a plain 32-bit file whose fourth bytes are all 0.
  std::string plain = bytes.substr(0, 54);
  plain[28] = 32;
  // The bytes are blue, green, red and a fourth one. The zero is added as a separate string
  // because one inside the literal would end it. Rows of 32-bit pixels need no padding, so four
  // pixels fill the 2 x 2 image.
  for (int i = 0; i < 4; ++i) plain += "\x10\x20\x30" + std::string(1, '\0');
  CUlvaneImage image;
  ASSERT_EQ(UlvaneDecodeImage(plain, "plain.bmp", image), "");
  // A fourth byte of 0 throughout is taken as unused; read as alpha, it would make the whole image
  // invisible.
  EXPECT_EQ(image.Pixel(1, 1)[3], 1.0f);
  EXPECT_FLOAT_EQ(image.Pixel(1, 1)[0], 0x30 / 255.0f);
}

TEST_F(ImageFileTest, NamesAreFoundBesideTheDocumentThenAlongTheSearchPath) {
  TempFolder root;
  // Declarators are initialised from left to right, so s2 exists by the time s2/sub is made.
  const std::string doc = root.Folder("doc"), s1 = root.Folder("s1"), s2 = root.Folder("s2"), sub = root.Folder("s2/sub");
  const std::string docA = root.File("doc/a.bmp", "x"), s1A = root.File("s1/a.bmp", "x"), s1B = root.File("s1/b.bmp", "x");
  const std::string s2B = root.File("s2/b.bmp", "x"), s2C = root.File("s2/c.bmp", "x"), subD = root.File("s2/sub/d.bmp", "x");
  // One entry ends in a slash and one does not; the paths found must have a single slash either
  // way.
  UlvaneSetTextureSearchPath({s1, s2 + '/'});
  CUlvaneDoc document;
  // The scene file itself is not created: its folder is what the lookup uses.
  document.SetPathName(KV_Widen(doc + "/scene.uvd"));
  // The same name a.bmp shows the order: with the document its own folder wins, without it s1
  // does. b.bmp lies in both s1 and s2, and the earlier entry wins. A backslash counts as a
  // separator, and a name whose folder does not exist falls back to its last component.
  const struct {
    std::string name;
    const CUlvaneDoc* doc;
    std::string found;  // empty: not found
  } cases[] = {
      {"a.bmp", &document, docA},
      {"a.bmp", nullptr, s1A},
      {"b.bmp", &document, s1B},
      {"c.bmp", &document, s2C},
      {"sub\\d.bmp", &document, subD},
      {"elsewhere/c.bmp", &document, s2C},  // the last component
      {"/no/such/folder/b.bmp", &document, s1B},
      {s2B, &document, s2B},  // an absolute name that exists
      {"missing.bmp", &document, ""},
      {"", &document, ""},
  };
  for (const auto& c : cases) {
    // A marker value, to show that a failed lookup leaves the output as it was.
    std::string resolved = "unchanged";
    EXPECT_EQ(UlvaneResolveImagePath(c.name, c.doc, resolved), !c.found.empty()) << c.name;
    EXPECT_EQ(resolved, c.found.empty() ? "unchanged" : c.found) << c.name;
  }
  // The search path is process-wide, so Reset has to clear it or it would carry over into later
  // tests.
  UlvaneApp().Reset();
  EXPECT_TRUE(UlvaneTextureSearchPath().empty());
}
