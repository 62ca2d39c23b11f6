/*
 * Checks how a shared single-value parameter reaches uniforms through the record that a graph gets
 * from it, and how a local value replaces it for one primitive. The fixture links a program that
 * reads the parameter and draws two primitives with it. Tests then change the shared or the local
 * value and read the uniforms back. A change only queues an update in the recording graph; a
 * uniform moves when the test runs that queue or calls Apply itself. Local values live under their
 * record, so releasing them or deleting the record must notify listeners and withdraw queued
 * uploads.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Orvex/Effects/LocalParameterValueSingle.h>
#include <Orvex/Effects/PolicyAccessorStorage.h>
#include <Orvex/Effects/ReferenceParameterValueSingle.h>
#include <Orvex/Effects/SyntaxTree.h>

#include "ClassMembers.h"
#include "StandInFixture.h"
#include "Support/RecordingGraph.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;

namespace {

// The default of 0.5 is what the tests expect to read before anything is set.
const char kLibrary[] =
    "class C {\n"
    "  input float m_fAmount = 0.5;\n"
    "  input vec3 m_vTint;\n"
    "  input sampler2D m_tFlat;\n"
    "  input samplerCube m_tCube;\n"
    "}\n";

// The uniform is the name given to Init, "m_fAmount_k3", followed by "_k1f" from the key 0x1f set
// in SetUp. Changing either one breaks the link or the location lookup.
const char kMain[] = "void main() { ray_color = vec3(m_fAmount_k3_k1f); }\n";

using Parameter = ParameterValueSingleSeparate;

// Counts the calls of a record's or a local value's listener.
template <class Subject>
struct Counter {
  std::vector<Subject*> subjects;
  // Runs inside the notification, so a test can look at the subject while it still exists.
  std::function<void()> during;
  bool On(Subject* subject) {
    subjects.push_back(subject);
    if (during) during();
    return true;
  }
  // Bound to this object's address, so a copy of a Counter would still report to the original.
  fastdelegate::FastDelegate1<Subject*, bool> delegate{this, &Counter::On};
};

class SingleValueRecord : public StandInFixture {
 protected:
  void SetUp() override {
    StandInFixture::SetUp();
    // The key has to be in place before the parameter is set up and its shader collected, because
    // the main and the location lookup spell it out as "_k1f".
    manager.nextKey = 0x1f;
    ASSERT_TRUE(amount.Init(&manager, members.Member("m_fAmount"), "m_fAmount_k3", nullptr));
    std::unique_ptr<Module> module(Module::Create());
    ASSERT_TRUE(amount.CollectShader(module.get()));
    _program = Link(module.get(), kMain);
    ASSERT_NE(nullptr, _program);
    // Both primitives use the same program, so one location serves for reading either of them.
    for (IQVPrimitive*& primitive : primitives) primitive = NewPrimitive(_program);
    location = _program->GetUniformLocation("m_fAmount_k3_k1f");
    ASSERT_GE(location, 0);
  }

  float Uniform(IQVPrimitive* primitive) { return StandInFixture::Uniform<float>(primitive, location); }
  // The caller owns the record; letting the pointer go deletes it, which the shutdown tests rely
  // on.
  std::unique_ptr<IReferenceParameter> Record(IParameter& parameter) {
    return std::unique_ptr<IReferenceParameter>(parameter.CreateReference(&graph));
  }
  // The program that reads the parameter's uniform.
  IQVProgram* program() { return _program; }

  ClassMembers members{kLibrary};
  Parameter amount;
  Testing::RecordingGraph graph{&manager};
  IQVPrimitive* primitives[2] = {nullptr, nullptr};
  int location = -1;

 private:
  IQVProgram* _program = nullptr;
};

TEST_F(SingleValueRecord, ApplyWritesTheSharedValuePerPrimitive) {
  auto record = Record(amount);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(&amount, record->GetParameter());
  EXPECT_EQ(&graph, record->GetGraph());
  EXPECT_EQ(&manager, static_cast<ReferenceParameterValue*>(record.get())->GetMgrEffects());
  EXPECT_TRUE(record->IsComplete());
  IQVProgram* program = this->program();
  EXPECT_TRUE(record->Apply(primitives[0], program));
  EXPECT_EQ(0.5f, Uniform(primitives[0]));
  amount.Set(0.25f);
  EXPECT_TRUE(record->Apply(primitives[1], program));
  EXPECT_EQ(0.25f, Uniform(primitives[1]));
  // Set alone writes no uniform: the first primitive keeps the 0.5 from its own Apply while the
  // second one got 0.25.
  EXPECT_EQ(0.5f, Uniform(primitives[0]));
}

TEST_F(SingleValueRecord, UnknownUniformIsRefusedWithTheRecordsMessage) {
  // This parameter was never collected into the linked module, so the program has no uniform of
  // its name.
  Parameter tint;
  ASSERT_TRUE(tint.Init(&manager, members.Member("m_vTint"), "m_vTint", nullptr));
  auto record = Record(tint);
  lines.Clear();
  EXPECT_FALSE(record->Apply(primitives[0], program()));
  EXPECT_EQ(Lines{"ReferenceParameterValueSingleSeparate::Apply Value LocationUniform\n"}, lines.Lines(IConsole::kDebug));
}

TEST_F(SingleValueRecord, ValueChangeFiresTheRecordAndQueuesItsApply) {
  auto record = Record(amount);
  Counter<IReferenceParameter> listener;
  record->AddListenerChangeValue(listener.delegate);
  EXPECT_TRUE(amount.Set(0.75f));
  EXPECT_EQ(std::vector<IReferenceParameter*>{record.get()}, listener.subjects);
  // The listener has already been called, but the uniform waits for the queued update to run.
  ASSERT_EQ(1u, graph.updates.size());
  EXPECT_TRUE(graph.RunUpdates(primitives[1], program()));
  EXPECT_EQ(0.75f, Uniform(primitives[1]));

  // A graph that refuses the update makes the change answer false; the value stays.
  graph.updateAnswer = false;
  EXPECT_FALSE(amount.Set(0.125f));
  float value = 0;
  EXPECT_TRUE(amount.Get(value));
  EXPECT_EQ(0.125f, value);
  // A record given back stops listening.
  record->RemoveListenerChangeValue(listener.delegate);
  // release() gives up the ownership, so the smart pointer does not delete the record as well.
  EXPECT_TRUE(amount.DestroyReference(record.release()));
  graph.updateAnswer = true;
  // Emptied first, so that an entry found afterwards could only come from the next Set.
  graph.updates.clear();
  EXPECT_TRUE(amount.Set(1.0f));
  EXPECT_TRUE(graph.updates.empty());
}

TEST_F(SingleValueRecord, LocalValueOverridesItsPrimitiveOnly) {
  auto record = Record(amount);
  ILocalParameter* local = record->AcquireLocal(primitives[1]);
  ASSERT_NE(nullptr, local);
  // A second acquire for the same primitive returns the same object and is not counted: the single
  // release below ends it.
  EXPECT_EQ(local, record->AcquireLocal(primitives[1]));
  EXPECT_EQ(record.get(), local->GetReferenceParameter());
  EXPECT_EQ(primitives[1], local->GetQVPrimitive());
  float copied = 0;
  EXPECT_TRUE(local->Get(copied));
  EXPECT_EQ(0.5f, copied);
  // An int is refused for a float value, not converted.
  EXPECT_FALSE(local->Set(7));
  EXPECT_TRUE(local->Set(0.875f));
  amount.Set(0.25f);
  EXPECT_TRUE(local->Get(copied));
  EXPECT_EQ(0.875f, copied);

  IQVProgram* program = this->program();
  EXPECT_TRUE(record->Apply(primitives[0], program));
  EXPECT_TRUE(record->Apply(primitives[1], program));
  EXPECT_EQ(0.25f, Uniform(primitives[0]));
  EXPECT_EQ(0.875f, Uniform(primitives[1]));

  // One release deletes it; the shared value reaches the primitive again.
  record->ReleaseLocal(local);
  EXPECT_TRUE(record->Apply(primitives[1], program));
  EXPECT_EQ(0.25f, Uniform(primitives[1]));
}

TEST_F(SingleValueRecord, LocalSetAfterApplyReachesThePrimitiveAtTheNextUpdate) {
  auto record = Record(amount);
  ILocalParameter* local = record->AcquireLocal(primitives[0]);
  ASSERT_NE(nullptr, local);
  IQVProgram* program = this->program();
  EXPECT_TRUE(record->Apply(primitives[0], program));
  EXPECT_TRUE(record->Apply(primitives[1], program));
  amount.Set(0.25f);  // queues the record's own apply
  // Dropping the shared update leaves 0.25 unapplied, so both primitives still hold 0.5 and the
  // queue will show the local update alone.
  graph.updates.clear();

  EXPECT_TRUE(local->Set(0.625f));
  ASSERT_EQ(1u, graph.updates.size());
  EXPECT_EQ(0.5f, Uniform(primitives[0]));
  for (IQVPrimitive* primitive : primitives) EXPECT_TRUE(graph.RunUpdates(primitive, program));
  EXPECT_EQ(0.625f, Uniform(primitives[0]));
  // The other primitive is not written by the local value's update.
  EXPECT_EQ(0.5f, Uniform(primitives[1]));

  const float two[] = {0.375f, 0.5f};
  EXPECT_TRUE(local->Set(two, 1));
  lines.Clear();
  // A local value holds one element, so an array of one fits and an array of two is refused with a
  // message.
  EXPECT_FALSE(local->Set(two, 2));
  EXPECT_EQ(Lines{"Value::SetArray Array Out of Bounds\n"}, lines.Lines(IConsole::kDebug));
}

TEST_F(SingleValueRecord, DeletingALocalValueTellsItsListenersOnceBeforeTheValueGoes) {
  auto record = Record(amount);
  ILocalParameter* local = record->AcquireLocal(primitives[0]);
  ASSERT_NE(nullptr, local);
  Counter<ILocalParameter> listener;
  std::vector<bool> readable;
  // Reads the value during the delete notification; true means that it was still there and still
  // 0.5.
  listener.during = [&] {
    float value = 0;
    readable.push_back(local->Get(value) && value == 0.5f);
  };
  local->AddListenerDelete(listener.delegate);
  // Added twice on purpose: the listener must be held once and so be called once.
  local->AddListenerDelete(listener.delegate);

  // A local value of another record for the same primitive is not this record's.
  Parameter other;
  ASSERT_TRUE(other.Init(&manager, members.Member("m_fAmount"), "m_fAmount_k3", nullptr));
  auto otherRecord = Record(other);
  ILocalParameter* foreign = otherRecord->AcquireLocal(primitives[0]);
  ASSERT_NE(nullptr, foreign);
  // Passing in another record's local value must not delete this record's own one for the same
  // primitive.
  record->ReleaseLocal(foreign);
  EXPECT_TRUE(listener.subjects.empty());

  record->ReleaseLocal(local);
  EXPECT_EQ(std::vector<ILocalParameter*>{local}, listener.subjects);
  EXPECT_EQ(std::vector<bool>{true}, readable);
}

TEST_F(SingleValueRecord, ShuttingTheRecordDownDeletesItsLocalValues) {
  auto record = Record(amount);
  Counter<ILocalParameter> listener;
  for (IQVPrimitive* primitive : primitives) record->AcquireLocal(primitive)->AddListenerDelete(listener.delegate);
  record.reset();
  EXPECT_EQ(2u, listener.subjects.size());
}

TEST_F(SingleValueRecord, ShuttingTheRecordDownWithdrawsEveryUploadItQueued) {
  auto record = Record(amount);
  ILocalParameter* local = record->AcquireLocal(primitives[0]);
  ASSERT_NE(nullptr, local);
  EXPECT_TRUE(amount.Set(0.25f));
  EXPECT_TRUE(local->Set(0.75f));
  EXPECT_TRUE(amount.Set(0.125f));
  ASSERT_EQ(3u, graph.updates.size());
  record.reset();
  EXPECT_TRUE(graph.updates.empty()) << "no queued upload may call the deleted record";
  // Three queued entries take two withdrawals, because the two shared changes belong to the same
  // upload.
  EXPECT_EQ(2u, graph.withdrawn.size()) << "the shared and the local upload";
}

struct LocalType {
  const char* member;
  // Whether AcquireLocal is expected to give a local value for this member's type.
  bool made;
};

// GoogleTest finds this by its name and uses it to show the parameter in failure messages.
void PrintTo(const LocalType& c, std::ostream* os) { *os << c.member; }

class SingleValueLocalType : public SingleValueRecord, public ::testing::WithParamInterface<LocalType> {};

TEST_P(SingleValueLocalType, SamplerCodesBeyondTwoDimensionsHaveNoLocalValue) {
  Parameter parameter;
  ASSERT_TRUE(parameter.Init(&manager, members.Member(GetParam().member), GetParam().member, nullptr));
  auto record = Record(parameter);
  lines.Clear();
  ILocalParameter* local = record->AcquireLocal(primitives[0]);
  EXPECT_EQ(GetParam().made, local != nullptr);
  EXPECT_EQ(GetParam().made ? Lines{} : Lines{"LocalParameterValueSingle::Init TypeSpecifier\n"},
            lines.Lines(IConsole::kDebug));
  // The shared parameter takes a texture handle either way.
  const QVtexture texture = reinterpret_cast<QVtexture>(static_cast<uintptr_t>(0x80));
  EXPECT_TRUE(parameter.Set(texture));
  if (local != nullptr) {
    // Starts out non-null, so reading null proves that Get wrote it. The local value was made
    // before the shared Set and keeps the null it copied then.
    QVtexture copy = texture;
    EXPECT_TRUE(local->Get(copy));
    EXPECT_EQ(nullptr, copy);
  }
}

INSTANTIATE_TEST_SUITE_P(Samplers, SingleValueLocalType,
                         ::testing::Values(LocalType{"m_tFlat", true}, LocalType{"m_tCube", false}),
                         [](const ::testing::TestParamInfo<LocalType>& info) {
                           // Skips the three characters "m_t", so "m_tFlat" gives the test name
                           // suffix "Flat".
                           return std::string(info.param.member + 3);
                         });

TEST_F(SingleValueRecord, LocalValueCopiesAVectorOnce) {
  Parameter tint;
  ASSERT_TRUE(tint.Init(&manager, members.Member("m_vTint"), "m_vTint", nullptr));
  tint.Set(Vector3f(1, 2, 3));
  auto record = Record(tint);
  ILocalParameter* local = record->AcquireLocal(primitives[0]);
  ASSERT_NE(nullptr, local);
  // Comes after the acquire, so the local value must still show the earlier 1, 2, 3.
  tint.Set(Vector3f(4, 5, 6));
  Vector3f copy;
  EXPECT_TRUE(local->Get(copy, 0));
  EXPECT_EQ(Vector3f(1, 2, 3), copy);
  EXPECT_EQ(nullptr, record->AcquireLocal(nullptr));
}

}  // namespace
