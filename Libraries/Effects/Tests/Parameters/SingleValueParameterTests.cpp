/*
 * Checks a shader parameter that holds one value, from Init to Shutdown. Init reads type and
 * default from a declaration in kLibrary and takes a key for the mangled name. The parameter then
 * declares its uniform, renames its uses in class code, and answers typed Set and Get calls for
 * the type it stores, telling its listeners of a Set. Further cases cover types and initializers
 * that Init refuses, with the lines it adds to a Result and the key it gives back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Orvex/Result.h>
#include <Orvex/Effects/PolicyAccessorStorage.h>
#include <Orvex/Effects/Value.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorDelegates.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "ClassMembers.h"
#include "EffectsFixture.h"
#include "ValueSamples.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Testing::Sample;

namespace {

// m_fBad has an initializer that Init cannot turn into a value, and m_mTwo and m_bPair have types
// it refuses. m_fAmountX in Shade shares the prefix of m_fAmount and must not be renamed with it.
const char kLibrary[] =
    "class C {\n"
    "  input float m_fAmount = 0.5;\n"
    "  input float m_fBad = Foo(1);\n"
    "  input int m_iCount;\n"
    "  input mat2 m_mTwo;\n"
    "  input bvec2 m_bPair;\n"
    "  float Shade(float m_fAmountX) {\n"
    "    float other = m_fAmount * m_fAmountX;\n"
    "    return other + m_fAmount;\n"
    "  }\n"
    "}\n";

using Parameter = ParameterValueSingleSeparate;

// Counts the calls of a parameter's change-value listener.
struct ValueListener {
  int calls = 0;
  bool answer = true;
  // The returned answer reaches the caller of Set, so a test can play a refusing listener by
  // clearing answer.
  bool OnChange(IParameter*) {
    ++calls;
    return answer;
  }
  // Bound to this object's address. A copied ValueListener would carry a delegate that still
  // counts on the original.
  IParameter::Listener delegate{this, &ValueListener::OnChange};
};

class SingleValueParameter : public EffectsFixture {
 protected:
  // Returns the parameter even when Init fails and puts the answer into *ok, so that failure tests
  // can still look at its name and its key. Both result and ok may be null.
  std::unique_ptr<Parameter> Make(const char* member, Result* result = nullptr, bool* ok = nullptr) {
    auto parameter = std::make_unique<Parameter>();
    const bool initialised = parameter->Init(&manager, members.Member(member), std::string(member) + "_k3", result);
    if (ok != nullptr) *ok = initialised;
    return parameter;
  }

  ClassMembers members{kLibrary};
};

TEST_F(SingleValueParameter, NameCarriesBothKeysUntilShutdown) {
  auto parameter = std::make_unique<Parameter>();
  EXPECT_EQ("uninitialized", parameter->GetNameMangled());
  // The key appears in hexadecimal at the end of the name, so 0x1f gives the suffix _k1f after the
  // base that already ends in _k3.
  manager.nextKey = 0x1f;
  ASSERT_TRUE(parameter->Init(&manager, members.Member("m_fAmount"), "m_fAmount_k3", nullptr));
  EXPECT_EQ("m_fAmount_k3_k1f", parameter->GetNameMangled());
  EXPECT_EQ("m_fAmount", parameter->GetName());
  EXPECT_EQ("float", parameter->GetType());
  EXPECT_EQ(kType_Float, parameter->GetTypeSpecifier());
  EXPECT_EQ(IParameter::kClass_Value, parameter->GetClass());
  EXPECT_EQ(1, parameter->GetLength());
  EXPECT_FALSE(parameter->IsArray());
  // Refused although 1 is the current length: this parameter takes no length at all.
  EXPECT_FALSE(parameter->SetLength(1));
  std::string text;
  EXPECT_TRUE(parameter->GetAsString(text));
  EXPECT_EQ("0.5", text);

  parameter->Shutdown();
  parameter->Shutdown();
  EXPECT_EQ("Shutdown", parameter->GetNameMangled());
  // Shutdown ran twice, yet the key was given back once.
  EXPECT_EQ(std::vector<unsigned>{0x1f}, manager.destroyedKeys);
  // The value is gone after Shutdown, so reading and setting both answer false instead of using
  // the old 0.5.
  EXPECT_FALSE(parameter->GetAsString(text));
  EXPECT_FALSE(parameter->Set(1.0f));
}

TEST_F(SingleValueParameter, CollectShaderDeclaresTheUniform) {
  manager.nextKey = 0x1f;
  auto parameter = Make("m_fAmount");
  std::unique_ptr<Module> module(Module::Create());
  ASSERT_TRUE(parameter->CollectShader(module.get()));
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  ASSERT_TRUE(printer.Visit(module.get()));
  EXPECT_NE(std::string::npos, printer.result().find("uniform float m_fAmount_k3_k1f;")) << printer.result();
  // The default does not appear in the shader text; the parameter keeps it as its own value.
  EXPECT_EQ(std::string::npos, printer.result().find("0.5")) << printer.result();
}

// Runs each visitor it is handed over the whole library and collects the
// identifiers of the variables afterwards.
struct ApplyToModule {
  // Has to be set before Run is called, as it has no default.
  Module* module;
  int calls = 0;
  bool Run(Class kind, Visitor* visitor) {
    ++calls;
    EXPECT_EQ(kClass_Variable, kind);
    return module->AcceptVisitor(visitor);
  }
  std::vector<std::string> identifiers;
  bool Collect(const Variable* variable, TParentSyntaxConst<Expression>*) {
    identifiers.push_back(variable->GetIdentifier()->GetString());
    return true;
  }
};

TEST_F(SingleValueParameter, RewriteRenamesEveryReferenceAndNothingElse) {
  manager.nextKey = 0x1f;
  auto parameter = Make("m_fAmount");
  ApplyToModule apply;
  apply.module = members.module.get();
  ApplyVisitorDelegate delegate(&apply, &ApplyToModule::Run);
  ASSERT_TRUE(parameter->VisitTransformations(delegate));
  // A single visitor pass over variables does the whole rename.
  EXPECT_EQ(1, apply.calls);

  TVisitorSyntaxConstDelegate<Variable, TParentSyntaxConst<Expression>> collect(
      fastdelegate::MakeDelegate(&apply, &ApplyToModule::Collect));
  const Module* library = members.module.get();
  library->AcceptVisitor(&collect);
  // The method's two uses among its other names.
  const std::vector<std::string> expected = {"m_fAmount_k3_k1f", "m_fAmountX", "other", "m_fAmount_k3_k1f"};
  EXPECT_EQ(expected, apply.identifiers);
  // The rewrite changes uses in the method and leaves the declaration's identifier alone, so the
  // member can still be found by its source name.
  EXPECT_EQ("m_fAmount", members.Member("m_fAmount")->GetIdentifier()->GetString());
}


// Every typed form of one value type against a parameter: the answers of
// Set(v), Set(v, 0), Get(out), Get(out, 0) and whether Get gave v back; the
// array form and an index past the element always answer false.
struct Probe {
  // run hides the value type behind one signature, which lets probes of different types share a
  // vector.
  const char* name;
  TypeSpecifier type;
  std::function<std::vector<bool>(IParameter&)> run;
};

template <class T>
Probe MakeProbe(const char* name) {
  // Both Set calls come before the Get calls, because Get is expected to return the value just
  // set. For a refused type the outputs keep T{}, and the last answer is then false only if the
  // sample differs from T{}.
  return Probe{name, ValueTraits<T>::kTypeSpecifier, [](IParameter& p) {
                 const T value = Sample<T>();
                 T out{}, outIndexed{};
                 EXPECT_FALSE(p.Set(&value, 1));
                 EXPECT_FALSE(p.Set(value, 1));
                 const bool set = p.Set(value);
                 const bool setIndexed = p.Set(value, 0);
                 const bool get = p.Get(out);
                 const bool getIndexed = p.Get(outIndexed, 0);
                 return std::vector<bool>{set, setIndexed, get, getIndexed, out == value && outIndexed == value};
               }};
}

const std::vector<Probe>& Probes() {
  // The macro list makes one probe for each supported value type, with the type's spelling as its
  // name. The vector is built on first use and shared by the test cases.
  static const std::vector<Probe> probes = {
#define ORVEX_TEST_PROBE(T, P) MakeProbe<T>(#T),
      ORVEX_EFFECTS_VALUE_TYPES(ORVEX_TEST_PROBE)
#undef ORVEX_TEST_PROBE
  };
  return probes;
}

// storedAs can differ from the declaration: sampler3D and samplerCube are both stored as
// kType_Sampler2D and answer to that type's probe.
struct DeclaredType {
  const char* declaration;
  TypeSpecifier storedAs;
};

void PrintTo(const DeclaredType& c, std::ostream* os) { *os << c.declaration; }

class SingleValueTypedAccess : public EffectsFixture, public ::testing::WithParamInterface<DeclaredType> {};

TEST_P(SingleValueTypedAccess, OnlyTheDeclaredTypeIsAnswered) {
  ClassMembers members(std::string("class C { input ") + GetParam().declaration + " m_v; }\n");
  Parameter parameter;
  ASSERT_TRUE(parameter.Init(&manager, members.Member("m_v"), "m_v", nullptr));
  ValueListener listener;
  parameter.AddListenerChangeValue(listener.delegate);
  int expectedCalls = 0;
  for (const Probe& probe : Probes()) {
    SCOPED_TRACE(probe.name);
    const bool own = probe.type == GetParam().storedAs;
    // Five copies of own: the declared type has to answer true throughout, and another type false
    // throughout.
    EXPECT_EQ(std::vector<bool>(5, own), probe.run(parameter));
    // The matching probe calls Set twice with the same value and both calls are announced, so
    // setting an equal value still notifies. Refused types add nothing.
    expectedCalls += own ? 2 : 0;
  }
  EXPECT_EQ(expectedCalls, listener.calls);
  // Shaders and strings are not among the probes, and a single value parameter refuses them
  // whatever its declared type.
  IShader* shader = nullptr;
  EXPECT_FALSE(parameter.Set(shader));
  EXPECT_FALSE(parameter.Get(shader));
  std::string text;
  EXPECT_FALSE(parameter.Set(text));
  EXPECT_FALSE(parameter.Get(text));
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, SingleValueTypedAccess,
    ::testing::Values(DeclaredType{"float", kType_Float}, DeclaredType{"int", kType_Int},
                      DeclaredType{"bool", kType_Bool}, DeclaredType{"vec2", kType_Vec2},
                      DeclaredType{"vec3", kType_Vec3}, DeclaredType{"vec4", kType_Vec4},
                      DeclaredType{"ivec2", kType_IVec2}, DeclaredType{"ivec3", kType_IVec3},
                      DeclaredType{"ivec4", kType_IVec4}, DeclaredType{"mat3", kType_Mat3},
                      DeclaredType{"mat4", kType_Mat4}, DeclaredType{"sampler2D", kType_Sampler2D},
                      DeclaredType{"sampler3D", kType_Sampler2D}, DeclaredType{"samplerCube", kType_Sampler2D},
                      DeclaredType{"primitive", kType_Primitive}),
    [](const ::testing::TestParamInfo<DeclaredType>& info) { return std::string(info.param.declaration); });

TEST_F(SingleValueParameter, ValueStaysWhenAListenerRefuses) {
  auto parameter = Make("m_iCount");
  ValueListener listener;
  listener.answer = false;
  parameter->AddListenerChangeValue(listener.delegate);
  parameter->AddListenerChangeValue(listener.delegate);
  EXPECT_FALSE(parameter->Set(4));
  // The listener was added twice but is called once, and the single removal further down is enough
  // to silence it.
  EXPECT_EQ(1, listener.calls);
  int value = 0;
  EXPECT_TRUE(parameter->Get(value));
  // A refusing listener makes Set answer false but does not undo it: the new value 4 is already
  // stored.
  EXPECT_EQ(4, value);

  // A float does not fit the int parameter and is refused before listeners are told, so the count
  // stays at 1.
  EXPECT_FALSE(parameter->Set(1.5f));
  EXPECT_EQ(1, listener.calls);
  EXPECT_TRUE(parameter->RemoveListenerChangeValue(listener.delegate));
  EXPECT_TRUE(parameter->Set(5));
  EXPECT_EQ(1, listener.calls);
  // Structure listeners are accepted and never kept.
  EXPECT_TRUE(parameter->AddListenerChangeStructure(listener.delegate));
  EXPECT_TRUE(parameter->Set(6));
  EXPECT_EQ(1, listener.calls);
}

// resultTail lists the last lines Init should add to the Result, and nameAfter is only the
// beginning of the expected name, since the key that follows is not fixed here.
struct InitFailure {
  const char* member;
  bool withResult;
  std::vector<std::string> resultTail;
  const char* nameAfter;
};

void PrintTo(const InitFailure& c, std::ostream* os) { *os << c.member << (c.withResult ? " with result" : ""); }

class SingleValueInitFailure : public SingleValueParameter, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(SingleValueInitFailure, FailsAndReportsOnlyAFailedInitializer) {
  Result result;
  // Stands for output of an earlier step; Init may append to it but must not remove or replace it.
  result.Add("earlier");
  bool ok = true;
  auto parameter = Make(GetParam().member, GetParam().withResult ? &result : nullptr, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetParam().nameAfter, parameter->GetNameMangled().substr(0, std::string(GetParam().nameAfter).size()));
  // Also guards the iterator arithmetic below, which would otherwise start before the first line.
  ASSERT_GE(result.GetNumLines(), 1u + GetParam().resultTail.size());
  EXPECT_EQ("earlier", result.GetLine(0));
  const std::vector<std::string> tail(result.GetLines().end() - GetParam().resultTail.size(), result.GetLines().end());
  EXPECT_EQ(GetParam().resultTail, tail);
  if (!GetParam().withResult || GetParam().resultTail.empty()) {
    EXPECT_EQ(1u, result.GetNumLines());
  }
  // An unsupported type has already shut the parameter down inside Init, while a bad initializer
  // leaves it holding its name. In both cases the key must have been given back exactly once after
  // destruction.
  parameter.reset();
  EXPECT_EQ(1u, manager.destroyedKeys.size());
}

// An unsupported type adds no line even when a Result is passed. The failed initializer adds two,
// and without a Result it fails silently.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleValueInitFailure,
    ::testing::Values(InitFailure{"m_mTwo", true, {}, "Shutdown"}, InitFailure{"m_bPair", true, {}, "Shutdown"},
                      InitFailure{"m_fBad", true, {"Initializer", "m_fBad"}, "m_fBad_k3_k"},
                      InitFailure{"m_fBad", false, {}, "m_fBad_k3_k"}),
    [](const ::testing::TestParamInfo<InitFailure>& info) {
      // Skips the "m_" of the member name. The suffix keeps the two m_fBad cases apart, since
      // gtest needs unique names.
      return std::string(info.param.member + 2) + (info.param.withResult ? "WithResult" : "WithoutResult");
    });

TEST_F(SingleValueParameter, AnswersWithoutOwnState) {
  auto parameter = Make("m_fAmount");
  EXPECT_TRUE(parameter->IsComplete());
  // Still false here, although the value is the declared default and nothing has been set.
  EXPECT_FALSE(parameter->IsDefault());
  EXPECT_FALSE(parameter->IsDefault(0));
  EXPECT_FALSE(parameter->IsResizable());
  EXPECT_TRUE(parameter->CollectConstructor(nullptr));
  EXPECT_TRUE(parameter->DestroyReference(nullptr));
  // No record per graph is made for this parameter, which is why DestroyReference accepts null
  // above.
  EXPECT_EQ(nullptr, parameter->CreateReference(nullptr));
}

}  // namespace
