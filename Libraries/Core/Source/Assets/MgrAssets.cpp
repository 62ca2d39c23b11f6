/*
 * Hands out shared, reference-counted assets keyed by the path they were requested under.
 * AcquireAsset looks the path up, opens and loads the asset on a miss, and adds a reference;
 * ReleaseAsset drops one and destroys the asset at zero. Two maps mirror each other, path to asset
 * and asset to path, and must change together under m_mutex, which also guards the search folders
 * kept per type. Relative paths are tried against those folders in the order they were added.
 */
#include <Orvex/MgrAssets.h>

#include <sys/stat.h>

#include <mutex>
#include <new>

namespace Orvex {

namespace {

// Anything stat can reach counts, a folder as well as a file.
bool PathExists(const Path& path) {
  struct stat info;
  return stat(path.AsChar(), &info) == 0;
}

void SetStatus(int* status, int value) {
  if (status != nullptr) *status = value;
}

}  // namespace

// Deletes the assets still registered, whatever their reference counts.
MgrAssets::~MgrAssets() {
  for (auto& entry : m_pathByAsset) delete entry.first;
}

const std::vector<Path>& MgrAssets::SearchPaths(int type) const {
  static const std::vector<Path> kNone;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_searchPaths.find(type);
  return found != m_searchPaths.end() ? found->second : kNone;
}

// The copy lets callers probe the disk without holding m_mutex while AddSearchPath may be growing
// the vector.
std::vector<Path> MgrAssets::SearchPathsCopy(int type) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_searchPaths.find(type);
  return found != m_searchPaths.end() ? found->second : std::vector<Path>();
}

bool MgrAssets::Exists(const Path& path, int type) {
  if (!path.IsValid()) return false;
  const std::vector<Path> folders = SearchPathsCopy(type);
  if (!path.IsRelative() || folders.empty()) return PathExists(path);
  for (const Path& folder : folders) {
    Path joined = folder;
    if (joined.Concatenate(path) && PathExists(joined)) return true;
  }
  return false;
}

// The caller owns the result; status is written only on failure. Once a type has search folders, a
// relative path is tried in those alone, with no fallback to the path as given.
Asset* MgrAssets::OpenAsset(const Path& path, int type, int& status) {
  Asset* asset = new (std::nothrow) Asset();
  if (asset == nullptr) {
    status = IAsset::kOutOfMemory;
    return nullptr;
  }
  const std::vector<Path> folders = SearchPathsCopy(type);
  if (path.IsRelative() && !folders.empty()) {
    for (const Path& folder : folders) {
      Path joined = folder;
      if (joined.Concatenate(path) && asset->Open(joined, type)) return asset;
    }
    delete asset;
    status = IAsset::kNotFoundOnSearchPath;
    return nullptr;
  }
  if (asset->Open(path, type)) return asset;
  status = asset->GetStatus();
  delete asset;
  return nullptr;
}

IAsset* MgrAssets::AcquireAsset(const Path& path, int type, IAssetDataTranslator* translator, int* status) {
  if (!path.IsValid()) return nullptr;
  const std::string key = path.AsString();
  std::unique_lock<std::mutex> lock(m_mutex);
  auto found = m_assetByPath.find(key);
  if (found == m_assetByPath.end()) {
    // Read without the lock: another thread's small asset need not wait for
    // a large one. Two threads reading one path at once keep the first.
    lock.unlock();
    int failure = IAsset::kUnknown;
    Asset* opened = OpenAsset(path, type, failure);
    if (opened == nullptr) {
      SetStatus(status, failure);
      return nullptr;
    }
    if (!opened->Load(translator)) {
      SetStatus(status, opened->GetStatus());
      delete opened;
      return nullptr;
    }
    lock.lock();
    // The lock was dropped during the load, so another thread may have registered the key; the
    // earlier lookup result cannot be reused.
    found = m_assetByPath.find(key);
    if (found == m_assetByPath.end()) {
      // Registered under the requested path, not the folder it was found in.
      found = m_assetByPath.emplace(key, opened).first;
      m_pathByAsset[opened] = key;
    } else {
      delete opened;
    }
  }
  IAsset* asset = found->second;
  if (asset->GetType() != type) {
    SetStatus(status, IAsset::kConflictingType);
    return nullptr;
  }
  // The reference is added before the lock goes, so a concurrent release cannot destroy the asset
  // in between.
  asset->AddReference();
  SetStatus(status, asset->GetStatus());
  return asset;
}

bool MgrAssets::ReleaseAsset(IAsset* asset) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return ReleaseLocked(asset, lock);
}

// Expects lock to hold m_mutex, and gives it up early only when the last reference goes.
bool MgrAssets::ReleaseLocked(IAsset* asset, std::unique_lock<std::mutex>& lock) {
  auto found = m_pathByAsset.find(asset);
  if (asset == nullptr || found == m_pathByAsset.end()) return false;
  if (asset->RemoveReference() > 0) return true;
  // The path is read through found, so this erase must come before found itself is erased.
  m_assetByPath.erase(found->second);
  m_pathByAsset.erase(found);
  // No other thread reaches it now: its memory goes without the lock.
  lock.unlock();
  asset->Unload();
  delete asset;
  return true;
}

bool MgrAssets::ReleaseAsset(const Path& path) {
  if (!path.IsValid()) return false;
  std::unique_lock<std::mutex> lock(m_mutex);
  auto found = m_assetByPath.find(path.AsString());
  if (found == m_assetByPath.end()) return false;
  return ReleaseLocked(found->second, lock);
}

bool MgrAssets::AddSearchPath(const Path& folder, int type) {
  if (type == IAsset::kTypeInvalid) return false;
  // A folder given without a trailing separator parses with its last name as a
  // file name; it is still meant as a folder.
  Path asFolder = folder;
  if (!folder.IsDirectory()) asFolder.Set(folder.AsString() + "/");
  std::lock_guard<std::mutex> lock(m_mutex);
  m_searchPaths[type].push_back(asFolder);
  return true;
}

bool MgrAssets::AddSearchPaths(const std::string& list, int type) {
  if (type == IAsset::kTypeInvalid) return false;
  bool any = false;
  size_t start = 0;
  // For "a;;b/" the pieces are "a", "" and "b/": the first gains a separator, the empty one is
  // skipped, the last is kept. After the final piece start is size + 1, which ends the loop.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string piece = list.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    if (piece.back() != '/' && piece.back() != '\\') piece += '\\';
    AddSearchPath(Path(piece), type);
    any = true;
  }
  return any;
}

IMgrAssets* GetMgrAssets() {
  // Made on first use, destroyed at unload in the reverse order of the
  // library's other first-use objects.
  static MgrAssets manager;
  return &manager;
}

}  // namespace Orvex
