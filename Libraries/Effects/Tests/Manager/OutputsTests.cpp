/*
 * Checks the registry of shader outputs in MgrOutputs. Outputs are counted by reference and tell
 * listeners about the first acquire and the last release, while attachment indices are kept by
 * name apart from them. The fixture registers one listener for both events, and most tests read
 * its event list to see what was announced.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/Effects/MgrOutputs.h>

#include "../Support/ConsoleLines.h"

using namespace Orvex::Effects;

namespace {

// Records what the registry's listeners hear and answers a settable value.
struct OutputListener {
  std::vector<std::string> events;
  bool answer = true;
  bool OnAdd(TypeSpecifier type, const std::string& name) {
    // The type is written as its number, so the expected texts below depend on the enumerators'
    // values: 5 for kType_Vec3, 1 for kType_Float.
    events.push_back("add " + name + " " + std::to_string(type));
    return answer;
  }
  bool OnRemove(const std::string& name) {
    events.push_back("remove " + name);
    return answer;
  }
};

class OutputsTest : public ::testing::Test {
 protected:
  // Both delegates point into the listener member, which is declared first and so outlives the
  // registry.
  OutputsTest() : add(&listener, &OutputListener::OnAdd), remove(&listener, &OutputListener::OnRemove) {
    outputs.Init();
    outputs.AddListenerAddOutput(add);
    outputs.AddListenerRemoveOutput(remove);
  }
  OutputListener listener;
  MgrOutputs::DelegateAddOutput add;
  MgrOutputs::DelegateRemoveOutput remove;
  MgrOutputs outputs;
};

TEST_F(OutputsTest, ReferenceCountedOutputsTellListenersOnlyAtFirstAcquireAndLastRelease) {
  EXPECT_TRUE(outputs.AcquireOutput(kType_Vec3, "o_color"));
  EXPECT_TRUE(outputs.AcquireOutput(kType_Vec3, "o_color"));
  EXPECT_TRUE(outputs.ReleaseOutput("o_color"));
  EXPECT_TRUE(outputs.HasOutput("o_color"));
  EXPECT_EQ(outputs.GetCountOutputs(), 1);
  EXPECT_EQ(listener.events, std::vector<std::string>{"add o_color 5"});
  EXPECT_TRUE(outputs.ReleaseOutput("o_color"));
  EXPECT_FALSE(outputs.HasOutput("o_color"));
  EXPECT_EQ(listener.events.back(), "remove o_color");
  // Releasing an output that is not held answers true and announces nothing.
  EXPECT_TRUE(outputs.ReleaseOutput("o_color"));
  EXPECT_EQ(listener.events.size(), 2u);
}

TEST_F(OutputsTest, TypeCollisionChangesNothing) {
  ConsoleLines lines;
  outputs.AcquireOutput(kType_Vec3, "o_color");
  EXPECT_FALSE(outputs.AcquireOutput(kType_Float, "o_color"));
  EXPECT_EQ(lines.Lines(Orvex::IConsole::kDebug), std::vector<std::string>{"Graph::AcquireOutput Type Collision\n"});
  // One reference only: a single release removes it.
  outputs.ReleaseOutput("o_color");
  EXPECT_FALSE(outputs.HasOutput("o_color"));
}

TEST_F(OutputsTest, ReleaseAnswersWhatTheRemoveListenersAnswer) {
  outputs.AcquireOutput(kType_Float, "o_depth");
  listener.answer = false;
  // The listener's false reaches the caller but cannot veto the release; the output is gone all
  // the same.
  EXPECT_FALSE(outputs.ReleaseOutput("o_depth"));
  EXPECT_FALSE(outputs.HasOutput("o_depth"));
}

TEST_F(OutputsTest, AttachmentIndicesAreIndependentOfOutputs) {
  int index = -1;
  EXPECT_TRUE(outputs.GetOutputAttachmentIndex(index, "o_normal"));
  // A name without an index still succeeds and reads as 15, so the return value does not tell
  // whether one was set. Clear does, by failing when there is none.
  EXPECT_EQ(index, 15);
  EXPECT_TRUE(outputs.SetOutputAttachmentIndex("o_normal", 2));
  outputs.GetOutputAttachmentIndex(index, "o_normal");
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(outputs.HasOutput("o_normal"));
  EXPECT_TRUE(outputs.ClearOutputAttachmentIndex("o_normal"));
  outputs.GetOutputAttachmentIndex(index, "o_normal");
  EXPECT_EQ(index, 15);
  EXPECT_FALSE(outputs.ClearOutputAttachmentIndex("o_normal"));
}

TEST_F(OutputsTest, VisitSeesEveryOutputInNameOrderEvenAfterFalse) {
  outputs.AcquireOutput(kType_Vec3, "o_color");
  outputs.AcquireOutput(kType_Float, "o_alpha");
  listener.events.clear();
  listener.answer = false;
  EXPECT_FALSE(outputs.VisitOutputs(add));
  // o_alpha was acquired last but comes first, as names decide the order.
  EXPECT_EQ(listener.events, (std::vector<std::string>{"add o_alpha 1", "add o_color 5"}));
  MgrOutputs empty;
  // With nothing to visit the answer is true, although the listener would say false.
  EXPECT_TRUE(empty.VisitOutputs(add));
}

TEST_F(OutputsTest, ShutdownEmptiesListenersButKeepsOutputs) {
  outputs.AcquireOutput(kType_Vec3, "o_color");
  EXPECT_TRUE(outputs.Shutdown());
  outputs.AcquireOutput(kType_Vec3, "o_other");
  outputs.ReleaseOutput("o_other");
  // Only the first add was heard; o_other came after the listeners were dropped.
  EXPECT_EQ(listener.events.size(), 1u);
  EXPECT_TRUE(outputs.HasOutput("o_color"));
}

}  // namespace
