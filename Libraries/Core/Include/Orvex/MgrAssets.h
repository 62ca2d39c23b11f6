#pragma once
// The asset manager. Assets are keyed by the normal form of the requested
// path, so two different paths never share an asset. It takes no lock.

#include <map>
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

  // The search folders of a type, in the order added.
  const std::vector<Path>& SearchPaths(int type) const;

 private:
  // Null when the asset could not be opened anywhere; *status then holds why.
  Asset* OpenAsset(const Path& path, int type, int& status);

  std::map<std::string, IAsset*> m_assetByPath;
  std::map<IAsset*, std::string> m_pathByAsset;
  std::map<int, std::vector<Path>> m_searchPaths;
};

}  // namespace Orvex
