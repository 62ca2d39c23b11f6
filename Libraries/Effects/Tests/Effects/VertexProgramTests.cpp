// The generated vertex shader of surface effects: its texts for the built-in
// attributes and for coordinates of each transformation, the counted
// acquisitions and their conflicts, and the input locations kept after each
// link of a program.

#include <Orvex/Effects/AttributeVertex.h>
#include <Orvex/Effects/CollectorDeclaration.h>
#include <Orvex/Effects/MgrEffectsImpl.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ShaderVertex.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQVShader.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>
#include <quarvel/quarvel_test.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../Shaders/ShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

using Lines = std::vector<std::string>;

// The printer's layout of a module with only declarations and "main".
std::string VertexText(const Lines& declarations, const Lines& statements) {
  // Compared whole with GetText, so every newline and tab counts: one declaration "a" and one
  // statement "b" give "\na;\n\n\nvoid main()\n{\n\tb;\n}\n\n".
  std::string text = "\n";
  for (const std::string& line : declarations) text += line + ";\n";
  text += "\n\nvoid main()\n{\n";
  for (const std::string& line : statements) text += "\t" + line + ";\n";
  return text + "}\n\n";
}

// The arguments of one AcquireAttribute call, made before the text is compiled.
struct Coord {
  TypeSpecifier type;
  const char* name;
  TransformationCoord transformation;
};

// One set of coordinates and the exact texts it must give. Normal and Position are in each case
// without being listed in coords, because the shader brings them itself. The lines carry no
// semicolon; the test and VertexText add it.
struct TextCase {
  const char* name;
  std::vector<Coord> coords;
  Lines declarations;
  Lines statements;
  Lines varyings;  // the ray side
};

// GoogleTest finds this overload through the argument's type and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Position is the one attribute that gives two statements: the clip output and the world space
// varying. The printed number has fifteen decimals, and the comparison is exact, so a change in
// number formatting shows up here.
const char kPosition[] = "qv_Position = vec4(a_Position, 1.000000000000000)";
const char kWorld[] = "Position_WorldSpace = vec4(a_Position, 1.000000000000000)";

// Declarations come in three groups, attributes, plain varyings, then transformed varyings, each
// sorted by name. Statements and ray-side varyings follow the attribute names instead, so Tangent
// is declared before Normal but written after Position. A plain coordinate is copied. A tangent
// goes through the 3x3 part of the primitive matrix, which drops translation, and a normal through
// the inverse transpose, which keeps it perpendicular under uneven scaling. The ray side drops the
// word "transformed".
const TextCase kTextCases[] = {
    {"BuiltIns",
     {},
     {"attribute vec3 a_Normal", "attribute vec3 a_Position", "transformed varying vec3 Normal",
      "transformed varying vec4 Position_WorldSpace"},
     {"Normal = a_Normal", kPosition, kWorld},
     {"varying vec3 Normal", "varying vec4 Position_WorldSpace"}},
    {"CoordUntransformed",
     {{kType_Vec2, "Coord", kTransformation_Coord}},
     {"attribute vec2 a_Coord", "attribute vec3 a_Normal", "attribute vec3 a_Position", "varying vec2 Coord",
      "transformed varying vec3 Normal", "transformed varying vec4 Position_WorldSpace"},
     {"Coord = a_Coord", "Normal = a_Normal", kPosition, kWorld},
     {"varying vec2 Coord", "varying vec3 Normal", "varying vec4 Position_WorldSpace"}},
    {"CoordTangent",
     {{kType_Vec3, "Tangent", kTransformation_Tangent}},
     {"attribute vec3 a_Normal", "attribute vec3 a_Position", "attribute vec3 a_Tangent", "varying vec3 Tangent",
      "transformed varying vec3 Normal", "transformed varying vec4 Position_WorldSpace"},
     {"Normal = a_Normal", kPosition, kWorld, "Tangent = (mat3(qv_PrimitiveTransformMatrix)*a_Tangent)"},
     {"varying vec3 Normal", "varying vec4 Position_WorldSpace", "varying vec3 Tangent"}},
    {"CoordNormal",
     {{kType_Vec3, "Bent", kTransformation_Normal}},
     {"attribute vec3 a_Bent", "attribute vec3 a_Normal", "attribute vec3 a_Position", "varying vec3 Bent",
      "transformed varying vec3 Normal", "transformed varying vec4 Position_WorldSpace"},
     {"Bent = (mat3(qv_PrimitiveTransformMatrixInverseTranspose)*a_Bent)", "Normal = a_Normal", kPosition, kWorld},
     {"varying vec3 Bent", "varying vec3 Normal", "varying vec4 Position_WorldSpace"}},
};

}  // namespace

// Shared by the text, acquisition and link tests. The program and the ray shader stay null until a
// test calls MakeProgram.
class VertexProgram : public ShaderFixture {
 protected:
  // The base goes first because Init is handed the manager that the base fixture holds.
  void SetUp() override {
    ShaderFixture::SetUp();
    ASSERT_TRUE(vertex.Init(&manager, nullptr));
  }
  // Runs in the reverse order of setup: the program goes before the ray shader attached to it, and
  // the base goes last because Context() reads the manager. The null checks serve the tests that
  // never make a program.
  void TearDown() override {
    vertex.Shutdown();
    if (program != nullptr) Context()->DestroyProgram(program);
    if (ray != nullptr) Context()->DestroyShader(ray);
    ShaderFixture::TearDown();
  }
  IQuarvelContext* Context() { return manager.GetQuarvelContext(); }
  // The ray-side declarations of every attribute, printed.
  std::string RaySide() {
    // The collector puts its declarations into this temporary module, so the text has to be
    // printed before the module goes out of scope.
    std::unique_ptr<Module> module(Module::Create());
    CollectorDeclarationAttributeRay collector(module.get());
    ShaderVertex::VisitorAttribute collect(&collector, &CollectorDeclarationAttributeRay::Collect);
    EXPECT_TRUE(vertex.VisitAttributes(collect));
    return Printed(module.get());
  }
  // A program of the vertex shader and a ray shader with an empty main, the
  // vertex shader its link listener.
  void MakeProgram() {
    // Callers compile the vertex shader first, since it is attached here as it stands. Linking is
    // left to the test, which can then look at the locations before and after. The listener is
    // added last but still ahead of any Link.
    program = Context()->CreateProgram();
    ray = Context()->CreateShader(IQVShader::kType_Ray);
    std::string source = "void main() {}\n";
    Result result;
    ASSERT_TRUE(ray->SetString(source, &result)) << result.ToString();
    ASSERT_TRUE(program->AttachShader(ray));
    ASSERT_TRUE(program->AttachShader(vertex.GetQVShader()));
    program->AddListenerLink(onLink);
  }
  std::vector<IAttributeVertex*> Attributes() {
    // The visitor delegate needs an object and a method, hence the local struct. push_back returns
    // nothing, so the comma expression supplies the true that On must return. The gathered
    // pointers still belong to the shader and are not deleted here.
    struct Gather {
      std::vector<IAttributeVertex*> all;
      bool On(const std::string&, IAttributeVertex* attribute) { return all.push_back(attribute), true; }
    } gather;
    ShaderVertex::VisitorAttribute visit(&gather, &Gather::On);
    vertex.VisitAttributes(visit);
    return gather.all;
  }

  ShaderVertex vertex;
  IQVProgram* program = nullptr;
  IQVShader* ray = nullptr;
  // Refers to the vertex member declared above. The program is given this same object, so it has
  // to outlive the program, which TearDown destroys while the fixture still exists.
  IQVProgram::Listener onLink{&vertex, &ShaderVertex::OnProgramChange};
};

class VertexProgramText : public VertexProgram, public ::testing::WithParamInterface<TextCase> {};

TEST_P(VertexProgramText, DeclaresAndWritesEveryAttributeInPrinterOrder) {
  const TextCase& c = GetParam();
  // Acquiring comes before Compile because the text is made from the attributes held at that
  // moment.
  for (const Coord& coord : c.coords) ASSERT_TRUE(vertex.AcquireAttribute(coord.type, coord.name, coord.transformation));
  ASSERT_TRUE(vertex.Compile()) << vertex.GetText();
  EXPECT_TRUE(vertex.IsCompiled());
  EXPECT_EQ(vertex.GetText(), VertexText(c.declarations, c.statements));
  // The ray module holds declarations and no main, so its text ends in two bare newlines after the
  // last varying.
  std::string varyings = "\n";
  for (const std::string& line : c.varyings) varyings += line + ";\n";
  EXPECT_EQ(RaySide(), varyings + "\n\n");
}

// The case name becomes the end of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Attributes, VertexProgramText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

namespace {

enum Operation { kAcquire, kRelease };

// One call and the state it must leave. A release goes by name alone, so its type and
// transformation are not read.
struct Step {
  Operation operation;
  TypeSpecifier type;
  const char* name;
  TransformationCoord transformation;
  bool ok;
  const char* debug;  // the Debug line printed, or null
  int count;          // acquisitions of the name afterwards
  bool compiled;      // the shader still counts as compiled afterwards
};

struct AcquireCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const AcquireCase& c, std::ostream* os) { *os << c.name; }

const char kTypeConflict[] = "ShaderVertex::AcquireAttribute Type Conflict\n";

// In the first case the count runs 1, 2, 1, 0, 0, and the compiled flag drops only on the first
// acquisition and the last release, where the attribute set changes. Releasing a name with no
// acquisitions still returns true. A refused call leaves the count alone: Normal and Position stay
// at the 1 they start with, and even vec3 is a type conflict for them.
const AcquireCase kAcquireCases[] = {
    {"CountedUntilTheLastRelease",
     {{kAcquire, kType_Vec2, "Coord", kTransformation_Coord, true, nullptr, 1, false},
      {kAcquire, kType_Vec2, "Coord", kTransformation_Coord, true, nullptr, 2, true},
      {kRelease, kType_Vec2, "Coord", kTransformation_Coord, true, nullptr, 1, true},
      {kRelease, kType_Vec2, "Coord", kTransformation_Coord, true, nullptr, 0, false},
      {kRelease, kType_Vec2, "Coord", kTransformation_Coord, true, nullptr, 0, true}}},
    {"AnotherTypeConflicts",
     {{kAcquire, kType_Vec2, "Coord", kTransformation_Coord, true, nullptr, 1, false},
      {kAcquire, kType_Vec3, "Coord", kTransformation_Coord, false, kTypeConflict, 1, true}}},
    {"AnotherTransformationConflicts",
     {{kAcquire, kType_Vec3, "Coord", kTransformation_Coord, true, nullptr, 1, false},
      {kAcquire, kType_Vec3, "Coord", kTransformation_Tangent, false,
       "ShaderVertex::AcquireAttribute Transformation Conflict\n", 1, true}}},
    {"BuiltInNamesConflict",
     {{kAcquire, kType_Vec3, "Normal", kTransformation_Coord, false, kTypeConflict, 1, true},
      {kAcquire, kType_Vec3, "Position", kTransformation_Coord, false, kTypeConflict, 1, true}}},
    {"AnEmptyNameIsRefused",
     {{kAcquire, kType_Vec2, "", kTransformation_Coord, false, "ShaderVertex::AcquireAttribute Name Null\n", 0,
       true}}},
};

}  // namespace

class VertexProgramAcquire : public VertexProgram, public ::testing::WithParamInterface<AcquireCase> {};

// Each step runs on a freshly compiled shader, so the flag shows whether
// that step changed the attribute set.
TEST_P(VertexProgramAcquire, CountsAcquisitionsAndRefusesConflicts) {
  // The steps of a case share one shader, so counts carry over from step to step.
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(std::string(step.operation == kAcquire ? "acquire " : "release ") + step.name);
    ASSERT_TRUE(vertex.Compile());
    // Cleared after Compile, so the Debug lines compared below come from this step's call alone.
    console.Clear();
    const bool ok = step.operation == kAcquire ? vertex.AcquireAttribute(step.type, step.name, step.transformation)
                                               : vertex.ReleaseAttribute(step.name);
    EXPECT_EQ(ok, step.ok);
    EXPECT_EQ(console.Lines(IConsole::kDebug), step.debug != nullptr ? Lines{step.debug} : Lines{});
    EXPECT_EQ(vertex.GetCountAcquisitions(step.name), step.count);
    EXPECT_EQ(vertex.IsCompiled(), step.compiled);
  }
  // Whatever the steps did, the built-in attributes must still hold their single acquisition.
  EXPECT_EQ(vertex.GetCountAcquisitions("Normal"), 1);
  EXPECT_EQ(vertex.GetCountAcquisitions("Position"), 1);
}

INSTANTIATE_TEST_SUITE_P(Attributes, VertexProgramAcquire, ::testing::ValuesIn(kAcquireCases),
                         [](const ::testing::TestParamInfo<AcquireCase>& info) { return std::string(info.param.name); });

TEST_F(VertexProgram, EveryLinkRefreshesTheInputLocations) {
  ASSERT_TRUE(vertex.AcquireAttribute(kType_Vec2, "Coord", kTransformation_Coord));
  ASSERT_TRUE(vertex.Compile());
  MakeProgram();
  // Attaching alone gives no locations; -1 stands until the first link.
  for (IAttributeVertex* attribute : Attributes()) EXPECT_EQ(attribute->GetQVLocation(), -1) << attribute->GetName();
  ASSERT_TRUE(program->Link());
  std::vector<int> locations;
  for (IAttributeVertex* attribute : Attributes()) {
    // The program knows the input by its prefixed name, such as a_Coord, while GetName gives the
    // plain one used in the messages.
    const int location = program->GetAttribLocation(attribute->GetNameAttribute().c_str());
    EXPECT_GE(location, 0) << attribute->GetName();
    EXPECT_EQ(attribute->GetQVLocation(), location) << attribute->GetName();
    locations.push_back(location);
  }
  // Coord, Normal and Position. Comparing the first and last locations rules out one value being
  // stored for all three.
  EXPECT_EQ(locations.size(), 3u);
  EXPECT_NE(locations.front(), locations.back());
}

TEST_F(VertexProgram, AnAttributeTheProgramDoesNotDeclareFailsTheLink) {
  ASSERT_TRUE(vertex.Compile());
  MakeProgram();
  // Succeeds with the two built-in attributes, so the later failure comes from the added one.
  ASSERT_TRUE(program->Link());
  // Acquired after the text was compiled: the linked program lacks a_Late.
  ASSERT_TRUE(vertex.AcquireAttribute(kType_Vec2, "Late", kTransformation_Coord));
  EXPECT_FALSE(program->Link());
  for (IAttributeVertex* attribute : Attributes())
    if (attribute->GetName() == "Late") { EXPECT_EQ(attribute->GetQVLocation(), -1); }
  // The new text declares a_Late, and the shader is still attached, so linking again is enough.
  ASSERT_TRUE(vertex.Compile());
  EXPECT_TRUE(program->Link());
}

TEST_F(VertexProgram, ATextTheAPIRefusesIsReportedAndKeepsTheCompiledState) {
  ASSERT_TRUE(vertex.Compile());
  Result installed;
  // The manager keeps a pointer to this local Result, so it is set back to null before the test
  // ends.
  manager.GetImplementation()->SetResult(&installed);
  // Armed after the first Compile, so the failure falls on the second one, when the shader already
  // counts as compiled.
  QuarvelTestFailNextCompile("ERROR: 0:1: injected\n");
  console.Clear();
  EXPECT_FALSE(vertex.Compile());
  manager.GetImplementation()->SetResult(nullptr);
  QuarvelTestReset();
  EXPECT_TRUE(vertex.IsCompiled()) << "a refused text leaves the flag as it was";
  EXPECT_EQ(console.Lines(IConsole::kDebug), Lines{"ShaderVertex::Compile SetString\n"});
  const Lines errors = console.Lines(IConsole::kError);
  // Must stop the test on a mismatch, because front() on an empty list is undefined.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.front().find("injected"), std::string::npos) << errors.front();
  EXPECT_NE(installed.ToString().find("injected"), std::string::npos) << installed.ToString();
}
