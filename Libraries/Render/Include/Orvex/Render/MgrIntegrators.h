#pragma once
// The integrator manager: reads the sample sequences from "Samples.dat",
// creates integrators by type (all shared except DirColor) with use counts,
// keeps the per-pass sample budget and regenerates dirty sample arrays.
//
// Integrators are reference counted by the manager's records and by the
// handles: Shutdown drops the records (warning about handles still held);
// a held integrator is shut down but its memory stays until its last handle
// goes, so no handle ever points at freed memory.
//
// InitReadingAhead starts as Init does but reads the sequences on another
// thread: the first call that needs them (the sequences' getters, Update,
// Shutdown) waits for the read and reports its failure as Init would. The
// read's thread may be started earlier, by StartReadingAhead.
#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <Orvex/Render/IMgrIntegrators.h>
#include <Orvex/Render/SampleSequenceFile.h>

namespace Orvex {
class IMgrConsole;
}

namespace Orvex::Render {

class IntegratorInstance;
struct IntegratorHandles;

class MgrIntegrators final : public IMgrIntegrators {
 public:
  MgrIntegrators();
  ~MgrIntegrators() override;
  MgrIntegrators(const MgrIntegrators&) = delete;
  MgrIntegrators& operator=(const MgrIntegrators&) = delete;

  bool Init(IQuarvelContext* context, Effects::IMgrEffects* effects) override;
  // Init with the sample file read on another thread (above); the asset
  // manager must stay until the read is awaited.
  void InitReadingAhead(IQuarvelContext* context, Effects::IMgrEffects* effects);
  // Starts the read InitReadingAhead takes over (nothing when one is
  // started already); before it, the manager keeps what it had.
  void StartReadingAhead();
  void Shutdown() override;
  IQuarvelContext* GetQuarvelContext() const override { return m_context; }
  IIntegrator* AcquireIntegrator(IntegratorType type) override;
  bool ReleaseIntegrator(IIntegrator* integrator) override;
  void RequestNumSamplesPerPass(IIntegrator* integrator, int samples) override;
  int GetTotalSampleBudget() override { return m_totalBudget; }
  int GetNumSequences() const override;
  int GetSequenceBufferLength() const override { return m_bufferLength; }
  int GetSequenceFillLength() const override { return m_fillLength; }
  const Vector2f* GetSamplingSequence2D() const override;
  bool IntegratorInvalidated(IIntegrator* integrator) override;
  bool Update(int passIndex, int maxNumPasses, int samplesPerPass) override;

  // For inspection: the name of the handle holding the largest request, the
  // use count of the first record of a type (0 without one), the number of
  // dirty integrators.
  const std::string& GetBudgetOwner() const { return m_budgetOwner; }
  int GetUseCount(IntegratorType type) const;
  int GetNumDirty() const { return static_cast<int>(m_dirty.size()); }
  int GetSequenceLength() const;

 private:
  struct MasterRecord {
    std::shared_ptr<IIntegrator> integrator;
    bool owned = true;
    int useCount = 0;
  };

  // What reading "Samples.dat" gave: whether the asset was found (else the
  // asset manager's status), its path, and the reader's answer.
  struct SequenceRead {
    bool found = false;
    int assetStatus = 0;
    std::string path;
    SampleSequenceRead result = SampleSequenceRead::kTooShort;
    SampleSequences sequences;
  };
  // Reads the file through the asset manager; touches no member.
  static SequenceRead ReadSequencesFile();
  // Keeps a read's sequences or prints why there are none; true when kept.
  bool _TakeRead(SequenceRead&& read);
  // Shuts down and forgets the last session, then records the new one's managers.
  void _Start(IQuarvelContext* context, Effects::IMgrEffects* effects);
  // Takes the read started by InitReadingAhead, once, on whichever thread
  // asks first; nothing when none is pending.
  void _AwaitSequences() const;
  // The handle handed out at that address, or null (nothing is dereferenced).
  IntegratorInstance* _FindHandle(const IIntegrator* integrator) const;
  std::multimap<IntegratorType, MasterRecord>::iterator _FindRecord(const IIntegrator* integrator);
  // What UtilityIntegrators' static inputs hold (the index layout of the
  // samples); unknown (-1) until an Update sets them.
  struct UtilityInputs {
    int budget = -1, length = -1, sequences = -1;
    bool IsKnown() const { return length >= 0; }
    bool operator!=(const UtilityInputs& o) const {
      return budget != o.budget || length != o.length || sequences != o.sequences;
    }
  };

  void _MarkAllDirty();
  void _RecomputeBudget(int budgetBefore);

  IQuarvelContext* m_context = nullptr;
  IMgrConsole* m_console = nullptr;
  Effects::IMgrEffects* m_effects = nullptr;
  std::multimap<IntegratorType, MasterRecord> m_records;
  // Handles in acquisition order (the budget's owner is the first of equal
  // requests in this order), and those handed out before a Shutdown.
  std::shared_ptr<IntegratorHandles> m_handles;
  std::set<IIntegrator*> m_dirty;
  bool m_initialPassesDone = false;
  int m_numSequences = 128;
  int m_sequenceLength = 0;
  int m_lastOversize = -1;
  std::vector<Vector2f> m_table;
  std::future<SequenceRead> m_startedRead;
  mutable std::future<SequenceRead> m_pendingRead;
  mutable std::mutex m_readMutex;
  mutable std::atomic<bool> m_readPending{false};
  int m_bufferLength = 8;
  int m_previousBufferLength = 0;
  int m_fillLength = 0;
  int m_totalBudget = 0;
  UtilityInputs m_utilityInputs;
  std::string m_budgetOwner;
};

}  // namespace Orvex::Render
