// How a prototype sorts a class's declarations, and the prototypes of inputs
// and members it makes.

#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/MemberValueArraySeparate.h>
#include <Orvex/Effects/MemberValueSingleSeparate.h>
#include <Orvex/Effects/ParameterInterfaceArray.h>
#include <Orvex/Effects/ParameterInterfaceSingle.h>
#include <Orvex/Effects/ParameterValueArraySeparate.h>
#include <Orvex/Effects/PolicyAccessorStorage.h>
#include <Orvex/Effects/PrototypeMemberValueArray.h>
#include <Orvex/Effects/PrototypeMemberValueSingle.h>
#include <Orvex/Effects/PrototypeParameterInterfaceArray.h>
#include <Orvex/Effects/PrototypeParameterInterfaceSingle.h>
#include <Orvex/Effects/PrototypeParameterValueArray.h>
#include <Orvex/Effects/PrototypeParameterValueSingle.h>

#include <string>
#include <vector>

#include "PrototypeFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// The source declares Mixed with one member for nearly every mix of static or not, input or not,
// and value, class or interface type. Plain serves as the class type of p, pa and s_plainDefault.
// The array pa is written without a length, and Twice is static while Shade is not; later tests
// depend on both differences.
const char* const kSurfaces =
    "interface ISurface { vec3 Shade(vec3 p); }\n"
    "class Plain : ISurface { vec3 Shade(vec3 p) { return p; } }\n"
    "class Mixed : ISurface {\n"
    "  coord vec3 P;\n"
    "  normal vec3 N;\n"
    "  output vec4 o_glow;\n"
    "  output vec3 o_depth;\n"
    "  static input float s_f = 1.0;\n"
    "  static input vec3 s_v[2];\n"
    "  static input Plain s_plainDefault;\n"
    "  static float s_m;\n"
    "  static const float s_k = 2.0;\n"
    "  static float s_ma[3];\n"
    "  input float f;\n"
    "  input vec4 va[4];\n"
    "  input ISurface i;\n"
    "  input Plain p;\n"
    "  input ISurface ia[2];\n"
    "  input Plain pa[];\n"
    "  float m;\n"
    "  const int mc = 3;\n"
    "  vec2 ma[2];\n"
    "  vec3 Shade(vec3 q) { return Twice(q.x) * q; }\n"
    "  static float Twice(float x) { return 2.0 * x; }\n"
    "}\n";

// The kinds fall into two groups. The five static ones stand for finished parameters and members
// that the prototype holds itself; the other six stand for prototypes from which each shader
// instance gets its own object. Const has no kind of its own, so s_k counts as a static member and
// mc as a plain one. Values start at 0, which leaves -1 free for "none of these".
enum class Kind {
  kStaticValueSingle,
  kStaticValueArray,
  kStaticInterfaceSingle,
  kStaticMemberSingle,
  kStaticMemberArray,
  kValueSingle,
  kValueArray,
  kInterfaceSingle,
  kInterfaceArray,
  kMemberSingle,
  kMemberArray,
};

struct Case {
  const char* name;
  Kind kind;
};

// An input typed by an interface and one typed by a class share a kind: i and p are both
// kInterfaceSingle, ia and pa both kInterfaceArray. What tells them apart is IsInterface, tested
// further down.
const Case kCases[] = {
    {"s_f", Kind::kStaticValueSingle},
    {"s_v", Kind::kStaticValueArray},
    {"s_plainDefault", Kind::kStaticInterfaceSingle},
    {"s_m", Kind::kStaticMemberSingle},
    {"s_k", Kind::kStaticMemberSingle},
    {"s_ma", Kind::kStaticMemberArray},
    {"f", Kind::kValueSingle},
    {"va", Kind::kValueArray},
    {"i", Kind::kInterfaceSingle},
    {"p", Kind::kInterfaceSingle},
    {"ia", Kind::kInterfaceArray},
    {"pa", Kind::kInterfaceArray},
    {"m", Kind::kMemberSingle},
    {"mc", Kind::kMemberSingle},
    {"ma", Kind::kMemberArray},
};

// What the prototype made for the name, as one of the kinds; -1 when nothing
// or something else.
int KindOf(PrototypeShader* prototype, const std::string& name) {
  // The four lookups run in a fixed order and the first one that finds the name decides. An object
  // of an unexpected class gives -1 at once instead of trying the next lookup, so a declaration
  // filed in the wrong place cannot pass by matching later. Static inputs are found here, as
  // finished parameters.
  if (IParameter* parameter = prototype->GetParameter(name)) {
    if (dynamic_cast<ParameterValueSingleSeparate*>(parameter)) return int(Kind::kStaticValueSingle);
    if (dynamic_cast<ParameterValueArraySeparate*>(parameter)) return int(Kind::kStaticValueArray);
    if (dynamic_cast<ParameterInterfaceSingle*>(parameter)) return int(Kind::kStaticInterfaceSingle);
    return -1;
  }
  if (IMember* member = prototype->GetMember(name)) {
    if (dynamic_cast<MemberValueSingleSeparate*>(member)) return int(Kind::kStaticMemberSingle);
    if (dynamic_cast<MemberValueArraySeparate*>(member)) return int(Kind::kStaticMemberArray);
    return -1;
  }
  // Only names without a static object get this far. The value casts and the interface casts test
  // concrete classes, so their order among themselves does not matter as long as none derives from
  // another.
  if (IPrototypeParameter* parameter = prototype->GetPrototypeParameter(name)) {
    if (dynamic_cast<PrototypeParameterValueSingle*>(parameter)) return int(Kind::kValueSingle);
    if (dynamic_cast<PrototypeParameterValueArray*>(parameter)) return int(Kind::kValueArray);
    if (dynamic_cast<PrototypeParameterInterfaceSingle*>(parameter)) return int(Kind::kInterfaceSingle);
    if (dynamic_cast<PrototypeParameterInterfaceArray*>(parameter)) return int(Kind::kInterfaceArray);
    return -1;
  }
  // A member of neither class falls through to the final -1, as does a name that no lookup knows.
  if (IPrototypeMember* member = prototype->GetPrototypeMember(name)) {
    if (dynamic_cast<PrototypeMemberValueSingle*>(member)) return int(Kind::kMemberSingle);
    if (dynamic_cast<PrototypeMemberValueArray*>(member)) return int(Kind::kMemberArray);
  }
  return -1;
}

class Classify : public PrototypeFixture {
 protected:
  // The base SetUp has to run first, because Add needs an initialised manager. If Mixed cannot be
  // built, the assertion prints the collected messages and the test body is not run, so the tests
  // can use prototype without a null check.
  void SetUp() override {
    PrototypeFixture::SetUp();
    Add("surfaces", kSurfaces);
    Result result;
    prototype = Prototype("Mixed", &result);
    ASSERT_NE(prototype, nullptr) << result.ToString();
  }
  PrototypeShader* prototype = nullptr;
};

// The visitor callbacks note what they are given and return answer, which lets a test choose what
// the visit is told.
struct NamesRecorder {
  std::vector<std::string> names;
  bool answer = true;
  // The comma operator records the name first and then yields answer as the return value.
  bool OnParameter(const std::string& name, IParameter*) { return names.push_back(name), answer; }
  bool OnPrototypeParameter(const std::string& name, IPrototypeParameter*) { return names.push_back(name), answer; }
  // The enum values are written as numbers after the name, so one string comparison checks name,
  // type and transformation together.
  bool OnCoord(TypeSpecifier type, const std::string& name, TransformationCoord transformation) {
    names.push_back(name + ":" + std::to_string(type) + ":" + std::to_string(transformation));
    return answer;
  }
  bool OnOutput(TypeSpecifier type, const std::string& name) {
    names.push_back(name + ":" + std::to_string(type));
    return answer;
  }
};

}  // namespace

TEST_F(Classify, EveryDeclarationBecomesItsKind) {
  for (const Case& c : kCases) EXPECT_EQ(KindOf(prototype, c.name), int(c.kind)) << c.name;
  // Coordinate systems and outputs are not member variables.
  for (const char* name : {"P", "N", "o_glow", "o_depth"}) EXPECT_EQ(KindOf(prototype, name), -1) << name;
  EXPECT_EQ(prototype->GetClassName(), "Mixed");
  EXPECT_EQ(prototype->GetInterfaceName(), "ISurface");
  ASSERT_NE(prototype->GetInterface(), nullptr);
  // Comparing pointers shows that the prototype refers to the same interface object that the
  // manager hands out, not to an equal copy.
  EXPECT_EQ(prototype->GetInterface(), manager.GetPrototypeInterface("ISurface"));
}

TEST_F(Classify, StaticObjectsAreNamedAfterTheClass) {
  // Calling rfind with position 0 can only match at the start, so a result of 0 means "begins
  // with". The text after _k comes from a key and is left unchecked.
  EXPECT_EQ(static_cast<ParameterValueSingleSeparate*>(prototype->GetParameter("s_f"))
                ->GetNameMangled()
                .rfind("Mixed_s_f_k", 0),
            0u);
  EXPECT_EQ(prototype->GetMember("s_m")->GetName(), "s_m");
}

TEST_F(Classify, PrototypesGetKeysInDeclarationOrderAndTheirMangledNames) {
  struct Expected {
    const char* name;
    std::string prefix;
  };
  // The rows must stay in the order of the declarations in Mixed, since the loop expects rising
  // keys. Inputs are mangled from their own name, whereas members use the name of their prototype
  // class, which is why m and mc share a prefix and differ only by key.
  const Expected expected[] = {{"f", "f"},
                               {"va", "va"},
                               {"i", "i"},
                               {"p", "p"},
                               {"ia", "ia"},
                               {"pa", "pa"},
                               {"m", "PrototypeMemberValueSingle"},
                               {"mc", "PrototypeMemberValueSingle"},
                               {"ma", "PrototypeMemberValueArray"}};
  // Starting at 0 means that the first key must be above zero too.
  unsigned previous = 0;
  for (const Expected& e : expected) {
    Key key;
    std::string mangled;
    if (IPrototypeParameter* parameter = prototype->GetPrototypeParameter(e.name)) {
      mangled = parameter->GetNameMangled();
      // The key is reached through two different bases, one for value prototypes and one for
      // interface prototypes, so both casts are tried and the one that fits fills it in.
      if (auto* value = dynamic_cast<PrototypeValueCommon*>(parameter)) key = value->GetKey();
      if (auto* interface = dynamic_cast<PrototypeParameterInterface*>(parameter)) key = interface->GetKey();
      EXPECT_EQ(parameter->GetName(), e.name);
    } else if (IPrototypeMember* member = prototype->GetPrototypeMember(e.name)) {
      mangled = member->GetNameMangled();
      key = dynamic_cast<PrototypeValueCommon*>(member)->GetKey();
      EXPECT_EQ(member->GetName(), e.name);
    }
    // Strictly greater also rules out two prototypes sharing a key.
    EXPECT_GT(key.GetValue(), previous) << e.name;
    previous = key.GetValue();
    EXPECT_EQ(mangled, e.prefix + key.ToString()) << e.name;
  }
}

TEST_F(Classify, TypesAndDeclaredLengthsOfInputPrototypes) {
  EXPECT_EQ(prototype->GetPrototypeParameter("f")->GetType(), kType_Float);
  EXPECT_EQ(prototype->GetPrototypeParameter("va")->GetType(), kType_Vec4);
  EXPECT_EQ(prototype->GetPrototypeMember("ma")->GetType(), kType_Vec2);
  // These casts are unchecked and hold only while the names keep the kinds listed in kCases.
  auto* i = static_cast<PrototypeParameterInterfaceSingle*>(prototype->GetPrototypeParameter("i"));
  auto* p = static_cast<PrototypeParameterInterfaceSingle*>(prototype->GetPrototypeParameter("p"));
  auto* ia = static_cast<PrototypeParameterInterfaceArray*>(prototype->GetPrototypeParameter("ia"));
  auto* pa = static_cast<PrototypeParameterInterfaceArray*>(prototype->GetPrototypeParameter("pa"));
  // An interface input has no value type and reports void; the real type comes from
  // GetTypeInterface or GetTypeClass, depending on IsInterface.
  EXPECT_EQ(i->GetType(), kType_Void);
  EXPECT_TRUE(i->IsInterface());
  EXPECT_EQ(i->GetTypeInterface(), manager.GetPrototypeInterface("ISurface"));
  EXPECT_FALSE(p->IsInterface());
  EXPECT_EQ(p->GetTypeClass(), manager.GetPrototypeShader("Plain", nullptr));
  EXPECT_TRUE(ia->IsInterface());
  EXPECT_EQ(ia->GetLength(), 2);
  EXPECT_FALSE(pa->IsInterface());
  // The declaration pa[] gives no size, which is reported as length 0, while ia[2] reports 2.
  EXPECT_EQ(pa->GetLength(), 0);
}

TEST_F(Classify, VisitsGoInNameOrderAndVisitEverything) {
  NamesRecorder recorder;
  // With every callback answering false, all the names are still recorded and the visit itself
  // returns false. A refusal therefore does not end the visit early; it only shows in the result.
  recorder.answer = false;
  IPrototypeShader::VisitorParameter parameters(&recorder, &NamesRecorder::OnParameter);
  EXPECT_FALSE(prototype->VisitParameters(parameters));
  EXPECT_EQ(recorder.names, (std::vector<std::string>{"s_f", "s_plainDefault", "s_v"}));

  recorder.names.clear();
  PrototypeShader::VisitorPrototypeParameter prototypes(&recorder, &NamesRecorder::OnPrototypeParameter);
  EXPECT_FALSE(prototype->VisitPrototypeParameters(prototypes));
  // The order is that of the sorted names: va is declared second but comes last.
  EXPECT_EQ(recorder.names, (std::vector<std::string>{"f", "i", "ia", "p", "pa", "va"}));

  recorder.names.clear();
  recorder.answer = true;
  IPrototypeShader::VisitorCoord coords(&recorder, &NamesRecorder::OnCoord);
  EXPECT_TRUE(prototype->VisitCoords(coords));
  // N precedes P although P is declared first. Both are vec3, printed as 5; the last number is 1
  // for normal and 0 for coord.
  EXPECT_EQ(recorder.names, (std::vector<std::string>{"N:5:1", "P:5:0"}));

  recorder.names.clear();
  IPrototypeShader::VisitorOutput outputs(&recorder, &NamesRecorder::OnOutput);
  EXPECT_TRUE(prototype->VisitOutputs(outputs));
  EXPECT_EQ(recorder.names, (std::vector<std::string>{"o_depth:5", "o_glow:6"}));
}

TEST_F(Classify, StaticMethodsAreMangledAndOthersUndefined) {
  EXPECT_EQ(prototype->GetStaticMethodNameMangled("Twice"), "Mixed_Twice");
  // A method that exists but is not static gets the same answer as one that does not exist, so
  // callers cannot tell the two apart by this text.
  EXPECT_EQ(prototype->GetStaticMethodNameMangled("Shade"), "Undefined");
  EXPECT_EQ(prototype->GetStaticMethodNameMangled("Absent"), "Undefined");
  EXPECT_EQ(prototype->GetConstructorStatic(), "__ctor_Mixed");
  EXPECT_TRUE(prototype->HasConstructorStatic());
}
