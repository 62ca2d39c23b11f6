// Copies of one function found by walking them side by side, and replaced
// by one function that takes their differing offsets as arguments.
#include "jit/SharedCopies.h"

#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/SmallVector.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Operator.h>
#include <llvm/Transforms/Utils/Cloning.h>
#include <llvm/Transforms/Utils/ValueMapper.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace quarvel::jit {
namespace {

// Rounds of sharing: a round shares the callers whose callees the round
// before shared. The effects nest a light's instance, the light, its
// integrator and its texture: a few rounds reach them all.
constexpr int kMaxRounds = 8;

// A place where copies may differ: an operand of an instruction.
struct Slot {
  llvm::Instruction* instruction;
  unsigned operand;
};

// A copy in a group: the function, its single call, and its value at each
// slot of the group's first copy.
struct Copy {
  llvm::Function* function;
  llvm::CallInst* call;
  std::vector<llvm::ConstantInt*> values;
};

struct Group {
  std::vector<Slot> slots;  // of copies[0]
  std::vector<Copy> copies;
};

class Sharer {
 public:
  explicit Sharer(llvm::Module& module) : module_(module) {}

  size_t Run() {
    size_t replaced = 0;
    for (int round = 0; round < kMaxRounds; ++round) {
      const size_t now = Round();
      if (now == 0) break;
      replaced += now;
    }
    return replaced;
  }

 private:
  // The call through which the function is the copy of one instance: its
  // only use, a direct call from another function. Null when it is not one.
  static llvm::CallInst* OnlyCall(llvm::Function& function) {
    if (function.isDeclaration() || !function.hasLocalLinkage() || function.isVarArg() || !function.hasOneUse() ||
        function.hasFnAttribute(llvm::Attribute::AlwaysInline) ||
        function.hasFnAttribute(llvm::Attribute::NoInline))
      return nullptr;
    auto* call = llvm::dyn_cast<llvm::CallInst>(function.user_back());
    if (call == nullptr || call->getCalledOperand() != &function || call->getFunction() == &function ||
        call->hasOperandBundles())
      return nullptr;
    return call;
  }

  // Whether the operand is a place where copies may differ: the constant
  // byte offset from invocation data, or an extra argument of a shared
  // function.
  bool IsSlot(const llvm::Instruction& instruction, unsigned operand) const {
    if (!llvm::isa<llvm::ConstantInt>(instruction.getOperand(operand))) return false;
    if (const auto* gep = llvm::dyn_cast<llvm::GetElementPtrInst>(&instruction)) {
      if (operand != 1 || gep->getNumIndices() != 1 || !gep->getSourceElementType()->isIntegerTy(8)) return false;
      const auto* base = llvm::dyn_cast<llvm::LoadInst>(gep->getPointerOperand());
      return base != nullptr && base->hasMetadata(llvm::LLVMContext::MD_invariant_load);
    }
    if (const auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction)) {
      auto found = firstExtra_.find(call->getCalledFunction());
      return found != firstExtra_.end() && operand < call->arg_size() && operand >= found->second;
    }
    return false;
  }

  // Walks the copy beside the group's first copy. True when they agree in
  // everything but the slots; then the copy's values at the slots are in
  // values (and the slots in slots when the first copy's were not yet taken).
  bool Matches(llvm::Function& first, llvm::Function& other, std::vector<Slot>* slots,
               std::vector<llvm::ConstantInt*>& values) const {
    if (first.getFunctionType() != other.getFunctionType() || first.getAttributes() != other.getAttributes() ||
        first.getCallingConv() != other.getCallingConv() || first.size() != other.size())
      return false;
    llvm::DenseMap<const llvm::Value*, const llvm::Value*> same;  // other's values to first's
    for (unsigned i = 0; i < first.arg_size(); ++i) same[other.getArg(i)] = first.getArg(i);
    for (auto a = first.begin(), b = other.begin(); a != first.end(); ++a, ++b) {
      if (a->size() != b->size()) return false;
      same[&*b] = &*a;
      for (auto x = a->begin(), y = b->begin(); x != a->end(); ++x, ++y) same[&*y] = &*x;
    }
    llvm::SmallVector<std::pair<unsigned, llvm::MDNode*>, 4> metadataA, metadataB;
    for (auto a = first.begin(), b = other.begin(); a != first.end(); ++a, ++b) {
      for (auto x = a->begin(), y = b->begin(); x != a->end(); ++x, ++y) {
        if (!x->isSameOperationAs(&*y) || x->getRawSubclassOptionalData() != y->getRawSubclassOptionalData())
          return false;
        x->getAllMetadata(metadataA);
        y->getAllMetadata(metadataB);
        if (metadataA != metadataB) return false;
        if (const auto* phi = llvm::dyn_cast<llvm::PHINode>(&*x)) {
          const auto* otherPhi = llvm::cast<llvm::PHINode>(&*y);
          for (unsigned i = 0; i < phi->getNumIncomingValues(); ++i)
            if (same.lookup(otherPhi->getIncomingBlock(i)) != phi->getIncomingBlock(i)) return false;
        }
        for (unsigned i = 0; i < x->getNumOperands(); ++i) {
          llvm::Value* mine = x->getOperand(i);
          llvm::Value* theirs = y->getOperand(i);
          if (IsSlot(*x, i) && IsSlot(*y, i)) {
            if (slots != nullptr) slots->push_back({&*x, i});
            values.push_back(llvm::cast<llvm::ConstantInt>(theirs));
            continue;
          }
          auto mapped = same.find(theirs);
          if (mapped != same.end() ? mapped->second != mine : theirs != mine) return false;
        }
      }
    }
    return true;
  }

  // The function that replaces the group's copies: the first copy with an
  // argument for each slot at which the copies differ.
  llvm::Function* MakeShared(const Group& group, const std::vector<size_t>& differing) {
    llvm::Function& first = *group.copies[0].function;
    llvm::FunctionType* type = first.getFunctionType();
    std::vector<llvm::Type*> parameters(type->param_begin(), type->param_end());
    for (size_t slot : differing) parameters.push_back(group.copies[0].values[slot]->getType());
    auto* sharedType = llvm::FunctionType::get(type->getReturnType(), parameters, false);
    llvm::Function* shared = llvm::Function::Create(sharedType, first.getLinkage(), first.getAddressSpace(),
                                                    first.getName() + ".shared", &module_);
    llvm::ValueToValueMapTy map;
    for (unsigned i = 0; i < first.arg_size(); ++i) {
      shared->getArg(i)->setName(first.getArg(i)->getName());
      map[first.getArg(i)] = shared->getArg(i);
    }
    llvm::SmallVector<llvm::ReturnInst*, 4> returns;
    llvm::CloneFunctionInto(shared, &first, map, llvm::CloneFunctionChangeType::LocalChangesOnly, returns);
    for (size_t k = 0; k < differing.size(); ++k) {
      const Slot& slot = group.slots[differing[k]];
      auto* copied = llvm::cast<llvm::Instruction>(map[slot.instruction]);
      copied->setOperand(slot.operand, shared->getArg(static_cast<unsigned>(first.arg_size() + k)));
    }
    shared->addFnAttr(llvm::Attribute::AlwaysInline);
    firstExtra_[shared] = static_cast<unsigned>(first.arg_size());
    return shared;
  }

  // Each copy's call now calls the shared function with the copy's values.
  static void Redirect(const Copy& copy, llvm::Function* shared, const std::vector<size_t>& differing) {
    llvm::CallInst* call = copy.call;
    std::vector<llvm::Value*> arguments(call->arg_begin(), call->arg_end());
    for (size_t slot : differing) arguments.push_back(copy.values[slot]);
    llvm::CallInst* replacement = llvm::CallInst::Create(shared->getFunctionType(), shared, arguments, "", call);
    replacement->setCallingConv(call->getCallingConv());
    replacement->setTailCallKind(call->getTailCallKind());
    replacement->setAttributes(call->getAttributes());
    replacement->copyMetadata(*call);
    if (llvm::isa<llvm::FPMathOperator>(replacement)) replacement->copyFastMathFlags(call);
    replacement->takeName(call);
    call->replaceAllUsesWith(replacement);
    call->eraseFromParent();
    copy.function->eraseFromParent();
  }

  size_t Round() {
    // Candidates by what copies must share, so that only likely copies are
    // walked side by side; in the module's order, so that the shared
    // functions are made in the same order in every process.
    std::map<std::tuple<llvm::FunctionType*, size_t, unsigned>, size_t> bucketOf;
    std::vector<std::vector<Group>> buckets;
    for (llvm::Function& function : module_) {
      llvm::CallInst* call = OnlyCall(function);
      if (call == nullptr) continue;
      auto [found, added] =
          bucketOf.try_emplace({function.getFunctionType(), function.size(), function.getInstructionCount()},
                               buckets.size());
      if (added) buckets.emplace_back();
      std::vector<Group>& groups = buckets[found->second];
      bool placed = false;
      for (Group& group : groups) {
        std::vector<llvm::ConstantInt*> values;
        if (!Matches(*group.copies[0].function, function, nullptr, values)) continue;
        group.copies.push_back({&function, call, std::move(values)});
        placed = true;
        break;
      }
      if (placed) continue;
      Group& group = groups.emplace_back();
      std::vector<llvm::ConstantInt*> values;
      Matches(function, function, &group.slots, values);
      group.copies.push_back({&function, call, std::move(values)});
    }
    size_t replaced = 0;
    for (std::vector<Group>& groups : buckets) {
      for (Group& group : groups) {
        if (group.copies.size() < 2) continue;
        std::vector<size_t> differing;
        for (size_t slot = 0; slot < group.slots.size(); ++slot)
          for (const Copy& copy : group.copies)
            if (copy.values[slot] != group.copies[0].values[slot]) {
              differing.push_back(slot);
              break;
            }
        llvm::Function* shared = MakeShared(group, differing);
        for (const Copy& copy : group.copies) Redirect(copy, shared, differing);
        replaced += group.copies.size();
      }
    }
    return replaced;
  }

  llvm::Module& module_;
  // The shared functions made, with the index of their first extra argument.
  std::map<const llvm::Function*, unsigned> firstExtra_;
};

}  // namespace

size_t ShareCopies(llvm::Module& module) { return Sharer(module).Run(); }

}  // namespace quarvel::jit
