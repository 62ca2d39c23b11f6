#pragma once
// The process-wide asset manager: finds data files by name through per-type
// lists of search folders, loads each once and shares it by reference count.

#include <string>

#include <Orvex/IAsset.h>
#include <Orvex/Path.h>

namespace Orvex {

class IMgrAssets {
 public:
  // Unloads and deletes every registered asset.
  virtual ~IMgrAssets() {}
  // True when the file or folder exists, directly (rooted path, or a type
  // without search folders) or under one of the type's search folders.
  virtual bool Exists(const Path& path, int type) = 0;
  // The asset of that path, loaded on the first request; every call adds a
  // reference. Null on failure with the reason in *status (an invalid path
  // leaves *status untouched).
  virtual IAsset* AcquireAsset(const Path& path, int type, IAssetDataTranslator* translator, int* status) = 0;
  virtual IAsset* AcquireAsset(const Path& path, int type, int* status) = 0;
  // Drops one reference; the last one unloads and deletes the asset. An asset
  // this manager did not hand out is refused (false) and left alone.
  virtual bool ReleaseAsset(IAsset* asset) = 0;
  virtual bool ReleaseAsset(const Path& path) = 0;
  // Appends a search folder for the type (type 0 refused).
  virtual bool AddSearchPath(const Path& folder, int type) = 0;
  // Appends every folder of a ';'-separated list (empty entries dropped);
  // false when the list names none.
  virtual bool AddSearchPaths(const std::string& list, int type) = 0;
};

// The process-wide manager, created on the first call.
IMgrAssets* GetMgrAssets();

}  // namespace Orvex
