/*
 * Keeps process-wide lists of plug-in objects and takes each object through loading, unloading and
 * the saving of document data. An object adds itself to the lists from its own constructor, so
 * opening a module with dlopen makes its static plug-in object appear at the back of the
 * constructed list, where LoadPlugIn collects it. A successful load moves its record into
 * Records(), and an unload drops that record but remembers the object beside its module handle for
 * a later load. The two document functions at the end give every loaded object its own chunk,
 * stored under its plug-in id.
 */
#include <ulvane/UlvanePlugIn.h>

#include <dlfcn.h>

#include <algorithm>

#include <ui/AfxThread.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

namespace {
// Objects constructed but not yet claimed by a load. The list is made on first use because plug-in
// constructors may run during static initialisation, before this file's own statics would be
// ready.
std::vector<CUlvanePlugIn*>& Constructed() {
  // Never destroyed: objects that leave it may outlive static destruction.
  static auto* list = new std::vector<CUlvanePlugIn*>();
  return *list;
}
std::vector<std::unique_ptr<UlvanePlugInRecord>>& Records() {
  // Never destroyed: objects that leave it may outlive static destruction.
  static auto* list = new std::vector<std::unique_ptr<UlvanePlugInRecord>>();
  return *list;
}

// Every live plug-in object, in construction order.
std::vector<CUlvanePlugIn*>& Everyone() {
  static auto* list = new std::vector<CUlvanePlugIn*>();
  return *list;
}

// Plug-in objects of modules that were unloaded (the modules stay mapped, so
// loading them again finds no newly constructed object).
std::vector<std::pair<void*, CUlvanePlugIn*>>& Unloaded() {
  static auto* list = new std::vector<std::pair<void*, CUlvanePlugIn*>>();
  return *list;
}

// Optional exports. Each name is also the key under which its text is kept in the record's
// developer map.
const char* const kDeveloperExports[] = {"UlvanePlugInDeveloperOrganization", "UlvanePlugInDeveloperAddress",
                                         "UlvanePlugInDeveloperCountry",      "UlvanePlugInDeveloperPhone",
                                         "UlvanePlugInDeveloperFax",          "UlvanePlugInDeveloperEmail",
                                         "UlvanePlugInUpdateURL"};

}  // namespace

CUlvanePlugIn::CUlvanePlugIn() {
  Constructed().push_back(this);
  Everyone().push_back(this);
}

CUlvanePlugIn::~CUlvanePlugIn() {
  auto& list = Constructed();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  auto& everyone = Everyone();
  everyone.erase(std::remove(everyone.begin(), everyone.end(), this), everyone.end());
  // The record outlives its object, so its pointer is cleared; FindPlugIn and UnloadPlugIn test
  // for null before using it.
  for (auto& r : Records())
    if (r->plugIn == this) r->plugIn = nullptr;
}

// Hands out the newest unclaimed object, or null when there is none. The object stays in
// Everyone(), so it still counts once it is loaded.
CUlvanePlugIn* CUlvanePlugInManager::TakeConstructedPlugIn() {
  auto& list = Constructed();
  if (list.empty()) return nullptr;
  CUlvanePlugIn* p = list.back();
  list.pop_back();
  return p;
}

bool CUlvanePlugInManager::LoadPlugInObject(CUlvanePlugIn& plugIn, std::string& error) {
  if (plugIn.m_loaded) {
    error = "the plug-in is loaded already";
    return false;
  }
  // A record joins Records() only after this function has succeeded, so a plug-in being loaded
  // cannot clash with its own record.
  if (FindPlugIn(plugIn.PlugInID())) {
    error = "a plug-in with the same id is loaded already";
    return false;
  }
  if (plugIn.OnLoadPlugIn() == 0) {
    error = "the plug-in refused to load";
    return false;
  }
  // Set only after OnLoadPlugIn accepts, and before OnPlugInRegistered runs, so that callback
  // already sees the object marked as loaded.
  plugIn.m_loaded = true;
  plugIn.OnPlugInRegistered();
  return true;
}

bool CUlvanePlugInManager::ReadRegistration(const std::string& pathIn, UlvanePlugInRecord& record,
                                            std::string& error) {
  std::string path = pathIn;
  for (char& c : path)
    if (c == '\\') c = '/';
  // The module's static constructors run inside this call and register its plug-in object.
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL keeps
  // one module's symbols from resolving another's.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    error = why ? why : "dlopen failed";
    return false;
  }
  record.path = path;
  // Filled in before the checks below, so that LoadPlugIn can tell a module that never opened from
  // one that opened and was then refused.
  record.module = module;
  auto sdk = reinterpret_cast<int (*)()>(dlsym(module, "UlvanePlugInSdkVersion"));
  auto release = reinterpret_cast<int (*)()>(dlsym(module, "UlvanePlugInSdkServiceRelease"));
  auto name = reinterpret_cast<const wchar_t* (*)()>(dlsym(module, "UlvanePlugInName"));
  auto id = reinterpret_cast<const wchar_t* (*)()>(dlsym(module, "UlvanePlugInId"));
  auto version = reinterpret_cast<const char* (*)()>(dlsym(module, "UlvanePlugInVersion"));
  // Only these three exports are required; the others fall back to zero, an empty text or a null
  // pointer.
  if (!sdk || !name || !id) {
    error = "not a plug-in: UlvanePlugInSdkVersion, UlvanePlugInName or UlvanePlugInId is missing";
    return false;
  }
  record.sdkVersion = sdk();
  record.sdkServiceRelease = release ? release() : 0;
  // An equal or older SDK version is accepted.
  if (record.sdkVersion > ULVANE_SDK_VERSION) {
    error = "the plug-in needs a newer host (SDK " + std::to_string(record.sdkVersion) + ")";
    return false;
  }
  record.name = name() ? name() : L"";
  record.id = KV_UuidFromString(id());
  if (KV_UuidIsNil(record.id)) {
    error = "the plug-in id is not a uuid";
    return false;
  }
  record.version = version && version() ? version() : "";
  for (const char* exportName : kDeveloperExports) {
    auto get = reinterpret_cast<const wchar_t* (*)()>(dlsym(module, exportName));
    if (get && get()) record.developer[exportName] = get();
  }
  record.workDone = reinterpret_cast<int (*)()>(dlsym(module, "UlvanePlugInWorkDone"));
  return true;
}

UlvanePlugInRecord* CUlvanePlugInManager::LoadPlugIn(const std::string& path, std::string& error) {
  // Marks where this module's objects will begin. With 2 objects waiting, a module that constructs
  // one brings the size to 3; taking it, or refusing the module, brings the size back to 2.
  const size_t before = Constructed().size();
  auto record = std::make_unique<UlvanePlugInRecord>();
  const bool opened = ReadRegistration(path, *record, error);
  if (!record->module) return nullptr;
  void* module = record->module;
  // On failure the module stays mapped (its static objects are registered
  // with the host), but its plug-in objects are never loaded.
  auto refuse = [&](const std::string& why) -> UlvanePlugInRecord* {
    error = why;
    if (Constructed().size() > before) Constructed().resize(before);
    return nullptr;
  };
  if (!opened) return refuse(error);
  // The module's application objects start before its plug-in loads.
  if (!AfxInitModuleApps()) return refuse("the module's application object did not initialise");
  // The module's plug-in object is the one its static constructors made.
  if (Constructed().size() > before) {
    record->plugIn = Constructed().back();
    Constructed().pop_back();
  } else {
    // Opening a module that is still mapped returns the same handle and runs no constructors, so
    // an object unloaded earlier is looked up by that handle.
    auto& unloaded = Unloaded();
    auto it = std::find_if(unloaded.begin(), unloaded.end(), [&](const auto& u) { return u.first == module; });
    if (it == unloaded.end()) return refuse("the module holds no plug-in object, or it is loaded already");
    record->plugIn = it->second;
    unloaded.erase(it);
  }
  if (!LoadPlugInObject(*record->plugIn, error)) {
    Unloaded().emplace_back(module, record->plugIn);  // may be tried again
    return nullptr;
  }
  // Records are held by unique_ptr, so the returned address stays valid as the vector grows, until
  // UnloadPlugIn erases the record.
  Records().push_back(std::move(record));
  return Records().back().get();
}

bool CUlvanePlugInManager::LoadPlugIn(const KV_UUID& id, bool quietly, bool ignoreStartupSetting) {
  (void)quietly, (void)ignoreStartupSetting;
  const UlvanePlugInRecord* r = FindPlugIn(id);
  return r && r->plugIn && r->plugIn->IsLoaded();
}

bool CUlvanePlugInManager::UnloadPlugIn(const KV_UUID& id) {
  UlvanePlugInRecord* r = FindPlugIn(id);
  if (!r || !r->plugIn || !r->plugIn->m_loaded) return false;
  r->plugIn->OnUnloadPlugIn();
  r->plugIn->m_loaded = false;
  // The module is not closed, so its object stays usable; this entry is what lets LoadPlugIn find
  // it again. It must be added before the erase below, which destroys the record r points to.
  if (r->module) Unloaded().emplace_back(r->module, r->plugIn);
  auto& list = Records();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == r; }), list.end());
  return true;
}

// Matches either the id the module exports or the id the object itself reports. Null when neither
// fits.
UlvanePlugInRecord* CUlvanePlugInManager::FindPlugIn(const KV_UUID& id) {
  for (auto& r : Records())
    if (r->id == id || (r->plugIn && r->plugIn->PlugInID() == id)) return r.get();
  return nullptr;
}

// Returns a copy, so a callback that adds to Everyone() does not disturb a caller's loop.
std::vector<CUlvanePlugIn*> CUlvanePlugInManager::LoadedPlugIns() {
  std::vector<CUlvanePlugIn*> out;
  for (CUlvanePlugIn* p : Everyone())
    if (p->IsLoaded()) out.push_back(p);
  return out;
}

std::vector<UlvanePlugInRecord*> CUlvanePlugInManager::PlugIns() {
  std::vector<UlvanePlugInRecord*> out;
  for (auto& r : Records()) out.push_back(r.get());
  return out;
}

// Every loaded plug-in object takes part, also those loaded without a module.
void UlvaneWritePlugInData(CUlvaneDoc& doc, const CUlvaneFileWriteOptions& options) {
  for (CUlvanePlugIn* p : CUlvanePlugInManager::LoadedPlugIns()) {
    if (!p->CallWriteDocument(options)) continue;
    KV_BinaryArchive archive;
    archive.BeginWrite3dmChunk(kUlvanePlugInDataChunk, 1, 0);
    const bool ok = p->WriteDocument(doc, archive, options);
    // The chunk is closed even when the plug-in reports failure, but its bytes reach the document
    // only if both the plug-in and the archive succeeded.
    archive.EndWrite3dmChunk();
    if (ok && !archive.Failed()) doc.SetPlugInData(p->PlugInID(), archive.Data());
  }
}

void UlvaneReadPlugInData(CUlvaneDoc& doc, const CUlvaneFileReadOptions& options) {
  for (CUlvanePlugIn* p : CUlvanePlugInManager::LoadedPlugIns()) {
    std::vector<uint8_t> bytes;
    // A plug-in with nothing stored under its id is skipped, and its ReadDocument is not called.
    if (!doc.GetPlugInData(p->PlugInID(), bytes)) continue;
    KV_BinaryArchive archive(std::move(bytes));
    uint32_t type = 0;
    int major = 0, minor = 0;
    if (!archive.BeginRead3dmChunk(type, major, minor) || type != kUlvanePlugInDataChunk) continue;
    // A failed read is reported to the user and the loop goes on to the next plug-in.
    if (!p->ReadDocument(doc, archive, options))
      UlvaneApp().PrintText(std::wstring(L"Could not read the document data of ") + (p->PlugInName() ? p->PlugInName() : L"") + L"\n");
    archive.EndRead3dmChunk();
  }
}
