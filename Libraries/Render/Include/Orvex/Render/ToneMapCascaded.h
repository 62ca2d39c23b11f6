#pragma once
// A chain of tone maps, each of which can be switched on and off. The chain
// does not own its members. Switching a member takes effect when the active
// list is rebuilt: at the next InitPass or RebuildActiveToneMapList.

#include <vector>

#include <Orvex/Mutex.h>
#include <Orvex/Render/IToneMap.h>

namespace Orvex::Render {

class ToneMapCascaded : public IToneMap {
 public:
  ToneMapCascaded() = default;
  ~ToneMapCascaded() override;

  // Appends an enabled member; the same tone map may be added again.
  bool AddToneMap(IToneMap* toneMap);
  // Removes every member holding the tone map (it is not shut down).
  void RemoveToneMap(IToneMap* toneMap);
  void ClearToneMapList();
  int GetNumToneMaps() const { return static_cast<int>(m_members.size()); }
  // Null for an index outside [0, count).
  IToneMap* GetToneMap(int index) const;
  bool HasToneMap(IToneMap* toneMap);
  // The flag of the first member holding the tone map; meant for the thread
  // that owns the chain (no lock).
  void SetToneMapEnabled(IToneMap* toneMap, bool enabled);
  bool GetToneMapEnabled(IToneMap* toneMap) const;
  void RebuildActiveToneMapList();

  void InitSession(int width, int height) override;
  void InitPass(int pass) override;
  void Shutdown() override;
  void MapColors(Color4fSSE* in, Color4fSSE* out) override;

 private:
  struct Member {
    IToneMap* toneMap;
    bool enabled;
  };

  void RebuildActiveListLocked();

  std::vector<Member> m_members;
  std::vector<IToneMap*> m_active;
  int m_width = 0;
  int m_height = 0;
  Mutex m_lock;
};

}  // namespace Orvex::Render
