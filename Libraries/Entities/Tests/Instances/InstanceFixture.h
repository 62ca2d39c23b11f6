#pragma once
// A primitive instance on a context of the stand-in API, with a server that
// records the scene ids it is told and its deletion, and read-backs of what
// the API holds for each partition's primitive.

#include <memory>
#include <vector>

#include <Orvex/IQVPrimitive.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Entities/PrimitiveInstanceServerBase.h>

#include "../../../QuarvelWrapper/Tests/Support/WrapperFixture.h"

namespace Orvex::Entities::Testing {

class RecordingServer : public PrimitiveInstanceServerBase {
 public:
  explicit RecordingServer(int* deletions = nullptr) : _deletions(deletions) {}
  ~RecordingServer() override {
    if (_deletions != nullptr) ++*_deletions;
  }
  void NotifySetSceneID(int sceneID) override { sceneIDs.push_back(sceneID); }

  std::vector<int> sceneIDs;

 private:
  int* _deletions;
};

class InstanceTest : public WrapperFixture {
 protected:
  void TearDown() override {
    instance.reset();
    WrapperFixture::TearDown();
  }

  // A new instance over an owned recording server with this many partitions.
  void Make(int partitions) {
    instance = std::make_unique<PrimitiveInstance>();
    server = new RecordingServer(&serverDeletions);
    ASSERT_TRUE(instance->Init(m_context, server, true, partitions));
  }
  QuarvelTestPrimitiveInfo Info(int partition) {
    QuarvelTestPrimitiveInfo info{};
    EXPECT_TRUE(QuarvelTestGetPrimitiveInfo(Api(), instance->GetPrimitiveHandle(partition), &info));
    return info;
  }
  QVprimitive Bound() {
    QVprimitive bound = 0;
    qvGetPrimitive(QV_PRIMITIVE_BINDING, &bound);
    return bound;
  }
  // Sets an integer parameter of a partition's primitive behind the instance's back.
  void SetDirectly(int partition, QVenum parameter, QVint value) {
    qvBindPrimitive(QV_PRIMITIVE, instance->GetPrimitiveHandle(partition));
    qvPrimitiveParameter1i(QV_PRIMITIVE, parameter, value);
    qvBindPrimitive(QV_PRIMITIVE, 0);
  }
  int LivePrimitives() { return static_cast<int>(Imp()->GetLiveCount(Orvex::QuarvelContextImp::kPrimitives)); }

  std::unique_ptr<PrimitiveInstance> instance;
  RecordingServer* server = nullptr;
  int serverDeletions = 0;
};

}  // namespace Orvex::Entities::Testing
