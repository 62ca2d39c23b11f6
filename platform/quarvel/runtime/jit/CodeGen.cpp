// Code generation from the checked units of a linked program.
#include "jit/CodeGen.h"

#include "compiler/LinkedProgram.h"

#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

namespace quarvel::jit {

std::unique_ptr<llvm::Module> GenerateModule(const compiler::LinkedProgram& program, llvm::LLVMContext& context,
                                             std::string* error) {
  auto module = std::make_unique<llvm::Module>("program", context);
  llvm::Type* voidType = llvm::Type::getVoidTy(context);
  llvm::FunctionType* entryType = llvm::FunctionType::get(voidType, {llvm::PointerType::get(context, 0)}, false);
  auto entry = [&](const char* name, const compiler::Function* function) {
    if (function == nullptr) return true;
    if (function->body && !function->body->body.empty()) {
      *error = "statements are not generated yet";
      return false;
    }
    llvm::Function* f = llvm::Function::Create(entryType, llvm::Function::ExternalLinkage, name, *module);
    llvm::IRBuilder<> builder(llvm::BasicBlock::Create(context, "entry", f));
    builder.CreateRetVoid();
    return true;
  };
  if (!entry(kMainEntryName, program.tracing.main) || !entry(kSetupEntryName, program.tracing.setup) ||
      !entry(kVertexEntryName, program.vertex.present ? program.vertex.main : nullptr))
    return nullptr;
  return module;
}

}  // namespace quarvel::jit
