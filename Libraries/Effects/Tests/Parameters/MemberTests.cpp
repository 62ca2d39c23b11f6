/*
 * Checks how single and array members of a shader class turn into shader code. A member is
 * initialized from a declaration in kLibrary, takes a key from the manager for its mangled name,
 * and then declares its global, assigns its initializer in a constructor body and renames its uses
 * in class code. The helpers run one of these steps on a fresh module and return the printed text,
 * which the tests search. Other tests cover where an array's length comes from, when it may
 * change, and how keys are given back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <Orvex/Effects/MemberValueArraySeparate.h>
#include <Orvex/Effects/MemberValueSingleSeparate.h>

#include "ClassCode.h"
#include "ClassMembers.h"
#include "EventCounter.h"
#include "EffectsFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;

namespace {

// The arrays differ in how their length is stated: by a declared size, by the arguments of an
// array constructor, or not at all. m_aSizedCall names size 5 but passes two values, and m_aScalar
// and m_aVector have initializers that are no array constructors.
const char kLibrary[] =
    "class C {\n"
    "  const float m_fScale = 2.0;\n"
    "  float m_fPlain;\n"
    "  vec3 m_vStart = vec3(0.25, 0.5, 1.0);\n"
    "  float m_aFour[4];\n"
    "  const float m_aFixed[2];\n"
    "  float m_aZero[0];\n"
    "  float m_aOne[1];\n"
    "  float m_aNone[];\n"
    "  float m_aThree[] = float[](1.0, 2.0, 3.0);\n"
    "  float m_aSizedCall[] = float[5](1.0, 2.0);\n"
    "  float m_aScalar[] = 3.0;\n"
    "  float m_aVector[] = vec2(1.0, 2.0);\n"
    "}\n";

// m_aNone_other and other.length are near misses: one shares the member's prefix, the other its
// length field, and both have to survive the rewrite unchanged.
const char kReads[] =
    "float Read(int i) { return m_aNone[i] + float(m_aNone.length) + m_aNone_other[i] + float(other.length); }\n";
const char kBadField[] = "float Bad() { return float(m_aNone.size); }\n";
const char kPlainReads[] = "float Read() { return m_fPlain + m_fPlainer; }\n";

class MemberTest : public EffectsFixture {
 protected:
  void SetUp() override {
    EffectsFixture::SetUp();
    // The first Init in a test takes key 9 and later ones 10, 11 and so on. Names print the key in
    // hexadecimal, so these appear as _k9, _ka and _kb, and the expected names depend on the order
    // in which a test makes its members.
    manager.nextKey = 9;
  }
  // A failed Init is recorded but the member is still returned, so tests that expect Init to fail
  // construct their member directly instead.
  template <class Member>
  std::unique_ptr<Member> Make(const char* name, const char* mangledBase = "PrototypeMemberValueArray_k5") {
    auto member = std::make_unique<Member>();
    EXPECT_TRUE(member->Init(&manager, members.Member(name), mangledBase, nullptr)) << name;
    return member;
  }
  // The member's declarations, printed.
  static std::string Declared(IMember& member) {
    // A new module for each call lets a test print the same member again, as the failure messages
    // do, without collecting declarations twice into one module.
    std::unique_ptr<Module> module(Module::Create());
    EXPECT_TRUE(member.CollectShader(module.get()));
    return PrintedModule(module.get());
  }
  // A constructor function whose body the member fills, printed.
  static std::string Constructed(IMember& member, bool expected = true) {
    // The body starts out empty, so a mangled name in the printed text can only come from
    // CollectConstructor. Its answer is checked here against expected; callers check the text.
    std::unique_ptr<Module> module(Module::Create());
    ParseClassCode(module.get(), "void Construct() { }\n");
    FunctionDefinition* function = module->GetFunctionDefinition("Construct");
    EXPECT_EQ(expected, member.CollectConstructor(function->GetCompoundStatement()));
    return PrintedModule(module.get());
  }
  // Class code rewritten by the member, printed; *ok gets the rewrite's answer.
  static std::string Rewritten(IMember& member, const char* text, bool* ok) {
    std::unique_ptr<Module> module(Module::Create());
    ParseClassCode(module.get(), text);
    ApplyToModule apply(module.get());
    *ok = member.VisitTransformations(apply.delegate);
    return PrintedModule(module.get());
  }

  ClassMembers members{kLibrary};
};

TEST_F(MemberTest, SingleMembersDeclareTheirGlobalAndAssignTheirInitializer) {
  auto scale = Make<MemberValueSingleSeparate>("m_fScale", "m_fScale_k2");
  EXPECT_EQ("m_fScale_k2_k9", scale->GetNameMangled());
  EXPECT_EQ("float", scale->GetType());
  EXPECT_EQ("m_fScale", scale->GetName());
  // A const member is declared as a mutable uniform, while the plain member below becomes an
  // ordinary global without the uniform qualifier.
  EXPECT_NE(std::string::npos, Declared(*scale).find("mutable uniform float m_fScale_k2_k9;")) << Declared(*scale);
  EXPECT_NE(std::string::npos, Constructed(*scale).find("m_fScale_k2_k9 = 2.0;")) << Constructed(*scale);

  auto plain = Make<MemberValueSingleSeparate>("m_fPlain", "m_fPlain_k2");
  const std::string declared = Declared(*plain);
  EXPECT_NE(std::string::npos, declared.find("float m_fPlain_k2_ka;")) << declared;
  EXPECT_EQ(std::string::npos, declared.find("uniform")) << declared;
  // Without an initializer there is no assignment, so the name does not occur in the constructor
  // at all.
  EXPECT_EQ(std::string::npos, Constructed(*plain).find("m_fPlain_k2_ka")) << Constructed(*plain);

  auto start = Make<MemberValueSingleSeparate>("m_vStart", "m_vStart_k2");
  EXPECT_NE(std::string::npos, Constructed(*start).find("m_vStart_k2_kb = vec3(0.25, 0.5, 1.0);")) << Constructed(*start);
}

TEST_F(MemberTest, SingleMembersRenameWholeIdentifiersAndTakeOnlyLengthOne) {
  auto plain = Make<MemberValueSingleSeparate>("m_fPlain", "m_fPlain_k2");
  bool ok = false;
  const std::string rewritten = Rewritten(*plain, kPlainReads, &ok);
  EXPECT_TRUE(ok);
  // m_fPlainer begins with the member's name but stays as it is, since whole identifiers are
  // compared. The parentheses come from the printer.
  EXPECT_NE(std::string::npos, rewritten.find("return (m_fPlain_k2_k9+m_fPlainer);")) << rewritten;

  EXPECT_FALSE(plain->IsArray());
  EXPECT_FALSE(plain->IsResizable());
  // Length 1 is what a single member already has, so it is accepted as no change; 2 is refused and
  // the length stays 1.
  EXPECT_TRUE(plain->SetLength(1));
  EXPECT_FALSE(plain->SetLength(2));
  EXPECT_EQ(1, plain->GetLength());
}

TEST_F(MemberTest, ShutdownGivesTheKeyBackAndLeavesNothingToDeclare) {
  MemberValueSingleSeparate single;
  // Until Init the names are fixed placeholder words, and the two member classes use different
  // ones.
  EXPECT_EQ("Constructed", single.GetNameMangled());
  MemberValueArraySeparate array;
  EXPECT_EQ("Constructor", array.GetNameMangled());
  EXPECT_EQ("Constructor", array.GetNameLengthMangled());
  EXPECT_TRUE(array.IsResizable());

  ASSERT_TRUE(single.Init(&manager, members.Member("m_fPlain"), "m_fPlain", nullptr));
  ASSERT_TRUE(array.Init(&manager, members.Member("m_aFour"), "m_aFour", nullptr));
  // A second Init gives the first key back before taking another.
  ASSERT_TRUE(array.Init(&manager, members.Member("m_aThree"), "m_aThree", nullptr));
  EXPECT_EQ(3, array.GetLength());
  // single took key 9 and array key 10. The second Init of array returned 10 and took 11.
  EXPECT_EQ((std::vector<unsigned>{10}), manager.destroyedKeys);
  single.Shutdown();
  array.Shutdown();
  // The list grows in the order of the Shutdown calls: 9 from single, then 11 from array.
  EXPECT_EQ((std::vector<unsigned>{10, 9, 11}), manager.destroyedKeys);
  EXPECT_EQ("Shutdown", single.GetNameMangled());
  EXPECT_EQ(0, array.GetLength());
  // Collects the expressions of failed assertions so they can be compared. Each of the two calls
  // below asserts once and then answers false.
  AssertRecorder asserts;
  std::unique_ptr<Module> module(Module::Create());
  EXPECT_FALSE(single.CollectShader(module.get()));
  EXPECT_FALSE(array.CollectShader(module.get()));
  EXPECT_EQ((Lines{"_pAccess != NULL", "_pAccess != NULL"}), asserts.expressions);
  // A repeated Shutdown must not return the key again, so the count stays at three.
  single.Shutdown();
  EXPECT_EQ(3u, manager.destroyedKeys.size());
}

TEST_F(MemberTest, ArrayMembersDeclareOneElementAtLeastAndTheirLengthUniform) {
  auto three = Make<MemberValueArraySeparate>("m_aThree");
  const std::string declared = Declared(*three);
  EXPECT_NE(std::string::npos, declared.find("float PrototypeMemberValueArray_k5_k9[3];")) << declared;
  EXPECT_NE(std::string::npos, declared.find("uniform int PrototypeMemberValueArray_k5_k9Length;")) << declared;
  EXPECT_EQ("PrototypeMemberValueArray_k5_k9Length", three->GetNameLengthMangled());
  EXPECT_EQ(kType_Float, three->GetTypeSpecifier());

  // Length 0 is still declared with one element and so looks just like length 1. GetLength keeps
  // answering 0 for such a member.
  EXPECT_NE(std::string::npos, Declared(*Make<MemberValueArraySeparate>("m_aZero")).find("float PrototypeMemberValueArray_k5_ka[1];"));
  EXPECT_NE(std::string::npos, Declared(*Make<MemberValueArraySeparate>("m_aOne")).find("float PrototypeMemberValueArray_k5_kb[1];"));
  // The fourth member made here has key 12, printed as _kc. Its const qualifier gives a mutable
  // uniform, as with single members.
  const std::string fixed = Declared(*Make<MemberValueArraySeparate>("m_aFixed"));
  EXPECT_NE(std::string::npos, fixed.find("mutable uniform float PrototypeMemberValueArray_k5_kc[2];")) << fixed;
}

// length and resizable matter only when initialized is true, because the test returns early after
// an expected refusal.
struct ArrayLengthCase {
  const char* name;
  const char* member;
  bool initialized;
  int length;
  bool resizable;
};

// gtest finds this by overload and prints the case name in failure messages instead of the raw
// bytes of the struct.
void PrintTo(const ArrayLengthCase& c, std::ostream* os) { *os << c.name; }

class ArrayMemberLength : public MemberTest, public ::testing::WithParamInterface<ArrayLengthCase> {};

TEST_P(ArrayMemberLength, ComesFromTheDeclarationTheConstructorOrNothing) {
  const ArrayLengthCase& c = GetParam();
  MemberValueArraySeparate member;
  EXPECT_EQ(c.initialized, member.Init(&manager, members.Member(c.member), "m", nullptr));
  if (!c.initialized) return;
  EXPECT_EQ(c.length, member.GetLength());
  EXPECT_EQ(c.resizable, member.IsResizable());
  EXPECT_TRUE(member.IsArray());
}

// The length is the declared size or else the number of constructor arguments, so float[5](1.0,
// 2.0) gives 2. Only a member with neither is resizable; a declared zero is as fixed as a declared
// four. The case names become part of the test names and have to be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayMemberLength,
    ::testing::Values(ArrayLengthCase{"Declared", "m_aFour", true, 4, false},
                      ArrayLengthCase{"DeclaredZero", "m_aZero", true, 0, false},
                      ArrayLengthCase{"ArrayConstructor", "m_aThree", true, 3, false},
                      ArrayLengthCase{"ConstructorSizeIgnored", "m_aSizedCall", true, 2, false},
                      ArrayLengthCase{"None", "m_aNone", true, 0, true},
                      ArrayLengthCase{"ScalarInitializer", "m_aScalar", false, 0, false},
                      ArrayLengthCase{"VectorConstructor", "m_aVector", false, 0, false}),
    [](const ::testing::TestParamInfo<ArrayLengthCase>& info) { return std::string(info.param.name); });

TEST_F(MemberTest, ADeclaredLengthThatIsNoIntConstantIsAssertedAndRefused) {
  VariableDeclaration* four = members.Member("m_aFour");
  // Swaps the constant 4 in the parsed tree for a variable N, so Init meets a length expression of
  // another class. The tree belongs to this test's fixture, so other tests still see the 4.
  four->GetType()->SetLength(members.module->CreateVariable(members.module->CreateString("N")));
  AssertRecorder asserts;
  MemberValueArraySeparate member;
  EXPECT_FALSE(member.Init(&manager, four, "m", nullptr));
  EXPECT_EQ(Lines{"kClass_IntConstant == pExpressionLength->GetClass()"}, asserts.expressions);
}

// events counts the listener calls for one SetLength, and messages holds the exact debug lines
// expected from it.
struct SetLengthCase {
  const char* name;
  const char* member;
  int length;
  bool ok;
  int lengthAfter;
  int events;
  Lines messages;
};

void PrintTo(const SetLengthCase& c, std::ostream* os) { *os << c.name; }

class ArrayMemberSetLength : public MemberTest, public ::testing::WithParamInterface<SetLengthCase> {};

TEST_P(ArrayMemberSetLength, ChangesOnlyAResizableMemberToALengthOfZeroOrMore) {
  const SetLengthCase& c = GetParam();
  auto member = Make<MemberValueArraySeparate>(c.member);
  EventCounter<IMember> events;
  member->AddListenerChangeLength(events.delegate);
  // Making the member may have logged lines already; only those of SetLength are to be compared.
  lines.Clear();
  EXPECT_EQ(c.ok, member->SetLength(c.length));
  EXPECT_EQ(c.lengthAfter, member->GetLength());
  EXPECT_EQ(c.events, events.count);
  EXPECT_EQ(c.messages, lines.Lines(IConsole::kDebug));
  // The declared size follows the length but never drops below one: 3 gives [3], while 0 gives
  // [1].
  const std::string declared = "float PrototypeMemberValueArray_k5_k9[" + std::to_string(std::max(c.lengthAfter, 1)) + "];";
  EXPECT_NE(std::string::npos, Declared(*member).find(declared)) << Declared(*member);
}

// A member's own length is accepted even when it is fixed, and raises no event. Another length is
// refused for a fixed member, and a negative one for a resizable member, each with its own message
// and with the old length kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayMemberSetLength,
    ::testing::Values(
        SetLengthCase{"FixedToAnother", "m_aFour", 5, false, 4, 0, {"MemberValueArraySeparate::SetLength Not Resizable\n"}},
        SetLengthCase{"FixedToItsOwn", "m_aFour", 4, true, 4, 0, {}},
        SetLengthCase{"ResizableGrows", "m_aNone", 3, true, 3, 1, {}},
        SetLengthCase{"ResizableToItsOwn", "m_aNone", 0, true, 0, 0, {}},
        SetLengthCase{"ResizableToNegative", "m_aNone", -1, false, 0, 0,
                      {"MemberValueArraySeparate::SetLength Negative Length\n"}}),
    [](const ::testing::TestParamInfo<SetLengthCase>& info) { return std::string(info.param.name); });

TEST_F(MemberTest, ArrayConstructorIsAssignedElementByElement) {
  auto three = Make<MemberValueArraySeparate>("m_aThree");
  const std::string constructed = Constructed(*three);
  // Each constructor argument becomes an assignment of its own, in index order, so three values
  // give elements 0 to 2.
  EXPECT_NE(std::string::npos,
            constructed.find("PrototypeMemberValueArray_k5_k9[0] = 1.0;\n\tPrototypeMemberValueArray_k5_k9[1] = 2.0;\n"
                             "\tPrototypeMemberValueArray_k5_k9[2] = 3.0;\n"))
      << constructed;

  // Nothing to assign without an initializer.
  auto none = Make<MemberValueArraySeparate>("m_aNone");
  EXPECT_EQ(std::string::npos, Constructed(*none).find("PrototypeMemberValueArray_k5_ka")) << Constructed(*none);
}

TEST_F(MemberTest, ArrayConstructorOfAnotherLengthIsRefused) {
  // A declared length that the constructor does not fill.
  ClassMembers mismatched("class C { float m_a[4] = float[](1.0, 2.0); float m_b[2] = 1.0; }\n");
  // m_a declares four elements but gets two, and m_b initializes an array from a scalar. Init
  // accepts both because the declared size settles the length; the mismatch comes up only in
  // CollectConstructor, which answers false and leaves no partial assignments behind.
  for (const char* name : {"m_a", "m_b"}) {
    MemberValueArraySeparate member;
    ASSERT_TRUE(member.Init(&manager, mismatched.Member(name), name, nullptr));
    const std::string constructed = Constructed(member, false);
    EXPECT_EQ(std::string::npos, constructed.find(name)) << constructed;
  }
}

TEST_F(MemberTest, ArrayReadsAndTheLengthAreRewritten) {
  auto none = Make<MemberValueArraySeparate>("m_aNone");
  bool ok = false;
  const std::string rewritten = Rewritten(*none, kReads, &ok);
  EXPECT_TRUE(ok);
  // The member's name is replaced where it is indexed, with the index kept, and m_aNone.length as
  // a whole becomes the length uniform.
  EXPECT_NE(std::string::npos,
            rewritten.find("return (((PrototypeMemberValueArray_k5_k9[i]+float(PrototypeMemberValueArray_k5_k9Length))"
                           "+m_aNone_other[i])+float(other.length));"))
      << rewritten;

  lines.Clear();
  Rewritten(*none, kBadField, &ok);
  // length is the field an array member knows how to rewrite; size makes the whole rewrite fail
  // with the message below.
  EXPECT_FALSE(ok);
  EXPECT_EQ(Lines{"MemberValueArraySeparate::VisitTransformations Field\n"}, lines.Lines(IConsole::kDebug));
}

}  // namespace
