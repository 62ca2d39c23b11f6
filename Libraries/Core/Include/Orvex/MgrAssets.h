#pragma once
// The asset manager. Assets are keyed by the normal form of the requested
// path, so two different paths never share an asset. Threads may acquire and
// release assets and add search folders at once: one lock guards the tables,
// and a file is read outside it.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <Orvex/Asset.h>
#include <Orvex/IMgrAssets.h>

namespace Orvex {

class MgrAssets : public IMgrAssets {
 public:
  MgrAssets() = default;
  ~MgrAssets() override;
  MgrAssets(const MgrAssets&) = delete;
  MgrAssets& operator=(const MgrAssets&) = delete;

  bool Exists(const Path& path, int type) override;
  IAsset* AcquireAsset(const Path& path, int type, IAssetDataTranslator* translator, int* status) override;
  IAsset* AcquireAsset(const Path& path, int type, int* status) override {
    return AcquireAsset(path, type, nullptr, status);
  }
  bool ReleaseAsset(IAsset* asset) override;
  bool ReleaseAsset(const Path& path) override;
  bool AddSearchPath(const Path& folder, int type) override;
  bool AddSearchPaths(const std::string& list, int type) override;

  // The search folders of a type, in the order added (valid until a folder
  // of that type is added).
  const std::vector<Path>& SearchPaths(int type) const;

 private:
  // Null when the asset could not be opened anywhere; *status then holds why.
  Asset* OpenAsset(const Path& path, int type, int& status);
  std::vector<Path> SearchPathsCopy(int type) const;
  // Drops one reference with m_mutex held by the lock; the last one
  // unlocks it before the asset is unloaded and deleted.
  bool ReleaseLocked(IAsset* asset, std::unique_lock<std::mutex>& lock);

  mutable std::mutex m_mutex;

  std::map<std::string, IAsset*> m_assetByPath;
  std::map<IAsset*, std::string> m_pathByAsset;
  std::map<int, std::vector<Path>> m_searchPaths;
};

}  // namespace Orvex
