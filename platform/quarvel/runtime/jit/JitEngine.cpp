// The ORC side: LLJIT set-up, verification and the O2 pipeline, per-program
// JITDylibs, the cache by code key and the lifetime of native code.
#include "jit/JitEngine.h"

#include "compiler/LinkedProgram.h"
#include "jit/CodeGen.h"

#include <llvm/ExecutionEngine/Orc/Core.h>
#include <llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/ExecutionEngine/Orc/ThreadSafeModule.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>

namespace quarvel::jit {
namespace {

std::string Describe(llvm::Error error) { return llvm::toString(std::move(error)); }

bool InitialiseNativeTarget() {
  static const bool ready = [] {
    return !llvm::InitializeNativeTarget() && !llvm::InitializeNativeTargetAsmPrinter();
  }();
  return ready;
}

// One program's native code.
struct Module {
  enum class Status { Compiling, Ready, Failed };
  std::string key;  // the program's code key, which the cache's map refers to
  Status status = Status::Compiling;
  CompiledProgram code;
  std::string failure;
  llvm::orc::JITDylib* dylib = nullptr;
  size_t users = 0;  // handles given out and alive
};

}  // namespace

struct JitEngine::State {
  std::unique_ptr<llvm::orc::LLJIT> jit;
  llvm::orc::JITDylib* runtimeSymbols = nullptr;
  llvm::orc::JITTargetMachineBuilder machine{llvm::Triple()};

  mutable std::mutex mutex;
  std::condition_variable compiled;
  std::map<std::string_view, std::shared_ptr<Module>> modules;  // by code key
  std::deque<Module*> unused;  // modules no handle uses, oldest first
  JitCounters counters;
  uint64_t dylibNumber = 0;

  ~State() {
    // Modules go with the LLJIT instance.
    modules.clear();
  }

  // Frees the module's code. Called with the mutex held.
  void Free(const Module& module) {
    auto found = modules.find(module.key);
    if (found == modules.end()) return;
    if (found->second->dylib != nullptr) {
      if (llvm::Error error = jit->getExecutionSession().removeJITDylib(*found->second->dylib))
        llvm::consumeError(std::move(error));
      --counters.modulesLive;
    }
    modules.erase(found);
  }

  void Release(Module& module) {
    std::lock_guard<std::mutex> lock(mutex);
    if (--module.users > 0) return;
    unused.push_back(&module);
    while (unused.size() > kRetainedUnusedModules) {
      Module* oldest = unused.front();
      unused.pop_front();
      if (oldest->users == 0) Free(*oldest);
    }
  }

  // A handle on the module's code that keeps it alive. Called with the mutex held.
  std::shared_ptr<const CompiledProgram> Handle(const std::shared_ptr<State>& self,
                                                const std::shared_ptr<Module>& module) {
    if (module->users++ == 0)
      for (auto it = unused.begin(); it != unused.end(); ++it)
        if (*it == module.get()) {
          unused.erase(it);
          break;
        }
    return std::shared_ptr<const CompiledProgram>(&module->code, [self, module](const CompiledProgram*) {
      self->Release(*module);
    });
  }

  // Makes the module of a program: IR, verification, O2, then the JIT. Runs
  // without the mutex.
  bool Build(const compiler::LinkedProgram& program, Module& module, uint64_t number, std::string* error) {
    auto context = std::make_unique<llvm::LLVMContext>();
    std::unique_ptr<llvm::Module> ir = GenerateModule(program, *context, error);
    if (!ir) return false;
    ir->setDataLayout(jit->getDataLayout());
    ir->setTargetTriple(jit->getTargetTriple().str());
    std::string problems;
    llvm::raw_string_ostream stream(problems);
    if (llvm::verifyModule(*ir, &stream)) {
      *error = "the generated code is not valid: " + stream.str();
      return false;
    }
    for (const llvm::Function& function : *ir) {
      if (!function.isDeclaration() || function.isIntrinsic()) continue;
      if (runtimeNames.count(function.getName().str()) == 0) {
        *error = "the code calls '" + function.getName().str() + "', which the runtime does not provide";
        return false;
      }
    }
    if (!Optimise(*ir, error)) return false;

    llvm::Expected<llvm::orc::JITDylib&> dylib = jit->createJITDylib("program" + std::to_string(number));
    if (!dylib) {
      *error = Describe(dylib.takeError());
      return false;
    }
    dylib->addToLinkOrder(*runtimeSymbols);
    module.dylib = &*dylib;
    if (llvm::Error added = jit->addIRModule(*dylib, llvm::orc::ThreadSafeModule(std::move(ir), std::move(context)))) {
      *error = Describe(std::move(added));
      return false;
    }
    auto entry = [&](const char* name, bool present, QvEntry& out) {
      if (!present) return true;
      llvm::Expected<llvm::orc::ExecutorAddr> address = jit->lookup(*dylib, name);
      if (!address) {
        *error = Describe(address.takeError());
        return false;
      }
      out = address->toPtr<QvEntry>();
      return true;
    };
    return entry(kMainEntryName, program.tracing.main != nullptr, module.code.main) &&
           entry(kSetupEntryName, program.tracing.setup != nullptr, module.code.setup) &&
           entry(kVertexEntryName, program.vertex.present && program.vertex.main != nullptr, module.code.vertex);
  }

  bool Optimise(llvm::Module& ir, std::string* error) {
    llvm::Expected<std::unique_ptr<llvm::TargetMachine>> target = machine.createTargetMachine();
    if (!target) {
      *error = Describe(target.takeError());
      return false;
    }
    llvm::LoopAnalysisManager loops;
    llvm::FunctionAnalysisManager functions;
    llvm::CGSCCAnalysisManager sccs;
    llvm::ModuleAnalysisManager modules;
    llvm::PassBuilder builder(target->get());
    builder.registerModuleAnalyses(modules);
    builder.registerCGSCCAnalyses(sccs);
    builder.registerFunctionAnalyses(functions);
    builder.registerLoopAnalyses(loops);
    builder.crossRegisterProxies(loops, functions, sccs, modules);
    llvm::ModulePassManager passes = builder.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2);
    passes.run(ir, modules);
    return true;
  }

  std::map<std::string, const void*> runtimeNames;
};

JitEngine::JitEngine(std::shared_ptr<State> state) : state_(std::move(state)) {}
JitEngine::~JitEngine() = default;

std::unique_ptr<JitEngine> JitEngine::Create(const SymbolRegistry& symbols, std::string* error) {
  if (!InitialiseNativeTarget()) {
    *error = "the native target of LLVM is not available";
    return nullptr;
  }
  llvm::Expected<llvm::orc::JITTargetMachineBuilder> machine = llvm::orc::JITTargetMachineBuilder::detectHost();
  if (!machine) {
    *error = Describe(machine.takeError());
    return nullptr;
  }
  machine->setCodeGenOptLevel(llvm::CodeGenOptLevel::Default);
  auto state = std::make_shared<State>();
  state->machine = *machine;
  llvm::Expected<std::unique_ptr<llvm::orc::LLJIT>> jit = llvm::orc::LLJITBuilder()
                                                              .setJITTargetMachineBuilder(std::move(*machine))
                                                              .setLinkProcessSymbolsByDefault(false)
                                                              .setPlatformSetUp(llvm::orc::setUpInactivePlatform)
                                                              .setSupportConcurrentCompilation(true)
                                                              .create();
  if (!jit) {
    *error = Describe(jit.takeError());
    return nullptr;
  }
  state->jit = std::move(*jit);
  // Failures reach the caller through lookup's error; nothing is printed.
  state->jit->getExecutionSession().setErrorReporter([](llvm::Error error) { llvm::consumeError(std::move(error)); });
  llvm::Expected<llvm::orc::JITDylib&> runtime = state->jit->createJITDylib("runtime");
  if (!runtime) {
    *error = Describe(runtime.takeError());
    return nullptr;
  }
  llvm::orc::SymbolMap map;
  for (const auto& [name, address] : symbols.All()) {
    map[state->jit->mangleAndIntern(name)] = llvm::orc::ExecutorSymbolDef(
        llvm::orc::ExecutorAddr::fromPtr(address), llvm::JITSymbolFlags::Exported | llvm::JITSymbolFlags::Callable);
  }
  if (llvm::Error defined = runtime->define(llvm::orc::absoluteSymbols(std::move(map)))) {
    *error = Describe(std::move(defined));
    return nullptr;
  }
  state->runtimeSymbols = &*runtime;
  state->runtimeNames = symbols.All();
  return std::unique_ptr<JitEngine>(new JitEngine(std::move(state)));
}

std::shared_ptr<const CompiledProgram> JitEngine::Compile(const std::shared_ptr<const compiler::LinkedProgram>& program,
                                                          std::string* error) {
  State& state = *state_;
  std::shared_ptr<Module> module;
  uint64_t number = 0;
  {
    std::unique_lock<std::mutex> lock(state.mutex);
    auto found = state.modules.find(program->codeKey);
    if (found != state.modules.end()) {
      module = found->second;
      state.compiled.wait(lock, [&] { return module->status != Module::Status::Compiling; });
      if (module->status == Module::Status::Failed) {
        *error = module->failure;
        return nullptr;
      }
      ++state.counters.cacheHits;
      return state.Handle(state_, module);
    }
    module = std::make_shared<Module>();
    module->key = program->codeKey;
    module->code.codeHash = program->codeHash;
    state.modules[module->key] = module;
    number = state.dylibNumber++;
  }

  std::string failure;
  const bool built = state.Build(*program, *module, number, &failure);
  std::unique_lock<std::mutex> lock(state.mutex);
  if (module->dylib != nullptr) ++state.counters.modulesLive;
  if (!built) {
    if (module->dylib != nullptr) {
      if (llvm::Error removed = state.jit->getExecutionSession().removeJITDylib(*module->dylib))
        llvm::consumeError(std::move(removed));
      module->dylib = nullptr;
      --state.counters.modulesLive;
    }
    module->status = Module::Status::Failed;
    module->failure = failure;
    ++state.counters.compileFailures;
    state.compiled.notify_all();
    *error = failure;
    return nullptr;
  }
  module->status = Module::Status::Ready;
  ++state.counters.modulesCompiled;
  state.compiled.notify_all();
  return state.Handle(state_, module);
}

JitCounters JitEngine::Counters() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->counters;
}

}  // namespace quarvel::jit
