#pragma once
// A material for instance tests: it holds delete listeners and (instance,
// partition) references as a material does, records applies and updates, and
// tells its listeners when it shuts down. It has no effect.

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <Orvex/ListenerSet.h>
#include <Orvex/Entities/IMaterial.h>
#include <Orvex/Entities/IPrimitiveInstance.h>

namespace Orvex::Entities::Testing {

class MaterialDouble : public IMaterial {
 public:
  void Shutdown() override {
    listeners.Fire(static_cast<IMaterial*>(this));
    listeners.Clear();
    references.clear();
  }
  bool AddListenerDelete(ListenerDelete& listener) override {
    ++listenerAdds;
    listeners.Add(listener);
    return true;
  }
  bool RemoveListenerDelete(ListenerDelete& listener) override {
    listeners.Remove(listener);
    return true;
  }
  void SetStopUpdate(bool) override {}
  bool Update(IPrimitiveInstance*, int partition) override {
    calls.push_back("update " + std::to_string(partition) + " " + Bound(partition));
    return answer;
  }
  bool Update() override { return answer; }
  bool Apply(IPrimitiveInstance*, int partition) override {
    calls.push_back("apply " + std::to_string(partition) + " " + Bound(partition));
    if (leaveApiError) qvFrontFace(0);
    return answer;
  }
  bool Apply() override { return answer; }
  void SetIsOccluder(bool) override {}
  bool GetIsOccluder() override { return true; }
  bool AddPrimitiveInstanceReference(IPrimitiveInstance* instance, int partition) override {
    references.insert({instance, partition});
    return true;
  }
  void RemovePrimitiveInstanceReference(IPrimitiveInstance* instance, int partition) override {
    references.erase({instance, partition});
  }
  void ClearPrimitiveInstanceReferences() override { references.clear(); }
  bool HasReferences() override { return !references.empty(); }
  int GetReferenceCount() override { return static_cast<int>(references.size()); }
  bool VisitPrimInstanceReferences(VisitorReference&) override { return true; }
  Effects::IEffect* GetEffect() override { return nullptr; }
  // Without an effect, a program only lets the instance go on to the
  // not-yet-compiled answer; it is never used.
  _QVprogram* GetQVprogram(int) override { return program; }

  int ListenerCount() const { return static_cast<int>(listeners.Size()); }

  // Which primitive was bound during a call, as the instance's partition index
  // ("-" when none of them).
  std::function<std::string(int)> Bound = [](int) { return std::string("-"); };
  ListenerSet<ListenerDelete> listeners;
  std::set<std::pair<IPrimitiveInstance*, int>> references;
  std::vector<std::string> calls;
  _QVprogram* program = nullptr;
  int listenerAdds = 0;
  bool answer = true;
  // Apply leaves an API error pending (and still answers as told).
  bool leaveApiError = false;
};

}  // namespace Orvex::Entities::Testing
