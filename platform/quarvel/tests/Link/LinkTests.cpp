// Linking across units: the generated shapes, the error table, the ray
// attribute registry, programs that outlive their shaders, shaders
// compiled on several threads at once, and checked units kept by source.
#include "Context.h"
#include "QuarvelFixture.h"
#include "compiler/LinkedProgram.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// Builds small shader programs through the public qv calls and checks what linking them reports
// and leaves behind: the status, the exact log, the offsets of ray attributes, and whether two
// programs hold the same linked code. Sources go through LinkLog, which compiles, names, attaches
// and links them, or through calls spelled out in the test where their order matters. CodeOf then
// looks past the handles at the linked program itself. A context carries its ray attribute
// registry from one link to the next, so the order of links inside a test is part of what it
// checks.
const char* kVertex =
    "attribute vec3 a_Position;\n"
    "transformed varying vec3 Normal;\n"
    "varying vec2 Coord;\n"
    "uniform float u_scale;\n"
    "void main() { qv_Position = vec4(a_Position * u_scale, 1.0); Normal = a_Position; Coord = vec2(0.0); }\n";

// What every generated tracing unit declares, in the SDK's order.
const std::string kCommon =
    "rayattribute int depthInfo;\n"
    "rayattribute int samplingState;\n"
    "rayattribute int auxInfo;\n"
    "rayattribute vec3 prefixPrimitiveAuxColor;\n"
    "rayattribute float prefixPrimitiveAuxFloat;\n"
    "rayattribute vec3 color;\n"
    "rayattribute float dP;\n"
    "rayattribute float dPdT;\n"
    "static float g_rayMinContrib;\n"
    "static ivec4 g_rayDepthMax;\n"
    "static int g_rayDepthMaxTotal;\n"
    "static int g_rayDepthMaxDummy;\n";

// A root that declares what its graph defines, as the SDK writes them.
const std::string kSurfaceRoot = kCommon +
    "varying vec3 Normal;\n"
    "void Shade_k1f(vec3 n);\n"
    "int GetRayCount_k1f(int i);\n"
    "void Unused_k1f();\n"
    "void setup() { g_rayMinContrib = 0.25; qv_OutputRayCount[0] = GetRayCount_k1f(0); }\n"
    "void main() { Shade_k1f(Normal); }\n";

// Defines the two functions the surface root calls. Unused_k1f, which the root only declares, has
// no body here either, so linking this pair also shows that a prototype without a call needs no
// definition. Two tests below search for the text "i + 1" to make a changed graph, so it must stay
// in here.
const std::string kSurfaceGraph = kCommon +
    "uniform float u_scale;\n"
    "void Shade_k1f(vec3 n) { color = n * u_scale * g_rayMinContrib; }\n"
    "int GetRayCount_k1f(int i) { return i + 1; }\n";

const std::string kFrameRoot = kCommon +
    "void Begin_k2();\n"
    "void main() { Begin_k2(); }\n";

// Declares weight after the eight shared attributes, which take 48 bytes together, so a program
// linked after the surface pair brings exactly one new attribute to the registry.
const std::string kFrameGraph = kCommon +
    "rayattribute float weight;\n"
    "void Begin_k2() { color = vec3(g_rayMinContrib); weight = 1.0; }\n";

const std::string kPrefixRoot = kCommon +
    "void Filter_k3();\n"
    "void main() { Filter_k3(); }\n";

const std::string kPrefixGraph = kCommon +
    "void Filter_k3() { depthInfo = depthInfo + 1; }\n";

class LinkTest : public QuarvelTest {
 protected:
  struct Unit {
    QVenum type;
    std::string text;
    // Link errors quote this name. When it is empty, LinkLog sets no name on the shader.
    std::string name;
  };

  // Links the units (named) and gives the log; status tells whether it linked.
  std::string LinkLog(const std::vector<Unit>& units, QVint* status = nullptr, _QVprogram** out = nullptr) {
    // The program is not deleted here, so a caller that asks for it through out can go on using it
    // and deletes it when done.
    _QVprogram* program = qvCreateProgram();
    for (const Unit& unit : units) {
      _QVshader* shader = Compile(unit.type, unit.text);
      // The name has to be set before the link, because the link writes it into its error
      // messages.
      if (!unit.name.empty()) qvShaderString(shader, QV_SHADER_NAME, unit.name.c_str());
      qvAttachShader(program, shader);
    }
    qvLinkProgram(program);
    // Starts at 0, so a status the query did not write would read as a failed link.
    QVint linked = 0;
    qvGetProgramiv(program, QV_LINK_STATUS, &linked);
    if (status != nullptr) *status = linked;
    if (out != nullptr) *out = program;
    // The return type makes a copy of the log, so the caller's string does not depend on the
    // program, which some tests delete afterwards.
    return qvGetProgramString(program, QV_PROGRAM_LOG);
  }

  // The program's last successful link, or null.
  std::shared_ptr<const quarvel::compiler::LinkedProgram> CodeOf(_QVprogram* program) {
    // The shared pointer keeps the context alive while its mutex is held, and being declared first
    // it is released after the lock. FindProgram gives a plain pointer, which is used only under
    // the lock. The code pointer is copied out before unlocking, so the caller can hold the link
    // even after the program is deleted.
    std::shared_ptr<quarvel::Context> context = quarvel::FindContext(context_);
    std::lock_guard<std::recursive_mutex> lock(context->mutex);
    const quarvel::Program* linked = context->FindProgram(quarvel::FromHandle(program));
    return linked != nullptr ? linked->code : nullptr;
  }

  // Takes the context as a parameter because the registry test asks about a second one. An empty
  // string stands for a name the registry does not know, so one comparison covers both the type
  // and the presence of an attribute.
  static std::string TypeOf(QVcontext context, const char* name, QVint* offset) {
    char type[32] = {0};
    if (!QuarvelTestGetRayAttribute(context, name, type, sizeof type, offset)) return "";
    return type;
  }
};

// Besides the status, the log must be empty, so a link that succeeds but has something to say
// about these sources fails the test too.
TEST_F(LinkTest, GeneratedShapesLink) {
  struct Shape {
    const char* what;
    std::vector<Unit> units;
  };
  // In the first shape the vertex shader declares Normal as a transformed varying and the root as
  // a plain one, and only the vertex shader declares Coord. Both differences between the stages
  // must be accepted.
  const std::vector<Shape> shapes = {
      {"vertex + surface root + graph",
       {{QV_VERTEX_SHADER, kVertex, "v"}, {QV_RAY_SHADER, kSurfaceRoot, "root"}, {QV_RAY_SHADER, kSurfaceGraph, "graph"}}},
      {"surface root + graph", {{QV_RAY_SHADER, kSurfaceRoot, "root"}, {QV_RAY_SHADER, kSurfaceGraph, "graph"}}},
      {"frame root + graph", {{QV_FRAME_SHADER, kFrameRoot, "root"}, {QV_FRAME_SHADER, kFrameGraph, "graph"}}},
      {"prefix root + graph", {{QV_PREFIX_RAY_SHADER, kPrefixRoot, "root"}, {QV_PREFIX_RAY_SHADER, kPrefixGraph, "graph"}}},
  };
  for (const Shape& shape : shapes) {
    QVint status = 0;
    const std::string log = LinkLog(shape.units, &status);
    EXPECT_EQ(status, 1) << shape.what << ": " << log;
    EXPECT_EQ(log, "") << shape.what;
  }
}

// The first link registers the eight attributes of kCommon and the second meets the same eight
// again, plus weight. Swapping the two links would leave the expected offsets as they are only
// because weight comes last in its unit.
TEST_F(LinkTest, RayAttributesTakeRegistryOffsetsInTheSdkOrderAndKeepThem) {
  LinkLog({{QV_RAY_SHADER, kSurfaceRoot, "root"}, {QV_RAY_SHADER, kSurfaceGraph, "graph"}});
  // A later program adds attributes at the end; known ones keep their offsets.
  LinkLog({{QV_FRAME_SHADER, kFrameRoot, "root"}, {QV_FRAME_SHADER, kFrameGraph, "graph"}});
  struct Expected {
    const char* name;
    const char* type;
    QVint offset;
  };
  // Attributes are packed with no padding: three ints end at 12, the vec3 there takes 12 bytes and
  // ends at 24, the float ends at 28, the next vec3 at 40, and two floats bring the end to 48,
  // where weight goes.
  const std::vector<Expected> expected = {
      {"depthInfo", "int", 0}, {"samplingState", "int", 4}, {"auxInfo", "int", 8},
      {"prefixPrimitiveAuxColor", "vec3", 12}, {"prefixPrimitiveAuxFloat", "float", 24}, {"color", "vec3", 28},
      {"dP", "float", 40}, {"dPdT", "float", 44}, {"weight", "float", 48}};
  for (const Expected& e : expected) {
    QVint offset = -1;
    EXPECT_EQ(TypeOf(context_, e.name, &offset), e.type) << e.name;
    EXPECT_EQ(offset, e.offset) << e.name;
  }
  QVint offset = -1;
  EXPECT_EQ(TypeOf(context_, "missing", &offset), "");

  // Another context has a registry of its own.
  QVcontext other = QuarvelCreateContext(nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  // The qv calls take no context argument, so the new context must be the current one before
  // LinkLog runs; otherwise the link would go to the fixture's registry.
  ASSERT_EQ(QuarvelSetCurrentContext(other), QV_TRUE);
  // color is the first attribute this context sees and so gets offset 0, although the fixture's
  // context has it at 28. depthInfo, known only over there, must stay unknown here.
  LinkLog({{QV_FRAME_SHADER, "rayattribute vec3 color;\nvoid main() { }\n", "a"}});
  EXPECT_EQ(TypeOf(other, "color", &offset), "vec3");
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(TypeOf(other, "depthInfo", &offset), "");
  // The fixture's context becomes current again before the other one is destroyed, so that no
  // destroyed context is left current. The lookups that follow show that its registry did not
  // change meanwhile.
  ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
  QuarvelDestroyContext(other);
  EXPECT_EQ(TypeOf(context_, "color", &offset), "vec3");
  EXPECT_EQ(offset, 28);
}

TEST_F(LinkTest, ARejectedProgramLeavesTheRegistryAlone) {
  QVint status = 1;
  // The call to f has no definition, so the link fails for a reason unrelated to the attribute.
  // Had late been registered before the calls were resolved, the lookup below would find it.
  LinkLog({{QV_RAY_SHADER, "rayattribute float late;\nvoid f();\nvoid main() { f(); }\n", "a"}}, &status);
  EXPECT_EQ(status, 0);
  QVint offset = -1;
  EXPECT_EQ(TypeOf(context_, "late", &offset), "");
}

struct ErrorCase {
  const char* what;
  std::vector<std::pair<QVenum, std::string>> units;  // named "a", "b", "c" in order
  // The whole log, final newline included, is compared, so a link that reports a second error
  // after the expected one fails its case.
  std::string log;
};

TEST_F(LinkTest, ErrorsNameWhatTheyAreAbout) {
  // One such array takes 15000 * 4 = 60000 bytes. In the last case main and f4 to f1 each hold
  // one, which makes 300000 bytes, over the limit of 262144; a chain of four would need 240000 and
  // fit.
  const std::string bigLocals = "float big[15000]; big[0] = 1.0; ";
  // Some cases hold a near miss. In "called but undefined" the second shader does define an f, but
  // for an int, which must not serve a call to the float version. In the recursion cases the log
  // starts at the first function of the cycle and leaves out main, which merely leads to it, and
  // it names the shaders in the order the cycle passes through them.
  const std::vector<ErrorCase> cases = {
      {"no main", {{QV_RAY_SHADER, "void f() { }\n"}}, "ERROR: Link: the ray stage has no 'main'\n"},
      {"no main in the vertex stage",
       {{QV_VERTEX_SHADER, "void f() { }\n"}, {QV_RAY_SHADER, "void main() { }\n"}},
       "ERROR: Link: the vertex stage has no 'main'\n"},
      {"two mains",
       {{QV_RAY_SHADER, "void main() { }\n"}, {QV_RAY_SHADER, "void main() { }\n"}},
       "ERROR: Link: the ray stage defines 'main' twice (shaders 'a' and 'b')\n"},
      {"two setups",
       {{QV_FRAME_SHADER, "void setup() { }\nvoid main() { }\n"}, {QV_FRAME_SHADER, "void setup() { }\n"}},
       "ERROR: Link: the frame stage defines 'setup' twice (shaders 'a' and 'b')\n"},
      {"called but undefined",
       {{QV_RAY_SHADER, "float f(float x);\nvoid main() { f(1.0); }\n"}, {QV_RAY_SHADER, "float f(int x) { return 0.0; }\n"}},
       "ERROR: Link: 'f' : called in shader 'a' but defined in no shader of the ray stage\n"},
      {"return types disagree",
       {{QV_RAY_SHADER, "float f();\nvoid main() { f(); }\n"}, {QV_RAY_SHADER, "int f() { return 1; }\n"}},
       "ERROR: Link: 'f' : return type int in shader 'b' differs from float in shader 'a'\n"},
      {"parameter qualifiers disagree",
       {{QV_RAY_SHADER, "void f(out float x);\nvoid main() { float y; f(y); }\n"},
        {QV_RAY_SHADER, "void f(inout float x) { x = 1.0; }\n"}},
       "ERROR: Link: 'f' : parameter qualifiers differ between shaders 'a' and 'b'\n"},
      {"two definitions",
       {{QV_RAY_SHADER, "void f() { }\nvoid main() { f(); }\n"}, {QV_RAY_SHADER, "void f() { }\n"}},
       "ERROR: Link: 'f' : defined twice (shaders 'a' and 'b')\n"},
      {"ray and frame mixed",
       {{QV_RAY_SHADER, "void main() { }\n"}, {QV_FRAME_SHADER, "void f() { }\n"}},
       "ERROR: Link: shaders of different kinds (ray and frame) in one program\n"},
      {"vertex with frame",
       {{QV_VERTEX_SHADER, "void main() { }\n"}, {QV_FRAME_SHADER, "void main() { }\n"}},
       "ERROR: Link: a vertex shader goes only with ray shaders, not with frame shaders\n"},
      {"vertex alone",
       {{QV_VERTEX_SHADER, "void main() { }\n"}},
       "ERROR: Link: the program has no ray, frame or prefix ray shader\n"},
      {"a global with two types",
       {{QV_RAY_SHADER, "float g;\nvoid main() { }\n"}, {QV_RAY_SHADER, "int g;\n"}},
       "ERROR: Link: global 'g' is float in shader 'a' and int in shader 'b'\n"},
      {"a global and a ray attribute of one name",
       {{QV_RAY_SHADER, "float g;\nvoid main() { }\n"}, {QV_RAY_SHADER, "rayattribute float g;\n"}},
       "ERROR: Link: 'g' is a global in shader 'a' and a ray attribute in shader 'b'\n"},
      {"a global initialised differently",
       {{QV_RAY_SHADER, "float g = 1.0;\nvoid main() { }\n"}, {QV_RAY_SHADER, "float g = 2.0;\n"}},
       "ERROR: Link: 'g' : initialized differently in shaders 'a' and 'b'\n"},
      {"varying types differ between stages",
       {{QV_VERTEX_SHADER, "varying vec3 n;\nvoid main() { }\n"}, {QV_RAY_SHADER, "varying vec4 n;\nvoid main() { }\n"}},
       "ERROR: Link: varying 'n' is vec3 in shader 'a' and vec4 in shader 'b'\n"},
      {"direct recursion",
       {{QV_RAY_SHADER, "int f(int n) { return f(n - 1); }\nvoid main() { f(3); }\n"}},
       "ERROR: Link: recursion: f -> f (shaders 'a')\n"},
      {"recursion through three functions",
       {{QV_RAY_SHADER, "void g();\nvoid f() { g(); }\nvoid main() { f(); }\n"},
        {QV_RAY_SHADER, "void h();\nvoid g() { h(); }\n"},
        {QV_RAY_SHADER, "void f();\nvoid h() { f(); }\n"}},
       "ERROR: Link: recursion: f -> g -> h -> f (shaders 'a', 'b', 'c')\n"},
      {"call chain over the storage limit",
       {{QV_RAY_SHADER, "void f1() { " + bigLocals + "}\nvoid f2() { " + bigLocals + "f1(); }\n"
                        "void f3() { " + bigLocals + "f2(); }\nvoid f4() { " + bigLocals + "f3(); }\n"
                        "void main() { " + bigLocals + "f4(); }\n"}},
       "ERROR: Link: the call chain main -> f4 -> f3 -> f2 -> f1 of the ray stage needs 300000 bytes of locals, "
       "more than 256 KiB\n"},
  };
  for (const ErrorCase& c : cases) {
    std::vector<Unit> units;
    // The name is built before push_back runs, so the size is still that of the units already
    // there: the first unit gets 'a' + 0, the second 'b'.
    for (const auto& [type, text] : c.units) units.push_back({type, text, std::string(1, char('a' + units.size()))});
    // Starts at 1, the opposite of what is expected, so the check below depends on LinkLog storing
    // a real result.
    QVint status = 1;
    EXPECT_EQ(LinkLog(units, &status), c.log) << c.what;
    EXPECT_EQ(status, 0) << c.what;
  }
}

// The first program stays in the context, and its attribute stays registered as a vec3. The second
// program is sound by itself and of another kind, so only the registry shared by the context can
// refuse it.
TEST_F(LinkTest, ARayAttributeOfAnotherTypeInAnotherProgramIsRefused) {
  QVint status = 0;
  LinkLog({{QV_RAY_SHADER, "rayattribute vec3 color;\nvoid main() { }\n", "a"}}, &status);
  ASSERT_EQ(status, 1);
  EXPECT_EQ(LinkLog({{QV_FRAME_SHADER, "rayattribute vec4 color;\nvoid main() { }\n", "b"}}, &status),
            "ERROR: Link: ray attribute 'color' is vec3 in another program of this context\n");
  EXPECT_EQ(status, 0);
}

// The two prototypes of unused differ in their parameter and neither has a body, which is accepted
// because nothing calls them. Repeating an initialiser is accepted as long as both shaders give
// the same one; the error table has the case with different values.
TEST_F(LinkTest, UncalledPrototypesAndEqualInitialisersAreAccepted) {
  QVint status = 0;
  const std::string log = LinkLog({{QV_RAY_SHADER, "float g = 1.0;\nvoid unused(int x);\nvoid main() { }\n", "a"},
                                   {QV_RAY_SHADER, "float g = 1.0;\nvoid unused(float x);\n", "b"}},
                                  &status);
  EXPECT_EQ(status, 1) << log;
}

TEST_F(LinkTest, AProgramOutlivesItsDeletedShadersAndRelinks) {
  _QVshader* root = Compile(QV_RAY_SHADER, kSurfaceRoot);
  _QVshader* graph = Compile(QV_RAY_SHADER, kSurfaceGraph);
  _QVprogram* program = Link({root, graph});
  const QVint location = qvGetUniformLocation(program, "u_scale");
  ASSERT_GE(location, 0);
  // The wrapper deletes the handles right after the link, and may do so again.
  for (int round = 0; round < 2; ++round) {
    // In the second round the handles have already been deleted once. The error check after the
    // loop expects this to go unreported.
    qvDeleteShader(root);
    qvDeleteShader(graph);
  }
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  // Linking again after the deletions works only if the program still keeps its attached shaders
  // usable.
  qvLinkProgram(program);
  QVint status = 0;
  qvGetProgramiv(program, QV_LINK_STATUS, &status);
  EXPECT_EQ(status, 1) << qvGetProgramString(program, QV_PROGRAM_LOG);
  // The location handed out before the relink must still hold, since callers keep such numbers
  // instead of asking again.
  EXPECT_EQ(qvGetUniformLocation(program, "u_scale"), location);
  EXPECT_EQ(qvGetUniformLocation(program, "unknown"), -1);
  qvDeleteProgram(program);
  // The program was the last to hold the shader, so deleting the program must let the shader go as
  // well.
  EXPECT_EQ(QuarvelTestShaderExists(context_, root), QV_FALSE);
}

// Programs linked from the same sources (so the same checked units) share
// one link while it is held, also once the program that made it is gone
// (here the test holds it); a source changed in
// one constant, another set of shaders, or uniform locations the program
// handed out before each link anew, with their own locations.
TEST_F(LinkTest, ProgramsOfTheSameUnitsShareOneLink) {
  const std::vector<Unit> material = {{QV_RAY_SHADER, kSurfaceRoot, "root"}, {QV_RAY_SHADER, kSurfaceGraph, "graph"}};
  _QVprogram* first = nullptr;
  LinkLog(material, nullptr, &first);
  // This reference keeps the link alive after the first program is deleted further down, and is
  // the one that later programs are compared with by pointer.
  const std::shared_ptr<const quarvel::compiler::LinkedProgram> made = CodeOf(first);
  ASSERT_NE(made, nullptr);
  const QVint scale = qvGetUniformLocation(first, "u_scale");
  ASSERT_GE(scale, 0);

  std::string changed = kSurfaceGraph;
  // The replacement has the same length as the original, so a comparison of text lengths alone
  // could not tell the two graphs apart.
  changed.replace(changed.find("i + 1"), 5, "i + 2");
  ASSERT_NE(changed, kSurfaceGraph);
  struct Case {
    const char* what;
    std::vector<Unit> units;
    bool shared;
  };
  // Sharing depends on the sources and their order and not on the names: new names still share,
  // while the same two shaders attached the other way round do not.
  const std::vector<Case> cases = {
      {"the same sources", material, true},
      {"the same sources under other shader names", {{QV_RAY_SHADER, kSurfaceRoot, "r"}, {QV_RAY_SHADER, kSurfaceGraph, "g"}},
       true},
      {"the graph with another constant", {{QV_RAY_SHADER, kSurfaceRoot, "root"}, {QV_RAY_SHADER, changed, "graph"}},
       false},
      {"a vertex shader besides", {{QV_VERTEX_SHADER, kVertex, "v"}, material[0], material[1]}, false},
      {"the shaders in another order", {material[1], material[0]}, false},
  };
  for (const Case& c : cases) {
    QVint status = 0;
    _QVprogram* program = nullptr;
    const std::string log = LinkLog(c.units, &status, &program);
    ASSERT_EQ(status, 1) << c.what << ": " << log;
    // Compares pointers, not contents: two separate links with equal results count as not shared.
    EXPECT_EQ(CodeOf(program) == made, c.shared) << c.what;
    EXPECT_EQ(qvGetUniformLocation(program, "u_scale"), scale) << c.what;
    qvDeleteProgram(program);
  }

  // With the first program gone and the link held, a program of its sources shares it.
  qvDeleteProgram(first);
  _QVprogram* again = nullptr;
  LinkLog(material, nullptr, &again);
  EXPECT_EQ(CodeOf(again), made);

  // A program that handed out another uniform's location first links anew;
  // its locations are its own.
  const std::string other = kCommon + "uniform float u_other;\nvoid Shade_k1f(vec3 n) { color = n * u_other; }\n" +
                            "int GetRayCount_k1f(int i) { return i; }\n";
  _QVprogram* relinked = qvCreateProgram();
  _QVshader* otherGraph = Compile(QV_RAY_SHADER, other);
  qvAttachShader(relinked, Compile(QV_RAY_SHADER, kSurfaceRoot));
  qvAttachShader(relinked, otherGraph);
  qvLinkProgram(relinked);
  const QVint otherLocation = qvGetUniformLocation(relinked, "u_other");
  ASSERT_GE(otherLocation, 0);
  // After the swap the program has the same sources as the link held in made. What keeps it from
  // sharing that link is the location of u_other it has already given out.
  qvDetachShader(relinked, otherGraph);
  qvAttachShader(relinked, Compile(QV_RAY_SHADER, kSurfaceGraph));
  qvLinkProgram(relinked);
  QVint status = 0;
  qvGetProgramiv(relinked, QV_LINK_STATUS, &status);
  ASSERT_EQ(status, 1) << qvGetProgramString(relinked, QV_PROGRAM_LOG);
  EXPECT_NE(CodeOf(relinked), made);
  // u_other is gone from the linked uniforms, yet its location is not given to u_scale, so a
  // caller still holding the old number does not set the wrong uniform.
  EXPECT_EQ(CodeOf(relinked)->uniforms.size(), 1u);
  EXPECT_NE(qvGetUniformLocation(relinked, "u_scale"), otherLocation);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

// A link reads the text its shaders compiled: a text set since and not yet
// compiled (here of another length) changes neither the program's code key,
// by which programs share native code, nor its hash; the shader still gives
// the new text back. A shader with a text of several strings, compiled, then
// set again, links as the strings it compiled.
TEST_F(LinkTest, ALinkReadsTheTextItsShadersCompiled) {
  std::string changed = kSurfaceGraph;
  changed.replace(changed.find("i + 1"), 5, "i + 12");
  // The first line of the text has 28 characters, so a cut at 40 falls right after the word
  // "rayattribute" in the second line. Neither string is complete alone, and the unit makes sense
  // only as the two joined.
  const std::string split = kSurfaceGraph.substr(0, 40);
  const std::vector<std::vector<std::string>> compiledTexts = {{kSurfaceGraph}, {split, kSurfaceGraph.substr(40)}};
  for (const std::vector<std::string>& texts : compiledTexts) {
    _QVprogram* stale = qvCreateProgram();
    _QVshader* graph = CompileStrings(QV_RAY_SHADER, texts);
    const char* text = changed.c_str();
    // The new source is set after the compile and before the link, with no compile in between;
    // that order is the situation under test.
    qvShaderSource(graph, 1, &text, nullptr);
    qvAttachShader(stale, Compile(QV_RAY_SHADER, kSurfaceRoot));
    qvAttachShader(stale, graph);
    qvLinkProgram(stale);
    QVint status = 0;
    qvGetProgramiv(stale, QV_LINK_STATUS, &status);
    ASSERT_EQ(status, 1) << qvGetProgramString(stale, QV_PROGRAM_LOG);
    EXPECT_EQ(std::string(qvGetShaderString(graph, QV_SHADER_SOURCE)), changed);

    _QVprogram* compiled = nullptr;
    _QVprogram* other = nullptr;
    LinkLog({{QV_RAY_SHADER, kSurfaceRoot, ""}, {QV_RAY_SHADER, kSurfaceGraph, ""}}, nullptr, &compiled);
    LinkLog({{QV_RAY_SHADER, kSurfaceRoot, ""}, {QV_RAY_SHADER, changed, ""}}, nullptr, &other);
    ASSERT_TRUE(CodeOf(stale) && CodeOf(compiled) && CodeOf(other)) << texts.size();
    EXPECT_EQ(CodeOf(stale)->codeKey, CodeOf(compiled)->codeKey) << texts.size();
    // Shows that the two texts really have different keys; without this, the equality above could
    // hold for a key that ignores the change.
    EXPECT_NE(CodeOf(stale)->codeKey, CodeOf(other)->codeKey) << texts.size();
    EXPECT_EQ(CodeOf(stale)->ContentHash(), CodeOf(compiled)->ContentHash()) << texts.size();
    for (_QVprogram* program : {stale, compiled, other}) qvDeleteProgram(program);
  }
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

// Shaders compile with the context unlocked, so threads sharing one context
// compile their materials at once; the programs are those of serial compiles.
TEST_F(LinkTest, MaterialsCompiledOnSeveralThreadsAtOnceGiveTheProgramsOfSerialCompiles) {
  constexpr int kThreads = 4, kMaterials = 12;
  // For m = 5 the names are tint_k5 and Fresnel_k5, the factor is 5.0 and the ray count is i + 2.
  // The factor differs for each material, so their code differs in more than generated names.
  auto material = [](int m) {
    const std::string k = "_k" + std::to_string(m);
    return std::vector<std::string>{
        kSurfaceRoot,
        kCommon + "uniform float u_scale;\nuniform vec3 tint" + k + ";\n" +
            "float Fresnel" + k + "(float c) { float x = 1.0 - c; return " + std::to_string(m) + ".0 * x * x * x; }\n" +
            "void Shade_k1f(vec3 n) { color = tint" + k + " * Fresnel" + k + "(n.z) * u_scale; }\n" +
            "int GetRayCount_k1f(int i) { return i + " + std::to_string(m % 3) + "; }\n"};
  };
  struct Made {
    std::string codeKey;
    QVint tint = -1;
  };
  auto make = [&](int m, Made& made) {
    _QVprogram* program = qvCreateProgram();
    for (const std::string& text : material(m)) {
      _QVshader* shader = CompileAny(QV_RAY_SHADER, text);
      qvAttachShader(program, shader);
      // The shader is deleted while attached and before the link, which then works from what the
      // program holds.
      qvDeleteShader(shader);
    }
    qvLinkProgram(program);
    made.tint = qvGetUniformLocation(program, ("tint_k" + std::to_string(m)).c_str());
    std::shared_ptr<quarvel::Context> context = quarvel::FindContext(context_);
    std::lock_guard<std::recursive_mutex> lock(context->mutex);
    const quarvel::Program* linked = context->FindProgram(quarvel::FromHandle(program));
    // The key stays empty if the link failed. The serial pass asserts a key that is not empty, so
    // comparing the two also catches a failed link on a thread.
    if (linked != nullptr && linked->code) made.codeKey = linked->code->codeKey;
  };

  // Sized before the threads start, so the elements do not move and each thread writes only its
  // own ones, without a lock.
  std::vector<Made> parallel(kMaterials);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      QuarvelSetCurrentContext(context_);
      // Thread t takes every fourth material: thread 1 makes 1, 5 and 9. No material is made
      // twice.
      for (int m = t; m < kMaterials; m += kThreads) make(m, parallel[m]);
      QuarvelSetCurrentContext(nullptr);
    });
  for (std::thread& thread : threads) thread.join();
  QuarvelTestUnitCounters counters{};
  QuarvelTestGetUnitCounters(&counters);
  // Twelve materials ask for 24 compiles, but the root text is the same in all of them, so 12
  // graphs and one root make 13. Two threads that both compiled the root at the same moment would
  // raise the count.
  EXPECT_EQ(counters.compiled, static_cast<unsigned long long>(kMaterials + 1));  // the root once, shared

  QuarvelTestReset();  // the serial compiles start from no kept units
  for (int m = 0; m < kMaterials; ++m) {
    Made serial;
    make(m, serial);
    ASSERT_FALSE(serial.codeKey.empty()) << m;
    EXPECT_EQ(parallel[m].codeKey, serial.codeKey) << m;
    EXPECT_EQ(parallel[m].tint, serial.tint) << m;
  }
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

}  // namespace
