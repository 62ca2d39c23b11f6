// The wrapper shader's and program's virtual operations keep the slots of
// their published order, so that a client built against those headers
// calls the function it names; operations added later come after them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Orvex/IQVProgram.h>
#include <Orvex/IQVShader.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using testing::IsEmpty;

namespace {

// Each test hands MisplacedOperations a list of one interface's virtual operations in slot order
// and expects nothing back. An entry's place in the list is the claim being checked, so the lists
// must not be sorted or regrouped. The tests create no shader, program or context; they need only
// the interface declarations.
TEST(InterfaceSlotTests, ShaderKeepsItsPublishedOrder) {
  // SetName is the fifth entry here, so four operations must come before it; a virtual function
  // inserted above it in the interface would push it and its successors back. The destructor has
  // its own kind of entry because C++ does not allow taking a destructor's address.
  EXPECT_THAT(MisplacedOperations({
                  Listed("AddListenerDelete", &IQVShader::AddListenerDelete),
                  Listed("RemoveListenerDelete", &IQVShader::RemoveListenerDelete),
                  Listed("AddListenerChange", &IQVShader::AddListenerChange),
                  Listed("RemoveListenerChange", &IQVShader::RemoveListenerChange),
                  Listed("SetName", &IQVShader::SetName),
                  Listed("GetName", &IQVShader::GetName),
                  Listed("SetString", &IQVShader::SetString),
                  Listed("GetQVShader", &IQVShader::GetQVShader),
                  Listed("GetType", &IQVShader::GetType),
                  Destructor(),
                  Listed("StartString", &IQVShader::StartString),
                  Listed("FinishString", &IQVShader::FinishString),
                  Listed("IsStarted", &IQVShader::IsStarted),
                  Listed("IsStartedDone", &IQVShader::IsStartedDone),
                  Listed("ForgetHandle", &IQVShader::ForgetHandle),
              }),
              IsEmpty());
}

// Checked apart from the shader, since the two interfaces share names but not positions: SetName
// is third here and fifth there.
TEST(InterfaceSlotTests, ProgramKeepsItsPublishedOrder) {
  // IsEmpty is matched against the returned collection itself, so a failure prints what was
  // returned rather than a bare false.
  EXPECT_THAT(MisplacedOperations({
                  Listed("AddListenerDelete", &IQVProgram::AddListenerDelete),
                  Listed("RemoveListenerDelete", &IQVProgram::RemoveListenerDelete),
                  Listed("SetName", &IQVProgram::SetName),
                  Listed("AttachShader", &IQVProgram::AttachShader),
                  Listed("DetachShader", &IQVProgram::DetachShader),
                  Listed("AddListenerLink", &IQVProgram::AddListenerLink),
                  Listed("RemoveListenerLink", &IQVProgram::RemoveListenerLink),
                  Listed("Link", &IQVProgram::Link),
                  Listed("GetUniformLocation", &IQVProgram::GetUniformLocation),
                  Listed("GetUniformBlockIndex", &IQVProgram::GetUniformBlockIndex),
                  Listed("GetAttribLocation", &IQVProgram::GetAttribLocation),
                  Listed("GetQVProgram", &IQVProgram::GetQVProgram),
                  Destructor(),
                  Listed("SetNameTranslation", &IQVProgram::SetNameTranslation),
              }),
              IsEmpty());
}

}  // namespace
