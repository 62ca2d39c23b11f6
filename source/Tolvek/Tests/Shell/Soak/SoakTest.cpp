// The soak: the example document rendered "Raytraced with Vaxil" with the
// older renderer as engine, edited through host operations by a seeded
// random generator while it renders. Between edits 0 to 3 passes run, so
// edits land in every phase of a pass and of a frame's end. Every `round`
// edits the view settles (its last pass shown) and is checked:
//
// - no Error line on the SDK's console and no "cannot render" line on the
//   host's command line (after every edit);
// - the picture follows the document: the document is saved, closed and
//   opened again in a new view of the same camera and size, and the fresh
//   view's settled image must equal the soaked one within the noise bound
//   (below);
// - nothing is left behind: the ray-tracing context's live objects
//   (primitives, shaders, programs, buffers, frame buffers, textures) with
//   the soaked view settled equal those with the fresh view settled, once
//   the content manager's unused materials and bitmaps are collected (the
//   scene's noise lookup tables, kept for its life, left out);
// - memory is bounded: the heap in use with the soaked view settled (and
//   the session's background compiles over, as for the fresh view) stays
//   within kSoakedHeapAllowance (plus what the calibration's two renders of
//   the unedited document differ by) of the heap with the fresh view of the
//   same document settled, so the edits hold nothing the document does not
//   need; and the heap with the fresh view settled stays within
//   kHeapGrowthBound of the first checkpoint's, so nothing piles up over
//   the run in what both share (the process's caches); and the process's
//   resident size with the fresh view settled stays within
//   kResidentGrowthBound of the first checkpoint's, so memory the heap gave
//   back is given back to the system too, and not kept by the allocator.
//
// The reopened document is the next round's document, so the undo history
// lives one round. Every failure names the seed and the step and the
// command line that replays them (the edits depend on the seed alone).
//
// The check against the reopened document cannot see an edit that reaches
// neither view, so the round's last edit is made on a settled view and its
// picture compared with the checkpoint's where the edited thing shows: the
// run reports, for each kind, how many of those edits changed the picture
// there, of those whose object or material was on screen, and apart the
// ones whose object or material showed nowhere (hidden, deleted, given
// another material), which no picture can measure. A second test makes
// each kind of edit once and checks that the picture changes where the
// edited thing shows (or, for an edit that shows nothing, that it holds).
//
// The noise bound: the images are the mean of the same passes over the same
// samples, so a fresh render of the same scene differs only where the
// renderer's own work differs (float sums in another order, a pass split
// differently). A pixel differs when a channel differs by more than
// kPixelTolerance; no pixel may differ, and the mean difference over all
// channels may be at most kMeanTolerance. With --calibrate the first
// checkpoint renders the unedited document twice (the view before any edit,
// and a fresh one) and widens both bounds by what the two differ: twice the
// calibration's differing pixels, its mean added. Calibrations of the
// example (docs/Soak.md) gave no differing pixel, a largest channel
// difference of 1 and a mean below 0.002; checkpoints after edits, a largest
// channel difference of 2.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator answers the bytes the program holds (without
// what it keeps in quarantine).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define SOAK_SANITIZER_HEAP 1
#endif

#include <Orvex/IConsole.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/QuarvelContextImp.h>
#include <quarvel/quarvel_test.h>
#include <ulvane/KvXform.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneEvents.h>
#include <ulvane/UlvaneImage.h>

#include "../../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "Base/TolvekDocument.h"
#include "Base/TolvekFreeMemory.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekUuid.h"
#include "Materials/ContentManager.h"
#include "Shell/Render/RenderHarness.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekLockable.h"
#include "Scene/TolvekWorldStorage.h"
#include "Shell/TolvekCommands.h"
#include "Shell/TolvekOnlineRenderer.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekRenderSettingsCRC.h"
#include "Shell/TolvekWorkState.h"
#include "SoakMemory.h"
#include "SoakOptions.h"
#include "Textures/TolvekNoiseTables.h"
#include "Utilities/QFTUuid.h"

namespace {

// A pixel differs from the fresh render's when a channel differs by more.
constexpr int kPixelTolerance = 24;
// The mean channel difference allowed above the calibration's.
constexpr double kMeanTolerance = 1.0;
// Heap growth allowed over the run, past the first checkpoint: the
// document's own share varies with the edits (the lighting scheme's
// environment alone reads a texture of some 21 MiB).
constexpr double kHeapGrowthBound = 64.0 * 1024 * 1024;
// Resident growth allowed over the run, past the first checkpoint: the
// heap's own growth bound, and half as much again for the heap's free
// memory the allocator keeps resident between its chunks in use (freed
// chunks it cannot give back while a live one lies above them, and the
// free top of each thread's arena, which a trim leaves). With the threads
// kept for the process the ten-minute runs stayed within 16 MiB of their
// first checkpoint; threads that came and went took it past 100 MiB.
constexpr double kResidentGrowthBound = 1.5 * kHeapGrowthBound;
// The heap the soaked view may hold beyond the fresh view of the same
// document, both measured once the background compiles are over: one
// round's undo history. About 1.6 times the largest excess the runs with
// the holders mended showed (15.0 MiB in 326 checkpoints of two seeds;
// docs/Soak.md).
constexpr double kSoakedHeapAllowance = 24.0 * 1024 * 1024;
// Longest wait for a settled image (a sanitizer build on a loaded machine).
constexpr int kSettleTimeoutMs = 300000;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

size_t HeapInUse() {
#ifdef SOAK_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// A line "<field>: <n> kB" of /proc/self/status in KiB, 0 when unknown.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  return 0;
}

// The process's resident size now (VmRSS) and at its highest (VmHWM).
double ResidentBytes() { return StatusKb("VmRSS") * 1024.0; }
double PeakResidentBytes() { return StatusKb("VmHWM") * 1024.0; }

// Error lines of the SDK's console, from any thread.
class ErrorRecorder : public Orvex::IConsole {
 public:
  void Print(int type, int level, const char* text) override {
    if (level != kError || type != kMessage) return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.emplace_back(text ? text : "");
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> lines;
    lines.swap(m_lines);
    return lines;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

enum Kind {
  kMove, kCopy, kDelete, kVisibility, kShadows, kLayer, kMaterialColour, kSwapMaterial, kTextureFile,
  kTextureMapping, kLightSwitch, kLightMove, kSun, kLightDome, kGroundPlane, kEnvironment, kLightingScheme,
  kResize, kRenderControl, kUndo, kRedo, kCapture, kNumKinds
};
const char* const kKindNames[kNumKinds] = {
    "move", "copy", "delete", "visibility", "shadows", "layer", "material-colour", "swap-material",
    "texture-file", "texture-mapping", "light-switch", "light-move", "sun", "light-dome", "ground-plane",
    "environment", "lighting-scheme", "resize", "render-control", "undo", "redo", "capture"};
// How often each kind is picked, relative to the others.
const int kKindWeights[kNumKinds] = {4, 2, 2, 2, 1, 2, 2, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 2, 2, 1, 1};

// The ray-tracing context's live objects.
struct LiveCounts {
  int n[Orvex::QuarvelContextImp::kNumCounts] = {};
  bool operator==(const LiveCounts& o) const { return std::equal(std::begin(n), std::end(n), std::begin(o.n)); }
};
std::string Describe(const LiveCounts& c) {
  std::ostringstream out;
  out << "primitives " << c.n[0] << ", shaders " << c.n[1] << ", programs " << c.n[2] << ", buffers " << c.n[3]
      << ", frame buffers " << c.n[4] << ", textures " << c.n[5];
  return out.str();
}

std::string Describe(const QuarvelTestHolders& h) {
  std::ostringstream out;
  out << "units alive " << h.unitsAlive << " (the objects' " << h.unitsOfObjects << ", compiled ahead " << h.unitsPinned
      << "; entries " << h.unitEntries << ", keys " << std::fixed << std::setprecision(1)
      << double(h.unitKeyBytes) / 1048576.0 << " MiB), links " << h.programLinks << " of " << h.programs
      << " programs, with code " << h.programsWithCode << ", compiles " << h.compilesUnfinished << ", full compiles "
      << h.fullCompilesUnfinished << ", preparing " << h.programsPreparing << ", frames " << h.framesInFlight;
  return out.str();
}

struct Difference {
  int changedPixels = 0;  // over kPixelTolerance in a channel
  int largest = 0;        // the largest channel difference
  double mean = 0;        // over all channels
};
int LargestChannelDifference(const Rgb& p, const Rgb& q) {
  return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
}
Difference Compare(const RenderedImage& a, const RenderedImage& b) {
  Difference d;
  long sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const Rgb p = a.At(x, y), q = b.At(x, y);
      const int m = LargestChannelDifference(p, q);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
      d.largest = std::max(d.largest, m);
      d.changedPixels += m > kPixelTolerance ? 1 : 0;
    }
  const int channels = 3 * a.Width() * a.Height();
  d.mean = channels > 0 ? double(sum) / channels : 0;
  return d;
}

// Columns and rows of a part of a picture, both ends included.
struct Box {
  int x0, y0, x1, y1;
};
constexpr Box kWholePicture{0, 0, 1 << 20, 1 << 20};

// An edit changed a settled picture where a channel of a pixel differs by
// more than this from the settled picture before it: two settled pictures
// of one scene differ by at most 2 (docs/Soak.md), and an edit may change
// little (a light among the sun, the sky and the dome).
constexpr int kChangeTolerance = 2;

// The largest channel difference of the box's pixels; above 255 when the
// pictures differ in size.
int LargestDifference(const RenderedImage& a, const RenderedImage& b, const Box& box = kWholePicture) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 256;
  int largest = 0;
  for (int y = std::max(0, box.y0); y <= std::min(a.Height() - 1, box.y1); ++y)
    for (int x = std::max(0, box.x0); x <= std::min(a.Width() - 1, box.x1); ++x)
      largest = std::max(largest, LargestChannelDifference(a.At(x, y), b.At(x, y)));
  return largest;
}
bool PictureChanged(const RenderedImage& a, const RenderedImage& b, const Box& box = kWholePicture) {
  return LargestDifference(a, b, box) > kChangeTolerance;
}

// The seed of the edits that show each kind once: its choices (objects,
// materials, values) are the same in every run, and each shows (many
// seeds pick an edit that may show nothing with nothing for the scene to
// hold either: a light that is off moved, the sky's colour behind its
// picture, a block's material that its members do not take).
constexpr uint64_t kEachKindSeed = 3;

void WritePpm(const std::string& path, const RenderedImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.Width() << " " << image.Height() << "\n255\n";
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb c = image.At(x, y);
      out.put(char(c.r)).put(char(c.g)).put(char(c.b));
    }
}

// The older renderer's light dome is a block instance of this definition.
bool IsLightDome(const CUlvaneInstanceObject& instance) {
  const CUlvaneInstanceDefinition* definition = instance.InstanceDefinition();
  return definition && std::wstring(definition->m_name.Array()) == L"palvio$lightdome";
}

class SoakTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    m_options = TheSoakOptions();
    m_rng.seed(m_options.seed);
    Orvex::IMgrConsole* console = Orvex::GetMgrConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->AddConsole(&m_errors));
    m_consoleAdded = true;
  }
  void TearDown() override {
    if (m_consoleAdded)
      if (Orvex::IMgrConsole* console = Orvex::GetMgrConsole()) console->RemoveConsole(&m_errors, false);
    RenderTest::TearDown();
  }

  // Where a failure happened and how to replay it.
  std::string Where() const {
    std::ostringstream out;
    out << "[seed " << m_options.seed << ", step " << m_step << ", round " << m_roundNumber
        << "; replay: TolvekSoak --seed " << m_options.seed << " --steps " << std::max(m_step, 1) << " --round "
        << m_options.round << " --passes " << m_options.passes << " --size " << m_options.width << "x"
        << m_options.height << (m_options.kinds.empty() ? "" : " --kinds " + m_options.kinds) << "]";
    return out.str();
  }

  uint64_t Next() { return m_rng(); }
  int Pick(int n) { return n > 0 ? int(Next() % uint64_t(n)) : 0; }
  double Uniform(double low, double high) { return low + (high - low) * double(Next() >> 11) * 0x1.0p-53; }
  KV_Color RandomColour() { return KV_Color(Pick(256), Pick(256), Pick(256)); }

  // The kinds' weights, those --kinds leaves out at 0; false when it names
  // a kind that does not exist or leaves none.
  bool ChooseKinds() {
    std::copy(std::begin(kKindWeights), std::end(kKindWeights), std::begin(m_weights));
    if (m_options.kinds.empty()) return true;
    std::fill(std::begin(m_weights), std::end(m_weights), 0);
    std::stringstream list(m_options.kinds);
    std::string name;
    while (std::getline(list, name, ',')) {
      const auto it = std::find_if(std::begin(kKindNames), std::end(kKindNames), [&](const char* n) { return name == n; });
      if (it == std::end(kKindNames)) return false;
      const int k = int(it - std::begin(kKindNames));
      m_weights[k] = kKindWeights[k];
    }
    return true;
  }

  Kind PickKind() {
    int total = 0;
    for (int w : m_weights) total += w;
    int at = Pick(total);
    for (int k = 0; k < kNumKinds; ++k) {
      if (at < m_weights[k]) return Kind(k);
      at -= m_weights[k];
    }
    return kMove;
  }

  // Live objects the edits move, copy and delete: meshes and block
  // instances, without the light dome.
  std::vector<CUlvaneObject*> Objects() const {
    std::vector<CUlvaneObject*> objects;
    for (const auto& o : doc->AllObjects()) {
      if (o->IsDeleted()) continue;
      if (o->ObjectType() == UL_mesh_object) objects.push_back(o.get());
      if (const CUlvaneInstanceObject* instance = CUlvaneInstanceObject::Cast(o.get()))
        if (instance->InstanceDefinition() && !IsLightDome(*instance))
          objects.push_back(o.get());
    }
    return objects;
  }
  CUlvaneObject* LightDome() const {
    for (const auto& o : doc->AllObjects())
      if (const CUlvaneInstanceObject* instance = CUlvaneInstanceObject::Cast(o.get()))
        if (!o->IsDeleted() && IsLightDome(*instance))
          return o.get();
    return nullptr;
  }
  std::vector<CUlvaneLight*> Lights() const {
    std::vector<CUlvaneLight*> lights;
    for (CUlvaneLight* l : doc->Lights())
      if (!l->IsDeleted()) lights.push_back(l);
    return lights;
  }
  CUlMpxContent* Content(const char* id) const { return doc->FindContent(KV_UuidFromString(id)); }

  bool RunScript(const std::wstring& script) { return UlvaneApp().RunScript(script.c_str()); }

  // Opens the example as the soak edits it: the bricks' second picture
  // written, the older renderer the engine, the first view at the soak's
  // size and passes.
  void OpenShowroom() {
    // A second picture for the bricks material's texture: stripes.
    CUlvaneImage stripes(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) stripes.SetPixel(x, y, y % 4 < 2 ? 0.9f : 0.1f, 0.5f, x % 4 < 2 ? 0.2f : 0.8f);
    m_stripes = (m_folder.Path() / "stripes.bmp").string();
    ASSERT_EQ(UlvaneSaveBmp(m_stripes, stripes), "");
    UlvaneSetTextureSearchPath({ULVANE_EXAMPLE_TEXTURES_DIR});

    LoadOlderRenderer(true);
    UlvaneApp().CloseDocument(doc);
    TolvekPlugIn()->SetPassCount(-1);
    ASSERT_TRUE(Open(std::string(ULVANE_EXAMPLES_DIR) + "/Showroom.uvd"));
    // The example asks for 64 passes; the soak's images take few.
    CTolvekDocument().SetMaxNumPasses(m_options.passes);
    ASSERT_TRUE(view->SetSize(m_options.width, m_options.height));
    m_initialObjects = int(Objects().size());
    RaytracedDisplayMode();  // restored at the end
  }

  // For a background colour behind the environment, which shows nothing in
  // the picture: the plug-in holds the document's render settings as they
  // now are.
  bool BackgroundHeld() const {
    return TolvekPlugIn()->RenderSettingsCRC() == TolvekRenderSettingsCRC(doc->Properties().RenderSettings());
  }

  // One edit of the kind as one undo record, as a command's edits are
  // (undo and redo make none).
  bool ApplyRecorded(Kind kind) {
    const bool recorded = kind != kUndo && kind != kRedo;
    const unsigned int record = recorded ? doc->BeginUndoRecord(L"Soak edit") : 0;
    const bool applied = Apply(kind);
    if (recorded) doc->EndUndoRecord(record);
    return applied;
  }

  // Whether an object shows in a picture: live, visible, and on a visible
  // layer below visible parents.
  bool Shows(const CUlvaneObject& object) const {
    if (object.IsDeleted() || !object.IsVisible()) return false;
    int depth = 0;
    for (const CUlvaneLayer* layer = doc->Layer(object.Attributes().m_layer_index); layer;
         layer = doc->Layer(layer->m_parent_index))
      if (!layer->m_visible || ++depth > doc->LayerCount()) return false;
    return true;
  }

  // Whether an object shows the material of the name: a block instance
  // shows it on the members that take their material from it, and the
  // others' own.
  bool ShowsMaterial(const CUlvaneObject& object, const std::string& name) const {
    const auto named = [&](const KV_Material& m) { return KV_Narrow(m.m_material_name.Array()) == name; };
    const CUlvaneInstanceObject* instance = CUlvaneInstanceObject::Cast(&object);
    const CUlvaneInstanceDefinition* definition = instance ? instance->InstanceDefinition() : nullptr;
    if (!definition) return named(doc->ObjectMaterial(object));
    for (const auto& member : definition->m_objects)
      if (named(member->Attributes().m_material_source == CUlvaneObjectAttributes::material_from_parent
                    ? doc->ObjectMaterial(object)
                    : doc->ObjectMaterial(*member)))
        return true;
    return false;
  }

  // Where the last edit's thing shows in a picture of the size, in `box`:
  // the edited object's box before and after the edit (with the objects the
  // edit added), where it shows then; the boxes of the objects that show the
  // edited material; or else (a light, a shadow, the sky) the whole picture.
  // False when the edited object or material shows nowhere in the picture
  // (hidden, deleted, on a hidden layer, out of the view, given another
  // material): no picture can show such an edit.
  bool WhereShown(Kind kind, size_t objectsBefore, int width, int height, Box& box) const {
    box = kWholePicture;
    KV_BoundingBox world;
    if (m_edited) {
      if (m_editedShownBefore.IsValid()) world.Union(m_editedShownBefore);
      if (Shows(*m_edited)) world.Union(m_edited->BoundingBox());
      const auto& all = doc->AllObjects();
      for (size_t i = objectsBefore; i < all.size(); ++i)
        if (Shows(*all[i])) world.Union(all[i]->BoundingBox());
      if (!world.IsValid()) return false;
      if (kind == kShadows) return true;  // a shadow falls beyond its object
    } else if (!m_material.empty()) {
      for (CUlvaneObject* o : Objects())
        if (Shows(*o) && ShowsMaterial(*o, m_material))
          world.Union(o->BoundingBox());
      if (!world.IsValid()) return false;
    } else {
      return true;
    }
    Box seen{width, height, -1, -1};
    for (int corner = 0; corner < 8; ++corner) {
      const KV_3dPoint p(corner & 1 ? world.m_max.x : world.m_min.x, corner & 2 ? world.m_max.y : world.m_min.y,
                         corner & 4 ? world.m_max.z : world.m_min.z);
      double x = 0, y = 0;
      if (!Project(p, x, y)) return true;
      seen.x0 = std::min(seen.x0, int(std::floor(x))), seen.x1 = std::max(seen.x1, int(std::ceil(x)));
      seen.y0 = std::min(seen.y0, int(std::floor(y))), seen.y1 = std::max(seen.y1, int(std::ceil(y)));
    }
    seen = Box{std::max(seen.x0, 0), std::max(seen.y0, 0), std::min(seen.x1, width - 1), std::min(seen.y1, height - 1)};
    if (seen.x0 > seen.x1 || seen.y0 > seen.y1) return false;
    box = seen;
    return true;
  }

  // One edit of the kind; false when the document has nothing to edit so.
  bool Apply(Kind kind) {
    const std::vector<CUlvaneObject*> objects = Objects();
    CUlvaneObject* object = objects.empty() ? nullptr : objects[Pick(int(objects.size()))];
    const bool onObject = kind <= kLayer || kind == kSwapMaterial;
    m_detail = object && onObject ? KV_Narrow(object->Attributes().m_name.Array()) : std::string();
    m_edited = onObject ? object : nullptr;
    m_editedShownBefore = m_edited && Shows(*m_edited) ? m_edited->BoundingBox() : KV_BoundingBox();
    m_material.clear();
    switch (kind) {
      case kMove: {
        if (!object) return false;
        KV_3dVector by(Uniform(-1, 1), Uniform(-1, 1), Uniform(-0.3, 0.3));
        // Objects that wandered off walk back towards the middle.
        const KV_3dPoint centre = object->BoundingBox().Center();
        if (std::abs(centre.x) > 5) by.x = centre.x > 0 ? -1 : 1;
        if (std::abs(centre.y) > 5) by.y = centre.y > 0 ? -1 : 1;
        if (std::abs(centre.z) > 3) by.z = centre.z > 0 ? -0.5 : 0.5;
        return doc->TransformObjects({object}, KV_Xform::Translation(by)) == 1;
      }
      case kCopy: {
        if (!object || int(objects.size()) >= m_initialObjects + 6) return false;
        std::unique_ptr<CUlvaneObject> copy = object->Duplicate();
        copy->Transform(KV_Xform::Translation(KV_3dVector(Uniform(-2, 2), Uniform(-2, 2), 0)));
        return doc->AddObject(std::move(copy)) != nullptr;
      }
      case kDelete:
        if (!object || int(objects.size()) <= std::max(3, m_initialObjects - 5)) return false;
        return doc->DeleteObject(object);
      case kVisibility: {
        if (!object) return false;
        CUlvaneObjectAttributes a = object->Attributes();
        a.m_visible = !a.m_visible;
        return doc->ModifyObjectAttributes(object, a);
      }
      case kShadows: {
        if (!object) return false;
        CUlvaneObjectAttributes a = object->Attributes();
        if (Pick(2)) a.m_cast_shadows = !a.m_cast_shadows;
        else a.m_receive_shadows = !a.m_receive_shadows;
        return doc->ModifyObjectAttributes(object, a);
      }
      case kLayer: {
        if (doc->LayerCount() < 2) return false;
        if (Pick(2) && object) {
          CUlvaneObjectAttributes a = object->Attributes();
          a.m_layer_index = a.m_layer_index == 0 ? 1 : 0;
          return doc->ModifyObjectAttributes(object, a);
        }
        CUlvaneLayer layer = *doc->Layer(1);
        m_detail = layer.m_visible ? "layer Props hidden" : "layer Props shown";
        m_edited = nullptr;
        layer.m_visible = !layer.m_visible;
        return doc->ModifyLayer(1, layer);
      }
      case kMaterialColour: {
        // A colour that shows where the material shows: the light colour of
        // the wood content's grain (which covers the content's diffuse
        // colour), or the diffuse colour of a classic material without a
        // bitmap (the bricks' covers theirs).
        if (Pick(3) == 0) {
          CUlMpxContent* wood = Content("8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F01");
          CUlMpxContent* grain = wood ? wood->FindChild(L"bitmap-texture") : nullptr;
          if (!grain) return false;
          m_material = "Wood";
          m_detail = "Wood grain color-two";
          grain->SetParameter(L"color-two", CUlMpxVariant(CUlMpxColor(RandomColour())));
          grain->Changed(0);
          return true;
        }
        const wchar_t* names[] = {L"Clay", L"Glossy Red", L"Stone"};
        const wchar_t* name = names[Pick(3)];
        m_material = m_detail = KV_Narrow(name);
        const int index = doc->FindMaterial(name);
        if (index < 0) return false;
        KV_Material material = *doc->Material(index);
        material.SetDiffuse(RandomColour());
        return doc->ModifyMaterial(index, material);
      }
      case kSwapMaterial: {
        if (!object || doc->MaterialCount() == 0) return false;
        CUlvaneObjectAttributes a = object->Attributes();
        const int index = Pick(doc->MaterialCount() + 1) - 1;
        a.m_material_index = index;
        a.m_material_source = index < 0 ? CUlvaneObjectAttributes::material_from_layer
                                        : CUlvaneObjectAttributes::material_from_object;
        m_detail += index < 0 ? " to the layer's" : " to " + KV_Narrow(doc->Material(index)->m_material_name.Array());
        return doc->ModifyObjectAttributes(object, a);
      }
      case kTextureFile: {
        m_material = m_detail = "Bricks";
        const int index = doc->FindMaterial(L"Bricks");
        if (index < 0) return false;
        KV_Material material = *doc->Material(index);
        const int texture = material.FindTexture(KV_Texture::bitmap_texture);
        if (texture < 0) return false;
        const std::wstring stripes = KV_Widen(m_stripes);
        KV_wString& file = material.m_textures[texture].m_image_file_name;
        file = KV_wString(std::wstring(file.Array()) == stripes ? L"bricks.bmp" : stripes.c_str());
        return doc->ModifyMaterial(index, material);
      }
      case kTextureMapping: {
        CUlMpxContent* floor = Content("8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F05");
        auto* checker = floor ? dynamic_cast<CUlMpxTexture*>(floor->FindChild(L"bitmap-texture")) : nullptr;
        if (!checker) return false;
        if (Pick(2)) checker->SetRepeat(KV_3dVector(2 + Pick(5), 2 + Pick(5), 1));
        else checker->SetRotation(KV_3dVector(0, 0, Uniform(0, 1)));
        checker->Changed(0);
        return true;
      }
      case kLightSwitch:
      case kLightMove: {
        const std::vector<CUlvaneLight*> lights = Lights();
        if (lights.empty()) return false;
        CUlvaneLight* light = lights[Pick(int(lights.size()))];
        m_detail = KV_Narrow(light->Light().m_light_name.Array());
        KV_Light changed = light->Light();
        if (kind == kLightSwitch) changed.m_bOn = !changed.m_bOn;
        else changed.m_location = changed.m_location + KV_3dVector(Uniform(-1, 1), Uniform(-1, 1), Uniform(-0.5, 0.5));
        return doc->ModifyLight(light, changed);
      }
      case kSun: {
        CUlMpxDocSun& sun = doc->Sun();
        switch (Pick(3)) {
          case 0: sun.m_on = !sun.m_on, m_detail = sun.m_on ? "on" : "off"; break;
          case 1: sun.m_azimuth = Uniform(0, 360), sun.m_altitude = Uniform(10, 80), m_detail = "moved"; break;
          default: sun.m_skylight = !sun.m_skylight, m_detail = sun.m_skylight ? "sky light on" : "sky light off"; break;
        }
        doc->DocumentSettingsChanged(UL_mpx_settings_sun);
        return true;
      }
      case kLightDome: {
        // As the dome's own dialog edits it: its attributes' user strings.
        CUlvaneObject* dome = LightDome();
        if (!dome) return false;
        CUlvaneObjectAttributes a = dome->Attributes();
        if (Pick(2)) {
          m_detail = "on/off";
          std::wstring& on = a.m_user_strings[L"palvio/light-dome/main_param/on"];
          on = on == L"bool:1" ? L"bool:0" : L"bool:1";
        } else {
          m_detail = "multiplier";
          a.m_user_strings[L"palvio/light-dome/main_param/multiplier"] = L"float:" + std::to_wstring(0.25 * (1 + Pick(4)));
        }
        return doc->ModifyObjectAttributes(dome, a);
      }
      case kGroundPlane: {
        CUlMpxGroundPlane& plane = doc->GroundPlane();
        if (Pick(2)) plane.m_on = !plane.m_on, m_detail = plane.m_on ? "on" : "off";
        else plane.m_altitude = Uniform(-0.3, 0.2), m_detail = "altitude";
        doc->DocumentSettingsChanged(UL_mpx_settings_ground_plane);
        return true;
      }
      case kEnvironment: {
        const KV_UUID sky = KV_UuidFromString("8E3C7A10-4B2D-4F61-9A05-3C7D2E1B6F08");
        switch (Pick(3)) {
          case 0:
            m_detail = KV_UuidIsNil(doc->CurrentContentInstanceId(L"environment")) ? "current: sky" : "current: none";
            doc->SetCurrentContentInstanceId(
                L"environment", KV_UuidIsNil(doc->CurrentContentInstanceId(L"environment")) ? sky : KV_UUID());
            return true;
          case 1: {
            CUlMpxContent* environment = doc->FindContent(sky);
            if (!environment) return false;
            m_detail = "sky's background colour";
            environment->SetParameter(L"background-color", CUlMpxVariant(CUlMpxColor(RandomColour())));
            environment->Changed(0);
            return true;
          }
          default: {
            KV_3dmRenderSettings settings = doc->Properties().RenderSettings();
            settings.m_background_color = RandomColour();
            settings.m_background_style = Pick(2) ? 3 : 0;
            m_detail = "background style " + std::to_string(settings.m_background_style);
            doc->SetRenderSettings(settings);
            return true;
          }
        }
      }
      case kLightingScheme: {
        CDisplayPipelineAttributes* mode = RaytracedDisplayMode();
        if (!mode) return false;
        mode->m_LightingScheme = mode->m_LightingScheme == CDisplayPipelineAttributes::ls_document
                                     ? CDisplayPipelineAttributes::ls_default
                                     : CDisplayPipelineAttributes::ls_document;
        view->Redraw(0);
        return true;
      }
      case kResize: {
        const int scale[] = {3, 4, 5};
        const int s = scale[Pick(3)];
        return view->SetSize(m_options.width * s / 4, m_options.height * s / 4);
      }
      case kRenderControl: {
        const wchar_t* scripts[] = {L"VaxilRenderControl _Render _No _Enter", L"VaxilRenderControl _Render _Yes _Enter",
                                    L"VaxilRenderControl _Locked _Yes _Enter", L"VaxilRenderControl _Locked _No _Enter"};
        // The command answers "nothing" when a toggle keeps its value.
        const wchar_t* script = scripts[Pick(4)];
        m_detail = KV_Narrow(script);
        RunScript(script);
        return true;
      }
      case kUndo: return doc->Undo();
      case kRedo: return doc->Redo();
      case kCapture:
        return RunScript(L"ViewCaptureToFile _File " + KV_Widen((m_folder.Path() / "capture.png").string()) + L" _Enter");
      case kNumKinds: break;
    }
    return false;
  }

  // Lets `passes` passes run (0: one turn of the UI loop), or less when
  // the frame ends or the view is paused or locked.
  void LetPassesRun(int passes) {
    if (passes == 0) {
      UlvaneApp().PumpOnce();
      return;
    }
    CTolvekOnlineRendererPipeline* pipeline = Pipeline();
    if (!pipeline || pipeline->IsPaused() || pipeline->IsLocked()) {
      UlvaneApp().PumpFor(10);
      return;
    }
    int last = TolvekPlugIn()->GetPassCount(), seen = 0;
    UlvaneApp().RunUntil(
        [&] {
          const int pass = TolvekPlugIn()->GetPassCount();
          if (pass > last) seen += pass - last;
          last = pass;
          return seen >= passes || TolvekWorkState() != 0;
        },
        10000);
    m_passes += seen;
  }

  // No Error line on the SDK console and no line of the plug-in that it
  // cannot render since the last check.
  void CheckConsole() {
    for (const std::string& line : m_errors.Take()) ADD_FAILURE() << "an Error line on the console: " << line << " " << Where();
    const std::wstring& text = UlvaneApp().CommandLineText();
    if (text.find(L"cannot render") != std::wstring::npos)
      ADD_FAILURE() << "the command line says: " << KV_Narrow(text) << " " << Where();
    UlvaneApp().ClearCommandLine();
  }

  // Waits until the view shows its last pass with no change waiting, and
  // copies it; an empty image with a failed check when it never does.
  RenderedImage Settle() {
    RunScript(L"VaxilRenderControl _Render _Yes _Locked _No _Enter");
    const double start = Now();
    for (;;) {
      view->Redraw(0);
      int state = 0;
      const bool ended = UlvaneApp().RunUntil([&] { return (state = TolvekWorkState()) != 0; }, kSettleTimeoutMs);
      if (!ended || state != 1) {
        ADD_FAILURE() << "the view never settled: " << KV_Narrow(UlvaneApp().CommandLineText()) << " " << Where();
        return {};
      }
      // Settled when a few more turns of the UI loop (the end-frame timer,
      // edits handed over at a frame) start nothing new.
      CTolvekOnlineRenderer* renderer = Pipeline() ? Pipeline()->GetRenderer() : nullptr;
      const double since = renderer ? renderer->SecondsSinceStart() : 0;
      UlvaneApp().PumpFor(30);
      renderer = Pipeline() ? Pipeline()->GetRenderer() : nullptr;
      if (renderer && TolvekWorkState() == 1 && renderer->SecondsSinceStart() >= since) break;
      if (Now() - start > kSettleTimeoutMs / 1000.0) {
        ADD_FAILURE() << "the view never stayed settled " << Where();
        return {};
      }
    }
    view->DrawNow();
    const CUlvaneUiDib* buffer = view->BackBuffer();
    if (!buffer || !buffer->IsValid()) {
      ADD_FAILURE() << "the view has no back buffer " << Where();
      return {};
    }
    return RenderedImage::FromDib(*buffer);
  }

  // Waits until the session's context has no compile queued or under way
  // and no program's code being made ahead. After a frame the full code that
  // is to replace a program's quick code is compiled in the background, and
  // a compile under way holds the code generator's working memory and the
  // link it compiles (an edited program's old link too, until that compile
  // ends); on a busy machine a view is settled long before that work is
  // over. The heap is compared with the work over, so that it counts what
  // the views keep, not how far the background compiles got. False with a
  // failed check when the work never ends.
  bool AwaitBackgroundCompiles() {
    const double start = Now();
    for (;;) {
      const QuarvelTestHolders held = Holders();
      if (held.compilesUnfinished == 0 && held.fullCompilesUnfinished == 0 && held.programsPreparing == 0) return true;
      if (Now() - start > kSettleTimeoutMs / 1000.0) {
        ADD_FAILURE() << "the background compiles never ended: " << Describe(held) << " " << Where();
        return false;
      }
      UlvaneApp().PumpFor(10);
    }
  }

  // The live objects with the view settled, without what the scene keeps
  // for later on purpose:
  // - the content manager keeps materials and bitmap textures that nothing
  //   uses any more, for a later edit to take up again, and collects them
  //   only now and then (a collection the change queue asks for runs at a
  //   chance of 1 in 100); they are collected first, under the queue's
  //   lock as the render thread collects them;
  // - the scene's noise lookup tables (at most seven one-row textures) are
  //   made when a noise shader first asks and kept for the scene's life;
  //   they are left out of the textures.
  LiveCounts Live() const {
    int noiseTables = 0;
    if (CTolvekDocumentSceneServer* scene = Scene()) {
      CTolvekScopedLock lock(scene->GetChangeQueue());
      ContentManager::GetInstance().CollectGarbage(true);
      if (CTolvekNoiseTables* tables = scene->GetNoiseTables()) noiseTables = tables->MadeCount();
    }
    LiveCounts c;
    CTolvekPalvio* session = TolvekPlugIn()->Session();
    auto* context = session ? static_cast<Orvex::QuarvelContextImp*>(session->GetQuarvelContext()) : nullptr;
    if (context)
      for (int k = 0; k < Orvex::QuarvelContextImp::kNumCounts; ++k)
        c.n[k] = context->GetLiveCount(Orvex::QuarvelContextImp::CountKind(k));
    c.n[Orvex::QuarvelContextImp::kTexImages2D] -= noiseTables;
    return c;
  }

  // What holds checked units and linked programs in the session's context:
  // what its objects need against what is kept besides.
  QuarvelTestHolders Holders() const {
    QuarvelTestHolders held{};
    CTolvekPalvio* session = TolvekPlugIn()->Session();
    auto* context = session ? static_cast<Orvex::QuarvelContextImp*>(session->GetQuarvelContext()) : nullptr;
    if (context) QuarvelTestGetHolders(context->GetApiContext(), &held);
    return held;
  }

  // The scene's primitive instances by what they draw (the object's name,
  // or its uuid when the document has no such object), sorted: printed
  // when the live objects differ, to name what was left or lost.
  std::vector<std::string> Instances() const {
    struct Collector {
      std::vector<std::string> sources;
      bool Visit(Orvex::Entities::IPrimitiveInstance* instance) {
        sources.push_back(instance->GetSourceName(0));
        return true;
      }
    } collector;
    CTolvekDocumentSceneServer* scene = Scene();
    CTolvekWorldStorage* storage = scene ? scene->GetWorldStorage() : nullptr;
    if (!storage) return {};
    {
      CTolvekScopedLock lock(scene->GetChangeQueue());
      Orvex::Entities::EntityDelegate<Orvex::Entities::IPrimitiveInstance> visit(&collector, &Collector::Visit);
      storage->VisitPrimitiveInstances(visit);
    }
    auto nameOf = [&](const std::string& source) -> std::string {
      auto named = [&](const CUlvaneObject& o) {
        return QFTUuidToString(TolvekUuid(o.Id())).AsMBCSString() == source;
      };
      const std::string tag = " [" + source.substr(0, 8) + "]";
      if (const CUlvaneObject* live = doc->LookupObject(TolvekKvUuid(QFTUuidFromString(KV_Widen(source).c_str()))))
        return KV_Narrow(live->Attributes().m_name.Array()) + tag + (live->IsVisible() ? "" : " (hidden)");
      for (const auto& o : doc->AllObjects())
        if (named(*o)) return KV_Narrow(o->Attributes().m_name.Array()) + tag + " (deleted)";
      for (int i = 0; i < doc->InstanceDefinitionCount(); ++i)
        if (const CUlvaneInstanceDefinition* definition = doc->InstanceDefinition(i))
          for (const auto& o : definition->m_objects)
            if (named(*o))
              return KV_Narrow(definition->m_name.Array()) + "/" + KV_Narrow(o->Attributes().m_name.Array()) + tag;
      return source;
    };
    std::vector<std::string> names;
    for (const std::string& source : collector.sources) names.push_back(nameOf(source));
    std::sort(names.begin(), names.end());
    return names;
  }

  // Opens a document file and keeps its first view (at its saved size) as
  // the view to edit; the document's other views are closed.
  bool Open(const std::string& path) {
    std::string error;
    CUlvaneDoc* opened = UlvaneApp().OpenDocument(path, error);
    EXPECT_NE(opened, nullptr) << error << " " << Where();
    if (!opened) return false;
    doc = opened;
    UlvaneApp().SetActiveDoc(doc);
    std::vector<CUlvaneView*> views = UlvaneApp().ViewsOf(doc);
    EXPECT_FALSE(views.empty()) << path << " has no view " << Where();
    if (views.empty()) return false;
    view = views.front();
    for (size_t i = 1; i < views.size(); ++i) UlvaneApp().CloseView(views[i]);
    return view->SetDisplayModeByName(L"Raytraced with Vaxil");
  }

  // Saves the soaked document through the host's command, closes it and
  // opens it afresh.
  bool Reopen() {
    const std::string path = (m_folder.Path() / ("round-" + std::to_string(m_roundNumber) + ".uvd")).string();
    EXPECT_TRUE(RunScript(L"SaveAs _File " + KV_Widen(path) + L" _Enter"))
        << KV_Narrow(UlvaneApp().CommandLineText()) << " " << Where();
    UlvaneApp().ClearCommandLine();
    UlvaneApp().CloseDocument(doc);
    doc = nullptr, view = nullptr;
    return Open(path);
  }

  // The checkpoint: the soaked view settled against the same document
  // saved and rendered afresh.
  void Checkpoint(bool calibrate) {
    CheckConsole();
    const double began = Now();
    const RenderedImage soaked = Settle();
    AwaitBackgroundCompiles();
    const double settled = Now();
    const LiveCounts soakedCounts = Live();
    const QuarvelTestHolders soakedHolders = Holders();
    const size_t soakedHeap = HeapInUse();
    const std::vector<std::string> soakedInstances = Instances();
    const std::vector<std::string> soakedMaterials = ContentManager::GetInstance().DescribeMaterials();
    ASSERT_FALSE(soaked.IsEmpty());
    m_soaked = soaked;
    CheckConsole();
    ASSERT_TRUE(Reopen()) << Where();
    const RenderedImage fresh = Settle();
    AwaitBackgroundCompiles();
    const LiveCounts freshCounts = Live();
    const QuarvelTestHolders freshHolders = Holders();
    std::printf("TolvekSoak: settled in %.1f s, saved, opened and rendered afresh in %.1f s\n", settled - began,
                Now() - settled);
    ASSERT_FALSE(fresh.IsEmpty());
    CheckConsole();
    ++m_checkpoints;

    ASSERT_EQ(soaked.Width(), fresh.Width()) << Where();
    ASSERT_EQ(soaked.Height(), fresh.Height()) << Where();
    const Difference d = Compare(soaked, fresh);
    if (calibrate) m_noise = d;
    const int allowedPixels = 2 * m_noise.changedPixels;
    const double allowedMean = m_noise.mean + kMeanTolerance;
    std::printf("TolvekSoak: checkpoint %d after step %d (%dx%d): %d pixels differ (allowed %d), largest %d, mean %.3f "
                "(allowed %.3f); live: %s\n",
                m_checkpoints, m_step, soaked.Width(), soaked.Height(), d.changedPixels, allowedPixels, d.largest, d.mean,
                allowedMean, Describe(freshCounts).c_str());
    if (d.changedPixels > allowedPixels || d.mean > allowedMean) {
      // Both pictures, for a look: in the working folder (the build tree).
      const std::string stem = "TolvekSoak-seed" + std::to_string(m_options.seed) + "-step" + std::to_string(m_step);
      WritePpm(stem + "-soaked.ppm", soaked);
      WritePpm(stem + "-fresh.ppm", fresh);
      std::printf("TolvekSoak: wrote %s-soaked.ppm and %s-fresh.ppm\n", stem.c_str(), stem.c_str());
    }
    EXPECT_LE(d.changedPixels, allowedPixels) << "the picture does not follow the document " << Where();
    EXPECT_LE(d.mean, allowedMean) << "the picture does not follow the document " << Where();
    EXPECT_EQ(Describe(soakedCounts), Describe(freshCounts)) << "live objects differ from a fresh render's " << Where();
    const std::vector<std::string> freshInstances = Instances();
    const std::vector<std::string> freshMaterials = ContentManager::GetInstance().DescribeMaterials();
    if (Describe(soakedCounts) != Describe(freshCounts)) {
      auto list = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
        return text;
      };
      std::printf("TolvekSoak: the soaked scene's instances: %s\nTolvekSoak: the fresh scene's instances: %s\n",
                  list(soakedInstances).c_str(), list(freshInstances).c_str());
      std::printf("TolvekSoak: the soaked scene's materials: %s\nTolvekSoak: the fresh scene's materials: %s\n",
                  list(soakedMaterials).c_str(), list(freshMaterials).c_str());
    }
    m_lastCounts = freshCounts;

    const size_t heap = HeapInUse();
    if (calibrate) m_calibrationHeapDifference = std::max(0.0, double(soakedHeap) - double(heap));
    EXPECT_LE(double(soakedHeap), double(heap) + m_calibrationHeapDifference + kSoakedHeapAllowance)
        << "the soaked view holds " << soakedHeap << " bytes of heap where a fresh render of the same document holds "
        << heap << " " << Where();
    std::printf("TolvekSoak: heap %.1f MiB soaked, %.1f MiB fresh; soaked: %s\nTolvekSoak: fresh: %s\n",
                soakedHeap / 1048576.0, heap / 1048576.0, Describe(soakedHolders).c_str(),
                Describe(freshHolders).c_str());
    if (m_firstHeap == 0) m_firstHeap = heap;
    m_lastHeap = heap;
    m_peakHeap = std::max(m_peakHeap, heap);
    EXPECT_LE(double(heap), double(m_firstHeap) + kHeapGrowthBound)
        << "the heap grew from " << m_firstHeap << " to " << heap << " bytes " << Where();

    // The resident size of the idle process: once the renderers went quiet,
    // the free memory of the pictures that finished went back.
    EXPECT_TRUE(TolvekWaitForFreeMemoryGiven(std::chrono::minutes(1)))
        << "the free memory was not given back with the view settled " << Where();
    const double resident = ResidentBytes();
    std::printf("TolvekSoak: resident %.1f MiB, heap %.1f MiB (fresh view settled); peak resident %.1f MiB\n",
                resident / 1048576.0, heap / 1048576.0, PeakResidentBytes() / 1048576.0);
    std::printf("TolvekSoak: memory: %s\n", DescribeSoakMemory().c_str());
    if (m_firstResident == 0) m_firstResident = resident;
    m_lastResident = resident;
    m_peakCheckedResident = std::max(m_peakCheckedResident, resident);
#ifndef SOAK_SANITIZER_HEAP
    // (A sanitizer's allocator keeps freed memory in quarantine, and its
    // shadow grows with every address used: its resident size does not
    // follow the heap.)
    EXPECT_LE(resident, m_firstResident + kResidentGrowthBound)
        << "the resident size grew from " << m_firstResident << " to " << resident << " bytes (heap " << heap
        << " bytes) " << Where();
#endif
    std::fflush(stdout);
  }

  void Report() const {
    std::printf("TolvekSoak: seed %" PRIu64 ": %d steps in %.0f s, %d checkpoints, %d passes seen between edits\n",
                m_options.seed, m_step, Now() - m_start, m_checkpoints, m_passes);
    std::printf("TolvekSoak: edits applied (skipped):");
    for (int k = 0; k < kNumKinds; ++k) std::printf(" %s %d (%d)", kKindNames[k], m_applied[k], m_skipped[k]);
    std::printf("\nTolvekSoak: edits that changed the picture where the edited thing shows, of those measured (a "
                "round's last, with what it edits on screen):");
    for (int k = 0; k < kNumKinds; ++k) std::printf(" %s %d of %d", kKindNames[k], m_changedPicture[k], m_measured[k]);
    std::printf("\nTolvekSoak: edits not measured (a round's last, with what it edits not on screen):");
    for (int k = 0; k < kNumKinds; ++k)
      if (m_offScreen[k] > 0) std::printf(" %s %d", kKindNames[k], m_offScreen[k]);
    std::printf("\nTolvekSoak: live objects at the last checkpoint: %s\n", Describe(m_lastCounts).c_str());
    std::printf("TolvekSoak: heap in use %.1f MiB at the first checkpoint, %.1f MiB at the last, at most %.1f MiB; "
                "peak resident %.1f MiB\n",
                m_firstHeap / 1048576.0, m_lastHeap / 1048576.0, m_peakHeap / 1048576.0,
                PeakResidentBytes() / 1048576.0);
    std::printf("TolvekSoak: resident %.1f MiB at the first checkpoint, %.1f MiB at the last, at most %.1f MiB "
                "(allowed %.1f)\n",
                m_firstResident / 1048576.0, m_lastResident / 1048576.0, m_peakCheckedResident / 1048576.0,
                (m_firstResident + kResidentGrowthBound) / 1048576.0);
    std::fflush(stdout);
  }

  // The render-control command, which the plug-in's module registers with
  // its static objects; here the plug-in is part of the program.
  CCommandTolvekControls m_renderControl;
  SoakOptions m_options;
  std::mt19937_64 m_rng;
  ErrorRecorder m_errors;
  bool m_consoleAdded = false;
  TempFolder m_folder;
  std::string m_stripes;
  std::string m_detail;  // what the last edit changed, for the step's line
  CUlvaneObject* m_edited = nullptr;  // the object the last edit changed, if it changed one
  KV_BoundingBox m_editedShownBefore;  // its box before the edit, when it showed then
  std::string m_material;              // the material the last edit changed, if it changed one
  RenderedImage m_soaked;             // the soaked view's image at the last checkpoint
  int m_step = 0, m_roundNumber = 0, m_checkpoints = 0, m_passes = 0;
  int m_initialObjects = 0;
  int m_applied[kNumKinds] = {}, m_skipped[kNumKinds] = {};
  // The last edit of each round is measured where what it edits shows: the
  // settled picture before it against the checkpoint's soaked picture after
  // it. One whose object or material shows nowhere is not measured, but
  // counted apart.
  int m_measured[kNumKinds] = {}, m_changedPicture[kNumKinds] = {}, m_offScreen[kNumKinds] = {};
  Kind m_measuredKind = kMove;
  RenderedImage m_measuredBefore;  // empty while the round has none
  bool m_measuredOnScreen = false;
  Box m_measuredBox = kWholePicture;
  int m_weights[kNumKinds] = {};
  Difference m_noise;
  LiveCounts m_lastCounts;
  size_t m_firstHeap = 0, m_lastHeap = 0, m_peakHeap = 0;
  // With the fresh view settled, in bytes.
  double m_firstResident = 0, m_lastResident = 0, m_peakCheckedResident = 0;
  double m_calibrationHeapDifference = 0;  // the soaked view's heap over the fresh one's, unedited
  double m_start = Now();
};

TEST_F(SoakTest, EditsWhileRendering) {
  std::printf("TolvekSoak: seed %" PRIu64 ", %d steps, %.0f seconds, %d edits a round, %d passes, %dx%d\n",
              m_options.seed, m_options.steps, m_options.seconds, m_options.round, m_options.passes, m_options.width,
              m_options.height);
  ASSERT_TRUE(ChooseKinds()) << "--kinds names no known kind of edit: " << m_options.kinds;
  OpenShowroom();
  if (HasFatalFailure()) return;

  // Calibration: the unedited document against itself afresh.
  if (m_options.calibrate) Checkpoint(true);
  if (HasFatalFailure()) return Report();
  const double end = m_options.seconds > 0 ? Now() + m_options.seconds : 0;
  for (;;) {
    for (int i = 0; i < m_options.round; ++i) {
      if (m_options.steps > 0 && m_step >= m_options.steps) break;
      ++m_step;
      // The round's last edit lands on a settled view, whose picture the
      // checkpoint's then shows the edit against.
      const bool measured = i + 1 == m_options.round || (m_options.steps > 0 && m_step == m_options.steps);
      const RenderedImage before = measured ? Settle() : RenderedImage();
      const size_t objectsBefore = doc->AllObjects().size();
      const Kind kind = PickKind();
      const bool applied = ApplyRecorded(kind);
      (applied ? m_applied : m_skipped)[kind]++;
      std::printf("TolvekSoak: step %d at %.1f s: %s %s%s\n", m_step, Now() - m_start, kKindNames[kind],
                  m_detail.c_str(), applied ? "" : " (nothing to edit)");
      if (measured && applied) {
        m_measuredKind = kind, m_measuredBefore = before;
        m_measuredOnScreen = WhereShown(kind, objectsBefore, view->Width(), view->Height(), m_measuredBox);
      }
      view->Redraw(0);
      const int passes[] = {0, 0, 1, 1, 2, 3};
      LetPassesRun(passes[Pick(6)]);
      CheckConsole();
    }
    ++m_roundNumber;
    // A failed check does not end a long run: the next round starts from
    // the fresh document, so every fault the run finds is listed.
    Checkpoint(false);
    if (HasFatalFailure()) return Report();
    if (!m_measuredBefore.IsEmpty() && !m_measuredOnScreen) {
      m_offScreen[m_measuredKind]++;
      std::printf("TolvekSoak: the round's last edit (%s) is not measured: what it edits is not on screen\n",
                  kKindNames[m_measuredKind]);
    } else if (!m_measuredBefore.IsEmpty()) {
      const int largest = LargestDifference(m_measuredBefore, m_soaked, m_measuredBox);
      m_measured[m_measuredKind]++;
      if (largest > kChangeTolerance) m_changedPicture[m_measuredKind]++;
      std::printf("TolvekSoak: the round's last edit (%s), measured where it shows (columns %d to %d, rows %d to %d), "
                  "changed the picture by at most %d in a channel\n",
                  kKindNames[m_measuredKind], m_measuredBox.x0, std::min(m_measuredBox.x1, m_soaked.Width() - 1),
                  m_measuredBox.y0, std::min(m_measuredBox.y1, m_soaked.Height() - 1), std::min(largest, 255));
    }
    m_measuredBefore = RenderedImage();
    if (m_options.steps > 0 && m_step >= m_options.steps) break;
    if (end > 0 && Now() >= end) break;
  }
  Report();
}

// Each kind of edit once on the opened example, from a settled picture to
// a settled picture (a seed of its own, so the objects, materials and
// values chosen are the same in every run): the edited object or material
// is on screen and the picture changes where it shows (the edited object's
// box on the screen before and after, the boxes of the objects that show
// the edited material, or the whole picture for lights, shadows, sun, dome,
// ground plane, environment and the lighting scheme); a material's colour
// and its bitmap file included, so an edit the scene takes in but the
// picture does not show fails; undo and redo, right after an edit that
// shows, bring back the pictures before and after it; and the edits that
// show nothing hold: a background colour behind the environment is in the
// render settings the plug-in holds, after a resize the picture has the
// view's size, the render control's state is the one asked for, a capture
// writes its file.
TEST_F(SoakTest, EachKindOfEditShowsWhereTheEditedThingShows) {
  m_rng.seed(kEachKindSeed);
  OpenShowroom();
  if (HasFatalFailure()) return;
  // What hides, removes or relights things comes after the edits that
  // show on them.
  const Kind order[] = {kMove,          kCopy,          kShadows,     kMaterialColour, kTextureFile, kSwapMaterial,
                        kTextureMapping, kLightSwitch,  kLightMove,   kSun,            kLightDome,   kGroundPlane,
                        kEnvironment,    kLightingScheme, kVisibility, kUndo,          kRedo,        kLayer,
                        kDelete,         kResize,        kRenderControl, kCapture};
  static_assert(std::size(order) == kNumKinds, "every kind once");
  RenderedImage beforeShown, afterShown;  // around the edit that undo and redo take back
  for (const Kind kind : order) {
    SCOPED_TRACE(kKindNames[kind]);
    const RenderedImage before = Settle();
    ASSERT_FALSE(before.IsEmpty());
    const size_t objectsBefore = doc->AllObjects().size();
    ASSERT_TRUE(ApplyRecorded(kind));
    std::printf("TolvekSoak: %s %s\n", kKindNames[kind], m_detail.c_str());
    CTolvekOnlineRendererPipeline* pipeline = Pipeline();
    if (kind == kRenderControl) {
      ASSERT_NE(pipeline, nullptr);
      const bool pause = m_detail.find("_Render _No") != std::string::npos;
      const bool resume = m_detail.find("_Render _Yes") != std::string::npos;
      const bool lock = m_detail.find("_Locked _Yes") != std::string::npos;
      if (pause || resume) EXPECT_EQ(pipeline->IsPaused(), pause) << m_detail;
      else EXPECT_EQ(pipeline->IsLocked(), lock) << m_detail;
    }
    view->Redraw(0);
    const RenderedImage after = Settle();
    ASSERT_FALSE(after.IsEmpty());
    switch (kind) {
      case kResize:
        EXPECT_EQ(after.Width(), view->Width());
        EXPECT_EQ(after.Height(), view->Height());
        break;
      case kRenderControl: break;
      case kCapture: {
        std::error_code error;
        EXPECT_GT(std::filesystem::file_size(m_folder.Path() / "capture.png", error), 0u) << error.message();
        break;
      }
      case kUndo:
        EXPECT_TRUE(PictureChanged(before, after));
        EXPECT_FALSE(PictureChanged(beforeShown, after)) << "undo does not bring back the picture before the edit";
        break;
      case kRedo:
        EXPECT_TRUE(PictureChanged(before, after));
        EXPECT_FALSE(PictureChanged(afterShown, after)) << "redo does not bring back the edited picture";
        break;
      default: {
        Box box;
        const bool onScreen = WhereShown(kind, objectsBefore, after.Width(), after.Height(), box);
        ASSERT_TRUE(onScreen) << "what the edit changed shows nowhere in the picture: " << m_detail;
        // A background colour behind the environment shows nothing.
        const bool background = kind == kEnvironment && m_detail.rfind("background", 0) == 0;
        if (background && !PictureChanged(before, after, box) && BackgroundHeld()) break;
        EXPECT_TRUE(PictureChanged(before, after, box))
            << "nothing changed in columns " << box.x0 << " to " << box.x1 << ", rows " << box.y0 << " to " << box.y1
            << " (largest channel difference " << LargestDifference(before, after, box) << ")";
        break;
      }
    }
    if (kind == kVisibility) beforeShown = before, afterShown = after;
  }
}

}  // namespace
