// Compiling generated-looking units, locating slips, linking and locations.
#include "QuarvelFixture.h"

#include <set>

namespace {

// Feeds shader source to the compiler and linker and checks what comes back: status flags, logs,
// source strings and the locations of declared names. The first three units make one program: the
// vertex unit writes varyings that the root unit declares, and the root unit calls functions that
// the graph unit defines. Faulty source and failed links show in the status and the log, while
// refused calls show in qvGetError. Lookups need a program whose last link succeeded.
const char* kVertexUnit =
    "attribute vec3 a_Normal;\n"
    "transformed varying vec3 Normal;\n"
    "attribute vec3 a_Position;\n"
    "transformed varying vec4 Position_WorldSpace;\n"
    "attribute vec2 a_Coord;\n"
    "varying vec2 Coord;\n"
    "\n"
    "void main()\n"
    "{\n"
    "\tNormal = a_Normal;\n"
    "\tqv_Position = vec4(a_Position, 1.0);\n"
    "\tPosition_WorldSpace = vec4(a_Position, 1.0);\n"
    "\tCoord = a_Coord;\n"
    "}\n";

// This unit calls functions it only declares, so it has to compile on the prototypes alone; the
// bodies come from kGraphUnit when the program is linked.
const char* kRootUnit =
    "\n"
    "rayattribute int depthInfo;\n"
    "rayattribute vec3 color;\n"
    "varying vec3 Normal;\n"
    "varying vec4 Position_WorldSpace;\n"
    "static float g_time;\n"
    "\n"
    "void Init_k1f_staticconstructor();\n"
    "void Init_k1f_constructor();\n"
    "void Shade_k1f();\n"
    "int GetRayCount_k1f(int i);\n"
    "\n"
    "void setup()\n"
    "{\n"
    "\tqv_OutputRayCount[0] = GetRayCount_k1f(0);\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tInit_k1f_staticconstructor();\n"
    "\tInit_k1f_constructor();\n"
    "\tShade_k1f();\n"
    "}\n";

// Array lengths here have to be worked out from constants: kCount_k4 gives 3 and (2*2) gives 4.
// Weight_k1 is declared but neither defined nor called, and that must not stop the link. Eight
// uniforms stand outside the block; adding or removing one also changes the name list and the
// counts in the first test.
const char* kGraphUnit =
    "uniform int __outputAttachmentIndex_o_color;\n"
    "\n"
    "struct Light_k2\n"
    "{\n"
    "\tvec3 position;\n"
    "\tfloat power;\n"
    "};\n"
    "uniformblock weights_k3\n"
    "{\n"
    "\tfloat a[1];\n"
    "};\n"
    "\n"
    "const int kCount_k4 = 3;\n"
    "uniform vec3 colours_k5[kCount_k4];\n"
    "uniform int colours_k5Length;\n"
    "mutable uniform float exposure_k6 = 1.0000000000000000;\n"
    "uniform sampler2D image_k7;\n"
    "uniform int image_k7Width;\n"
    "uniform mat4 frames_k8[(2*2)];\n"
    "uniform primitive target_k9;\n"
    "rayattribute int depthInfo;\n"
    "\n"
    "float Weight_k1(inout vec3 v, float s);\n"
    "\n"
    "void Init_k1f_staticconstructor()\n"
    "{\n"
    "}\n"
    "// optimizer removed definition of never-called function Unused\n"
    "void Shade_k1f()\n"
    "{\n"
    "\tif ((depthInfo>0))\n"
    "\t\taccumulate(__outputAttachmentIndex_o_color, vec4(colours_k5[0], weights_k3.a[1]));\n"
    "\t/* a block comment\n"
    "\t   over two lines */\n"
    "}\n"
    "int GetRayCount_k1f(int i)\n"
    "{\n"
    "\treturn 1;\n"
    "}\n"
    "void Init_k1f_constructor()\n"
    "{\n"
    "}\n";

using CompileLinkTest = QuarvelTest;

TEST_F(CompileLinkTest, GeneratedUnitsLinkWithALocationForEveryDeclaredName) {
  _QVprogram* program = Link({Compile(QV_VERTEX_SHADER, kVertexUnit), Compile(QV_RAY_SHADER, kRootUnit),
                              Compile(QV_RAY_SHADER, kGraphUnit)});
  // A set drops duplicates, so it reaches size 8 only if no two names share a location.
  std::set<QVint> locations;
  for (const char* name : {"__outputAttachmentIndex_o_color", "colours_k5", "colours_k5Length", "exposure_k6",
                           "image_k7", "image_k7Width", "frames_k8", "target_k9"}) {
    const QVint location = qvGetUniformLocation(program, name);
    EXPECT_GE(location, 0) << name;
    locations.insert(location);
  }
  EXPECT_EQ(locations.size(), 8u) << "locations must be distinct";
  EXPECT_EQ(qvGetUniformLocation(program, "colours_k5[0]"), qvGetUniformLocation(program, "colours_k5"));
  EXPECT_GE(qvGetUniformBlockIndex(program, "weights_k3"), 0);
  std::set<QVint> attributes;
  for (const char* name : {"a_Normal", "a_Position", "a_Coord"}) {
    const QVint location = qvGetAttribLocation(program, name);
    EXPECT_GE(location, 0) << name;
    attributes.insert(location);
  }
  EXPECT_EQ(attributes.size(), 3u);
  // Names nobody declared as such.
  for (const char* name : {"Normal", "depthInfo", "g_time", "kCount_k4", "Light_k2", "missing", ""})
    EXPECT_EQ(qvGetUniformLocation(program, name), -1) << name;
  // A name of the wrong kind gives -1 just as an unknown one does, and on a linked program neither
  // raises an error, as the check further down confirms.
  EXPECT_EQ(qvGetUniformBlockIndex(program, "colours_k5"), -1);
  EXPECT_EQ(qvGetAttribLocation(program, "Normal"), -1);
  QVint count = 0;
  // An array counts as one uniform whatever its length, and the member of weights_k3 is not
  // counted.
  qvGetProgramiv(program, QV_ACTIVE_UNIFORMS, &count);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  // The declared sizes hold: four matrices fit, five do not.
  QVprimitive primitive = NewBoundPrimitive();
  qvUseProgram(program);
  // Room for five matrices, so that the call with a count of 5 also points at enough floats and is
  // refused for the declared length alone.
  const float matrices[5 * 16] = {};
  qvUniformMatrix4fv(qvGetUniformLocation(program, "frames_k8"), 4, QV_TRUE, matrices);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  qvUniformMatrix4fv(qvGetUniformLocation(program, "frames_k8"), 5, QV_TRUE, matrices);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
  // With no destination given, the return value is still the size of the stored value: 4 matrices
  // of 16 four-byte floats, 256 bytes. The refused call has not changed it.
  EXPECT_EQ(QuarvelTestGetUniform(context_, primitive, qvGetUniformLocation(program, "frames_k8"), nullptr, 0),
            4 * 64);
}

// One faulty source and the report expected for it. The string index counts from 0, while the line
// counts from 1 and starts again in each string; says is a part of the message, not the whole.
struct Slip {
  const char* what;
  std::vector<std::string> strings;
  int string;
  int line;
  const char* says;
};

TEST_F(CompileLinkTest, TheFirstSlipIsLocatedByStringAndLine) {
  const std::vector<Slip> slips = {
      {"missing semicolon", {"uniform float a;\nuniform float b\nuniform float c;\n"}, 0, 3, "unexpected 'uniform'"},
      {"closing bracket of the wrong kind", {"void f()\n{\n\tg(1];\n}\n"}, 0, 3, "']' does not close '('"},
      {"block left open", {"uniform int x;\nvoid f()\n{\n\tif (x) {\n}\n"}, 0, 3, "'{' is not closed"},
      {"stray closing brace", {"uniform int x;\n}\n"}, 0, 2, "'}' without an opening bracket"},
      {"unknown type", {"uniform float a;\n\nuniform colour b;\n"}, 0, 3, "'colour' : unknown type"},
      {"array length not constant", {"uniform int n;\nuniform float a[n];\n"}, 0, 2, "constant integer"},
      {"array longer than the limit", {"uniform float a[2];\nuniform vec4 b[2097152];\n"}, 0, 2, "array size above"},
      {"not a storage qualifier", {"\nvarying uniform float a;\n"}, 0, 2, "not a storage qualifier"},
      {"redefinition", {"uniform float a;\nuniform vec3 a;\n"}, 0, 2, "'a' : redefinition"},
      {"invalid character", {"uniform float a;\nuniform float b @;\n"}, 0, 2, "invalid character"},
      {"comment left open", {"uniform float a;\n/* open\n\n"}, 0, 2, "comment is not closed"},
      {"slip in the second string", {"uniform float a;\n", "\nuniform float b = (1;\n"}, 1, 2, "'(' is not closed"},
  };
  for (const Slip& slip : slips) {
    _QVshader* shader = CompileStrings(QV_RAY_SHADER, slip.strings);
    // Starts at 1 so that a query which wrote nothing would fail the check for 0.
    QVint status = 1;
    qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
    EXPECT_EQ(status, 0) << slip.what;
    const std::string log = qvGetShaderString(shader, QV_SHADER_LOG);
    const std::string where = "ERROR: String " + std::to_string(slip.string) + " Line " + std::to_string(slip.line) + ": ";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(log.rfind(where, 0), 0u) << slip.what << ": " << log;
    EXPECT_NE(log.find(slip.says), std::string::npos) << slip.what << ": " << log;
    // The first newline is also the last character, so the log is exactly one line.
    EXPECT_EQ(log.find('\n'), log.size() - 1) << slip.what << ": only the first problem is reported";
    qvDeleteShader(shader);
  }
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

TEST_F(CompileLinkTest, ShaderStringsAndSourceLengths) {
  _QVshader* shader = qvCreateShader(QV_FRAME_SHADER);
  EXPECT_EQ(qvGetShaderString(shader, QV_SHADER_SOURCE), nullptr);  // no source yet
  const char* strings[] = {"uniform float a;XXXX", "\nvoid main() { }\n"};
  // A length of 16 takes "uniform float a;" and drops the XXXX after it; -1 reads up to the
  // terminating null. The strings are joined with nothing between them, so the line break in the
  // expected source comes from the start of the second string.
  const QVint lengths[] = {16, -1};
  qvShaderSource(shader, 2, strings, lengths);
  qvShaderString(shader, QV_SHADER_NAME, "Frame_root");
  qvCompileShader(shader);
  EXPECT_STREQ(qvGetShaderString(shader, QV_SHADER_SOURCE), "uniform float a;\nvoid main() { }\n");
  EXPECT_STREQ(qvGetShaderString(shader, QV_SHADER_NAME), "Frame_root");
  EXPECT_STREQ(qvGetShaderString(shader, QV_SHADER_LOG), "");
  QVint type = 0;
  qvGetShaderiv(shader, QV_SHADER_TYPE, &type);
  EXPECT_EQ(type, QV_FRAME_SHADER);
  EXPECT_EQ(qvCreateShader(0x1234), nullptr);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_ENUM));
}

TEST_F(CompileLinkTest, InjectedFailuresCarryTheirLogs) {
  // The source compiled next is valid, so the failure and its log can come only from the
  // injection.
  QuarvelTestFailNextCompile("ERROR: String 0 Line 7: injected");
  _QVshader* shader = CompileAny(QV_RAY_SHADER, "uniform float a;\nvoid main() { }\n");
  QVint status = 1;
  qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(qvGetShaderString(shader, QV_SHADER_LOG), "ERROR: String 0 Line 7: injected");
  qvCompileShader(shader);  // the injection is used up
  qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
  EXPECT_EQ(status, 1);

  QuarvelTestFailNextLink("link refused");
  _QVprogram* program = qvCreateProgram();
  qvAttachShader(program, shader);
  qvLinkProgram(program);
  // status is 1 from the successful compile, so the 0 expected here has to be written by this
  // query.
  qvGetProgramiv(program, QV_LINK_STATUS, &status);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(qvGetProgramString(program, QV_PROGRAM_LOG), "link refused");
  // Here -1 comes with an error, unlike the lookup of an unknown name in a linked program, which
  // gives -1 and no error.
  EXPECT_EQ(qvGetUniformLocation(program, "a"), -1);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));  // lookups need a linked program
  // A failed link does not spoil the program: the same object links once the injection is used up.
  qvLinkProgram(program);
  qvGetProgramiv(program, QV_LINK_STATUS, &status);
  EXPECT_EQ(status, 1);
}

TEST_F(CompileLinkTest, LinkRefusesConflictsAndUncompiledShaders) {
  struct Case {
    const char* what;
    std::vector<std::string> units;
    const char* says;
  };
  // In the first three cases each unit compiles by itself and the conflict appears only when the
  // two are compared. The block case keeps the name and the length and changes just the element
  // type. In the fourth, "uniform float;" fails to compile and the link has to name that as the
  // reason.
  const std::vector<Case> cases = {
      {"uniform declared with two types", {"uniform float x;\nvoid main() { }\n", "uniform vec3 x;\n"}, "uniform 'x' is declared as float and as vec3"},
      {"uniform declared with two lengths", {"uniform float x[2];\nvoid main() { }\n", "uniform float x[3];\n"}, "float[2] and as float[3]"},
      {"block declared differently", {"uniformblock b { float a[1]; };\nvoid main() { }\n", "uniformblock b { int a[1]; };\n"}, "uniform block 'b'"},
      {"shader that did not compile", {"uniform float x;\n", "uniform float;\n"}, "is not compiled"},
      {"no shader", {}, "no shaders attached"},
  };
  for (const Case& c : cases) {
    _QVprogram* program = qvCreateProgram();
    for (const std::string& unit : c.units) qvAttachShader(program, CompileAny(QV_RAY_SHADER, unit));
    qvLinkProgram(program);
    QVint status = 1;
    qvGetProgramiv(program, QV_LINK_STATUS, &status);
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_NE(std::string(qvGetProgramString(program, QV_PROGRAM_LOG)).find(c.says), std::string::npos)
        << c.what << ": " << qvGetProgramString(program, QV_PROGRAM_LOG);
  }
  // A refused link is reported through the status and the log and raises no API error.
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

TEST_F(CompileLinkTest, ANameKeepsItsLocationOverRelinks) {
  _QVshader* first = Compile(QV_RAY_SHADER, "uniform float a;\nuniform float b;\nvoid main() { }\n");
  _QVprogram* program = Link({first});
  const QVint b = qvGetUniformLocation(program, "b");
  // Without the detach, the first shader would still declare a and bring a second main into the
  // relink.
  qvDetachShader(program, first);
  _QVshader* second = Compile(QV_RAY_SHADER, "uniform vec2 c;\nuniform float b;\nvoid main() { }\n");
  qvAttachShader(program, second);
  qvLinkProgram(program);
  // The program remembers b by name: its location holds although the shader is another one and c
  // now stands where a was. The location of c is left open, except that it must not be the one b
  // holds.
  EXPECT_EQ(qvGetUniformLocation(program, "b"), b);
  EXPECT_EQ(qvGetUniformLocation(program, "a"), -1);
  EXPECT_GE(qvGetUniformLocation(program, "c"), 0);
  EXPECT_NE(qvGetUniformLocation(program, "c"), b);
}

TEST_F(CompileLinkTest, AnInjectedCreationFailureRefusesOneShader) {
  QuarvelTestFailNextShaderCreation();
  EXPECT_EQ(qvCreateShader(QV_FRAME_SHADER), nullptr);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_OUT_OF_MEMORY));
  // The injection covers a single creation, so the same call now succeeds.
  _QVshader* next = qvCreateShader(QV_FRAME_SHADER);
  EXPECT_NE(next, nullptr);
  qvDeleteShader(next);
}

}  // namespace
