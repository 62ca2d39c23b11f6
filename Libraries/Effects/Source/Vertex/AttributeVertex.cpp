/*
 * Generates the parts of a vertex shader that belong to one attribute: the declarations of its
 * input and its varying, and the assignments in the body of main that fill the varying.
 * ShaderVertex::Compile asks its attributes for declarations first and for transformations
 * afterwards, both built as nodes of the same Module. The names set by _SetNames link these steps
 * with the later location lookup in the linked program.
 */
#include <Orvex/Effects/AttributeVertex.h>

#include <Orvex/Effects/CollectorDeclaration.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/IQVProgram.h>

namespace Orvex {
namespace Effects {

namespace {

// The generated code refers to these by name only; no declaration is made for them here.
const char kBuiltinPosition[] = "qv_Position";
const char kBuiltinMatrixTangent[] = "qv_PrimitiveTransformMatrix";
const char kBuiltinMatrixNormal[] = "qv_PrimitiveTransformMatrixInverseTranspose";

// Makes a new node on each call. Parents delete their children, so one Variable must not be placed
// at two spots in the tree.
Expression* Named(Module* module, const std::string& name) {
  return module->CreateVariable(module->CreateString(name.c_str()));
}

// vec4(a_N, 1.0)
Expression* Homogeneous(Module* module, const std::string& attribute) {
  // A constructor call is a FunctionCall on a Type. The w of 1.0 marks a point, so that
  // translations apply to it.
  FunctionCall* call = module->CreateFunctionCall(module->CreateType(kType_Vec4));
  call->AddParameter(Named(module, attribute));
  call->AddParameter(module->CreateFloatConstant(1.0));
  return call;
}

// mat3(M) * a_N
Expression* Transformed(Module* module, const char* matrix, const std::string& attribute) {
  // mat3 of a 4x4 matrix keeps the upper left part and drops the translation, which must not shift
  // a direction.
  FunctionCall* rotation = module->CreateFunctionCall(module->CreateType(kType_Mat3));
  rotation->AddParameter(Named(module, matrix));
  return module->CreateBinaryOperator(kOperator_Multiply, rotation, Named(module, attribute));
}

}  // namespace

// "Normal" gives the varying "Normal" and the attribute "a_Normal"; the prefix keeps the two apart
// in one shader.
void AttributeVertexBase::_SetNames(TypeSpecifier type, const std::string& name) {
  _eType = type;
  _sName = name;
  _sNameVarying = name;
  _sNameAttribute = "a_" + name;
}

// Declares the varying alone, with the type and name used on the vertex side so that both sides
// match.
bool AttributeVertexBase::CollectDeclarationsRay(Module* module) {
  return AddVariableDeclaration(module, kStorage_Varying, _eType, _sNameVarying);
}

// The location is overwritten on failure as well: a null program or an unknown name leaves -1, not
// the value of an earlier program.
bool AttributeVertexBase::CacheQVLocation(IQVProgram* program) {
  _iLocation = program != nullptr ? program->GetAttribLocation(_sNameAttribute.c_str()) : -1;
  return _iLocation >= 0;
}

// The storage and type arguments apply to the varying only. The attribute keeps its own type,
// which lets Position read a vec3 and write a vec4.
bool AttributeVertexBase::_DeclareVertex(Module* module, StorageQualifier storage, TypeSpecifier type,
                                         const std::string& varying) {
  return AddVariableDeclaration(module, kStorage_Attribute, _eType, _sNameAttribute) &&
         AddVariableDeclaration(module, storage, type, varying);
}

void AttributeVertexBase::_Assign(Module* module, CompoundStatement* body, const std::string& varying,
                                  Expression* value) {
  Expression* assignment = module->CreateAssignment(kOperator_Equal, Named(module, varying), value);
  body->AddStatement(module->CreateExpressionStatement(assignment));
}

bool AttributeVertexPosition::CollectDeclarationsVertex(Module* module) {
  return _DeclareVertex(module, kStorage_TransformedVarying, kType_Vec4, kVaryingWorld);
}

// The vec4 is built twice because each assignment owns its value.
bool AttributeVertexPosition::CollectTransformation(Module* module, CompoundStatement* body) {
  _Assign(module, body, kBuiltinPosition, Homogeneous(module, _sNameAttribute));
  _Assign(module, body, kVaryingWorld, Homogeneous(module, _sNameAttribute));
  return true;
}

// Overrides the base, which would declare the varying under the attribute's own name and type
// instead of kVaryingWorld as vec4.
bool AttributeVertexPosition::CollectDeclarationsRay(Module* module) {
  return AddVariableDeclaration(module, kStorage_Varying, kType_Vec4, kVaryingWorld);
}

bool AttributeVertexNormal::CollectDeclarationsVertex(Module* module) {
  return _DeclareVertex(module, kStorage_TransformedVarying, _eType, _sNameVarying);
}

// The value is copied unchanged, and the varying is declared as transformed. Coordinates use a
// plain varying and multiply by the matrix themselves.
bool AttributeVertexNormal::CollectTransformation(Module* module, CompoundStatement* body) {
  _Assign(module, body, _sNameVarying, Named(module, _sNameAttribute));
  return true;
}

bool AttributeVertexCoord::CollectDeclarationsVertex(Module* module) {
  return _DeclareVertex(module, kStorage_Varying, _eType, _sNameVarying);
}

bool AttributeVertexCoord::CollectTransformation(Module* module, CompoundStatement* body) {
  Expression* value = nullptr;
  switch (_eTransformation) {
    case kTransformation_Normal:
      value = Transformed(module, kBuiltinMatrixNormal, _sNameAttribute);
      break;
    case kTransformation_Tangent:
      value = Transformed(module, kBuiltinMatrixTangent, _sNameAttribute);
      break;
    default:
      value = Named(module, _sNameAttribute);
      break;
  }
  _Assign(module, body, _sNameVarying, value);
  return true;
}

}  // namespace Effects
}  // namespace Orvex
