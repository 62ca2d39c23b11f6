/*
 * Checks the records a member hands out for a graph through CreateReference. The fixture
 * initializes an array member with no declared length and can link a program that reads its length
 * uniform. The tests then change the length through the member and apply the record to a
 * primitive, or listen on the record. What they compare is the uniform value, the number of
 * listener calls and the debug lines. Records go either back to DestroyReference of the member
 * that made them or out with their unique_ptr.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Orvex/Effects/MemberValueArraySeparate.h>
#include <Orvex/Effects/MemberValueSingleSeparate.h>
#include <Orvex/Effects/ReferenceMemberValueArraySeparate.h>

#include "ClassMembers.h"
#include "EventCounter.h"
#include "StandInFixture.h"
#include "Support/RecordingGraph.h"
#include "Support/RecordingPrimitive.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;

namespace {

const char kLibrary[] =
    "class C {\n"
    "  float m_fPlain;\n"
    "  float m_aNone[];\n"
    "  float m_aFour[4];\n"
    "}\n";

// The base name given to Init in SetUp, then the key 9 as "_k9", then "Length". It is pasted into
// shader source and looked up in the linked program, so it has to change together with nextKey or
// the base name.
const char kLengthName[] = "PrototypeMemberValueArray_k5_k9Length";

class MemberRecordTest : public StandInFixture {
 protected:
  void SetUp() override {
    StandInFixture::SetUp();
    manager.nextKey = 9;
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on an
    // initialized member.
    ASSERT_TRUE(none.Init(&manager, members.Member("m_aNone"), "PrototypeMemberValueArray_k5", nullptr));
  }
  // A program that declares the member and reads its length.
  IQVProgram* LinkReadingLength() {
    // Held by the fixture and not by a local, so the module still exists while the test uses the
    // returned program.
    _module.reset(Module::Create());
    EXPECT_TRUE(none.CollectShader(_module.get()));
    return Link(_module.get(), (std::string("void main() { ray_color = vec3(float(") + kLengthName + ")); }\n").c_str());
  }

  ClassMembers members{kLibrary};
  Testing::RecordingGraph graph{&manager};
  // Declared after members and graph and therefore destroyed before them, while the declaration it
  // was initialized from still exists.
  MemberValueArraySeparate none;

 private:
  std::unique_ptr<Module> _module;
};

TEST_F(MemberRecordTest, ArrayRecordWritesTheLengthUniformOfEachPrimitive) {
  IQVProgram* program = LinkReadingLength();
  ASSERT_NE(nullptr, program);
  std::unique_ptr<IReferenceMember> record(none.CreateReference(&graph));
  ASSERT_NE(nullptr, record);
  EXPECT_TRUE(record->IsComplete());
  EXPECT_EQ(&none, record->GetMember());
  EXPECT_EQ(&graph, record->GetGraph());
  const int location = program->GetUniformLocation(kLengthName);
  ASSERT_GE(location, 0);

  IQVPrimitive* primitive = NewPrimitive(program);
  // m_aNone starts with length 0, so the first Apply writes 0. After SetLength(6) the same record
  // writes 6: it uses the member's current length at each Apply.
  EXPECT_TRUE(record->Apply(primitive, program));
  EXPECT_EQ(0, Uniform<int>(primitive, location));
  EXPECT_TRUE(none.SetLength(6));
  EXPECT_TRUE(record->Apply(primitive, program));
  EXPECT_EQ(6, Uniform<int>(primitive, location));
  // release() gives up ownership first, so the unique_ptr does not delete a record that the member
  // destroys.
  EXPECT_TRUE(none.DestroyReference(record.release()));
}

TEST_F(MemberRecordTest, ArrayRecordRelaysLengthChangesUntilShutdown) {
  auto* record = static_cast<ReferenceMemberValueArraySeparate*>(none.CreateReference(&graph));
  ASSERT_NE(nullptr, record);
  EventCounter<IReferenceMember> events;
  record->AddListenerChangeLength(events.delegate);
  EXPECT_TRUE(none.SetLength(2));
  // Repeating the current length succeeds without an event, which is why two calls count as one.
  EXPECT_TRUE(none.SetLength(2));
  EXPECT_EQ(1, events.count);
  EXPECT_TRUE(record->Shutdown());
  EXPECT_EQ(nullptr, record->GetMember());
  EXPECT_TRUE(none.SetLength(3));
  // The length does change from 2 to 3, but a record that was shut down no longer passes it on.
  EXPECT_EQ(1, events.count);
  EXPECT_TRUE(none.DestroyReference(record));
  // The member outlives its destroyed record without calling it.
  EXPECT_TRUE(none.SetLength(4));
}

TEST_F(MemberRecordTest, ArrayRecordRefusesAProgramWithoutTheLengthUniform) {
  std::unique_ptr<Module> module(Module::Create());
  IQVProgram* program = Link(module.get(), "void main() { ray_color = vec3(1.0); }\n");
  ASSERT_NE(nullptr, program);
  std::unique_ptr<IReferenceMember> record(none.CreateReference(&graph));
  // Drops what linking and creating the record may have logged, so that the exact comparison below
  // sees just the lines of Apply.
  lines.Clear();
  EXPECT_FALSE(record->Apply(NewPrimitive(program), program));
  EXPECT_EQ(Lines{"ReferenceMemberValueArraySeparate::Apply Length LocationUniform\n"}, lines.Lines(IConsole::kDebug));
}

TEST_F(MemberRecordTest, ApplyLengthReportsAPrimitiveThatRefusesTheUniform) {
  RecordingPrimitive primitive;
  EXPECT_TRUE(none.SetLength(5));
  EXPECT_TRUE(none.ApplyLength(&primitive, nullptr, 3));
  // The 3 after "@" is the location passed to ApplyLength, and the closing 5 is the length set
  // above.
  EXPECT_EQ(Lines{std::string(kLengthName) + "@3 int 1 5"}, primitive.calls);
  primitive.answer = false;
  lines.Clear();
  EXPECT_FALSE(none.ApplyLength(&primitive, nullptr, 3));
  EXPECT_EQ(Lines{"MemberValueArraySeparate::ApplyLength Set Uniform\n"}, lines.Lines(IConsole::kDebug));
}

TEST_F(MemberRecordTest, SingleRecordHasNothingToApplyOrTell) {
  MemberValueSingleSeparate plain;
  ASSERT_TRUE(plain.Init(&manager, members.Member("m_fPlain"), "m_fPlain", nullptr));
  std::unique_ptr<IReferenceMember> record(plain.CreateReference(&graph));
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(&plain, record->GetMember());
  EXPECT_EQ(&graph, record->GetGraph());
  EventCounter<IReferenceMember> events;
  EXPECT_TRUE(record->AddListenerChangeLength(events.delegate));
  EXPECT_TRUE(record->IsComplete());
  RecordingPrimitive primitive;
  EXPECT_TRUE(record->Apply(&primitive, nullptr));
  EXPECT_TRUE(primitive.calls.empty());
  // A single member refuses length 3, so the listener that was accepted above has nothing to hear.
  EXPECT_FALSE(plain.SetLength(3));
  EXPECT_EQ(0, events.count);
  EXPECT_TRUE(plain.DestroyReference(record.release()));
  EXPECT_TRUE(plain.DestroyReference(nullptr));
}

}  // namespace
