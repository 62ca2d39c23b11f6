// The linked program itself: layouts, resolved calls, setup facts and the
// content hash, made from compiled units without the API in between.
#include "compiler/CodeKey.h"
#include "compiler/Compiler.h"
#include "compiler/Linker.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace quarvel::compiler {
namespace {

// Compiles short sources to units, links them directly and compares the fields of the resulting
// program with expected values. LinkSources takes a list of these sources through CompileUnit and
// LinkUnits, and the caller passes in the ray attribute registry, so a test decides whether its
// links share one or start afresh. The tests of facts walk a table of sources, each near the
// border of the rule in question. The later tests cover the content hash and the code key, where
// the point is which changes of a text must alter them and which must not.
struct Source {
  ShaderKind kind;
  std::string text;
};

// The units are named s0, s1 and so on in the order given. The registry is the caller's and keeps
// what earlier links put there. With no locations passed, the linker places the uniforms itself.
LinkOutput LinkSources(const std::vector<Source>& sources, RayAttributeRegistry& registry,
                       const std::map<std::string, int>& locations = {}) {
  std::vector<LinkInput> inputs;
  for (const Source& source : sources) {
    CompileOutput compiled = CompileUnit({source.text}, source.kind);
    // A failed compile is recorded with EXPECT because the ASSERT macros return without a value
    // and so do not fit a function that returns one. The link goes ahead, and the compile log
    // shows the real cause.
    EXPECT_TRUE(compiled.ok) << compiled.log;
    inputs.push_back({"s" + std::to_string(inputs.size()), source.kind, source.text, compiled.unit});
  }
  return LinkUnits(inputs, locations, registry);
}

// Joins name and offset, as in "a@4", so that one comparison checks the members, their order and
// their places.
std::vector<std::string> Names(const std::vector<VariableLayout>& layouts) {
  std::vector<std::string> names;
  for (const VariableLayout& layout : layouts) names.push_back(layout.name + "@" + std::to_string(layout.offset));
  return names;
}

TEST(LinkedProgramTest, LayoutsMergeAcrossUnitsAndFollowLocations) {
  RayAttributeRegistry registry;
  // The locations put b before a, against the order of declaration in the ray unit, so the
  // expected layouts can only come from following the locations.
  const LinkOutput out = LinkSources(
      {{ShaderKind::Vertex, "varying vec3 n;\nuniform float b;\nvoid main() { n = vec3(b); }\n"},
       {ShaderKind::Ray, "uniform vec3 a;\nuniform float b;\nfloat g;\nvarying vec3 n;\nvoid f();\n"
                         "void main() { g = a.x + b; f(); }\n"},
       {ShaderKind::Ray, "float g;\nmutable uniform int m;\nfloat h[2];\nrayattribute int depth;\nvoid f() { h[0] = g; }\n"}},
      registry, {{"a", 1}, {"b", 0}, {"m", 2}});
  ASSERT_TRUE(out.program) << out.log;
  const LinkedProgram& p = *out.program;
  EXPECT_TRUE(p.vertex.present);
  EXPECT_EQ(p.tracing.kind, ShaderKind::Ray);
  // The order is that of the locations 0, 1 and 2, packed with no gaps: b takes 4 bytes, a takes
  // 12 from offset 4, and m starts at 16.
  EXPECT_EQ(Names(p.uniforms), (std::vector<std::string>{"b@0", "a@4", "m@16"}));
  // The mutable uniform m also has a place among the globals, besides its place among the
  // uniforms. With g and m at 4 bytes each and the two floats of h at 8, the globals take 16
  // bytes.
  EXPECT_EQ(Names(p.tracing.globals), (std::vector<std::string>{"g@0", "m@4", "h@8"}));
  EXPECT_EQ(p.tracing.globalBytes, 16);
  EXPECT_EQ(Names(p.varyings), std::vector<std::string>{"n@0"});
  EXPECT_EQ(Names(p.rayAttributes), std::vector<std::string>{"depth@0"});
  // Both units' g are one slot; the call in the first unit reaches the second unit's definition.
  ASSERT_EQ(p.tracing.units.size(), 2u);
  // Counts declarations, not places: g in both ray units, then m and h, make four entries for
  // three globals.
  EXPECT_EQ(p.tracing.globalSlot.size(), 4u);
  ASSERT_NE(p.tracing.main, nullptr);
  // The single entry leads from the function that main's call names in the first unit to the one
  // with a body in the second.
  ASSERT_EQ(p.tracing.definitionOf.size(), 1u);
  const Function* definition = p.tracing.definitionOf.begin()->second;
  EXPECT_EQ(definition->name, "f");
  // The prototype in the first unit has the same name, so only the body shows that the call
  // reached the definition.
  EXPECT_NE(definition->body, nullptr);
  // Neither main nor f declares a local, so the chain needs no bytes.
  EXPECT_EQ(p.tracing.deepestCallChainBytes, 0);
}

TEST(LinkedProgramTest, SetupFactsFollowCalls) {
  struct Case {
    const char* what;
    std::string text;
    // True when setup, or a function it calls, changes a global or a mutable uniform. Changing its
    // own locals or the ray budget does not count.
    bool writes;
    bool reads;
    // Asking for a texture's size counts as well as looking up a texel, as the textureSize case
    // shows.
    bool textures;
  };
  // The cases come in contrasts: the same write or read done by setup directly, through a function
  // it calls, or by main alone. Passing g to an out parameter is a write to g although setup holds
  // no assignment, while copying g into a local is not.
  const std::vector<Case> cases = {
      {"no setup", "float g;\nvoid main() { g = 1.0; }\n", false, false, false},
      {"writes a local only", "float g;\nvoid setup() { float x = g; x = 2.0; }\nvoid main() { }\n", false, false, false},
      {"writes through a callee's out parameter",
       "float g;\nvoid put(out float x) { x = 1.0; }\nvoid setup() { put(g); }\nvoid main() { }\n", true, false, false},
      {"increments a mutable uniform", "mutable uniform int m;\nvoid setup() { m++; }\nvoid main() { }\n", true, false,
       false},
      {"writes the ray budget only", "void setup() { qv_OutputRayCount[0] = 2; }\nvoid main() { }\n", false, false, false},
      {"reads a frame built-in in a callee",
       "int frame() { return qv_FrameNumber; }\nvoid setup() { frame(); }\nvoid main() { }\n", false, true, false},
      {"main reads a frame built-in, setup does not",
       "void setup() { }\nvoid main() { int f = qv_FrameNumber; }\n", false, false, false},
      {"looks up a texture in a callee",
       "uniform sampler2D s;\nfloat g;\nfloat look() { return texture2D(s, vec2(0.5)).x; }\n"
       "void setup() { g = look(); }\nvoid main() { }\n",
       true, false, true},
      {"asks a texture's size", "uniform sampler2D s;\nvoid setup() { ivec2 n = textureSize(s, 0); }\nvoid main() { }\n",
       false, false, true},
      {"main looks up a texture, setup does not",
       "uniform sampler2D s;\nvoid setup() { }\nvoid main() { vec4 c = texture2D(s, vec2(0.5)); }\n", false, false,
       false},
  };
  for (const Case& c : cases) {
    // A new registry for each case keeps one case's link from affecting the next.
    RayAttributeRegistry registry;
    const LinkOutput out = LinkSources({{ShaderKind::Ray, c.text}}, registry);
    ASSERT_TRUE(out.program) << c.what << ": " << out.log;
    EXPECT_EQ(out.program->setupWritesGlobals, c.writes) << c.what;
    EXPECT_EQ(out.program->setupReadsFrameBuiltins, c.reads) << c.what;
    EXPECT_EQ(out.program->setupReadsTextures, c.textures) << c.what;
  }
}

TEST(LinkedProgramTest, VertexFactsNameWhatTheVertexStageReadsOfItsPrimitive) {
  struct Case {
    const char* what;
    std::string vertex;
    std::vector<std::string> uniforms;
    std::vector<std::string> blocks;
    bool textures;
    bool transform;
  };
  // Declares more than any single case uses. The uniform a is read by none of the vertex shaders
  // but is read by the ray shader, so it would turn up in the expected lists if the facts covered
  // the whole program.
  const std::string declarations =
      "attribute vec3 p;\nuniform float a;\nuniform float b;\nmutable uniform float m;\n"
      "uniformblock Offsets { float o[1]; };\nuniform sampler2D s;\n";
  // A sampler the vertex stage looks up appears twice in the facts, as the uniform s and in the
  // texture flag. A block is listed under its own name, apart from the uniforms, and a uniform
  // that is both read and written, like m, is listed once.
  const std::vector<Case> cases = {
      {"attributes only", "void main() { qv_Position = vec4(p, 1.0); }\n", {}, {}, false, false},
      {"a uniform through a callee",
       "float lift() { return b; }\nvoid main() { qv_Position = vec4(p + vec3(lift()), 1.0); }\n", {"b"}, {}, false,
       false},
      {"a mutable uniform and a block",
       "void main() { m = m + Offsets.o[0]; qv_Position = vec4(p, m); }\n", {"m"}, {"Offsets"}, false, false},
      {"a texture", "void main() { qv_Position = vec4(p, 1.0) + texture2DLod(s, vec2(0.5), 0.0); }\n", {"s"}, {}, true,
       false},
      {"the transform", "void main() { qv_Position = qv_PrimitiveTransformMatrix * vec4(p, 1.0); }\n", {}, {}, false,
       true},
  };
  for (const Case& c : cases) {
    RayAttributeRegistry registry;
    const LinkOutput out = LinkSources(
        {{ShaderKind::Vertex, declarations + c.vertex}, {ShaderKind::Ray, "uniform float a;\nvoid main() { float x = a; }\n"}},
        registry);
    ASSERT_TRUE(out.program) << c.what << ": " << out.log;
    EXPECT_EQ(out.program->vertexUniforms, c.uniforms) << c.what;
    EXPECT_EQ(out.program->vertexBlocks, c.blocks) << c.what;
    EXPECT_EQ(out.program->vertexReadsTextures, c.textures) << c.what;
    EXPECT_EQ(out.program->vertexReadsTransform, c.transform) << c.what;
  }
}

TEST(LinkedProgramTest, VaryingsReadAreThoseMainAndItsCalleesName) {
  struct Case {
    const char* what;
    std::string ray;
    std::vector<std::string> read;
  };
  // Writes all three varyings, so whatever differs between the cases comes from the ray shader
  // alone.
  const std::string vertex =
      "attribute vec3 p;\nvarying vec2 uv;\nvarying vec3 n;\nvarying vec4 w;\n"
      "void main() { qv_Position = vec4(p, 1.0); uv = p.xy; n = p; w = vec4(p, 1.0); }\n";
  const std::string declarations = "varying vec2 uv;\nvarying vec3 n;\nvarying vec4 w;\n";
  // The lists come out in the order of the names and not of declaration or use: the corner query
  // names uv first, yet n is expected first. Being an argument of that query counts as a read,
  // while a function that main does not reach adds nothing.
  const std::vector<Case> cases = {
      {"none", "void main() { }\n", {}},
      {"main reads one", "void main() { float x = n.y; }\n", {"n"}},
      {"a callee reads one, an uncalled function another",
       "vec2 coord() { return uv; }\nvec4 unused() { return w; }\nvoid main() { vec2 c = coord(); }\n", {"uv"}},
      {"setup's callee is not main's",
       "float g;\nfloat lift() { return w.x; }\nvoid setup() { g = 1.0; }\nvoid main() { float x = lift() + n.x; }\n",
       {"n", "w"}},
      {"named as a corner query's argument",
       "void main() { vec2 c = qvVaryingAtCorner(uv, 0); vec3 d = n * 2.0; }\n", {"n", "uv"}},
  };
  for (const Case& c : cases) {
    RayAttributeRegistry registry;
    const LinkOutput out =
        LinkSources({{ShaderKind::Vertex, vertex}, {ShaderKind::Ray, declarations + c.ray}}, registry);
    ASSERT_TRUE(out.program) << c.what << ": " << out.log;
    EXPECT_EQ(out.program->varyingsRead, c.read) << c.what;
    // The layout keeps all three varyings in each case, read or not; the list of reads is separate
    // from it and does not shrink it.
    EXPECT_EQ(out.program->varyings.size(), 3u) << c.what;
  }
}

TEST(LinkedProgramTest, BuiltinsReadAreThoseMainItsCalleesAndTheirServicesRead) {
  // The runtime provides a delivered ray only these built-ins: a read the
  // list misses would see what an earlier ray left.
  struct Case {
    const char* what;
    std::string ray;
    std::vector<std::string> read;
  };
  // Some calls read built-ins that the source does not name: accumulate needs qv_SamplePosition,
  // and qvContinueRay needs the hit position and the geometric normal, also when a function called
  // by main makes the call. What setup reads is left out, and qv_Infinity is a constant. The
  // budget is listed because its element 0 is read, not because element 1 is written.
  const std::vector<Case> cases = {
      {"none", "void main() { }\n", {}},
      {"main reads two, a constant is no read",
       "void main() { float d = qv_HitDistance + qv_Infinity; int c = qv_RayClass; }\n",
       {"qv_HitDistance", "qv_RayClass"}},
      {"a callee's callee reads one, an uncalled function and setup others",
       "float g;\nvec3 inner() { return qv_GeometricNormal; }\nvec3 outer() { return inner(); }\n"
       "float unused() { return qv_RayTMax; }\nvoid setup() { g = float(qv_FrameNumber); }\n"
       "void main() { vec3 n = outer(); }\n",
       {"qv_GeometricNormal"}},
      {"accumulate reads the sample position", "void main() { accumulate(0, vec3(1.0)); }\n", {"qv_SamplePosition"}},
      {"an emission to a primitive reads the hit and the direction",
       "uniform primitive t;\nvoid main() { qvEmitToPrimitive(0, t); }\n", {"qv_HitPosition", "qv_RayDirection"}},
      {"a continuation in a callee reads the hit and its normal",
       "void pass() { qvContinueRay(); }\nvoid main() { pass(); }\n", {"qv_GeometricNormal", "qv_HitPosition"}},
      {"a budget written and read", "void main() { qv_OutputRayCount[1] = qv_OutputRayCount[0]; }\n",
       {"qv_OutputRayCount"}},
  };
  for (const Case& c : cases) {
    RayAttributeRegistry registry;
    const LinkOutput out = LinkSources({{ShaderKind::Ray, c.ray}}, registry);
    ASSERT_TRUE(out.program) << c.what << ": " << out.log;
    EXPECT_EQ(out.program->builtinsRead, c.read) << c.what;
  }
}

// The calls of a linked stage as text: "caller@unit -> definition@unit" for
// every resolved call, the entry points and the deepest chain's locals.
std::string CallsOf(const LinkedStage& stage) {
  // Finds a function by its address, so a prototype and its definition are told apart even under
  // one name. The result reads like "f(1)@2", with the number of parameters and the index of the
  // unit, or "?" if no unit of the stage holds the function. Overloads with equally many
  // parameters look alike and differ only by unit.
  auto where = [&](const Function* f) {
    for (size_t u = 0; u < stage.units.size(); ++u)
      for (const TopLevel& item : stage.units[u]->items)
        if (item.function.get() == f) return f->name + "(" + std::to_string(f->parameterTypes.size()) + ")@" +
                                             std::to_string(u);
    return std::string("?");
  };
  std::vector<std::string> lines;
  for (const auto& [called, definition] : stage.definitionOf)
    lines.push_back(where(called) + " -> " + where(definition));
  // The map is keyed by function addresses, which differ between two compiles of the same text.
  // Sorting the lines makes the texts of two such links comparable.
  std::sort(lines.begin(), lines.end());
  std::string text = "main " + where(stage.main) + ", setup " + (stage.setup ? where(stage.setup) : "none") +
                     ", chain " + std::to_string(stage.deepestCallChainBytes) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(LinkedProgramTest, CallsResolveAlikeWithTheFactsNotedAtCompileOrMadeAtTheLink) {
  // Units compiled here note their functions' signatures, calls, locals and
  // reads for the link; a unit made otherwise has them made by the link.
  // Both must give the same program, overloads, errors and the built-ins
  // main reaches included.
  const std::vector<std::vector<std::string>> cases = {
      {"float f(float x);\nfloat f(int x);\nvoid main() { float a[4]; f(1.0); f(2); }\n",
       "float f(float x) { float b[8]; return x; }\n", "float f(int x) { return float(x); }\n"},
      {"void g();\nvoid setup() { g(); }\nvoid main() { g(); }\n", "void h() { vec4 v; }\nvoid g() { h(); h(); }\n"},
      {"float f(float x);\nvoid main() { f(1.0); }\n", "float f(int x) { return 0.0; }\n"},
      {"void g();\nvoid f() { g(); }\nvoid main() { f(); }\n", "void f();\nvoid g() { f(); }\n"},
      {"float f();\nvoid main() { f(); }\n", "int f() { return 1; }\n"},
      {"vec3 n();\nvoid main() { vec3 a = n(); accumulate(0, a * qv_HitDistance); }\n",
       "vec3 m() { return qv_GeometricNormal; }\nvec3 n() { qvContinueRay(); return m() + vec3(qv_Infinity); }\n",
       "float unused() { return qv_RayTMax; }\n"},
  };
  for (const std::vector<std::string>& texts : cases) {
    std::vector<LinkInput> noted;
    std::vector<LinkInput> made;
    for (const std::string& text : texts) {
      CompileOutput compiled = CompileUnit({text}, ShaderKind::Ray);
      ASSERT_TRUE(compiled.ok) << compiled.log;
      noted.push_back({"s" + std::to_string(noted.size()), ShaderKind::Ray, text, compiled.unit});
      // Compiled a second time because the loop below clears the facts inside the unit itself. If
      // both lists held the same unit, the link from noted facts would lose them too.
      CompileOutput again = CompileUnit({text}, ShaderKind::Ray);
      // This test holds the only reference to the new unit.
      for (const TopLevel& item : const_cast<Unit&>(*again.unit).items)
        if (item.kind == TopLevel::Kind::Function) item.function->link = Function::LinkFacts();
      made.push_back({"s" + std::to_string(made.size()), ShaderKind::Ray, text, again.unit});
    }
    // One registry can serve both links, since none of these sources declares a ray attribute.
    RayAttributeRegistry registry;
    const LinkOutput fromNoted = LinkUnits(noted, {}, registry);
    const LinkOutput fromMade = LinkUnits(made, {}, registry);
    EXPECT_EQ(fromNoted.log, fromMade.log) << texts[0];
    // The two must agree on whether there is a program at all before the next line may skip the
    // cases in which neither link made one.
    ASSERT_EQ(bool(fromNoted.program), bool(fromMade.program)) << texts[0];
    if (!fromNoted.program) continue;
    EXPECT_EQ(CallsOf(fromNoted.program->tracing), CallsOf(fromMade.program->tracing)) << texts[0];
    EXPECT_EQ(fromNoted.program->builtinsRead, fromMade.program->builtinsRead) << texts[0];
    EXPECT_EQ(fromNoted.program->varyingsRead, fromMade.program->varyingsRead) << texts[0];
  }
}

TEST(LinkedProgramTest, ContentHashFollowsTheTextAndHoldsForTheSameText) {
  RayAttributeRegistry registry;
  const std::string text = "float g;\nvoid main() { g = 1.0; }\n";
  const LinkOutput first = LinkSources({{ShaderKind::Ray, text}}, registry);
  const LinkOutput again = LinkSources({{ShaderKind::Ray, text}}, registry);
  // One more newline at the end is enough for another hash. The code key, tested below, leaves
  // blanks out, so the two serve different comparisons.
  const LinkOutput other = LinkSources({{ShaderKind::Ray, text + "\n"}}, registry);
  // The text is the same as in the first link, so only the kind of shader can make the difference.
  const LinkOutput frame = LinkSources({{ShaderKind::Frame, text}}, registry);
  ASSERT_TRUE(first.program && again.program && other.program && frame.program);
  EXPECT_EQ(first.program->ContentHash(), again.program->ContentHash());
  EXPECT_NE(first.program->ContentHash(), other.program->ContentHash());
  EXPECT_NE(first.program->ContentHash(), frame.program->ContentHash());
}

TEST(LinkedProgramTest, CodeKeyIgnoresGeneratedNamesButNothingElse) {
  // Programs as the effects compiler writes them: the same code under other
  // generated key suffixes, or with its names in another pattern.
  const std::string pattern =
      "uniform float m@3;\nuniform vec3 c@5;\nfloat g;\nfloat f@3(float x) { return x * m@3; }\n"
      "void main() { g = f@3(c@5.x); }\n";
  auto with = [&](const std::string& three, const std::string& five) {
    std::string text = pattern;
    // Searches from the start again after each replacement until no mark is left. A suffix that
    // itself held "@3" would keep the loop running for ever.
    for (size_t at; (at = text.find("@3")) != std::string::npos;) text.replace(at, 2, three);
    for (size_t at; (at = text.find("@5")) != std::string::npos;) text.replace(at, 2, five);
    return text;
  };
  const std::string base = with("_k3", "_k5");
  struct Case {
    const char* what;
    std::string text;
    ShaderKind kind;
    bool sameKey;
    // Empty unless a case gives places for its uniforms, in which case the linker chooses them as
    // it does for the original program.
    std::map<std::string, int> locations = {};
  };
  // What counts is which names are equal to which, not how they are spelled: swapped suffixes keep
  // m and c apart and give the same key, while using m_k3 where c_k5.x stood gives another. Giving
  // m place 0 and c place 1 matches what the linker chooses unasked, so that key is the same too,
  // and exchanging the two places changes it.
  const Case cases[] = {
      {"other suffixes", with("_k1a", "_k7"), ShaderKind::Ray, true},
      {"suffixes swapped", with("_k5", "_k3"), ShaderKind::Ray, true},
      {"the names share their parts otherwise", "uniform float m_k3;\nuniform vec3 c_k3;\nfloat g;\n"
                             "float f_k3(float x) { return x * m_k3; }\nvoid main() { g = f_k3(c_k3.x); }\n",
       ShaderKind::Ray, true},
      {"joined names share their first part otherwise", with("_k3_k1", "_k3_k2"), ShaderKind::Ray, true},
      {"two names made one", "uniform float m_k3;\nuniform vec3 c_k5;\nfloat g;\n"
                             "float f_k3(float x) { return x * m_k3; }\nvoid main() { g = f_k3(m_k3); }\n",
       ShaderKind::Ray, false},
      {"another constant", with("_k3", "_k5") + "const float unused = 2.0;\n", ShaderKind::Ray, false},
      {"the same places", base, ShaderKind::Ray, true, {{"m_k3", 0}, {"c_k5", 1}}},
      {"uniforms in other places", base, ShaderKind::Ray, false, {{"m_k3", 1}, {"c_k5", 0}}},
      {"another kind", base, ShaderKind::Frame, false},
  };
  RayAttributeRegistry registry;
  const LinkOutput original = LinkSources({{ShaderKind::Ray, base}}, registry);
  ASSERT_TRUE(original.program) << original.log;
  EXPECT_FALSE(original.program->codeKey.empty());
  for (const Case& c : cases) {
    const LinkOutput out = LinkSources({{c.kind, c.text}}, registry, c.locations);
    ASSERT_TRUE(out.program) << c.what << ": " << out.log;
    EXPECT_EQ(out.program->codeKey == original.program->codeKey, c.sameKey) << c.what;
    // The hash must agree with the key in each case, both where they match the original and where
    // they differ from it.
    EXPECT_EQ(out.program->codeHash == original.program->codeHash, c.sameKey) << c.what;
  }
}

TEST(LinkedProgramTest, CodeKeyLeavesOutCommentsAndBlanksButNotDirectiveLines) {
  const std::string code = "uniform float m_k3;\nfloat g;\nvoid main() { g = m_k3 * 2.0; }\n";
  // Differs from the first text in one digit, the smallest change of code that the key has to
  // notice.
  const std::string other = "uniform float m_k3;\nfloat g;\nvoid main() { g = m_k3 * 3.0; }\n";
  struct Case {
    const char* what;
    std::string a, b;
    bool sameKey;
  };
  const Case cases[] = {
      {"comments added and moved", "// removed f_k9\n" + code,
       "uniform float m_k3; /* removed\nf_k9 */\nfloat g;\nvoid main() { g = m_k3 * 2.0; } // end\n", true},
      {"names in comments take no numbers", "// removed x_k1\n" + code, code, true},
      {"other blanks and empty lines", "\n\nuniform  float\tm_k3;\n\n  float g;\nvoid main() {\n g = m_k3 * 2.0;\n}\n", code,
       true},
      {"a block comment separates words as a blank", "uniform float/**/m_k3;\nfloat g;\nvoid main() { g = m_k3 * 2.0; }\n",
       code, true},
      {"code after a directive that holds a comment mark", "#pragma note /*\n" + code + "// */\n",
       "#pragma note /*\n" + other + "// */\n", false},
      {"other code", "// note\n" + code, "// note\n" + other, false},
  };
  RayAttributeRegistry registry;
  for (const Case& c : cases) {
    const LinkOutput a = LinkSources({{ShaderKind::Ray, c.a}}, registry);
    const LinkOutput b = LinkSources({{ShaderKind::Ray, c.b}}, registry);
    ASSERT_TRUE(a.program && b.program) << c.what << ": " << a.log << b.log;
    EXPECT_EQ(a.program->codeKey == b.program->codeKey, c.sameKey) << c.what;
  }
}

// A link reads each source through its unit's key text, made when the unit
// compiled: the key is the one the sources give read afresh (a unit of
// several strings is read as their joined text), and a unit made from
// another text than the input's source is not read for it.
TEST(LinkedProgramTest, TheUnitsKeyTextsGiveTheKeyTheSourcesGive) {
  const std::string vertex =
      "// vertex notes_k4\nuniform mat4 t_k2;\nvarying vec3 p_k7;\nvoid main() { p_k7 = (t_k2 * vec4(1.0)).xyz; }\n";
  // The directive line with its comment mark, a block comment over two lines and a final line
  // comment are spread over two strings, so the key text has to be right for the joined source as
  // well as for the rules on comments.
  const std::vector<std::string> rayStrings = {
      "#pragma note /* kept\nuniform float m_k3;  /* a\nnote */ varying vec3 p_k7;\n",
      "float g;\nvoid main() { g = m_k3 * p_k7.x; } // removed f_k9\n"};
  std::vector<LinkInput> inputs;
  for (const auto& [kind, strings] : {std::pair{ShaderKind::Vertex, std::vector<std::string>{vertex}},
                                      std::pair{ShaderKind::Ray, rayStrings}}) {
    CompileOutput compiled = CompileUnit(strings, kind);
    ASSERT_TRUE(compiled.ok) << compiled.log;
    std::string joined;
    for (const std::string& text : strings) joined += text;
    // The source given to the link is the joined text, while the compiler got the strings one by
    // one; the two must be recognised as the same text.
    inputs.push_back({"s" + std::to_string(inputs.size()), kind, joined, compiled.unit});
  }
  RayAttributeRegistry registry;
  const LinkOutput linked = LinkUnits(inputs, {}, registry);
  ASSERT_TRUE(linked.program) << linked.log;

  std::vector<LinkInput> unitless = inputs;
  // Without a unit there is no key text made at the compile, so CodeKeyOf has to read the source
  // itself. That gives the reference value for the comparison below.
  for (LinkInput& input : unitless) input.unit = nullptr;
  EXPECT_EQ(linked.program->codeKey, CodeKeyOf(unitless, *linked.program));

  // The ray unit given with another source of the same program's code:
  // the key follows the source.
  std::vector<LinkInput> swapped = inputs;
  // Input 1 is the ray shader. Its source now ends in a comment the unit was not compiled from,
  // and the key must come out as it does with no unit at hand.
  swapped[1].source = std::make_shared<const std::string>(*swapped[1].source + "// longer\n");
  std::vector<LinkInput> swappedUnitless = swapped;
  for (LinkInput& input : swappedUnitless) input.unit = nullptr;
  EXPECT_EQ(CodeKeyOf(swapped, *linked.program), CodeKeyOf(swappedUnitless, *linked.program));
  // Here the code itself differs from what the unit holds. A key taken from the unit without
  // regard to the source would still equal the linked program's key.
  swapped[1].source = std::make_shared<const std::string>("float g;\nvoid main() { g = 2.0; }\n");
  EXPECT_NE(CodeKeyOf(swapped, *linked.program), linked.program->codeKey);
}

TEST(LinkedProgramTest, TheRegistryRefusesAPayloadOver512Bytes) {
  RayAttributeRegistry registry;
  std::string text;
  // Thirty-two vec4 of 16 bytes each fill the 512 bytes exactly, which is still accepted.
  for (int i = 0; i < 32; ++i) text += "rayattribute vec4 a" + std::to_string(i) + ";\n";  // 512 bytes
  ASSERT_TRUE(LinkSources({{ShaderKind::Ray, text + "void main() { }\n"}}, registry).program);
  EXPECT_EQ(registry.Bytes(), 512);
  // A single bool is too much now, although this program declares nothing else: the limit counts
  // what earlier links with the same registry have taken.
  const LinkOutput over = LinkSources({{ShaderKind::Ray, "rayattribute bool b;\nvoid main() { }\n"}}, registry);
  EXPECT_FALSE(over.program);
  EXPECT_EQ(over.log, "ERROR: Link: the ray attributes of this context need more than 512 bytes\n");
  // The refused attribute must not stay behind in the registry.
  EXPECT_EQ(registry.Find("b"), nullptr);
}

}  // namespace
}  // namespace quarvel::compiler
