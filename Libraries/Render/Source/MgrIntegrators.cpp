/*
 * Shares integrators between clients and prepares the sample sequences they draw from. The
 * sequences come from a data file, read either at once or on a thread of its own; whoever needs
 * the table first waits for that read. Each client holds its own IntegratorInstance handle onto a
 * master integrator kept in m_records, and the largest request among the handles sets the sample
 * budget. Requests, invalidations and changed pass settings collect masters in m_dirty, and Update
 * generates those again and passes the matching layout to the utility shader.
 */
#include "Orvex/Render/MgrIntegrators.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>
#include <Orvex/ThreadName.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Render/IntegratorInstance.h>
#include <Orvex/Render/Integrators.h>
#include <Orvex/Render/SampleSequenceFile.h>

namespace Orvex::Render {
namespace {

const char kSamplesFile[] = "Samples.dat";

// Products of ints saturate at the int range instead of wrapping.
int SaturatedProduct(int a, int b) {
  // The 64-bit product cannot overflow: 65536 * 65536 is 4294967296 and is then clamped to
  // 2147483647.
  const int64_t product = static_cast<int64_t>(a) * b;
  return static_cast<int>(std::clamp<int64_t>(product, INT_MIN, INT_MAX));
}

IIntegrator* CreateIntegrator(IMgrIntegrators::IntegratorType type) {
  switch (type) {
    case IMgrIntegrators::kIntegrator_Linear: return new IntegratorLinear();
    case IMgrIntegrators::kIntegrator_Rect: return new IntegratorRect();
    case IMgrIntegrators::kIntegrator_Disc: return new IntegratorDisc();
    case IMgrIntegrators::kIntegrator_Sphere: return new IntegratorSphere();
    case IMgrIntegrators::kIntegrator_Hemisphere: return new IntegratorHemisphere();
    case IMgrIntegrators::kIntegrator_CosineLobe: return new IntegratorCosineLobe();
    case IMgrIntegrators::kIntegrator_VariableAngle: return new IntegratorVariableAngle();
    case IMgrIntegrators::kIntegrator_DirColor: return new IntegratorDirColor();
  }
  return nullptr;
}

}  // namespace

// The lists of handles are shared with the handles themselves, so that a handle still held after
// the manager is gone can take itself off them.
MgrIntegrators::MgrIntegrators() : m_handles(std::make_shared<IntegratorHandles>()) {}

MgrIntegrators::~MgrIntegrators() { Shutdown(); }

// Reads on the calling thread. False means there are no sequences, yet the context and effects
// manager are kept and integrators can still be acquired.
bool MgrIntegrators::Init(IQuarvelContext* context, Effects::IMgrEffects* effects) {
  _Start(context, effects);
  return _TakeRead(ReadSequencesFile());
}

// Needs no context, so it may run before InitReadingAhead, which then adopts the read. A second
// call while a read is waiting to be adopted does nothing.
void MgrIntegrators::StartReadingAhead() {
  std::lock_guard<std::mutex> lock(m_readMutex);
  if (m_startedRead.valid()) return;
  try {
    // The lambda captures nothing: the thread fills only its own SequenceRead and never touches
    // the manager's fields.
    m_startedRead = std::async(std::launch::async, [] {
      NameThisThread("Orvex::Sequences");
      return ReadSequencesFile();
    });
  } catch (...) {  // no thread to spare: InitReadingAhead reads
  }
}

// _Start must come first, because its Shutdown waits for a pending read. StartReadingAhead takes
// m_readMutex itself, so the lock is acquired only after it returns.
void MgrIntegrators::InitReadingAhead(IQuarvelContext* context, Effects::IMgrEffects* effects) {
  _Start(context, effects);
  StartReadingAhead();
  std::lock_guard<std::mutex> lock(m_readMutex);
  if (!m_startedRead.valid()) {
    _TakeRead(ReadSequencesFile());
    return;
  }
  m_pendingRead = std::move(m_startedRead);
  // Set last, with release order, so that a thread which sees the flag also finds the future in
  // m_pendingRead.
  m_readPending.store(true, std::memory_order_release);
}

void MgrIntegrators::_Start(IQuarvelContext* context, Effects::IMgrEffects* effects) {
  // Waits only for a read already adopted as pending; one begun early by StartReadingAhead
  // survives in m_startedRead.
  Shutdown();
  m_context = context;
  m_effects = effects;
  m_console = context != nullptr ? context->GetConsole() : nullptr;
  m_table.clear();
  // Forgets what the utility shader was last given, since the effects manager may be a different
  // one now.
  m_utilityInputs = UtilityInputs();
}

// May run on the reading thread, so it reports nothing and leaves the outcome in the result for
// _TakeRead. The data is parsed before the asset is released because the pointer belongs to the
// asset.
MgrIntegrators::SequenceRead MgrIntegrators::ReadSequencesFile() {
  SequenceRead read;
  IMgrAssets* assets = GetMgrAssets();
  ORVEX_ASSERT_AT(assets != nullptr, "pMgrAssets != NULL", __FILE__, __LINE__, nullptr);
  if (assets == nullptr) return read;
  IAsset* asset = assets->AcquireAsset(Path(kSamplesFile), IAsset::kTypeSamples, &read.assetStatus);
  if (asset == nullptr) return read;
  read.found = true;
  read.path = asset->GetPath().AsString();
  read.result = ReadSampleSequences(reinterpret_cast<const unsigned char*>(asset->GetDataPtr()),
                                    asset->GetDataSize(), read.sequences);
  assets->ReleaseAsset(asset);
  return read;
}

// Turns the outcome into messages and, only when the file was read correctly, into the manager's
// table. A missing or corrupt file is reported with its cause first and then with the general
// error.
bool MgrIntegrators::_TakeRead(SequenceRead&& read) {
  if (!read.found) {
    if (m_console != nullptr)
      m_console->Warning("Failed to read data file '%s' (%s)\n", kSamplesFile,
                         IAsset::StatusString(static_cast<IAsset::Status>(read.assetStatus)));
  } else if (read.result == SampleSequenceRead::kCorrupt && m_console != nullptr) {
    m_console->Error("Data integrity error in file '%s'\n", read.path.c_str());
  }
  if (read.found && read.result == SampleSequenceRead::kOk) {
    m_table = std::move(read.sequences.samples);
    m_numSequences = read.sequences.numSequences;
    m_sequenceLength = read.sequences.sequenceLength;
    return true;
  }
  if (m_console != nullptr)
    m_console->Error(
        "Sampling sequences are not initialized. Make sure search paths are set before initializing the renderer.\n");
  return false;
}

// Lets the const getters wait for the file. Once the flag is clear, callers pass without taking
// the lock. _TakeRead runs with m_readMutex held and the flag still set, so it must not call a
// getter that waits here.
void MgrIntegrators::_AwaitSequences() const {
  if (!m_readPending.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(m_readMutex);
  // Another thread may have taken the result while this one waited for the mutex.
  if (!m_pendingRead.valid()) return;
  SequenceRead read;
  try {
    read = m_pendingRead.get();
  } catch (...) {  // out of memory while reading: as a file that could not be read
    read = SequenceRead();
    read.assetStatus = IAsset::kOutOfMemory;
  }
  const_cast<MgrIntegrators*>(this)->_TakeRead(std::move(read));
  // Cleared only after the table is filled: a thread that skips the lock because it sees false
  // also sees the finished table.
  m_readPending.store(false, std::memory_order_release);
}

void MgrIntegrators::Shutdown() {
  _AwaitSequences();  // the read in flight ends before what it fills goes
  std::vector<IntegratorInstance*>& handedOut = m_handles->handedOut;
  if (!handedOut.empty() && m_console != nullptr)
    m_console->Warning("Integrator manager shut down with %d integrator handles still held\n",
                       static_cast<int>(handedOut.size()));
  // Held handles keep their integrators' memory; they can still be released.
  m_handles->orphans.insert(m_handles->orphans.end(), handedOut.begin(), handedOut.end());
  handedOut.clear();
  m_dirty.clear();
  for (auto& record : m_records)
    if (record.second.owned && record.second.integrator != nullptr) record.second.integrator->Shutdown();
  m_records.clear();
  // One is the neutral budget, because Update multiplies by it.
  m_totalBudget = 1;
  m_budgetOwner.clear();
  m_table.clear();
  // Clearing alone would keep the table's memory reserved.
  m_table.shrink_to_fit();
}

const Vector2f* MgrIntegrators::GetSamplingSequence2D() const {
  _AwaitSequences();
  return m_table.empty() ? nullptr : m_table.data();
}

int MgrIntegrators::GetNumSequences() const {
  _AwaitSequences();
  return m_numSequences;
}

int MgrIntegrators::GetSequenceLength() const {
  _AwaitSequences();
  return m_sequenceLength;
}

// Looks at a single record, although a type whose integrators are not reusable can have several.
int MgrIntegrators::GetUseCount(IntegratorType type) const {
  auto found = m_records.find(type);
  return found != m_records.end() ? found->second.useCount : 0;
}

// Compares addresses without following the argument, so a pointer that is no longer valid can be
// looked up too.
IntegratorInstance* MgrIntegrators::_FindHandle(const IIntegrator* integrator) const {
  for (IntegratorInstance* handle : m_handles->handedOut)
    if (static_cast<const IIntegrator*>(handle) == integrator) return handle;
  return nullptr;
}

std::multimap<IMgrIntegrators::IntegratorType, MgrIntegrators::MasterRecord>::iterator MgrIntegrators::_FindRecord(
    const IIntegrator* integrator) {
  return std::find_if(m_records.begin(), m_records.end(),
                      [integrator](const auto& record) { return record.second.integrator.get() == integrator; });
}

// Every call returns a new handle, even when the master is shared: two calls for a reusable type
// give two handles and one record with a use count of 2. Separate handles let each client make its
// own sample request.
IIntegrator* MgrIntegrators::AcquireIntegrator(IntegratorType type) {
  std::shared_ptr<IIntegrator> integrator;
  auto found = m_records.find(type);
  if (found != m_records.end() && found->second.integrator != nullptr && found->second.integrator->IsReusable()) {
    ++found->second.useCount;
    integrator = found->second.integrator;
  } else {
    IIntegrator* created = CreateIntegrator(type);
    if (created == nullptr) return nullptr;
    // From here the shared pointer owns the integrator, so a failed Init below also disposes of
    // it.
    integrator.reset(created, [](IIntegrator* doomed) { doomed->DeleteThis(); });
    if (!created->Init(this, m_effects)) return nullptr;
    // A multimap inserts after the records of equal type.
    m_records.insert({type, MasterRecord{integrator, true, 1}});
    m_dirty.insert(created);
  }
  auto* handle = new IntegratorInstance(std::move(integrator), m_handles);
  m_handles->handedOut.push_back(handle);
  return handle;
}

bool MgrIntegrators::ReleaseIntegrator(IIntegrator* integrator) {
  // Only addresses are compared until the handle is known to be ours.
  IntegratorInstance* handle = _FindHandle(integrator);
  if (handle == nullptr) {
    const std::vector<IntegratorInstance*>& orphans = m_handles->orphans;
    auto orphan = std::find(orphans.begin(), orphans.end(), integrator);
    if (orphan == orphans.end()) return false;
    delete *orphan;  // it leaves the list itself
    return true;
  }
  // The record has to be found while the handle still exists to name its master.
  auto record = _FindRecord(handle->GetIntegrator());
  if (record == m_records.end()) return false;
  const bool ownedBudget = handle->GetNumSamplesRequested() >= m_totalBudget;
  delete handle;  // it leaves the handed-out list itself
  // The budget is the largest request of the handles still held, as a
  // manager that never saw the released one would have it.
  if (ownedBudget) _RecomputeBudget(m_totalBudget);
  if (record->second.useCount <= 0) {
    if (m_console != nullptr) m_console->Error("Master integrator record use count mismatch\n");
    return false;
  }
  if (--record->second.useCount < 1) {
    // m_dirty holds plain pointers, so the master must leave it before the record goes; otherwise
    // Update would call Generate on a destroyed integrator.
    m_dirty.erase(record->second.integrator.get());
    m_records.erase(record);
  }
  return true;
}

void MgrIntegrators::RequestNumSamplesPerPass(IIntegrator* integrator, int samples) {
  IntegratorInstance* handle = _FindHandle(integrator);
  if (handle == nullptr) {
    if (m_console != nullptr)
      m_console->Warning("Unregistered integrator (%p) asking for samples\n", static_cast<void*>(integrator));
    return;
  }
  const int previous = handle->GetNumSamplesRequested();
  if (samples == previous) return;
  handle->SetNumSamplesRequested(samples);
  // With requests of 4 and 16 the budget is 16. Lowering the 16 to 2 means searching all handles,
  // which gives 4. Raising the 4 to 32 beats the budget directly and needs no search.
  if (previous >= m_totalBudget) {
    _RecomputeBudget(m_totalBudget);
  } else if (samples > m_totalBudget) {
    m_totalBudget = samples;
    m_budgetOwner = handle->GetName();
    _MarkAllDirty();
  }
}

// The budget never falls below 1, and among equal requests the first handle found is named as
// owner. Only a larger budget marks the integrators dirty, since a smaller one is served by the
// start of what they already hold.
void MgrIntegrators::_RecomputeBudget(int budgetBefore) {
  m_totalBudget = 1;
  m_budgetOwner.clear();
  for (IntegratorInstance* handle : m_handles->handedOut) {
    const int requested = handle->GetNumSamplesRequested();
    if (requested <= 0 && m_console != nullptr)
      m_console->Debug("Integrator %s has not requested samples\n", handle->GetName().c_str());
    if (requested > m_totalBudget) {
      m_totalBudget = requested;
      m_budgetOwner = handle->GetName();
    }
  }
  if (m_totalBudget > budgetBefore) _MarkAllDirty();
}

void MgrIntegrators::_MarkAllDirty() {
  for (auto& record : m_records) m_dirty.insert(record.second.integrator.get());
  // Without this, an Update for an initial pass would return early and leave the marked
  // integrators as they are.
  m_initialPassesDone = false;
}

// Accepts either a client's handle or the master itself, and marks the master in both cases.
// Returns false for an integrator that is neither.
bool MgrIntegrators::IntegratorInvalidated(IIntegrator* integrator) {
  IIntegrator* target = nullptr;
  if (IntegratorInstance* handle = _FindHandle(integrator))
    target = handle->GetIntegrator();
  else if (_FindRecord(integrator) != m_records.end())
    target = integrator;
  if (target == nullptr) return false;
  m_dirty.insert(target);
  m_initialPassesDone = false;
  return true;
}

bool MgrIntegrators::Update(int passIndex, int maxNumPasses, int samplesPerPass) {
  _AwaitSequences();
  if (m_table.empty()) {
    if (m_console != nullptr) m_console->Error("Sampling sequences are not prepared. Aborting.\n");
    return false;
  }
  // Initial passes ask for one pass of samples, later ones for all passes. A budget of 16 with 4
  // samples per pass and 8 passes gives 64 at first and 512 afterwards.
  int wanted = SaturatedProduct(SaturatedProduct(m_totalBudget, samplesPerPass), passIndex > 0 ? maxNumPasses : 1);
  if (wanted > m_sequenceLength) {
    // Repeats the warning only when the oversized amount changes, not on every pass.
    if (wanted != m_lastOversize) {
      if (m_console != nullptr)
        m_console->Warning("Integrator %s requested too many samples (%d). Reducing the sample budget to fit.\n",
                           m_budgetOwner.c_str(), wanted);
      m_lastOversize = wanted;
    }
    wanted = m_sequenceLength;
  }
  const int buffer = SaturatedProduct(SaturatedProduct(maxNumPasses, m_totalBudget), samplesPerPass);
  if (buffer != m_previousBufferLength) _MarkAllDirty();
  m_previousBufferLength = buffer;
  m_bufferLength = buffer;
  if (passIndex <= 0 && m_initialPassesDone) return true;
  // When all passes together exceed the sequence, the full length is filled from the start: with a
  // length of 256 and the 512 above, even the first pass fills 256 instead of 64.
  m_fillLength = buffer > m_sequenceLength ? m_sequenceLength : wanted;

  // The sample index layout follows what is filled now, also when no
  // integrator is regenerated: the integrators that were generated for the
  // initial passes (one pass's samples) may have been released since, and
  // a layout left at their length would give every later pass the first
  // pass's samples. The integrators still held were filled at least this
  // long (a shrunken budget wants a prefix of what they hold). Before any
  // integrator was generated nothing reads the layout.
  const UtilityInputs inputs{m_totalBudget, m_fillLength, m_numSequences};
  if (!m_dirty.empty() || (m_utilityInputs.IsKnown() && inputs != m_utilityInputs)) {
    for (IIntegrator* integrator : m_dirty) integrator->Generate();
    Result result;
    Effects::IPrototypeShader* utility =
        m_effects != nullptr ? m_effects->GetPrototypeShader("UtilityIntegrators", &result) : nullptr;
    // Leaving here keeps m_dirty and the old m_utilityInputs, so the next Update tries the same
    // work again.
    if (utility == nullptr) {
      Effects::PrintResult(result, m_console);
      return false;
    }
    if (!utility->SetParameter("m_iTotalBudget", inputs.budget) ||
        !utility->SetParameter("m_iSequenceLength", inputs.length) ||
        !utility->SetParameter("m_iNumSequences", inputs.sequences))
      return false;
    m_utilityInputs = inputs;
  }
  // After an initial pass the dirty set is kept on purpose: those integrators hold one pass of
  // samples and are generated again, at the longer length, by the first later pass, which then
  // empties the set.
  if (passIndex > 0)
    m_dirty.clear();
  else
    m_initialPassesDone = true;
  return true;
}

}  // namespace Orvex::Render
