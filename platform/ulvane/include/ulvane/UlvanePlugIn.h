#pragma once
// Plug-ins. A plug-in module holds one static object derived from
// CUlvanePlugIn (usually through CUlvaneUtilityPlugIn); constructing it hands
// it to the host, which loads the module with dlopen, reads the module's
// registration exports and then calls OnLoadPlugIn.
//
// Registration exports (C linkage) read by the host:
//   int UlvanePlugInSdkVersion(), int UlvanePlugInSdkServiceRelease(),
//   const wchar_t* UlvanePlugInName(), const wchar_t* UlvanePlugInId(),
//   const char* UlvanePlugInVersion(), and optional wide texts
//   UlvanePlugInDeveloperOrganization, ...Address, ...Country, ...Phone,
//   ...Fax, ...Email, UlvanePlugInUpdateURL.
// Optional: int UlvanePlugInWorkDone(): non-zero once the plug-in has
//   finished the work the host waits for (the driver stops pumping then).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ui/Handles.h>
#include <ulvane/KvArchive.h>
#include <ulvane/KvBasics.h>

class CUlvaneDoc;
class CUlvaneObjectPropertiesDialogPage;
class CUlvaneOptionsDialogPage;

// Chunk type of one plug-in's block in a document's plug-in data.
constexpr uint32_t kUlvanePlugInDataChunk = 0x40000000;

constexpr int ULVANE_SDK_VERSION = 201103035;
constexpr int ULVANE_SDK_SERVICE_RELEASE = 201307045;

class CUlvaneFileWriteOptions {
 public:
  // 0 save, 1 save as, 2 export selected, 3 template, 4 autosave,
  // 5 incremental save, 6 save small, 7 copy to clipboard.
  int Mode() const { return m_mode; }
  int m_mode = 0;
};
class CUlvaneFileReadOptions {
 public:
  bool m_merge = false;
  bool m_reference = false;
};

class CUlvanePlugIn {
 public:
  CUlvanePlugIn();
  virtual ~CUlvanePlugIn();
  CUlvanePlugIn(const CUlvanePlugIn&) = delete;
  CUlvanePlugIn& operator=(const CUlvanePlugIn&) = delete;

  virtual KV_UUID PlugInID() const = 0;
  virtual const wchar_t* PlugInName() const = 0;
  virtual const wchar_t* PlugInVersion() const = 0;
  // Version of the description the plug-in gives of itself.
  virtual int PlugInDescriptionVersion() const { return 0; }
  // Answers 1 when the plug-in is ready, 0 to refuse loading.
  virtual int OnLoadPlugIn() { return 1; }
  virtual void OnUnloadPlugIn() {}
  virtual void OnPlugInRegistered() {}
  // Whether the plug-in may be loaded when the host starts.
  virtual bool AllowLoadAtStartup() const { return false; }
  // Whether WriteDocument is to be called for this save.
  virtual bool CallWriteDocument(const CUlvaneFileWriteOptions& options) { (void)options; return false; }
  virtual bool WriteDocument(CUlvaneDoc& doc, KV_BinaryArchive& archive, const CUlvaneFileWriteOptions& options) {
    (void)doc, (void)archive, (void)options;
    return true;
  }
  virtual bool ReadDocument(CUlvaneDoc& doc, KV_BinaryArchive& archive, const CUlvaneFileReadOptions& options) {
    (void)doc, (void)archive, (void)options;
    return true;
  }

  // Pages for the Object Properties panel and the Document Properties
  // dialog (`parent` is the dialog's window); the host releases them.
  virtual void AddPagesToObjectPropertiesDialog(KV_SimpleArray<CUlvaneObjectPropertiesDialogPage*>& pages) {
    (void)pages;
  }
  virtual void AddPagesToDocumentPropertiesDialog(HWND parent, KV_SimpleArray<CUlvaneOptionsDialogPage*>& pages) {
    (void)parent, (void)pages;
  }

  bool IsLoaded() const { return m_loaded; }

 private:
  friend class CUlvanePlugInManager;
  bool m_loaded = false;
};

class CUlvaneUtilityPlugIn : public CUlvanePlugIn {};

// What the host knows of a loaded module.
struct UlvanePlugInRecord {
  std::string path;
  void* module = nullptr;
  CUlvanePlugIn* plugIn = nullptr;
  std::wstring name;
  KV_UUID id;
  std::string version;
  int sdkVersion = 0;
  int sdkServiceRelease = 0;
  std::map<std::string, std::wstring> developer;  // export name -> text
  int (*workDone)() = nullptr;
};

class CUlvanePlugInManager {
 public:
  // Loads a plug-in module and runs OnLoadPlugIn. On failure answers null and
  // puts the reason into `error`; the module is closed again.
  static UlvanePlugInRecord* LoadPlugIn(const std::string& path, std::string& error);
  // Opens a module and reads its registration exports into `record` (path,
  // module, SDK numbers, name, id, version, developer texts, work-done
  // entry) without loading a plug-in object. The module stays mapped. False,
  // with the reason in `error`, when it cannot be opened or is no plug-in
  // for this host.
  static bool ReadRegistration(const std::string& path, UlvanePlugInRecord& record, std::string& error);
  // Runs OnUnloadPlugIn. The module stays mapped (static objects of plug-ins
  // live until the process ends).
  static bool UnloadPlugIn(const KV_UUID& id);
  static UlvanePlugInRecord* FindPlugIn(const KV_UUID& id);
  // Whether a plug-in of that id is loaded. The host loads plug-ins only from
  // the paths it is given, so this never loads anything; the two flags (quiet,
  // ignore load-at-startup) are accepted for callers that pass them.
  static bool LoadPlugIn(const KV_UUID& id, bool quietly, bool ignoreStartupSetting);
  static std::vector<UlvanePlugInRecord*> PlugIns();
  // Every loaded plug-in object, also those loaded with LoadPlugInObject,
  // in construction order.
  static std::vector<CUlvanePlugIn*> LoadedPlugIns();
  // Plug-in objects constructed and not yet claimed by LoadPlugIn (tests may
  // construct plug-in objects directly and load them with this).
  static CUlvanePlugIn* TakeConstructedPlugIn();
  static bool LoadPlugInObject(CUlvanePlugIn& plugIn, std::string& error);
};

// Writing and reading the plug-ins' document data (called by save and open).
void UlvaneWritePlugInData(CUlvaneDoc& doc, const CUlvaneFileWriteOptions& options);
void UlvaneReadPlugInData(CUlvaneDoc& doc, const CUlvaneFileReadOptions& options);
