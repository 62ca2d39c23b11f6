// The content manager's bitmap textures: a host texture is evaluated into
// an API texture once per content and use, and read again when a camera
// tracker's video frame changed.

#include <algorithm>

#include <ulvane/MpxTexture.h>

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekColorConversions.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekTextureRows.h"
#include "Materials/ContentManager.h"
#include "Materials/ContentManagerTextureReads.h"

namespace {

constexpr int kWrapRepeat = 0x2901;
constexpr int kFilterLinearMipmapLinear = 0x2703;
constexpr int kFilterLinear = 0x2601;

int SideOf(const CUlMpxContent& content, const wchar_t* name) {
  const CUlMpxVariant value = content.GetParameter(name);
  return value.IsNull() ? 1024 : value.AsInteger();
}

}  // namespace

uint32_t ContentManager::TextureKey(const CUlMpxTexture& content, bool bump) {
  const unsigned char use = bump ? 1 : 0;
  return KV_CRC32(content.RenderCRC(), 1, &use);
}

uint32_t ContentManager::TextureKey(const CUlMpxTexture& content) {
  return TextureKey(content, TolvekIsBumpTexture(content));
}

int ContentManager::GetTextureCount(uint32_t key) const {
  Orvex::IQVTexImage2D* texture = nullptr;
  if (!m_textures.Lookup(key, texture)) return -1;
  int32_t count = 0;
  m_textureCounts.Lookup(key, count);
  return count;
}

Orvex::IQVTexImage2D* ContentManager::FindTexture(uint32_t key) const {
  Orvex::IQVTexImage2D* texture = nullptr;
  m_textures.Lookup(key, texture);
  return texture;
}

ContentManager::~ContentManager() = default;

template <class Texel, class Convert>
bool ContentManager::ReadTexels(const CUlMpxTextureEvaluator& evaluator, int& width, int& height,
                                std::unique_ptr<Texel[]>& texels, Convert convert) {
  const TolvekTextureRowsResult result = TolvekReadTextureRows<4>(evaluator, width, height, texels, convert);
  if (result == TolvekTextureRowsResult::kOutOfMemory)
    PrintError(QFTFormat(L"Content Manager: Could not allocate %d x %d texels\n", width, height));
  return result == TolvekTextureRowsResult::kRead;
}

bool ContentManager::ReadUlMpxTextureEvaluatorToOrvexColor(bool linearWorkflow, const CUlMpxTextureEvaluator& evaluator,
                                                           int& width, int& height, std::unique_ptr<float[]>& texels) {
  return ReadTexels(evaluator, width, height, texels,
                    [linearWorkflow](CUlMpxColor& colour, float* out) { TolvekColorToColor4f(linearWorkflow, colour, out); });
}

bool ContentManager::ReadUlMpxTextureEvaluatorToOrvexColor(bool linearWorkflow, const CUlMpxTextureEvaluator& evaluator,
                                                           int& width, int& height, std::unique_ptr<uint8_t[]>& texels) {
  return ReadTexels(evaluator, width, height, texels,
                    [linearWorkflow](CUlMpxColor& colour, uint8_t* out) { TolvekColorToBytes(linearWorkflow, colour, out); });
}

bool ContentManager::ReadBitmap(const CUlMpxTexture& content, bool bump, Orvex::IQVTexImage2D*& texture) {
  CTolvekPalvio* session = m_pSceneServer ? m_pSceneServer->GetSession() : nullptr;
  Orvex::IQuarvelContext* context = session ? session->GetQuarvelContext() : nullptr;
  if (!context) return false;
  auto pending = std::make_unique<TextureReads::Pending>();
  BitmapRead& read = pending->read;
  read.copy.reset(content.MakeCopy());
  CUlMpxTexture* texture_copy = CUlMpxTexture::Cast(read.copy.get());
  if (!texture_copy) return false;
  texture_copy->SetParameter(L"filter", CUlMpxVariant(false));
  read.width = SideOf(*texture_copy, L"pixel-width");
  read.height = SideOf(*texture_copy, L"pixel-height");
  read.hdr = texture_copy->IsHDRCapable();
  read.format = read.hdr ? Orvex::IQVTexImage::kTF_RGBAFloat : Orvex::IQVTexImage::kTF_RGBA8;
  read.linearWorkflow = bump;
  // Only the rows are read later: a file that is missing or cannot be
  // decoded, and a type without an evaluator, fail here.
  if (!read.Open()) return false;

  const bool made = texture == nullptr;
  if (made && m_textureReads) {
    // The texture now, its image when the run finishes.
    texture = context->CreateTexImage2D();
    if (!texture) return false;
    pending->texture = texture;
    if (m_textureReads->Queue(pending)) return true;
    // No thread to be had: the rows are read at once.
    context->DestroyTexImage2D(texture);
    texture = nullptr;
  }
  read.Run(TolvekRowThreads::kAll);
  if (!read.texels) return SetBitmapImage(read, nullptr);  // says why
  if (made) texture = context->CreateTexImage2D();
  const bool set = texture && SetBitmapImage(read, texture);
  if (!set && made && texture) {
    context->DestroyTexImage2D(texture);
    m_textureTexels.erase(texture);
    texture = nullptr;
  }
  // A read queued earlier in this run (a tracker's older frame) would
  // replace the newer image when the run finishes.
  if (set && !made && m_textureReads) m_textureReads->Forget(texture);
  return set;
}

void ContentManager::PrintReadFailure() const {
  PrintWarning(L"Content Manager::GetBitmapTexture: Failed to read texture\n");
}

bool ContentManager::SetBitmapImage(BitmapRead& read, Orvex::IQVTexImage2D* texture) {
  if (read.result == TolvekTextureRowsResult::kOutOfMemory)
    PrintError(QFTFormat(L"Content Manager: Could not allocate %d x %d texels\n", read.width, read.height));
  if (!read.texels || !texture) return false;
  // The texels are handed over, not copied: a copy of a 1024 x 1024 float
  // image is 16 MB of new pages, which cost more than reading the image.
  if (!texture->SetImage(read.width, read.height, read.format, kWrapRepeat, kFilterLinearMipmapLinear, kFilterLinear,
                         read.texels.get(), true))
    return false;
  // The texture now reads the new texels; the old ones go.
  m_textureTexels[texture] = std::move(read.texels);
  return true;
}

void ContentManager::BeginTextureReads() {
  if (m_textureReadDepth++ > 0) return;
  m_textureReads = std::make_unique<TextureReads>();
  m_lateReadFailures.clear();
}

void ContentManager::FinishTextureReads() {
  if (m_textureReadDepth == 0 || --m_textureReadDepth > 0) return;
  std::unique_ptr<TextureReads> reads = std::move(m_textureReads);
  reads->Close();
  for (const std::unique_ptr<TextureReads::Pending>& pending : reads->queued) {
    // A texture collected meanwhile (all bitmaps released), or given a
    // newer image, takes nothing.
    if (pending->texture == nullptr) continue;
    bool cached = false;
    uint32_t key = 0;
    m_textures.ForEach([&](uint32_t k, Orvex::IQVTexImage2D* texture) {
      if (!cached && texture == pending->texture) cached = true, key = k;
    });
    if (!cached || SetBitmapImage(pending->read, pending->texture)) continue;
    // The rows failed after the image was opened (or their memory could not
    // be had): reported here, as a request's failure is.
    PrintReadFailure();
    SetAsideUnread(key, pending->texture);
    m_lateReadFailures.insert(key);
  }
}

void ContentManager::AskAgainAfterLateReadFailures(const std::function<void()>& askAgain) {
  if (m_lateReadFailures.empty()) return;
  askAgain();
  m_lateReadFailures.clear();
}

void ContentManager::SetAsideUnread(uint32_t key, Orvex::IQVTexImage2D* texture) {
  int32_t holders = 0;
  m_textureCounts.Lookup(key, holders);
  m_unreadTextures[texture] = holders;
  m_textures.RemoveKey(key);
  m_textureCounts.RemoveKey(key);
  m_textureStamps.RemoveKey(key);
}

void ContentManager::DestroyReleasedUnreadTextures() {
  if (m_unreadTextures.empty()) return;
  CTolvekPalvio* session = m_pSceneServer ? m_pSceneServer->GetSession() : nullptr;
  Orvex::IQuarvelContext* context = session ? session->GetQuarvelContext() : nullptr;
  if (!context) return;
  for (auto unread = m_unreadTextures.begin(); unread != m_unreadTextures.end();) {
    if (unread->second > 0) {
      ++unread;
      continue;
    }
    context->DestroyTexImage2D(unread->first);
    m_textureTexels.erase(unread->first);
    unread = m_unreadTextures.erase(unread);
  }
}

Orvex::IQVTexImage2D* ContentManager::GetBitmapTexture(const CUlMpxTexture* content) {
  return content ? GetBitmapTexture(content, TolvekIsBumpTexture(*content)) : nullptr;
}

Orvex::IQVTexImage2D* ContentManager::GetBitmapTexture(const CUlMpxTexture* content, bool bump) {
  if (!content) return nullptr;
  CQFTString text(L"Trying to acquire a bitmap texture: ");
  text += content->InstanceName().c_str();
  text += L"\n";
  PrintMain(text);
  const uint32_t key = TextureKey(*content, bump);

  Orvex::IQVTexImage2D* texture = nullptr;
  if (m_textures.Lookup(key, texture)) {
    if (int32_t* count = m_textureCounts.Find(key)) ++*count;
    PrintMain(QFTFormat(L"Acquired an existing reference%lu\n", static_cast<unsigned long>(key)));
    uint32_t stamp = 0;
    const bool video = const_cast<CUlMpxTexture*>(content)->EVF(L"IsVispundVideoSource", &stamp) != nullptr;
    uint32_t stored = 0;
    m_textureStamps.Lookup(key, stored);
    if (!video || stamp == stored) return texture;
    m_textureStamps.SetAt(key, stamp);
    if (ReadBitmap(*content, bump, texture)) return texture;
    // The frame could not be read: the caller gets nothing, so it keeps no
    // reference either, and the next call tries the new frame again.
    PrintReadFailure();
    m_textureStamps.SetAt(key, stored);
    Release(m_textureCounts, key, "bitmap texture");
    return nullptr;
  }

  if (!ReadBitmap(*content, bump, texture)) {
    // A user asking again after its rows failed in the run: reported there.
    if (m_lateReadFailures.count(key) == 0) PrintReadFailure();
    return nullptr;
  }
  m_textures.SetAt(key, texture);
  m_textureCounts.SetAt(key, 1);
  m_textureStamps.SetAt(key, 0);
  PrintMain(QFTFormat(L"Allocated a new texture: CRC: %lu\n", static_cast<unsigned long>(key)));
  return texture;
}

void ContentManager::ReleaseBitmapTexture(uint32_t key) {
  if (m_textures.Find(key)) Release(m_textureCounts, key, "bitmap texture");
}

void ContentManager::ReleaseBitmapTexture(Orvex::IQVTexImage2D* texture) {
  if (!texture) return;
  bool found = false;
  uint32_t key = 0;
  m_textures.ForEach([&](uint32_t k, Orvex::IQVTexImage2D* cached) {
    if (!found && cached == texture) found = true, key = k;
  });
  if (found) {
    Release(m_textureCounts, key, "bitmap texture");
    return;
  }
  const auto unread = m_unreadTextures.find(texture);
  if (unread != m_unreadTextures.end() && unread->second > 0) --unread->second;
}

void ContentManager::ReleaseAllBitmapTextures() {
  PrintMain(L"Releasing all bitmap textures\n");
  ZeroCounts(m_textureCounts);
  for (auto& unread : m_unreadTextures) unread.second = 0;
  CollectGarbage(true);
  m_textures.RemoveAll();
  m_textureCounts.RemoveAll();
  m_textureStamps.RemoveAll();
  m_unreadTextures.clear();
  m_lateReadFailures.clear();
}
