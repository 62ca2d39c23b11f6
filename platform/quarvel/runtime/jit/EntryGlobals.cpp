// The globals whose value at a main's entry is known when the code is made.
//
// A main on a private copy starts from the globals setup left: the stage's
// initial image (each global's constant initialiser, else zero) with
// setup's stores over it; main's own stores end with its copy. A plain
// global that the functions setup reaches name only as the target of
// "= constant", always the same constant, holds at every entry of main
// - that constant, when setup surely stores it or it equals the initial
//   value;
// - its initial value, when setup names it nowhere.
// A store is sure when setup runs it whatever its branches do: a statement
// of setup's body, or of the body of a function such a statement calls,
// before any statement that may return (a loop that its budget cuts short
// goes on after the loop, so loops end nothing).
// Any other use in setup (a read, a compound assignment, a part written, an
// out argument, two different constants) leaves the global unknown, as do
// mutable uniforms (the runtime writes them) and aggregates.
#include "jit/Generator.h"
#include "jit/Layout.h"

#include "compiler/LinkerWalk.h"

#include <cstring>
#include <functional>
#include <set>

namespace quarvel::jit::detail {

using compiler::Stmt;
using compiler::Symbol;

namespace {

bool ContainsReturn(const Stmt* s) {
  if (s == nullptr) return false;
  if (s->kind == Stmt::Kind::Return) return true;
  for (const auto& inner : s->body)
    if (ContainsReturn(inner.get())) return true;
  return ContainsReturn(s->init.get()) || ContainsReturn(s->then.get()) || ContainsReturn(s->otherwise.get());
}

// A plain global's assignment of a constant of its own type ("G = c"): the
// target's name, else null.
const compiler::Expr* ConstantStoreTarget(const compiler::Expr& e) {
  if (e.kind != compiler::Expr::Kind::Assign || e.op != "=" || e.args.size() != 2) return nullptr;
  const compiler::Expr& target = *e.args[0];
  const compiler::Expr& value = *e.args[1];
  if (target.kind != compiler::Expr::Kind::Name || target.symbol == nullptr ||
      target.symbol->storage != Symbol::Storage::Global || !value.constant || !(value.constant->type == target.type))
    return nullptr;
  return &target;
}

// A stage's image of one constant at its slot's size.
std::vector<uint8_t> ImageOf(const compiler::ConstantValue& value, long long size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
  WriteConstant(value, bytes.data());
  return bytes;
}

}  // namespace

void Generator::FindEntryConstants(const compiler::LinkedStage& linked) {
  entryConstants.clear();
  if (!privateMainGlobals || linked.main == nullptr || linked.globalBytes <= 0) return;

  // What setup stores in each slot: unknown after any use but "= constant",
  // or after two different constants.
  struct Stores {
    std::vector<uint8_t> bytes;  // the constant's image
    const compiler::ConstantValue* value = nullptr;
    bool unknown = false;
    bool sure = false;
  };
  std::vector<Stores> stores(linked.globals.size());
  auto slotOf = [&](const Symbol* symbol) -> Stores* {
    auto slot = linked.globalSlot.find(symbol);
    return slot == linked.globalSlot.end() ? nullptr : &stores[slot->second];
  };
  std::set<const compiler::Expr*> storeTargets;
  auto visit = [&](const compiler::Expr& e) {
    if (const compiler::Expr* target = ConstantStoreTarget(e)) {
      Stores* slot = slotOf(target->symbol);
      if (slot == nullptr) return;
      storeTargets.insert(target);
      const long long size = linked.globals[static_cast<size_t>(slot - stores.data())].size;
      std::vector<uint8_t> bytes = ImageOf(*e.args[1]->constant, size);
      if (slot->value != nullptr && bytes != slot->bytes) slot->unknown = true;
      slot->value = &*e.args[1]->constant;
      slot->bytes = std::move(bytes);
      return;
    }
    if (e.kind != compiler::Expr::Kind::Name || e.symbol == nullptr || storeTargets.count(&e) != 0) return;
    if (Stores* slot = slotOf(e.symbol)) slot->unknown = true;
  };
  for (const compiler::Function* function : Reached(linked.setup)) compiler::WalkStmt(function->body.get(), visit);

  // The stores setup runs whatever its branches do.
  std::set<const compiler::Function*> entered;
  std::function<bool(const Stmt&)> runSure = [&](const Stmt& statement) {
    if (statement.kind == Stmt::Kind::Block) {
      for (const auto& inner : statement.body)
        if (!runSure(*inner)) return false;
      return true;
    }
    if (statement.kind == Stmt::Kind::Expression && statement.expr) {
      const compiler::Expr& e = *statement.expr;
      if (const compiler::Expr* target = ConstantStoreTarget(e)) {
        if (Stores* slot = slotOf(target->symbol)) slot->sure = true;
      } else if (e.kind == compiler::Expr::Kind::Call && e.function != nullptr) {
        const compiler::Function* called = DefinitionOf(e.function);
        if (called != nullptr && called->body && entered.insert(called).second) runSure(*called->body);
      }
    }
    return !ContainsReturn(&statement);
  };
  if (const compiler::Function* setup = linked.setup != nullptr ? DefinitionOf(linked.setup) : nullptr;
      setup != nullptr && setup->body) {
    entered.insert(setup);
    runSure(*setup->body);
  }

  const std::vector<uint8_t> initial = InitialGlobals(linked);
  for (size_t i = 0; i < linked.globals.size(); ++i) {
    const compiler::VariableLayout& global = linked.globals[i];
    const Stores& slot = stores[i];
    if (global.symbol == nullptr || global.symbol->storage != Symbol::Storage::Global || IsAggregate(global.type) ||
        global.type.IsSampler() || global.type.ComponentBase() == BaseType::Primitive || slot.unknown)
      continue;
    const uint8_t* start = initial.data() + global.offset;
    if (slot.value == nullptr) {
      // Setup names it nowhere: the initial image's value, read back as a constant.
      compiler::ConstantValue value;
      value.type = global.type;
      const BaseType base = global.type.ComponentBase();
      for (int c = 0; c < global.type.Components(); ++c) {
        compiler::Scalar scalar{};
        int32_t word = 0;
        std::memcpy(&word, start + 4 * c, 4);
        if (base == BaseType::Float) std::memcpy(&scalar.f, &word, 4);
        else if (base == BaseType::Bool) scalar.b = word != 0;
        else scalar.i = word;
        value.values.push_back(scalar);
      }
      if (ImageOf(value, global.size) != std::vector<uint8_t>(start, start + global.size)) continue;
      entryConstants.emplace(i, std::move(value));
      continue;
    }
    if (slot.sure || std::memcmp(slot.bytes.data(), start, slot.bytes.size()) == 0) entryConstants.emplace(i, *slot.value);
  }
}

void Generator::WriteEntryConstants(llvm::IRBuilder<>& entry, llvm::Value* copy) {
  if (entryConstants.empty()) return;
  const llvm::IRBuilderBase::InsertPoint kept = b.saveIP();
  b.SetInsertPoint(entry.GetInsertBlock(), entry.GetInsertPoint());
  for (const auto& [slot, value] : entryConstants) {
    const compiler::VariableLayout& global = stage->globals[slot];
    Store(Place{Offset(copy, global.offset), global.type}, Value{Constant(value), global.type});
  }
  entry.SetInsertPoint(b.GetInsertBlock(), b.GetInsertPoint());
  b.restoreIP(kept);
}

}  // namespace quarvel::jit::detail
