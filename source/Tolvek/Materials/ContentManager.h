#pragma once
// The one process-wide cache of what several scene objects share: one
// material per distinct host material (by render CRC) and one API texture
// per distinct host bitmap and use (colour or bump). Both are reference
// counted; an entry whose count reached 0 stays cached until a garbage
// collection deletes it, so a new content of the same type can recycle an
// unused material meanwhile. The manager also passes view, ray-probe,
// background and atmosphere changes on to every cached material.
//
// One scene server at a time provides the session (console, effects,
// ray-tracing context) and the world storage that materials are registered
// with. The manager takes no lock: the scene's change thread uses it. It
// registers itself, when made, as the cache of the texture translators'
// shared bitmaps (Textures/TolvekSharedBitmap.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Textures/TolvekSharedBitmap.h"
#include "Utilities/TolvekHashMap.h"

class CTolvekLightWrapper;
class CTolvekMaterialWrapper;
class CTolvekPalvioLightDome;
class CTolvekPelkLightData;
class CTolvekPelkLightDomeData;
class CUlMpxContent;
class CUlMpxTexture;
class CUlMpxTextureEvaluator;
class ITolvekSceneServer;
namespace Orvex {
class IQVTexImage2D;
namespace Entities {
class WorldStorageBase;
}
}  // namespace Orvex

class ContentManager : public ITolvekBitmapTextures {
 public:
  // Makes the (not yet created) material of a content.
  using MaterialCreator = CTolvekMaterialWrapper* (*)(const CUlMpxContent& content, ITolvekSceneServer* sceneServer,
                                                      CTolvekMaterialWrapper* owner);
  // Whether a collection that is not forced runs now; given 100.
  using ChanceSource = bool (*)(int n);

  static ContentManager& GetInstance();
  ContentManager(const ContentManager&) = delete;
  ContentManager& operator=(const ContentManager&) = delete;

  // Registers the scene server. While another one is registered the new one
  // is refused with an error line and false (its Init then fails).
  bool SetSceneServer(ITolvekSceneServer* sceneServer);
  // Only the registered server unregisters, together with the world storage.
  void ReleaseSceneServer(ITolvekSceneServer* sceneServer);
  ITolvekSceneServer* GetSceneServer() const { return m_pSceneServer; }
  // The scene's world storage (Scene/TolvekWorldStorage.h) as the SDK's
  // storage: the manager only adds and removes its materials there.
  void SetWorldStorage(Orvex::Entities::WorldStorageBase* worldStorage) { m_pWorldStorage = worldStorage; }
  Orvex::Entities::WorldStorageBase* GetWorldStorage() const { return m_pWorldStorage; }
  // Forgets the scene server and the world storage; the caches stay.
  void Reset();

  // A shared material for the content with one more reference, or null.
  CTolvekMaterialWrapper* GetMaterial(const CUlMpxContent& content, CTolvekMaterialWrapper* owner);
  // Gives one reference back. A material that is not the very one cached
  // under its CRC, and a release at count 0, change nothing.
  void ReleaseMaterial(CTolvekMaterialWrapper* material);
  // The cached material of the key with one more reference, or null.
  CTolvekMaterialWrapper* GetMaterialByCRC(uint32_t key);
  CTolvekMaterialWrapper* CreateMaterial(const CUlMpxContent& content, uint32_t key, CTolvekMaterialWrapper* owner);
  // A cached material without references of the content's effective type.
  CTolvekMaterialWrapper* FindUnusedMaterial(const CUlMpxContent& content);
  void ReleaseAllMaterials();
  // The references of a cached key; -1 when the key is not cached.
  int GetMaterialCount(uint32_t key) const;
  // The cached material of the key without a new reference, or null.
  CTolvekMaterialWrapper* FindMaterial(uint32_t key) const;
  uint64_t GetCachedMaterialCount() const { return m_materials.GetCount(); }
  // The cached materials as "name (uses N)", sorted: what a check prints to
  // name a material that something still holds.
  std::vector<std::string> DescribeMaterials();

  // The shared texture of a bitmap content with one more reference, or null.
  // Translators read copies of the document's content, which have no
  // material above them: they say whether the use is a bump use (decided on
  // the document's content). Without it, the content itself decides.
  Orvex::IQVTexImage2D* GetBitmapTexture(const CUlMpxTexture* content, bool bump) override;
  Orvex::IQVTexImage2D* GetBitmapTexture(const CUlMpxTexture* content);
  void ReleaseBitmapTexture(Orvex::IQVTexImage2D* texture) override;
  void ReleaseBitmapTexture(uint32_t key);
  void ReleaseAllBitmapTextures();
  // The render CRC continued over one byte: 1 for a bump use, 0 otherwise.
  static uint32_t TextureKey(const CUlMpxTexture& content, bool bump);
  static uint32_t TextureKey(const CUlMpxTexture& content);
  int GetTextureCount(uint32_t key) const;
  uint64_t GetCachedTextureCount() const { return m_textures.GetCount(); }
  Orvex::IQVTexImage2D* FindTexture(uint32_t key) const;

  // Between BeginTextureReads and FinishTextureReads (a change run), a
  // bitmap texture made for the first time gets its texture at once and its
  // texels are read on the plug-in's background reads' thread
  // (Base/TolvekBackgroundReads.h), in the order asked; Finish waits
  // for the reads and gives each texture its image, so the run's materials
  // compile while the images are read. The image is opened (its evaluator
  // made and tried) when the texture is asked for, so a bitmap that cannot
  // be read fails its request as a read at once does. A texture whose rows
  // fail later gets the read-failure warning there and leaves the cache: it
  // is never handed out again, and its holders keep it, without an image,
  // until they give it back (the next collection then destroys it). Outside
  // a run, for a texture read again, and when no thread can be had, the
  // read is done at once; a texture read again at once keeps that image.
  // Nested pairs count.
  void BeginTextureReads();
  void FinishTextureReads();
  // After a run's FinishTextureReads, when rows failed there: calls
  // `askAgain`, which translates again what the run translated, so that the
  // users of such a texture ask for it again and get what a read at once
  // gives them: nothing, so they fall back (the failure is not reported a
  // second time), or the image when the file reads now.
  void AskAgainAfterLateReadFailures(const std::function<void()>& askAgain);
  // A change run's pair.
  class TextureReadScope {
   public:
    explicit TextureReadScope(ContentManager& manager) : m_manager(manager) { m_manager.BeginTextureReads(); }
    ~TextureReadScope() { m_manager.FinishTextureReads(); }
    TextureReadScope(const TextureReadScope&) = delete;
    TextureReadScope& operator=(const TextureReadScope&) = delete;

   private:
    ContentManager& m_manager;
  };

  // Deletes the unused materials and textures: always when forced, else
  // while the camera tracker runs or when the chance source says so.
  void CollectGarbage(bool force);

  void UpdateMaterialsView();
  void UpdateMaterialsRayProbes();
  void UpdateMaterialsBackground();
  void UpdateMaterialsAtmosphere();

  // Reads the evaluator's colours into a buffer of width x height texels,
  // rows bottom-up, rows in parallel (each row written whole); the size is first clamped to
  // 1..4096 (written back). Null when the evaluator fails or the buffer
  // cannot be had. The float form writes four floats per texel, the byte
  // form four bytes; the flag switches the linear-workflow conversion.
  bool ReadUlMpxTextureEvaluatorToOrvexColor(bool linearWorkflow, const CUlMpxTextureEvaluator& evaluator, int& width,
                                             int& height, std::unique_ptr<float[]>& texels);
  bool ReadUlMpxTextureEvaluatorToOrvexColor(bool linearWorkflow, const CUlMpxTextureEvaluator& evaluator, int& width,
                                             int& height, std::unique_ptr<uint8_t[]>& texels);

  // The light cache, defined with the lights in the scene's layer
  // (Scene/ContentManagerLights.cpp). The render thread's change run adds,
  // refreshes and deletes its lights under the registered scene's lock (the
  // change queue): every lookup and change below is made under that lock,
  // and one made without it is reported at error level on the session's
  // console (then carried out as asked).
  // The cached wrapper of the data's light, or a new one (view-based when
  // the data says so) built from the data; null when the build fails.
  CTolvekLightWrapper* GetLight(const CTolvekPelkLightData& data);
  CTolvekLightWrapper* FindLight(const UUID& light) const;
  // The cached dome refreshed with the data, or a new dome made from it and
  // cached under the uuid; null (nothing new cached) when the uuid holds an
  // ordinary light or the refresh or build fails.
  CTolvekPalvioLightDome* GetLightDome(const UUID& dome, const CTolvekPelkLightDomeData& data);
  // Empties the array and appends every cached dome.
  void GetLightDomes(std::vector<CTolvekLightWrapper*>& domes) const;
  // Empties the map and copies every cached light into it (only the active
  // ones when asked); answers the number copied.
  int CopyLights(CTolvekHashMap<UUID, CTolvekLightWrapper*>& lights, bool activeOnly) const;
  // Deletes the light's wrapper; an unknown light changes nothing.
  void ReleaseLight(const UUID& light);
  void ReleaseAllLights();
  // Every cached light applies the document's settings again.
  void UpdateLights();
  // The number of cached lights (domes included).
  uint64_t GetCachedLightCount() const;

  // Test seams: null restores the standard source.
  void SetMaterialCreatorForTests(MaterialCreator creator);
  void SetChanceSourceForTests(ChanceSource chance);

 private:
  ContentManager();
  ~ContentManager();

  // Lowers a count by one; a count at 0 stays and gives a warning.
  void Release(CTolvekHashMap<uint32_t, int32_t>& counts, uint32_t key, const char* what);
  // Every count of the map becomes 0 (nothing is deleted).
  static void ZeroCounts(CTolvekHashMap<uint32_t, int32_t>& counts);
  template <class Action>
  void ForEachMaterial(Action action);
  // Reads the content's image into the texture (made when null, and
  // destroyed again when the read fails); false when the read fails. The
  // texture keeps the read texels as its own memory (client storage): they
  // are held in m_textureTexels until the texture is destroyed or given
  // other texels.
  bool ReadBitmap(const CUlMpxTexture& content, bool bump, Orvex::IQVTexImage2D*& texture);
  // One bitmap's read: its evaluator (over its own copy of the content) and
  // what the read gave. Defined in ContentManagerBitmaps.cpp.
  struct BitmapRead;
  // Gives the texture the read's texels; false (with the error lines the
  // read calls for) when there are none or the texture refuses them.
  bool SetBitmapImage(BitmapRead& read, Orvex::IQVTexImage2D* texture);
  // Takes the key's texture out of the cache into m_unreadTextures.
  void SetAsideUnread(uint32_t key, Orvex::IQVTexImage2D* texture);
  // Destroys the unread textures that nothing holds any more; they stay
  // while no context can destroy them.
  void DestroyReleasedUnreadTextures();
  template <class Texel, class Convert>
  bool ReadTexels(const CUlMpxTextureEvaluator& evaluator, int& width, int& height, std::unique_ptr<Texel[]>& texels,
                  Convert convert);
  // The reads started since BeginTextureReads, and their thread.
  struct TextureReads;
  // The light cache's lookup without the lock's check.
  CTolvekLightWrapper* CachedLight(const UUID& light) const;
  // Reports a use of the light cache (named by `use`) by a thread that does
  // not hold the registered scene's lock.
  void CheckLightCacheLock(const char* use) const;
  void PrintMain(const CQFTString& text) const;
  void PrintError(const CQFTString& text) const;
  void PrintWarning(const CQFTString& text) const;
  // A bitmap that could not be read: a warning, since the file is the
  // user's (missing, cut short or of no known kind) and the caller falls
  // back; an error line would be raised as an assertion by the console.
  void PrintReadFailure() const;

  ITolvekSceneServer* m_pSceneServer = nullptr;
  CTolvekHashMap<uint32_t, Orvex::IQVTexImage2D*> m_textures;
  CTolvekHashMap<uint32_t, int32_t> m_textureCounts;
  CTolvekHashMap<uint32_t, uint32_t> m_textureStamps;
  // The texels each bitmap texture reads its image from. Textures are made,
  // given new texels and destroyed only while no frame reads them: by the
  // change run on the render thread between its passes, or once the
  // renderer and its render thread are gone (docs/TolvekThreads.md). A texture
  // that cannot be destroyed (no context) keeps its texels.
  std::unordered_map<const Orvex::IQVTexImage2D*, std::shared_ptr<void>> m_textureTexels;
  std::unique_ptr<TextureReads> m_textureReads;
  // The textures whose rows failed on the reads' thread, out of the cache,
  // with the references their holders still have.
  std::unordered_map<Orvex::IQVTexImage2D*, int32_t> m_unreadTextures;
  // The keys of those the run just finished reported: a user that asks
  // again and fails again is not reported twice.
  std::unordered_set<uint32_t> m_lateReadFailures;
  int m_textureReadDepth = 0;
  CTolvekHashMap<uint32_t, CTolvekMaterialWrapper*> m_materials;
  CTolvekHashMap<uint32_t, int32_t> m_materialCounts;
  CTolvekHashMap<UUID, CTolvekLightWrapper*> m_lights;
  Orvex::Entities::WorldStorageBase* m_pWorldStorage = nullptr;
  MaterialCreator m_createMaterial;
  ChanceSource m_chance;
};
