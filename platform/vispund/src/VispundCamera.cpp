/*
 * Makes and guards the tracker's bitmaps: a logo drawn once and a camera frame that comes from an
 * image file or a generated pattern. One mutex covers the whole state, and the helpers in the
 * unnamed namespace take no lock themselves. The first lock makes a frame and stores it with its
 * number; nested locks hand out that same frame until the unlocks have brought the depth back to
 * zero. CurrentFrame only copies what is stored and leaves the depth alone.
 */
#include "VispundCamera.h"

#include <mutex>
#include <set>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDib.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneImage.h>
#include <vispund/Vispund.h>

namespace vispund {
namespace {
constexpr int kMaxFrameSide = 4096;
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;

std::mutex g_lock;
std::unique_ptr<CUlvaneUiDib> g_logo;
CameraFrame g_current;
// Locks held now; g_locks and g_unlocks are running totals that decide nothing.
int g_depth = 0;
int g_locks = 0;
int g_unlocks = 0;
bool g_framesOn = true;
int g_width = kDefaultWidth;
int g_height = kDefaultHeight;
std::set<std::string> g_reported;

// Red goes in the lowest byte, and & 255 makes each channel wrap: 260 becomes 4.
uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r & 255) | static_cast<uint32_t>(g & 255) << 8 | static_cast<uint32_t>(b & 255) << 16;
}

// A colour pattern that moves with the frame number.
std::shared_ptr<CUlvaneUiDib> PatternFrame(uint32_t number, int width, int height) {
  auto dib = std::make_shared<CUlvaneUiDib>();
  if (!dib->CreateDib(width, height, 32, true)) return nullptr;
  // Each frame adds 8 to red, 4 to green and 16 to blue, so pixel (3, 2) of frame 1 is 20, 12, 16.
  // With the wrap in Rgb the pattern repeats after 64 frames.
  const int n = static_cast<int>(number % 256);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) dib->SetPixel(x, y, Rgb(x * 4 + n * 8, y * 4 + n * 4, n * 16), 255);
  return dib;
}

std::string FrameFileName(const CUlvaneDoc* doc) {
  std::wstring text;
  if (!doc || !doc->GetDocumentUserString(VISPUND_CAMERA_FRAME_FILE_KEY, text)) return "";
  const std::wstring prefix = L"string:";
  if (text.compare(0, prefix.size(), prefix) == 0) text = text.substr(prefix.size());
  return KV_Narrow(text.c_str());
}

// Runs with g_lock held, as LockFrame gets here through FileFrame. The mutex is not recursive, so
// nothing reached from PrintText may call back into the camera functions.
void ReportOnce(const std::string& message) {
  if (!g_reported.insert(message).second) return;
  UlvaneApp().PrintText(KV_Widen(("Vispund: " + message + "\n").c_str()));
}

// The camera-frame file through the host's bounded image reader; null (and
// one message per file) when it cannot be found or read.
std::shared_ptr<CUlvaneUiDib> FileFrame(const std::string& name, const CUlvaneDoc* doc) {
  std::string path;
  if (!UlvaneResolveImagePath(name, doc, path)) {
    ReportOnce("camera-frame file not found: " + name);
    return nullptr;
  }
  CUlvaneImage image;
  const std::string error = UlvaneLoadImage(path, image);
  if (!error.empty()) {
    ReportOnce(error);
    return nullptr;
  }
  auto dib = std::make_shared<CUlvaneUiDib>();
  if (!dib->CreateDib(image.Width(), image.Height(), 32, true)) return nullptr;
  // Rounds to nearest, so 0.5 gives 128.
  auto byte = [](float v) { return v <= 0.0f ? 0 : v >= 1.0f ? 255 : static_cast<int>(v * 255.0f + 0.5f); };
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const float* p = image.Pixel(x, y);
      dib->SetPixel(x, y, Rgb(byte(p[0]), byte(p[1]), byte(p[2])), byte(p[3]));
    }
  return dib;
}
}  // namespace

CUlvaneUiDib* Logo() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_logo) {
    g_logo = std::make_unique<CUlvaneUiDib>();
    g_logo->CreateDib(kVispundLogoWidth, kVispundLogoHeight, 32, true);
    // An orange bar with a darker band, fading in from the left.
    for (int y = 0; y < kVispundLogoHeight; ++y)
      for (int x = 0; x < kVispundLogoWidth; ++x) {
        const bool band = y >= kVispundLogoHeight / 3 && y < 2 * kVispundLogoHeight / 3;
        // Alpha runs from 0 in the first column to 63 * 255 / 63 = 255 in the last; the band
        // covers rows 8 to 15.
        g_logo->SetPixel(x, y, band ? Rgb(120, 60, 10) : Rgb(250, 150, 30), x * 255 / (kVispundLogoWidth - 1));
      }
  }
  return g_logo.get();
}

CUlvaneUiDib* LockFrame(const CUlvaneDoc* doc) {
  const std::string file = FrameFileName(doc);
  std::lock_guard<std::mutex> guard(g_lock);
  ++g_locks;
  // Only a lock that finds depth 0 makes a frame: with frame 4 the newest, lock, lock, unlock,
  // unlock, lock answers frames 5, 5 and 6.
  if (g_depth++ > 0) return g_current.dib.get();
  CameraFrame next;
  next.number = g_current.number + 1;
  if (g_framesOn) next.dib = file.empty() ? PatternFrame(next.number, g_width, g_height) : FileFrame(file, doc);
  // Stored even with a null bitmap, so nested locks answer null too.
  g_current = next;
  return g_current.dib.get();
}

bool UnlockFrame() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_depth == 0) return false;
  --g_depth;
  ++g_unlocks;
  return true;
}

CameraFrame CurrentFrame() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_current;
}

void SetFramesOn(bool on) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_framesOn = on;
}

bool SetFrameSize(int width, int height) {
  // The sides apply to the next generated frame; a file keeps its image's size.
  if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide) return false;
  std::lock_guard<std::mutex> guard(g_lock);
  g_width = width;
  g_height = height;
  return true;
}

int LockCount() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_locks;
}

int UnlockCount() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_unlocks;
}

// Leaves g_depth and g_current alone: a held lock stays valid and frame numbers go on rising.
void ResetCamera() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_locks = g_unlocks = 0;
  g_framesOn = true;
  g_width = kDefaultWidth;
  g_height = kDefaultHeight;
  g_reported.clear();
}

void ReleaseAll() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_logo.reset();
  // A locked frame stays because a caller still holds its raw pointer.
  if (g_depth == 0) g_current.dib.reset();
}
}  // namespace vispund
