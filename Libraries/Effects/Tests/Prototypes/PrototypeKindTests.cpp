// The value kinds of input and member prototypes: keys, mangled names, the
// objects they make per instance and the records they hold per graph.

#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/MemberValueArraySeparate.h>
#include <Orvex/Effects/MemberValueSingleSeparate.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ParameterValueArraySeparate.h>
#include <Orvex/Effects/PrototypeMemberValueArray.h>
#include <Orvex/Effects/PrototypeMemberValueSingle.h>
#include <Orvex/Effects/PrototypeParameterValueArray.h>
#include <Orvex/Effects/PrototypeParameterValueSingle.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/QvslParser.h>
#include <Orvex/Effects/SyntaxTree.h>

#include <memory>
#include <string>
#include <vector>

#include "../Parameters/EffectsFixture.h"
#include "../Support/FakeShader.h"
#include "../Support/ModulePtr.h"
#include "../Support/RecordingGraph.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// An owner whose manager is the test's; nothing else of it is used.
class OwnerPrototype : public PrototypeShader {
 public:
  explicit OwnerPrototype(IMgrEffects* manager) : _manager(manager) {}
  IMgrEffects* GetMgrEffects() const override { return _manager; }

 private:
  IMgrEffects* _manager;
};

// Each case pairs a declaration with what its prototype should report, so that one set of tests
// can run over all four value kinds.
struct KindCase {
  const char* label;
  const char* member;  // the declaration's name in the class below
  std::string beforeInit;
  std::string prefix;  // of the mangled name, before the key text
  const char* notFound;
};

// There is one declaration for each kind: an input and a plain member, each as a single value and
// as an array.
const char* const kClass = "class K { input float f; input vec3 fa[2]; float m; float ma[3]; }\n";

// The label does double duty: Make compares it to choose the class, and it also names the test
// instance. The names before Init really differ between kinds, including the empty one for input
// arrays, so they are listed instead of derived.
const KindCase kKinds[] = {
    {"ParameterValueSingle", "f", "uninitialized", "f",
     "PrototypeParameterValueSingle::DestroyReference Reference Not Found\n"},
    {"ParameterValueArray", "fa", "", "fa", "PrototypeParameterValueArray::DestroyReference Reference Not Found\n"},
    {"MemberValueSingle", "m", "uninitialized", "PrototypeMemberValueSingle",
     "PrototypeMemberValueSingle::DestroyReference Reference Not Found\n"},
    {"MemberValueArray", "ma", "Constructor", "PrototypeMemberValueArray",
     "PrototypeMemberValueArray::DestroyReference Reference Not Found\n"},
};

// A graph record of a chosen graph.
class GraphRecord : public IReferencePrototypeParameter, public IReferencePrototypeMember {
 public:
  explicit GraphRecord(IGraph* graph) : _graph(graph) {}
  bool AddListenerChangeStructure(IReferencePrototypeParameter::Listener&) override { return true; }
  bool RemoveListenerChangeStructure(IReferencePrototypeParameter::Listener&) override { return true; }
  // This one function overrides GetGraph of both bases, so the same record can be handed to a
  // parameter prototype or a member prototype.
  IGraph* GetGraph() override { return _graph; }

 private:
  IGraph* _graph;
};

class PrototypeKinds : public EffectsFixture, public ::testing::WithParamInterface<KindCase> {
 protected:
  void SetUp() override {
    EffectsFixture::SetUp();
    std::vector<std::string> errors;
    ASSERT_TRUE(QvslParser::Parse(module.get(), errors, "kinds", kClass, 0));
    // The declaration is picked by name, not by position, so kClass can be reordered freely. A
    // name missing from it is caught by the assertion below.
    for (VariableDeclaration* decl : module->GetClassDefinitions().front()->GetMemberVariables())
      if (decl->GetIdentifier()->GetString() == GetParam().member) declaration = decl;
    ASSERT_NE(declaration, nullptr);
  }

  // The kind of the case, initialised, with its mangled names before and
  // after Init.
  struct Made {
    // The common value base can hold any of the four kinds. Tests that need the parameter or
    // member side get there by dynamic_cast.
    std::unique_ptr<PrototypeValueCommon> prototype;
    std::string beforeInit;
    std::string mangled;
  };
  // Single kinds are initialised with an owning prototype and array kinds with the manager itself.
  // The last kind is returned without comparing its label, so a new case needs its own line above
  // it.
  Made Make() {
    const std::string label = GetParam().label;
    if (label == "ParameterValueSingle") return MakeKind<PrototypeParameterValueSingle>(&owner);
    if (label == "ParameterValueArray") return MakeKind<PrototypeParameterValueArray>(&manager);
    if (label == "MemberValueSingle") return MakeKind<PrototypeMemberValueSingle>(&owner);
    return MakeKind<PrototypeMemberValueArray>(&manager);
  }
  // The owner type is a template argument because Init takes a different kind of owner in
  // different classes.
  template <class P, class Owner>
  Made MakeKind(Owner* owner) {
    auto* prototype = new P();
    Made made;
    // This name has to be read before Init, which replaces it with the one built from the key.
    made.beforeInit = prototype->GetNameMangled();
    prototype->Init(owner, declaration);
    made.mangled = prototype->GetNameMangled();
    made.prototype.reset(prototype);
    return made;
  }

  ModulePtr module{Module::Create()};
  // It points into the syntax tree held by module, so it is valid only as long as module is.
  VariableDeclaration* declaration = nullptr;
  OwnerPrototype owner{&manager};
};

}  // namespace

TEST_P(PrototypeKinds, KeyMangledNameAndTheKeyGivenBack) {
  // Fixing the next key makes the full name predictable. Key 0x2a is written in hexadecimal as
  // _k2a, so f becomes f_k2a and ma becomes PrototypeMemberValueArray_k2a.
  manager.nextKey = 0x2a;
  Made made = Make();
  EXPECT_EQ(made.beforeInit, GetParam().beforeInit);
  EXPECT_EQ(made.prototype->GetKey().GetValue(), 0x2au);
  EXPECT_EQ(made.mangled, GetParam().prefix + "_k2a");
  // Destroying the prototype must give its key back to the manager exactly once; the list compared
  // next would show a second return or a wrong key.
  made.prototype.reset();
  EXPECT_EQ(manager.destroyedKeys, std::vector<unsigned>{0x2a});
}

TEST_P(PrototypeKinds, EveryInstanceGetsAnObjectOfItsOwn) {
  Made made = Make();
  Testing::FakeShader shader(&manager);
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    if (auto* parameter = dynamic_cast<IPrototypeParameter*>(made.prototype.get())) {
      // The test owns the created object and deletes it at the end of each round. The second
      // object is thus made after the first is gone, and its name must still be new.
      std::unique_ptr<IParameter> object(parameter->CreateParameter(&shader, nullptr));
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(object->GetName(), GetParam().member);
      // Single and array objects offer GetNameMangled through different classes, so a failed cast
      // to the single one means the array one is tried.
      auto* single = dynamic_cast<ParameterValue*>(object.get());
      names.push_back(single != nullptr ? single->GetNameMangled()
                                        : dynamic_cast<ParameterValueArraySeparate*>(object.get())->GetNameMangled());
    } else {
      auto* member = dynamic_cast<IPrototypeMember*>(made.prototype.get());
      std::unique_ptr<IMember> object(member->CreateMember(&shader, nullptr));
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(object->GetName(), GetParam().member);
      auto* single = dynamic_cast<MemberValueSingleSeparate*>(object.get());
      names.push_back(single != nullptr ? single->GetNameMangled()
                                        : dynamic_cast<MemberValueArraySeparate*>(object.get())->GetNameMangled());
    }
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  // An instance's name extends its prototype's: for f it is f, the prototype's key text and then a
  // second _k part of its own.
  for (const std::string& name : names) EXPECT_EQ(name.rfind(made.mangled + "_k", 0), 0u) << name;
}

TEST_P(PrototypeKinds, ARecordOfAGraphWithoutAnEntryIsNotDestroyed) {
  Made made = Make();
  Testing::RecordingGraph graph(&manager);
  // No reference was acquired for this graph, so the prototype has no entry for it. It must refuse
  // the record and leave it alone, because the unique_ptr still deletes it afterwards.
  auto record = std::make_unique<GraphRecord>(&graph);
  // Clearing here drops whatever was logged while the prototype was made, so the exact comparison
  // below sees only the refusal.
  lines.Clear();
  if (auto* parameter = dynamic_cast<IPrototypeParameter*>(made.prototype.get()))
    EXPECT_FALSE(parameter->DestroyReference(record.get()));
  else
    EXPECT_FALSE(dynamic_cast<IPrototypeMember*>(made.prototype.get())->DestroyReference(record.get()));
  EXPECT_EQ(lines.Lines(IConsole::kDebug), std::vector<std::string>{GetParam().notFound});
}

// The label becomes the suffix of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, PrototypeKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.label); });
