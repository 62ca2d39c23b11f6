/*
 * Follows array parameters from the class member that declares them to the uniforms a primitive
 * receives. Make builds a parameter from a member of the sample class, and Generated puts its
 * declarations into a module and lets it rewrite functions parsed into that module. Tests that
 * need a program link the module and apply a record created by the parameter to primitives.
 * Changes of length, typed access and refused declarations are checked on the parameter itself.
 * Mangled names contain a key handed out by the manager, so the order in which a test makes its
 * parameters matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <Orvex/IQVBuffer.h>
#include <Orvex/Effects/IStorage.h>
#include <Orvex/Effects/ParameterValueArraySeparate.h>
#include <Orvex/Effects/ReferenceParameterValueArraySeparate.h>
#include <Orvex/Effects/ValueBuffer.h>

#include "ClassMembers.h"
#include "StandInFixture.h"
#include "Support/RecordingGraph.h"
#include "ValueSamples.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Testing::Sample;
using Lines = std::vector<std::string>;

namespace {

// A size in the brackets gives a fixed array, and empty brackets a resizable one. A resizable
// array without an initializer starts at length 0, and one with a constructed list starts at the
// list's length, which is 3 for m_aCounts. The initializer of m_aUnfilled is a call that cannot be
// evaluated to a value, which is what the failing growth case needs.
const char kLibrary[] =
    "class C {\n"
    "  input float m_aWeights[8];\n"
    "  input float m_aOpen[];\n"
    "  input mat4 m_aMatrices[];\n"
    "  input float m_aHalf[] = 0.5;\n"
    "  input int m_aCounts[] = int[](1, 2, 3);\n"
    "  input vec2 m_aPairs[] = vec2[](vec2(1.5, 2.5));\n"
    "  input float m_aRamp[1000];\n"
    "  input float m_aUnfilled[] = sin(1.0);\n"
    "}\n";

// Reads every element form of m_aWeights; a second function selects a field
// that arrays do not have.
const char kReads[] = "float Read(int i) { return m_aWeights[i + 1] + float(m_aWeights.length) + m_aWeights_other[i]; }\n";
// Leaves out m_aWeights_other, which nothing declares, so that this text can be linked into a
// program.
const char kReadsDeclared[] = "float Read(int i) { return m_aWeights[i + 1] + float(m_aWeights.length); }\n";
const char kBadField[] = "float Bad() { return m_aWeights.size; }\n";

// The parameter with its protected steps in reach: the texture kind.
class ArrayParameter : public ParameterValueArraySeparate {
 public:
  // Init has already built a storage, so that one is shut down before the texture storage and its
  // access object take its place. Both get the same type, length and resizability and therefore
  // agree with each other; if the storage fails, the access object is not attempted.
  bool MakeTextureKind() {
    _ShutdownStorage();
    _bUniformBlock = false;
    return _InitStorageTexture(_pMgrEffects, GetTypeSpecifier(), _iLength, _bResizable) &&
           _InitAccessTexture(GetTypeSpecifier(), _iLength, _bResizable);
  }
  // Null means either that there is no storage or that the storage holds something other than a
  // value buffer.
  IValueBuffer* Buffer() { return _pStorage != nullptr ? dynamic_cast<IValueBuffer*>(_pStorage->GetValue()) : nullptr; }
  // Gives -1 for a missing storage, to tell it from a storage of length 0.
  int StorageLength() const { return _pStorage != nullptr ? _pStorage->GetLength() : -1; }
};

// Counts the parameter's length and structure events.
struct Events {
  int length = 0;
  int structure = 0;
  bool OnLength(IParameter*) { return ++length, true; }
  bool OnStructure(IParameter*) { return ++structure, true; }
  // The delegates are bound to this object's address, so an Events must not be copied once it is
  // in use: the copy's delegates would still count into the original.
  IParameter::Listener lengthDelegate{this, &Events::OnLength};
  IParameter::Listener structureDelegate{this, &Events::OnStructure};
  void Listen(ParameterValueArray& parameter) {
    parameter.AddListenerChangeLength(lengthDelegate);
    parameter.AddListenerChangeStructure(structureDelegate);
  }
};

// Runs each visitor it is handed over the module.
struct ApplyToModule {
  Module* module;
  bool Run(Class, Visitor* visitor) { return module->AcceptVisitor(visitor); }
};

class ArrayParameterTest : public StandInFixture {
 protected:
  void SetUp() override {
    StandInFixture::SetUp();
    // Fixes the key of the first parameter a test makes, which gives its name the ending _k1f. The
    // next one gets 0x20 and ends in _k20, so swapping two Make calls changes the expected names.
    // It is set after the base class has done its own set-up.
    manager.nextKey = 0x1f;
  }
  std::unique_ptr<ArrayParameter> Make(const char* member) {
    auto parameter = std::make_unique<ArrayParameter>();
    // The name passed in already ends in _k3, and the manager's key is added behind it: m_aWeights
    // becomes m_aWeights_k3_k1f. A failure is reported with the member's name, but the parameter
    // is still returned.
    EXPECT_TRUE(parameter->Init(&manager, members.Member(member), std::string(member) + "_k3", nullptr)) << member;
    return parameter;
  }
  // The parameter's declarations and the functions in text, rewritten by it.
  std::unique_ptr<Module> Generated(ArrayParameter& parameter, const char* text, bool* rewritten = nullptr) {
    std::unique_ptr<Module> module(Module::Create());
    EXPECT_TRUE(parameter.CollectShader(module.get()));
    std::vector<std::string> errors;
    static const std::string sourceName = "<reads>";
    // The text goes into the module that already holds the declarations, and it must be parsed
    // before the parameter's visitors run, or they would find no reads to rewrite.
    EXPECT_TRUE(QvslParser::Parse(module.get(), errors, sourceName, text, 0));
    ApplyToModule apply{module.get()};
    ApplyVisitorDelegate delegate(&apply, &ApplyToModule::Run);
    const bool ok = parameter.VisitTransformations(delegate);
    // A caller that passes rewritten judges the outcome itself; without it, a failed rewrite fails
    // the test.
    if (rewritten != nullptr) *rewritten = ok;
    else EXPECT_TRUE(ok);
    return module;
  }
  static std::string Printed(Module* module) {
    VisitorPrintQvsl printer(nullptr, nullptr, false);
    EXPECT_TRUE(printer.Visit(module));
    return printer.result();
  }

  ClassMembers members{kLibrary};
  Testing::RecordingGraph graph{&manager};
};

TEST_F(ArrayParameterTest, SizeOrInitializerGivesLengthKindAndNames) {
  auto fixed = Make("m_aWeights");
  EXPECT_EQ("m_aWeights_k3_k1f", fixed->GetNameMangled());
  EXPECT_EQ("m_aWeights_k3_k1fLength", fixed->GetNameLengthMangled());
  EXPECT_EQ(8, fixed->GetLength());
  EXPECT_FALSE(fixed->IsResizable());
  EXPECT_TRUE(fixed->UsesUniformBlock());
  EXPECT_EQ("float", fixed->GetType());
  ASSERT_NE(nullptr, fixed->Buffer());
  EXPECT_NE(nullptr, fixed->Buffer()->GetBuffer());

  auto counts = Make("m_aCounts");
  EXPECT_EQ(3, counts->GetLength());
  EXPECT_TRUE(counts->IsResizable());
  int third = 0;
  // Index 2 is the last of the three elements in the initializer, so the values were stored as
  // well as counted.
  EXPECT_TRUE(counts->Get(third, 2));
  EXPECT_EQ(3, third);

  auto open = Make("m_aOpen");
  EXPECT_EQ(0, open->GetLength());
  EXPECT_TRUE(open->IsResizable());
  std::string text;
  // An array without elements has no text form, so the call answers false.
  EXPECT_FALSE(open->GetAsString(text));
  auto pairs = Make("m_aPairs");
  EXPECT_TRUE(pairs->GetAsString(text));
  // The first and the last place of "2.5" being the same means it does not occur twice, so the
  // pair is not written out more than once.
  EXPECT_EQ(text.find("2.5"), text.rfind("2.5"));
  EXPECT_NE(std::string::npos, text.find("1.5")) << text;

  pairs->Shutdown();
  // Shutdown puts the length back to 1, not 0, and drops the storage. Get, Set and ApplyStorage
  // then each fail an assert and answer false.
  EXPECT_EQ(1, pairs->GetLength());
  AssertRecorder asserts;
  Vector2f out;
  EXPECT_FALSE(pairs->Get(out, 0));
  EXPECT_FALSE(pairs->Set(out, 0));
  EXPECT_FALSE(pairs->ApplyStorage(nullptr, nullptr, 0));
  EXPECT_EQ((Lines{"_pStorage != NULL", "_pStorage != NULL", "_pStorage"}), asserts.expressions);
}

TEST_F(ArrayParameterTest, BufferKindDeclaresTheBlockAndTheLengthAndRewritesReads) {
  auto weights = Make("m_aWeights");
  std::unique_ptr<Module> module = Generated(*weights, kReads);
  const std::string printed = Printed(module.get());
  EXPECT_NE(std::string::npos, printed.find("uniformblock m_aWeights_k3_k1f\n{\n\tfloat a[1];\n};")) << printed;
  EXPECT_NE(std::string::npos, printed.find("uniform int m_aWeights_k3_k1fLength;")) << printed;
  // The element read goes to the block's member a and the length read to the Length uniform.
  // m_aWeights_other only begins with the same name and has to stay untouched.
  EXPECT_NE(std::string::npos,
            printed.find("return ((m_aWeights_k3_k1f.a[(i+1)]+float(m_aWeights_k3_k1fLength))+m_aWeights_other[i]);"))
      << printed;

  // Starts out true, so a false afterwards can only come from the rewrite.
  bool rewritten = true;
  Generated(*weights, kBadField, &rewritten);
  EXPECT_FALSE(rewritten);
}

struct LengthCase {
  const char* name;
  const char* member;
  // Runs before the listeners are attached and the console lines are cleared, so its own events
  // and messages do not count towards the expected ones. It may be null.
  std::function<void(ArrayParameter&)> prepare;
  int length;
  bool ok;
  int lengthAfter;
  int lengthEvents;
  // The exact debug lines, line ends included; an empty list means that nothing may be written.
  Lines messages;
  std::function<void(ArrayParameter&)> check;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class ArraySetLength : public ArrayParameterTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ArraySetLength, ChangesTheLengthAsTheKindAllows) {
  const LengthCase& c = GetParam();
  auto parameter = Make(c.member);
  if (c.prepare) c.prepare(*parameter);
  Events events;
  events.Listen(*parameter);
  lines.Clear();
  EXPECT_EQ(c.ok, parameter->SetLength(c.length));
  EXPECT_EQ(c.lengthAfter, parameter->GetLength());
  EXPECT_EQ(c.messages, lines.Lines(IConsole::kDebug));
  EXPECT_EQ(c.lengthEvents, events.length);
  // A change of length leaves the structure alone in these cases. The texture kind behaves
  // differently and has its own test further down.
  EXPECT_EQ(0, events.structure);
  if (c.check) c.check(*parameter);
}

// Shared by both fixed-size cases. Even asking an array of 8 for length 8 is refused with this
// message, whereas a resizable array accepts its present length without firing an event.
const Lines kNotResizable = {"ParameterValueArraySeparate::SetLength Not Resizable\n"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ArraySetLength,
    ::testing::Values(
        LengthCase{"FixedToAnother", "m_aWeights", nullptr, 9, false, 8, 0, kNotResizable, nullptr},
        LengthCase{"FixedToItsOwn", "m_aWeights", nullptr, 8, false, 8, 0, kNotResizable, nullptr},
        LengthCase{"SameLength", "m_aOpen", nullptr, 0, true, 0, 0, {}, nullptr},
        LengthCase{"Negative", "m_aOpen", nullptr, -1, false, 0, 0,
                   {"ParameterValueArraySeparate::SetLength Negative Length\n"}, nullptr},
        LengthCase{"GrowKeepsElementsAndFillsIdentity", "m_aMatrices",
                   [](ArrayParameter& p) {
                     // Both elements are given the sample, so that growing from 2 to 5 shows which
                     // elements are kept and which are filled.
                     ASSERT_TRUE(p.SetLength(2));
                     const Matrix44f two[] = {Sample<Matrix44f>(), Sample<Matrix44f>()};
                     ASSERT_TRUE(p.Set(two, 2));
                   },
                   5, true, 5, 1, {},
                   [](ArrayParameter& p) {
                     for (int i = 0; i < 5; ++i) {
                       Matrix44f m;
                       EXPECT_TRUE(p.Get(m, i));
                       // Indices 0 and 1 must still hold the sample, and 2 to 4 a default-built
                       // matrix.
                       EXPECT_EQ(i < 2 ? Sample<Matrix44f>() : Matrix44f(), m) << i;
                     }
                   }},
        LengthCase{"GrowFillsASingleInitializer", "m_aHalf", nullptr, 3, true, 3, 1, {},
                   [](ArrayParameter& p) {
                     // A single initializer value is not tied to one element: growing repeats 0.5
                     // in each new one.
                     for (int i = 0; i < 3; ++i) {
                       float value = 0;
                       EXPECT_TRUE(p.Get(value, i));
                       EXPECT_EQ(0.5f, value) << i;
                     }
                   }},
        LengthCase{"GrowLeavesConstructedArraysAtTheDefault", "m_aCounts", nullptr, 4, true, 4, 1, {},
                   [](ArrayParameter& p) {
                     // Starts at -1 so that the 0 must have been written by Get. Index 3 lies
                     // behind the three constructed elements, and the list is not repeated for it.
                     int value = -1;
                     EXPECT_TRUE(p.Get(value, 3));
                     EXPECT_EQ(0, value);
                   }},
        LengthCase{"GrowThatCannotFillTheNewElementsKeepsTheOldLength", "m_aUnfilled", nullptr, 3, false, 0, 0,
                   {"_GetExpressionValue Unsupported Expression\n"},
                   [](ArrayParameter& p) {
                     EXPECT_EQ(0, p.StorageLength()) << "the storage agrees with the parameter";
                     float value = 0;
                     // The length stayed at 0, so even the first index is out of range.
                     EXPECT_FALSE(p.Get(value, 0));
                   }},
        LengthCase{"Shrink", "m_aCounts", nullptr, 1, true, 1, 1, {},
                   [](ArrayParameter& p) {
                     int value = 0;
                     EXPECT_TRUE(p.Get(value, 0));
                     EXPECT_EQ(1, value);
                     // Going from 3 elements to 1 keeps the first, and index 1 no longer exists.
                     EXPECT_FALSE(p.Get(value, 1));
                   }}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// The three typed forms of one value type that arrays answer, and the two
// they never answer: true only for the declared type.
struct Probe {
  const char* name;
  TypeSpecifier type;
  // Gives four answers in this order: setting the array, setting one element, getting one element,
  // and whether the element read equals the one written.
  std::function<std::vector<bool>(IParameter&)> run;
};

template <class T>
Probe MakeProbe(const char* name) {
  return Probe{name, ValueTraits<T>::kTypeSpecifier, [](IParameter& p) {
                 // The array form leaves the default value at index 0 and the sample at index 1.
                 // The indexed Set then writes the sample to index 0, so reading it back from
                 // there proves the indexed write and not the earlier one.
                 const T values[2] = {T{}, Sample<T>()};
                 T out{}, single{};
                 // The forms without an index are refused even for the array's own type. With two
                 // elements, the indices 2 and -1 lie just outside the range at either end.
                 EXPECT_FALSE(p.Set(values[1]));
                 EXPECT_FALSE(p.Get(single));
                 EXPECT_FALSE(p.Get(single, 2));
                 EXPECT_FALSE(p.Get(single, -1));
                 const bool array = p.Set(values, 2);
                 const bool indexed = p.Set(values[1], 0);
                 const bool get = p.Get(out, 0);
                 // For a foreign type out keeps T{}, so this last answer is false only as long as
                 // the sample differs from T{}.
                 return std::vector<bool>{array, indexed, get, out == values[1]};
               }};
}

class ArrayTypedAccess : public ArrayParameterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ArrayTypedAccess, ForwardsOnlyTheDeclaredType) {
  ClassMembers typed(std::string("class C { input ") + GetParam() + " m_a[2]; }\n");
  ArrayParameter parameter;
  ASSERT_TRUE(parameter.Init(&manager, typed.Member("m_a"), "m_a", nullptr));
  // Built once and shared by the whole suite: the list macro expands to one probe for each value
  // type, labelled with the type's own spelling.
  static const std::vector<Probe> probes = {
#define ORVEX_TEST_PROBE(T, P) MakeProbe<T>(#T),
      ORVEX_EFFECTS_VALUE_TYPES(ORVEX_TEST_PROBE)
#undef ORVEX_TEST_PROBE
  };
  int answered = 0;
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.name);
    const bool own = probe.type == parameter.GetTypeSpecifier();
    answered += own ? 1 : 0;
    // The four answers must agree: all true for the declared type and all false for any other.
    EXPECT_EQ(std::vector<bool>(4, own), probe.run(parameter));
  }
  // Guards the loop itself. A type missing from the list would otherwise pass with nothing but
  // refusals, and two probes with the same specifier would both claim to match.
  EXPECT_EQ(1, answered);
}

INSTANTIATE_TEST_SUITE_P(EveryType, ArrayTypedAccess,
                         ::testing::Values("float", "int", "bool", "vec2", "vec3", "vec4", "ivec2", "ivec3", "ivec4",
                                           "mat3", "mat4", "sampler2D", "primitive"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Counts a record's events.
struct RecordEvents {
  int value = 0;
  int length = 0;
  bool OnValue(IReferenceParameter*) { return ++value, true; }
  bool OnLength(IReferenceParameter*) { return ++length, true; }
  // Bound to this object's address like the delegates in Events, so the same rule against copying
  // holds.
  IReferenceParameter::Listener valueDelegate{this, &RecordEvents::OnValue};
  IReferenceParameter::Listener lengthDelegate{this, &RecordEvents::OnLength};
};

TEST_F(ArrayParameterTest, RecordBindsTheBufferAndWritesTheLengthPerPrimitive) {
  auto weights = Make("m_aWeights");
  std::unique_ptr<Module> module = Generated(*weights, kReadsDeclared);
  // Read uses the elements as well as the length, so the program needs both the block and the
  // Length uniform that are looked up below.
  IQVProgram* program = Link(module.get(), "void main() { ray_color = vec3(Read(2)); }\n");
  ASSERT_NE(nullptr, program);
  std::unique_ptr<IReferenceParameter> record(weights->CreateReference(&graph));
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(nullptr, record->AcquireLocal(nullptr));
  const int block = program->GetUniformBlockIndex("m_aWeights_k3_k1f");
  const int length = program->GetUniformLocation("m_aWeights_k3_k1fLength");
  ASSERT_GE(block, 0);
  ASSERT_GE(length, 0);
  // Two primitives share the program and the record. Applying the record must bind the same buffer
  // to both, while the length is written into each primitive separately.
  IQVPrimitive* primitives[2] = {NewPrimitive(program), NewPrimitive(program)};
  for (IQVPrimitive* primitive : primitives) {
    EXPECT_TRUE(record->Apply(primitive, program));
    EXPECT_EQ(weights->Buffer()->GetBuffer()->GetQVBuffer(), BlockBuffer(primitive, block));
    EXPECT_EQ(8, Uniform<int>(primitive, length));
  }

  auto* separate = static_cast<ReferenceParameterValueArraySeparate*>(record.get());
  RecordEvents events;
  separate->AddListenerChangeValue(events.valueDelegate);
  separate->AddListenerChangeLength(events.lengthDelegate);
  // Setting one element fires one value event and queues one update in the graph, which is then
  // run by hand.
  EXPECT_TRUE(weights->Set(2.0f, 3));
  EXPECT_EQ(1, events.value);
  EXPECT_EQ(1u, graph.updates.size());
  EXPECT_TRUE(graph.RunUpdates(primitives[0], program));
  // The record takes its queued upload back as it goes.
  record.reset();
  EXPECT_TRUE(graph.updates.empty());
  EXPECT_EQ(1u, graph.withdrawn.size());
}

TEST_F(ArrayParameterTest, RecordRefusesAProgramWithoutItsUniforms) {
  auto weights = Make("m_aWeights");
  auto open = Make("m_aOpen");
  std::unique_ptr<Module> module(Module::Create());
  ASSERT_TRUE(open->CollectShader(module.get()));
  // This program knows the uniforms of m_aOpen alone. Its name ends in _k20 because m_aWeights was
  // made first and took _k1f.
  IQVProgram* program = Link(module.get(), "void main() { ray_color = vec3(float(m_aOpen_k3_k20Length)); }\n");
  ASSERT_NE(nullptr, program);
  IQVPrimitive* primitive = NewPrimitive(program);
  std::unique_ptr<IReferenceParameter> record(weights->CreateReference(&graph));
  lines.Clear();
  // Apply looks for the length uniform before the elements, so a program that lacks both is
  // refused with the message about the length.
  EXPECT_FALSE(record->Apply(primitive, program));
  EXPECT_EQ(Lines{"ReferenceParameterValueArraySeparate::Apply Length LocationUniform\n"}, lines.Lines(IConsole::kDebug));
  // The program was linked while the array had length 0. The new length reaches it through the
  // uniform, without generating or linking again.
  EXPECT_TRUE(open->SetLength(2));
  std::unique_ptr<IReferenceParameter> openRecord(open->CreateReference(&graph));
  EXPECT_TRUE(openRecord->Apply(primitive, program));
  EXPECT_EQ(2, Uniform<int>(primitive, program->GetUniformLocation("m_aOpen_k3_k20Length")));

  // A program with the length uniform but without the elements' block.
  std::unique_ptr<Module> lengthOnly(Module::Create());
  VariableDeclaration* declaration = lengthOnly->CreateVariableDeclaration(
      lengthOnly->CreateType(kType_Int), lengthOnly->CreateString("m_aWeights_k3_k1fLength"), nullptr);
  // The declaration is built by hand to get a program with the length but no block, and it has to
  // be a uniform for its location to be found.
  declaration->SetStorageQualifier(kStorage_Uniform);
  lengthOnly->AddVariableDeclaration(lengthOnly->CreateDeclarationStatement(declaration));
  IQVProgram* withoutBlock = Link(lengthOnly.get(), "void main() { ray_color = vec3(float(m_aWeights_k3_k1fLength)); }\n");
  ASSERT_NE(nullptr, withoutBlock);
  lines.Clear();
  // The length is found this time, so Apply gets as far as the elements and the message changes
  // accordingly.
  EXPECT_FALSE(record->Apply(NewPrimitive(withoutBlock), withoutBlock));
  EXPECT_EQ(Lines{"ReferenceParameterValueArraySeparate::Apply Value LocationUniform\n"}, lines.Lines(IConsole::kDebug));
}

TEST_F(ArrayParameterTest, InitRefusesTypesWithoutElementsAndSizesThatAreNotConstants) {
  ClassMembers typed("class C { input bvec2 m_aFlags[2]; input float m_aSized[4]; }\n");
  ArrayParameter flags;
  // bvec2 is not a type that arrays can hold, so Init refuses it although the declaration itself
  // parses.
  EXPECT_FALSE(flags.Init(&manager, typed.Member("m_aFlags"), "m_aFlags", nullptr));

  // The size expression replaced by a variable.
  VariableDeclaration* sized = typed.Member("m_aSized");
  Module* module = typed.module.get();
  // Swaps the constant 4 for a variable in the parsed tree. Init needs an int constant there to
  // learn the length, so it fails its assert and answers false.
  sized->GetType()->SetLength(module->CreateVariable(module->CreateString("N")));
  AssertRecorder asserts;
  ArrayParameter parameter;
  EXPECT_FALSE(parameter.Init(&manager, sized, "m_aSized", nullptr));
  EXPECT_EQ(Lines{"kClass_IntConstant == _pDecl->GetType()->GetLength()->GetClass()"}, asserts.expressions);
}

TEST_F(ArrayParameterTest, TextureKindAppliesItsSizeAndReadsThroughTheFetch) {
  auto ramp = Make("m_aRamp");
  ASSERT_TRUE(ramp->MakeTextureKind());
  EXPECT_FALSE(ramp->UsesUniformBlock());
  std::unique_ptr<Module> module = Generated(*ramp, "float Read(int i) { return m_aRamp[i] + float(m_aRamp.length); }\n");
  IQVProgram* program = Link(module.get(), "void main() { ray_color = vec3(Read(3)); }\n");
  ASSERT_NE(nullptr, program);
  IQVPrimitive* primitive = NewPrimitive(program);
  std::unique_ptr<IReferenceParameter> record(ramp->CreateReference(&graph));
  EXPECT_TRUE(record->Apply(primitive, program));
  const std::string name = ramp->GetNameMangled();
  // The 1000 elements are laid out in rows of 512, which takes two rows and gives room for 1024.
  // The Length uniform still says 1000, so the program does not see the unused places.
  EXPECT_EQ(512, Uniform<int>(primitive, program->GetUniformLocation((name + "Width").c_str())));
  EXPECT_EQ(2, Uniform<int>(primitive, program->GetUniformLocation((name + "Height").c_str())));
  EXPECT_EQ(1000, Uniform<int>(primitive, program->GetUniformLocation((name + "Length").c_str())));
  float element = 0;
  // Index 999 is the last element and lies in the second row, at column 999 - 512 = 487.
  EXPECT_TRUE(ramp->Set(0.25f, 999));
  EXPECT_TRUE(ramp->Get(element, 999));
  EXPECT_EQ(0.25f, element);
  // The limit is the array's length and not the texture's 1024 places, so index 1000 is refused.
  EXPECT_FALSE(ramp->Get(element, 1000));
}

TEST_F(ArrayParameterTest, LengthChangeOfTheTextureKindChangesTheStructure) {
  auto open = Make("m_aOpen");
  ASSERT_TRUE(open->MakeTextureKind());
  // MakeTextureKind replaces the storage, so the record is created only after the switch.
  std::unique_ptr<IReferenceParameter> record(open->CreateReference(&graph));
  RecordEvents recordEvents;
  static_cast<ReferenceParameterValueArraySeparate*>(record.get())->AddListenerChangeLength(recordEvents.lengthDelegate);
  Events events;
  events.Listen(*open);
  // Growing from 0 to 600 fires one length event and also one structure event, unlike the uniform
  // block cases above. The record hears of the new length once and queues one update.
  EXPECT_TRUE(open->SetLength(600));
  EXPECT_EQ(1, events.length);
  EXPECT_EQ(1, events.structure);
  EXPECT_EQ(1, recordEvents.length);
  EXPECT_EQ(1u, graph.updates.size());
}

}  // namespace
