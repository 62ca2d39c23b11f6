#pragma once
// A primitive instance for tests: it records what a mesh primitive or a
// material asks of it ("primitives", "attribute <semantic> <set>
// <partition>", "attributes <partition>") and answers as told, and hands out
// the API primitives a test gives it per partition; every other operation
// does nothing.

#include <string>
#include <vector>

#include <Orvex/Entities/IPrimitiveInstance.h>

namespace Orvex::Entities::Testing {

class InstanceDouble : public IPrimitiveInstance {
 public:
  using Semantic = IMeshPrimitive::AttributeSemantic;

  bool ApplyPrimitives() override {
    calls.push_back("primitives");
    return answer;
  }
  bool ApplyProgramAttribute(Semantic semantic, int set, int partition) override {
    calls.push_back("attribute " + std::to_string(semantic) + " " + std::to_string(set) + " " +
                    std::to_string(partition));
    return answer;
  }
  bool ApplyProgramAttributes(int partition) override {
    calls.push_back("attributes " + std::to_string(partition));
    return answer;
  }
  int GetPartitionCount() const override { return partitions; }

  bool Init(Orvex::IQuarvelContext*, IPrimitiveInstanceServer*, bool, int) override { return true; }
  void Shutdown() override {}
  IPrimitiveInstanceServer* GetPrimitiveInstanceServer() const override { return nullptr; }
  void SetIMeshPrimitive(IMeshPrimitive*) override {}
  IMeshPrimitive* GetIMeshPrimitive() const override { return nullptr; }
  void SetSourceName(const std::string&, int) override {}
  std::string GetSourceName(int) const override { return std::string(); }
  bool AssignMaterial(IMaterial*, int) override { return true; }
  bool AssignDisplayMaterial(IMaterial*, int) override { return true; }
  bool ApplyMaterials() override { return true; }
  bool Update() override { return true; }
  bool UpdateMaterials() override { return true; }
  bool UpdateTransform() override { return true; }
  void SetIsVisible(bool) override {}
  void SetIsOccluder(bool, int) override {}
  void SetAnimationHint(AnimationHint) override {}
  bool GetIsVisible() const override { return true; }
  bool GetIsOccluder(int) const override { return false; }
  AnimationHint GetAnimationHint() const override { return kAnimation_Static; }
  Orvex::IQVPrimitive* GetIQVPrimitive(int partition) const override {
    return partition >= 0 && partition < static_cast<int>(primitives.size()) ? primitives[partition] : nullptr;
  }
  QVprimitive GetPrimitiveHandle(int) override { return 0; }
  IMaterial* GetMaterial(int) const override { return nullptr; }

  std::vector<std::string> calls;
  std::vector<Orvex::IQVPrimitive*> primitives;  // not owned
  bool answer = true;
  int partitions = 1;
};

}  // namespace Orvex::Entities::Testing
