// The occluder flag that a material's ray-probe refresh gives every
// primitive instance referencing it: partition 0 is an occluder unless the
// material refracts.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/IQuarvelContext.h>

#include "../../../../Libraries/Entities/Tests/Support/InstanceDouble.h"
#include "Base/TolvekPalvio.h"
#include "MaterialFixture.h"
#include "Base/TolvekPelkDocumentData.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;

// Records the occluder flags it is given, by partition.
class OccluderInstance : public Orvex::Entities::Testing::InstanceDouble {
 public:
  // Each call becomes one entry such as "0 occluder", so comparing the whole list checks the
  // partition, the flag and the number of calls together.
  void SetIsOccluder(bool occluder, int partition) override {
    flags.push_back(std::to_string(partition) + (occluder ? " occluder" : " not an occluder"));
  }
  std::vector<std::string> flags;
};

class Occluder : public MaterialTest {};

TEST_F(Occluder, EveryReferencingInstanceFollowsTheMaterialsRefraction) {
  Orvex::IQuarvelContext* context = Session()->GetQuarvelContext();
  ASSERT_NE(context, nullptr);
  std::vector<Orvex::IQVPrimitive*> primitives;
  for (int i = 0; i < 2; ++i) primitives.push_back(context->CreatePrimitive());
  const struct {
    const char* name;
    bool secondary;
    const char* flag;
  } cases[] = {{"secondary effects off", false, "0 occluder"}, {"secondary effects on", true, "0 not an occluder"}};
  for (const auto& c : cases) {
    Server().DocumentData().Value(Row::kSecondaryEffects) = CUlMpxVariant(c.secondary);
    // Refraction is allowed by this row and switched on in the material in both cases, so the
    // secondary effects row alone decides the expected flag.
    Server().DocumentData().Value(Row::kRefractions) = CUlMpxVariant(true);
    TestMaterialOptions options;
    options.refractionOn = true;
    auto material = Created(options);
    OccluderInstance first, second;
    first.primitives = {primitives[0]};
    // The second instance shares a primitive with the first, has two partitions and is referenced
    // with 1, yet it must get the same single entry for partition 0.
    second.primitives = {primitives[0], primitives[1]};
    second.partitions = 2;
    ASSERT_TRUE(material->AddPrimitiveInstanceReference(&first, 0));
    ASSERT_TRUE(material->AddPrimitiveInstanceReference(&second, 1));
    EXPECT_TRUE(material->UpdateRayProbes()) << c.name;
    EXPECT_EQ(first.flags, std::vector<std::string>{c.flag}) << c.name;
    EXPECT_EQ(second.flags, std::vector<std::string>{c.flag}) << c.name;
    // The instances are declared after the material and die before it, so the references to them
    // are dropped while they still exist.
    material->ClearPrimitiveInstanceReferences();
  }
  // Both cases use the same primitives, so these go only after the last instance listing them is
  // gone.
  for (Orvex::IQVPrimitive* primitive : primitives) context->DestroyPrimitive(primitive);
}

}  // namespace
