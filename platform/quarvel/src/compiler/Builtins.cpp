// The built-in table, written as signature lines. Generic letters stand for
// a family of types that share one size within a line:
//   G  float, vec2, vec3, vec4     GI int, ivec2-4     GB bool, bvec2-4
//   V  vec2-4   IV ivec2-4   BV bvec2-4   M mat2-4 (with V of the same size)
#include "compiler/Builtins.h"

#include <limits>
#include <map>
#include <sstream>

namespace quarvel::compiler {
namespace {

// Turns compact text rows into the tables of built-in functions and variables, and finds entries
// in them by name and shader kind. MakeFunctions splits a signature into words, and Resolve turns
// those words into types, once per size from one to four when the row uses generic letters.
// MakeVariables does the same for variables at a single size and attaches values to the few that
// are constant. Both tables are built on the first call of their accessor and not changed
// afterwards, so the pointers that the two find functions return stay valid. An entry's id is its
// index in the finished table, so the order of rows fixes the ids.
struct Line {
  // Bit set of the shader kinds that may call the function, tested against KindBit.
  unsigned kinds;
  // When true, the checker folds a call whose arguments are all constants, so a row may set it
  // only if equal arguments give an equal result.
  bool pure;
  // Zero-based index of the argument that must be the plain name of a varying, or -1 when there is
  // no such argument.
  int varyingArgument;
  // Return word, name, then the parameter words. The word "out" before a parameter word marks an
  // output parameter, and brackets and commas count as spaces.
  const char* signature;
};

// 2 | 4 | 8 = 14, which is every kind but vertex.
constexpr unsigned kFRP = kFrameBit | kRayBit | kPrefixBit;

// Rows may overlap at size 1. "G mod(G, G)" and "G mod(G, float)" both give mod(float, float)
// there, and MakeFunctions keeps the earlier row's entry with that row's kinds and flags. Moving,
// adding or removing a row shifts the ids of the entries after it.
const Line kFunctionLines[] = {
    // Angles and trigonometry
    {kAllKinds, true, -1, "G radians(G)"}, {kAllKinds, true, -1, "G degrees(G)"},
    {kAllKinds, true, -1, "G sin(G)"}, {kAllKinds, true, -1, "G cos(G)"}, {kAllKinds, true, -1, "G tan(G)"},
    {kAllKinds, true, -1, "G asin(G)"}, {kAllKinds, true, -1, "G acos(G)"},
    {kAllKinds, true, -1, "G atan(G, G)"}, {kAllKinds, true, -1, "G atan(G)"},
    {kAllKinds, true, -1, "G sinh(G)"}, {kAllKinds, true, -1, "G cosh(G)"}, {kAllKinds, true, -1, "G tanh(G)"},
    // Exponential
    {kAllKinds, true, -1, "G pow(G, G)"}, {kAllKinds, true, -1, "G exp(G)"}, {kAllKinds, true, -1, "G log(G)"},
    {kAllKinds, true, -1, "G exp2(G)"}, {kAllKinds, true, -1, "G log2(G)"}, {kAllKinds, true, -1, "G sqrt(G)"},
    {kAllKinds, true, -1, "G inversesqrt(G)"},
    // Common
    {kAllKinds, true, -1, "G abs(G)"}, {kAllKinds, true, -1, "GI abs(GI)"},
    {kAllKinds, true, -1, "G sign(G)"}, {kAllKinds, true, -1, "GI sign(GI)"},
    {kAllKinds, true, -1, "G floor(G)"}, {kAllKinds, true, -1, "G ceil(G)"}, {kAllKinds, true, -1, "G trunc(G)"},
    {kAllKinds, true, -1, "G round(G)"}, {kAllKinds, true, -1, "G fract(G)"},
    {kAllKinds, true, -1, "G mod(G, G)"}, {kAllKinds, true, -1, "G mod(G, float)"},
    {kAllKinds, true, -1, "G min(G, G)"}, {kAllKinds, true, -1, "G min(G, float)"},
    {kAllKinds, true, -1, "GI min(GI, GI)"}, {kAllKinds, true, -1, "GI min(GI, int)"},
    {kAllKinds, true, -1, "G max(G, G)"}, {kAllKinds, true, -1, "G max(G, float)"},
    {kAllKinds, true, -1, "GI max(GI, GI)"}, {kAllKinds, true, -1, "GI max(GI, int)"},
    {kAllKinds, true, -1, "G clamp(G, G, G)"}, {kAllKinds, true, -1, "G clamp(G, float, float)"},
    {kAllKinds, true, -1, "GI clamp(GI, GI, GI)"}, {kAllKinds, true, -1, "GI clamp(GI, int, int)"},
    {kAllKinds, true, -1, "G mix(G, G, G)"}, {kAllKinds, true, -1, "G mix(G, G, float)"},
    {kAllKinds, true, -1, "G step(G, G)"}, {kAllKinds, true, -1, "G step(float, G)"},
    {kAllKinds, true, -1, "G smoothstep(G, G, G)"}, {kAllKinds, true, -1, "G smoothstep(float, float, G)"},
    {kAllKinds, true, -1, "GB isnan(G)"}, {kAllKinds, true, -1, "GB isinf(G)"},
    // Geometry
    {kAllKinds, true, -1, "float length(G)"}, {kAllKinds, true, -1, "float distance(G, G)"},
    {kAllKinds, true, -1, "float dot(G, G)"}, {kAllKinds, true, -1, "vec3 cross(vec3, vec3)"},
    {kAllKinds, true, -1, "G normalize(G)"}, {kAllKinds, true, -1, "G faceforward(G, G, G)"},
    {kAllKinds, true, -1, "G reflect(G, G)"}, {kAllKinds, true, -1, "G refract(G, G, float)"},
    // Matrices
    {kAllKinds, true, -1, "M matrixCompMult(M, M)"}, {kAllKinds, true, -1, "M transpose(M)"},
    {kAllKinds, true, -1, "float determinant(M)"}, {kAllKinds, true, -1, "M inverse(M)"},
    {kAllKinds, true, -1, "M outerProduct(V, V)"},
    // Vector relations
    {kAllKinds, true, -1, "BV lessThan(V, V)"}, {kAllKinds, true, -1, "BV lessThan(IV, IV)"},
    {kAllKinds, true, -1, "BV lessThanEqual(V, V)"}, {kAllKinds, true, -1, "BV lessThanEqual(IV, IV)"},
    {kAllKinds, true, -1, "BV greaterThan(V, V)"}, {kAllKinds, true, -1, "BV greaterThan(IV, IV)"},
    {kAllKinds, true, -1, "BV greaterThanEqual(V, V)"}, {kAllKinds, true, -1, "BV greaterThanEqual(IV, IV)"},
    {kAllKinds, true, -1, "BV equal(V, V)"}, {kAllKinds, true, -1, "BV equal(IV, IV)"}, {kAllKinds, true, -1, "BV equal(BV, BV)"},
    {kAllKinds, true, -1, "BV notEqual(V, V)"}, {kAllKinds, true, -1, "BV notEqual(IV, IV)"},
    {kAllKinds, true, -1, "BV notEqual(BV, BV)"},
    {kAllKinds, true, -1, "bool any(BV)"}, {kAllKinds, true, -1, "bool all(BV)"}, {kAllKinds, true, -1, "BV not(BV)"},
    // Bit reinterpretation
    {kAllKinds, true, -1, "GI floatBitsToInt(G)"}, {kAllKinds, true, -1, "G intBitsToFloat(GI)"},
    // Random numbers and hashing
    {kFRP, false, -1, "float qvRandom()"}, {kFRP, false, -1, "vec2 qvRandom2()"}, {kFRP, false, -1, "vec3 qvRandom3()"},
    {kFRP, false, -1, "void qvSeedRandom(int)"},
    {kAllKinds, false, -1, "int qvHash(int)"}, {kAllKinds, false, -1, "int qvHash(IV)"},
    {kAllKinds, false, -1, "float qvHashToFloat(int)"},
    // Textures
    {kAllKinds, false, -1, "vec4 texture2D(sampler2D, vec2)"},
    {kAllKinds, false, -1, "vec4 texture2DLod(sampler2D, vec2, float)"},
    {kAllKinds, false, -1, "vec4 texture2DGrad(sampler2D, vec2, vec2, vec2)"},
    {kAllKinds, false, -1, "vec4 texelFetch(sampler2D, ivec2, int)"},
    {kAllKinds, false, -1, "ivec2 textureSize(sampler2D, int)"},
    // Rays and frames
    {kFRP, false, -1, "bool qvEmitRay(int, vec3, vec3)"},
    {kFRP, false, -1, "bool qvEmitRay(int, vec3, vec3, float, float)"},
    {kFRP, false, -1, "bool qvEmitRay(int, vec3, vec3, float, float, primitive)"},
    {kFRP, false, -1, "bool qvEmitRay(int, vec3, vec3, float, float, primitive, primitive)"},
    {kFRP, false, -1, "bool qvEmitShadowRay(int, vec3, vec3, float, float, primitive)"},
    {kFRP, false, -1, "bool qvEmitShadowRay(int, vec3, vec3, float, float, primitive, primitive)"},
    {kFRP, false, -1, "bool qvEmitTransmissionRay(int, vec3, vec3, float, float, primitive)"},
    {kFRP, false, -1, "bool qvEmitToPrimitive(int, primitive)"},
    {kRayBit, false, -1, "bool qvContinueRay()"},
    {kFRP, false, -1, "void qvSetRayCone(float, float)"},
    {kFrameBit, false, -1, "void qvBeginSample(vec2)"},
    {kFrameBit, false, -1, "void qvBeginSample(vec2, float)"},
    {kPrefixBit, false, -1, "void qvEndRay()"},
    {kFRP, false, -1, "bool qvOccluded(vec3, vec3, float, float)"},
    {kFRP, false, -1, "float qvClosestHit(vec3, vec3, float, float)"},
    {kFRP, false, -1, "vec3 qvOffsetRayOrigin(vec3, vec3)"},
    {kRayBit, false, -1, "vec3 qvCornerPosition(int)"},
    {kRayBit, false, 0, "G qvVaryingAtCorner(G, int)"},
    {kRayBit, false, 0, "bool qvPositionDerivatives(vec2, out vec3, out vec3)"},
    {kRayBit, false, 0, "bool qvPositionDerivatives(vec3, out vec3, out vec3)"},
    {kFRP, false, -1, "void accumulate(int, vec3)"},
    {kFRP, false, -1, "void accumulate(int, vec4)"},
};

// 1 | 4 | 8 = 13, which is every kind but frame.
constexpr unsigned kVRP = kVertexBit | kRayBit | kPrefixBit;
// 4 | 8 = 12, the two kinds that run for a ray.
constexpr unsigned kRP = kRayBit | kPrefixBit;

// One row of the variable table. A name may have several rows with different types as long as
// their kinds do not overlap, since the lookup returns the first row that fits the kind.
struct VariableLine {
  const char* type;
  const char* name;
  unsigned kinds;
  // Becomes the l-value flag of a name that refers to the variable, so a false here makes the
  // checker refuse assignments to it.
  bool writable;
};

// qv_OutputRayCount has two rows: an int[8] for ray and prefix shaders and a single int for frame
// shaders.
const VariableLine kVariableLines[] = {
    {"vec4", "qv_Position", kVertexBit, true},
    {"int", "qv_VertexID", kVertexBit, false},
    {"mat4", "qv_PrimitiveTransformMatrix", kVRP, false},
    {"mat4", "qv_PrimitiveTransformMatrixInverse", kVRP, false},
    {"mat4", "qv_PrimitiveTransformMatrixInverseTranspose", kVRP, false},
    {"int[8]", "qv_OutputRayCount", kRP, true},
    {"int", "qv_OutputRayCount", kFrameBit, true},
    {"int", "qv_FrameNumber", kFRP, false},
    {"ivec2", "qv_ViewportOrigin", kFRP, false},
    {"ivec2", "qv_ViewportSize", kFRP, false},
    {"ivec2", "qv_FrameBufferSize", kFRP, false},
    {"int", "qv_MaxRayDepth", kFRP, false},
    {"ivec2", "qv_PixelCoord", kFRP, false},
    {"int", "qv_SampleIndex", kFRP, false},
    {"vec2", "qv_SamplePosition", kFRP, false},
    {"vec3", "qv_RayOrigin", kRP, false},
    {"vec3", "qv_RayDirection", kRP, false},
    {"float", "qv_RayTMin", kRP, false},
    {"float", "qv_RayTMax", kRP, false},
    {"int", "qv_RayClass", kRP, false},
    {"int", "qv_RayDepth", kRP, false},
    {"bool", "qv_RayIsShadow", kRP, false},
    {"primitive", "qv_RayMissTarget", kRP, false},
    {"primitive", "qv_RayPrefix", kRP, false},
    {"bool", "qv_HitFound", kRP, false},
    {"float", "qv_HitDistance", kRP, false},
    {"vec3", "qv_HitPosition", kRP, false},
    {"vec3", "qv_GeometricNormal", kRayBit, false},
    {"bool", "qv_FrontFacing", kRayBit, false},
    {"vec2", "qv_Barycentrics", kRayBit, false},
    {"int", "qv_TriangleIndex", kRayBit, false},
    {"primitive", "qv_Primitive", kRP, false},
    {"float", "qv_RayConeWidth", kRP, false},
    {"float", "qv_RayConeSpread", kRP, false},
    {"primitive", "qv_NullPrimitive", kAllKinds, false},
    {"float", "qv_Infinity", kAllKinds, false},
    {"int", "qv_RayClassCount", kAllKinds, false},
};

// A type word of a signature at size n ("G" at 3 is vec3).
Type Resolve(const std::string& word, int n) {
  // Size 1 has to become a scalar type here, because the letters G, GI and GB cover the scalar as
  // well as the vectors.
  if (word == "G") return n == 1 ? Type::Scalar(BaseType::Float) : Type::Vector(BaseType::Float, n);
  if (word == "GI") return n == 1 ? Type::Scalar(BaseType::Int) : Type::Vector(BaseType::Int, n);
  if (word == "GB") return n == 1 ? Type::Scalar(BaseType::Bool) : Type::Vector(BaseType::Bool, n);
  // This letter and the three below have no scalar form, so n must be at least 2. MakeFunctions
  // starts at 2 for a row that uses one of them.
  if (word == "V") return Type::Vector(BaseType::Float, n);
  if (word == "IV") return Type::Vector(BaseType::Int, n);
  if (word == "BV") return Type::Vector(BaseType::Bool, n);
  if (word == "M") return Type::Mat(n);
  // Eight is the one array length the tables can spell. "int[8]" has six characters, so the first
  // three, "int", name the element type.
  if (word.size() > 3 && word.compare(word.size() - 3, 3, "[8]") == 0) {
    Type type = *BuiltinTypeNamed(word.substr(0, word.size() - 3));
    type.arrayLength = 8;
    return type;
  }
  // The result is dereferenced without a test, so a plain word in the tables must be a type name
  // that BuiltinTypeNamed knows.
  return *BuiltinTypeNamed(word);
}

// Must list the same letters that Resolve handles. A letter missing here would make its row expand
// once, at size 1, instead of over the sizes.
bool IsGeneric(const std::string& word) {
  return word == "G" || word == "GI" || word == "GB" || word == "V" || word == "IV" || word == "BV" || word == "M";
}

// Expands the rows in order, so the overloads of one name come out in row order and, within a row,
// by growing size.
std::vector<BuiltinFunction> MakeFunctions() {
  std::vector<BuiltinFunction> functions;
  std::map<std::string, bool> seen;  // name and parameter types, to drop the duplicates of size 1
  for (const Line& line : kFunctionLines) {
    std::string text = line.signature;
    // After this "G clamp(G, float, float)" reads as the words G, clamp, G, float, float, which
    // the stream below splits at the spaces.
    for (char& c : text)
      if (c == '(' || c == ')' || c == ',') c = ' ';
    std::istringstream words(text);
    std::string returnWord, name, word;
    words >> returnWord >> name;
    std::vector<std::string> parameterWords;
    // Runs parallel to parameterWords, one flag per parameter.
    std::vector<bool> output;
    while (words >> word) {
      // The word "out" is no parameter itself: it sets the flag, and the type word behind it is
      // read at once. "qvPositionDerivatives(vec2, out vec3, out vec3)" gives three parameters
      // with the flags false, true, true.
      if (word == "out") {
        output.push_back(true);
        words >> word;
      } else {
        output.push_back(false);
      }
      parameterWords.push_back(word);
    }
    bool generic = IsGeneric(returnWord);
    // A single vector or matrix letter anywhere in the row, even in the return type, rules out
    // size 1 for the whole row.
    bool vectorOnly = returnWord == "V" || returnWord == "IV" || returnWord == "BV" || returnWord == "M";
    for (const std::string& p : parameterWords) {
      generic = generic || IsGeneric(p);
      vectorOnly = vectorOnly || p == "V" || p == "IV" || p == "BV" || p == "M";
    }
    // "G sin(G)" runs over 1 to 4 and gives four entries, "BV lessThan(V, V)" runs over 2 to 4 and
    // gives three, and "vec3 cross(vec3, vec3)" has no letter and gives one.
    const int first = !generic ? 1 : vectorOnly ? 2 : 1;
    const int last = generic ? 4 : 1;
    // All words of the row are resolved at the same n, which is what ties the sizes of the
    // parameters and the result together.
    for (int n = first; n <= last; ++n) {
      BuiltinFunction function;
      function.name = name;
      function.returnType = Resolve(returnWord, n);
      // The key leaves out the return type, because calls are told apart by their arguments alone.
      // Two entries with equal parameters would make a call to them ambiguous.
      std::string key = name;
      for (const std::string& p : parameterWords) {
        function.parameters.push_back(Resolve(p, n));
        key += " " + TypeName(function.parameters.back());
      }
      // A duplicate is dropped before it takes an id, so the ids have no gaps.
      if (!seen.emplace(key, true).second) continue;
      function.output = output;
      function.kinds = line.kinds;
      function.pure = line.pure;
      function.varyingArgument = line.varyingArgument;
      // Read before the push, so it is the index the entry is about to get.
      function.id = static_cast<int>(functions.size());
      functions.push_back(std::move(function));
    }
  }
  return functions;
}

std::vector<BuiltinVariable> MakeVariables() {
  std::vector<BuiltinVariable> variables;
  for (const VariableLine& line : kVariableLines) {
    BuiltinVariable variable;
    variable.name = line.name;
    // Size 1 is a formality: the rows hold plain type words, which Resolve does not scale.
    variable.type = Resolve(line.type, 1);
    variable.kinds = line.kinds;
    variable.writable = line.writable;
    // Starts as all zeros, which is the value qv_NullPrimitive keeps.
    Scalar value;
    if (variable.name == "qv_Infinity") value.f = std::numeric_limits<float>::infinity();
    // Equals the length of the int[8] form of qv_OutputRayCount, so an index below this count
    // stays inside that array.
    if (variable.name == "qv_RayClassCount") value.i = 8;
    // The other variables keep an empty constant, and that is how the checker knows an expression
    // reading them cannot be folded.
    if (variable.name == "qv_Infinity" || variable.name == "qv_RayClassCount" || variable.name == "qv_NullPrimitive")
      variable.constant = ConstantValue{variable.type, {value}};
    variable.id = static_cast<int>(variables.size());
    variables.push_back(std::move(variable));
  }
  return variables;
}

}  // namespace

// The words are made to stand before "shaders" in the checker's messages, as in "not available in
// prefix ray shaders".
const char* KindName(ShaderKind kind) {
  switch (kind) {
    case ShaderKind::Vertex: return "vertex";
    case ShaderKind::Frame: return "frame";
    case ShaderKind::Ray: return "ray";
    case ShaderKind::Prefix: return "prefix ray";
  }
  // Reached only by a value outside the enumerators, since the switch returns for all four.
  return "";
}

// The tables are made on first use and never destroyed: units are compiled
// on threads of their own (ahead at start-up, or by a thread the host leaves
// running), and a process that exits while one of them compiles must not
// have the tables freed under it by the exit's destructors.
const std::vector<BuiltinVariable>& BuiltinVariables() {
  // The initialization of a local static runs once even when several threads make the first call
  // together; the others wait for it. The static is a reference, so no destructor is registered
  // for the vector.
  static const std::vector<BuiltinVariable>& variables = *new std::vector<BuiltinVariable>(MakeVariables());
  return variables;
}

const std::vector<BuiltinFunction>& BuiltinFunctions() {
  static const std::vector<BuiltinFunction>& functions = *new std::vector<BuiltinFunction>(MakeFunctions());
  return functions;
}

// A null result with anyKind true means the name exists but not for this kind, which lets the
// caller tell a misplaced name from an unknown one.
const BuiltinVariable* FindBuiltinVariable(const std::string& name, ShaderKind kind, bool* anyKind) {
  *anyKind = false;
  for (const BuiltinVariable& variable : BuiltinVariables()) {
    if (variable.name != name) continue;
    *anyKind = true;
    // A row of the wrong kind does not end the search. For qv_OutputRayCount in a frame shader the
    // int[8] row gives 12 & 2 = 0, and the scan goes on to the int row.
    if (variable.kinds & KindBit(kind)) return &variable;
  }
  return nullptr;
}

// Keeps table order and does no matching of arguments. qvBeginSample in a ray shader gives an
// empty list with anyKind true.
std::vector<const BuiltinFunction*> FindBuiltinFunctions(const std::string& name, ShaderKind kind, bool* anyKind) {
  *anyKind = false;
  std::vector<const BuiltinFunction*> found;
  for (const BuiltinFunction& function : BuiltinFunctions()) {
    if (function.name != name) continue;
    *anyKind = true;
    if (function.kinds & KindBit(kind)) found.push_back(&function);
  }
  return found;
}

}  // namespace quarvel::compiler
