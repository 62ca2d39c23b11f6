/*
 * Recognises a main that amounts to one accumulate call by walking the syntax tree. From the
 * tracing stage's main it follows single-statement bodies through calls without arguments until it
 * meets a builtin call, then resolves both arguments to a literal or byte offsets using the
 * program's layouts. Whatever does not match exactly gives the absent result, so a caller must
 * test present first.
 */
#include "trace/PlainAccumulation.h"

#include "compiler/LinkedProgram.h"

namespace quarvel::trace {
namespace {

using compiler::BaseType;
using compiler::Expr;
using compiler::Stmt;
using compiler::Symbol;

// The one statement of a body (empty statements aside), or null.
const Stmt* OnlyStatement(const Stmt* body) {
  // A body { ; f(); } gives f(), while an empty block or { f(); g(); } gives null.
  const Stmt* only = nullptr;
  if (body == nullptr || body->kind != Stmt::Kind::Block) return nullptr;
  for (const auto& statement : body->body) {
    if (statement->kind == Stmt::Kind::Empty) continue;
    if (only != nullptr) return nullptr;
    only = statement.get();
  }
  return only;
}

// Strips one conversion at most; null passes through.
const Expr* WithoutConversion(const Expr* e) {
  return e != nullptr && e->kind == Expr::Kind::Convert && e->args.size() == 1 ? e->args[0].get() : e;
}

const compiler::VariableLayout* LayoutOf(const std::vector<compiler::VariableLayout>& layouts, const std::string& name) {
  for (const compiler::VariableLayout& layout : layouts)
    if (layout.name == name) return &layout;
  return nullptr;
}

}  // namespace

PlainAccumulation PlainAccumulationOf(const compiler::LinkedProgram& program) {
  PlainAccumulation none;
  const compiler::LinkedStage& stage = program.tracing;
  const compiler::Function* function = stage.main;
  // A few calls deep at the most (main, the root's shading method).
  for (int depth = 0; depth < 8 && function != nullptr; ++depth) {
    const Stmt* statement = OnlyStatement(function->body.get());
    if (statement == nullptr || statement->kind != Stmt::Kind::Expression || statement->expr == nullptr) return none;
    const Expr& call = *statement->expr;
    if (call.kind != Expr::Kind::Call) return none;
    if (call.function != nullptr) {
      // Arguments would need evaluating and binding to parameters, which this walk does not do.
      if (!call.args.empty()) return none;
      auto definition = stage.definitionOf.find(call.function);
      // A function without a definition in this stage becomes null, which ends the loop with none.
      function = definition != stage.definitionOf.end() ? definition->second : nullptr;
      continue;
    }
    if (call.builtin == nullptr || call.builtin->name != "accumulate" || call.args.size() != 2) return none;
    PlainAccumulation plain;
    const Expr* attachment = WithoutConversion(call.args[0].get());
    if (attachment->kind == Expr::Kind::IntLiteral && !attachment->negatedLimit) {
      plain.attachment = attachment->intValue;
    } else if (attachment->kind == Expr::Kind::Name && attachment->symbol != nullptr &&
               attachment->symbol->storage == Symbol::Storage::Uniform &&
               attachment->symbol->type.IsScalar() && attachment->symbol->type.base == BaseType::Int) {
      const compiler::VariableLayout* uniform = LayoutOf(program.uniforms, attachment->symbol->name);
      // The four bytes of the int must lie inside the uniform block: with 16 uniform bytes, offset
      // 12 is the last accepted.
      if (uniform == nullptr || uniform->size != 4 || uniform->offset < 0 || uniform->offset + 4 > program.uniformBytes)
        return none;
      plain.attachmentUniform = uniform->offset;
    } else {
      return none;
    }
    // Taken without stripping a conversion, so only a ray attribute named directly matches.
    const Expr* value = call.args[1].get();
    if (value->kind != Expr::Kind::Name || value->symbol == nullptr ||
        value->symbol->storage != Symbol::Storage::RayAttribute || !value->symbol->type.IsVector() ||
        value->symbol->type.base != BaseType::Float || (value->symbol->type.size != 3 && value->symbol->type.size != 4))
      return none;
    const compiler::VariableLayout* attribute = LayoutOf(program.rayAttributes, value->symbol->name);
    plain.components = value->symbol->type.size;
    // Three components need at least 12 bytes of attribute, four need 16.
    if (attribute == nullptr || attribute->offset < 0 || attribute->size < 4 * plain.components) return none;
    plain.attribute = attribute->offset;
    plain.present = true;
    return plain;
  }
  return none;
}

}  // namespace quarvel::trace
