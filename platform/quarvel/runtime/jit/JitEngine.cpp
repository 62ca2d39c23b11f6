// The ORC side: LLJIT set-up, verification and the optimisation pipeline, per-program
// JITDylibs, the cache by code key and the lifetime of native code.
#include "jit/JitEngine.h"

#include "compiler/CodeKey.h"
#include "compiler/LinkedProgram.h"
#include "jit/CodeGen.h"
#include "jit/SharedCopies.h"

#include <llvm/Config/llvm-config.h>
#include <llvm/ExecutionEngine/Orc/CompileUtils.h>
#include <llvm/ExecutionEngine/Orc/Core.h>
#include <llvm/ExecutionEngine/Orc/ExecutorProcessControl.h>
#include <llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/ExecutionEngine/Orc/TaskDispatch.h>
#include <llvm/ExecutionEngine/Orc/ThreadSafeModule.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/PassInstrumentation.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Object/ObjectFile.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvel::jit {
namespace {

std::string Describe(llvm::Error error) { return llvm::toString(std::move(error)); }

bool InitialiseNativeTarget() {
  static const bool ready = [] {
    return !llvm::InitializeNativeTarget() && !llvm::InitializeNativeTargetAsmPrinter();
  }();
  return ready;
}

// The GNU build id in a note segment of the loaded object (its bytes in
// hexadecimal); empty when the notes hold none.
std::string BuildIdInNotes(const dl_phdr_info& object) {
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    const size_t align = segment.p_align == 8 ? 8 : 4;
    const auto* at = reinterpret_cast<const unsigned char*>(object.dlpi_addr + segment.p_vaddr);
    size_t left = segment.p_memsz;
    while (left >= sizeof(ElfW(Nhdr))) {
      ElfW(Nhdr) header;
      std::memcpy(&header, at, sizeof header);
      const size_t name = (size_t{header.n_namesz} + align - 1) & ~(align - 1);
      const size_t description = (size_t{header.n_descsz} + align - 1) & ~(align - 1);
      if (name > left - sizeof header || description > left - sizeof header - name) break;
      const unsigned char* body = at + sizeof header;
      if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 && std::memcmp(body, "GNU", 4) == 0 &&
          header.n_descsz > 0) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string id;
        for (const unsigned char* byte = body + name; byte != body + name + header.n_descsz; ++byte) {
          id += kDigits[*byte >> 4];
          id += kDigits[*byte & 15];
        }
        return id;
      }
      at = body + name + description;
      left -= sizeof header + name + description;
    }
  }
  return "";
}

// The build id the linker wrote into the loaded object holding the address:
// a hash of the whole file made as it was linked, read from memory; empty
// when the object has none.
std::string BuildIdOf(const void* address) {
  struct Search {
    uintptr_t address;
    std::string id;
  } search{reinterpret_cast<uintptr_t>(address), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void* data) {
        auto* search = static_cast<Search*>(data);
        for (int i = 0; i < object->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = object->dlpi_phdr[i];
          const uintptr_t start = object->dlpi_addr + segment.p_vaddr;
          if (segment.p_type == PT_LOAD && search->address >= start && search->address - start < segment.p_memsz) {
            search->id = BuildIdInNotes(*object);
            return 1;
          }
        }
        return 0;
      },
      &search);
  return search.id;
}

// What build of the shared object holding the address made the code: a new
// build of the compiler or the code generator gives other code for the same
// text, so its entries on disk must not be taken. The linker's build id
// where there is one (the identity starts with no file read); else a hash
// of the file's contents.
std::string BuildOf(const void* address) {
  if (std::string id = BuildIdOf(address); !id.empty()) return "id " + id;
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "unknown";
  std::ifstream file(info.dli_fname, std::ios::binary);
  if (!file) return "unknown";
  uint64_t hash = 14695981039346656037ull;
  std::vector<char> chunk(1 << 20);
  while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || file.gcount() > 0) {
    const std::string_view part(chunk.data(), static_cast<size_t>(file.gcount()));
    hash = (hash ^ compiler::HashText(part)) * 1099511628211ull;
  }
  return std::to_string(hash);
}

const std::string& LibraryBuilds() {
  static const std::string builds = BuildOf(reinterpret_cast<const void*>(&compiler::HashText)) + " " +
                                    BuildOf(reinterpret_cast<const void*>(&BuildOf));
  return builds;
}

llvm::OptimizationLevel PipelineOf(int level) {
  switch (level) {
    case 3: return llvm::OptimizationLevel::O3;
    case 2: return llvm::OptimizationLevel::O2;
    default: return llvm::OptimizationLevel::O1;
  }
}

// Whether the object has a symbol of one of the names, undefined (a service
// it calls or takes the address of) or defined by it; true when a symbol
// cannot be read. Read from the object, so code taken from the cache on disk
// is judged as fresh code is.
template <size_t kCount>
bool HasSymbol(const llvm::object::ObjectFile& object, bool undefined, const char* const (&names)[kCount]) {
  for (const llvm::object::SymbolRef& symbol : object.symbols()) {
    llvm::Expected<uint32_t> flags = symbol.getFlags();
    if (!flags) {
      llvm::consumeError(flags.takeError());
      return true;
    }
    if (((*flags & llvm::object::SymbolRef::SF_Undefined) != 0) != undefined) continue;
    llvm::Expected<llvm::StringRef> name = symbol.getName();
    if (!name) {
      llvm::consumeError(name.takeError());
      return true;
    }
    for (const char* wanted : names)
      if (*name == wanted) return true;
  }
  return false;
}

// Whether the object names one of the runtime's emission services.
bool NamesAnEmissionService(const llvm::object::ObjectFile& object) {
  return HasSymbol(object, true, kQvEmissionServices);
}

// Whether the object's code steps its random stream.
bool DrawsNumbers(const llvm::object::ObjectFile& object) {
  static const char* const kMark[] = {kQvDrawsNumbersMark};
  return HasSymbol(object, false, kMark);
}

// The services whose only effect is writing their outputs (the hit's
// geometry, read at the hit), with the arguments that point at them.
struct OutputOnlyService {
  const char* name;
  unsigned outputs[2];
  unsigned count;
};
constexpr OutputOnlyService kOutputOnlyServices[] = {
    {"qvrt_position_derivatives", {3, 4}, 2},
    {"qvrt_corner_position", {2, 0}, 1},
    {"qvrt_varying_at_corner", {4, 0}, 1},
};

// Leaves out the calls of those services whose answer and outputs nothing
// reads (after optimisation: what read them was dead, as stores to globals
// nothing reads are), with their output slots.
void DropUnreadServiceCalls(llvm::Module& ir) {
  for (const OutputOnlyService& service : kOutputOnlyServices) {
    llvm::Function* function = ir.getFunction(service.name);
    if (function == nullptr) continue;
    std::vector<llvm::CallInst*> unread;
    for (llvm::User* user : function->users()) {
      auto* call = llvm::dyn_cast<llvm::CallInst>(user);
      if (call == nullptr || call->getCalledFunction() != function || !call->use_empty()) continue;
      bool read = false;
      for (unsigned i = 0; i < service.count && !read; ++i) {
        const unsigned index = service.outputs[i];
        auto* slot = index < call->arg_size() ? llvm::dyn_cast<llvm::AllocaInst>(call->getArgOperand(index)) : nullptr;
        if (slot == nullptr) {
          read = true;
          break;
        }
        for (llvm::User* slotUser : slot->users())
          if (slotUser != call && !llvm::isa<llvm::LifetimeIntrinsic>(slotUser)) read = true;
      }
      if (!read) unread.push_back(call);
    }
    for (llvm::CallInst* call : unread) {
      std::vector<llvm::AllocaInst*> slots;
      for (unsigned i = 0; i < service.count; ++i)
        if (auto* slot = llvm::dyn_cast<llvm::AllocaInst>(call->getArgOperand(service.outputs[i])))
          if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
      call->eraseFromParent();
      for (llvm::AllocaInst* slot : slots) {
        bool used = false;
        for (llvm::User* slotUser : slot->users()) used = used || !llvm::isa<llvm::LifetimeIntrinsic>(slotUser);
        if (used) continue;
        while (!slot->use_empty()) llvm::cast<llvm::Instruction>(slot->user_back())->eraseFromParent();
        slot->eraseFromParent();
      }
    }
  }
}

constexpr const char* kQuickPipeline = "always-inline,function(sroa,early-cse,simplifycfg,instcombine)";

// One program's native code.
struct Module {
  enum class Status { Compiling, Ready, Failed };
  std::string key;  // the program's code key, which the cache's map refers to
  Status status = Status::Compiling;
  CompiledProgram code;
  std::string failure;
  llvm::orc::JITDylib* dylib = nullptr;
  bool loaded = false;  // taken from the code cache on disk
  bool quick = false;   // made by the quick pipeline; in the engine's quickModules
  size_t users = 0;  // handles given out and alive
  // Callers of CompileThen that came while the code was being made; the
  // thread making it hands them the code.
  std::vector<JitEngine::Done> waiters;
};

}  // namespace

struct JitEngine::State {
  std::unique_ptr<llvm::orc::LLJIT> jit;
  llvm::orc::JITDylib* runtimeSymbols = nullptr;
  llvm::orc::JITTargetMachineBuilder machine{llvm::Triple()};

  mutable std::mutex mutex;
  std::condition_variable compiled;
  std::map<std::string_view, std::shared_ptr<Module>> modules;  // by code key
  std::map<std::string_view, std::shared_ptr<Module>> quickModules;  // quick code, by code key
  std::deque<Module*> unused;  // modules no handle uses, oldest first
  JitCounters counters;
  uint64_t dylibNumber = 0;
  JitOptions options;
  std::string identity;

  ~State() {
    // Modules go with the LLJIT instance.
    modules.clear();
    quickModules.clear();
  }

  std::map<std::string_view, std::shared_ptr<Module>>& MapOf(bool quick) { return quick ? quickModules : modules; }

  // Frees the module's code. Called with the mutex held.
  void Free(const Module& module) {
    auto& map = MapOf(module.quick);
    auto found = map.find(module.key);
    if (found == map.end() || found->second.get() != &module) return;
    if (found->second->dylib != nullptr) {
      if (llvm::Error error = jit->getExecutionSession().removeJITDylib(*found->second->dylib))
        llvm::consumeError(std::move(error));
      --counters.modulesLive;
    }
    map.erase(found);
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

  // The program's module of full or quick code: the one known for its code
  // key (false), or a new one that the caller is to make (true, with its
  // number). Called with the mutex held.
  bool Claim(const compiler::LinkedProgram& program, bool quick, std::shared_ptr<Module>& module, uint64_t& number) {
    auto& map = MapOf(quick);
    auto found = map.find(program.codeKey);
    if (found != map.end()) {
      module = found->second;
      return false;
    }
    module = std::make_shared<Module>();
    module->key = program.codeKey;
    module->quick = quick;
    module->code.quick = quick;
    module->code.codeHash = program.codeHash;
    module->code.privateMainGlobals = options.privateMainGlobals;
    map[module->key] = module;
    number = dylibNumber++;
    return true;
  }

  // A made module's answer to one more caller: a handle, or null with the
  // failure. Called with the mutex held.
  std::shared_ptr<const CompiledProgram> Answer(const std::shared_ptr<State>& self,
                                                const std::shared_ptr<Module>& module, std::string* error) {
    if (module->status == Module::Status::Failed) {
      *error = module->failure;
      return nullptr;
    }
    ++counters.cacheHits;
    return Handle(self, module);
  }

  // Makes the claimed module on this thread, wakes the callers of Compile
  // waiting for it and hands the callers of CompileThen that came meanwhile
  // their answer; then answers this caller.
  std::shared_ptr<const CompiledProgram> Make(const std::shared_ptr<State>& self,
                                              const compiler::LinkedProgram& program,
                                              const std::shared_ptr<Module>& module, uint64_t number,
                                              std::string* error) {
    if (beforeBuild) beforeBuild();
    std::string failure;
    bool built = false;
    bool exhausted = false;
    try {
      built = Build(program, *module, number, &failure);
    } catch (...) {
      failure = "out of memory while making the native code";
      exhausted = true;
    }
    struct Reply {
      JitEngine::Done done;
      std::shared_ptr<const CompiledProgram> code;
      std::string error;
    };
    std::vector<Reply> replies;
    std::shared_ptr<const CompiledProgram> code;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!built) {
        Unlink(*module);
        module->status = Module::Status::Failed;
        module->failure = failure;
        ++counters.compileFailures;
        // A lack of memory is not the program's fault: a later call tries again.
        if (exhausted) {
          auto& map = MapOf(module->quick);
          auto found = map.find(module->key);
          if (found != map.end() && found->second == module) map.erase(found);
        }
        *error = failure;
      } else {
        module->status = Module::Status::Ready;
        ++counters.modulesLive;
        if (module->quick) ++counters.quickModulesCompiled;
        else if (!module->loaded) ++counters.modulesCompiled;
        code = Handle(self, module);
      }
      for (JitEngine::Done& waiter : module->waiters) {
        Reply& reply = replies.emplace_back();
        reply.done = std::move(waiter);
        reply.code = Answer(self, module, &reply.error);
      }
      module->waiters.clear();
      compiled.notify_all();
    }
    // Outside the lock: an answer may take its caller's locks. Each goes
    // with what it holds before this call returns.
    for (Reply& reply : replies) {
      try {
        reply.done(std::move(reply.code), std::move(reply.error));
      } catch (...) {
        // A caller that cannot take its answer does not keep the others from theirs.
      }
    }
    return code;
  }

  // Makes the module of a program: taken from the code cache on disk, or
  // made as IR, verified, its copies shared, optimised and compiled to an
  // object (which the cache then keeps), then linked into a JITDylib of its
  // own. Runs without the mutex.
  bool Build(const compiler::LinkedProgram& program, Module& module, uint64_t number, std::string* error) {
    const std::string entryKey = options.cache ? EntryKey(program) : std::string();
    // The disk holds full code only: a later process never runs quick code.
    if (options.cache && !module.quick) {
      if (std::optional<std::vector<char>> object = options.cache->Load(entryKey)) {
        auto buffer = llvm::MemoryBuffer::getMemBufferCopy(llvm::StringRef(object->data(), object->size()),
                                                           "program" + std::to_string(number));
        std::string ignored;
        if (Link(program, module, std::move(buffer), number, &ignored)) {
          std::lock_guard<std::mutex> lock(mutex);
          ++counters.modulesLoaded;
          module.loaded = true;
          return true;
        }
        // Sound on disk but not usable here: made again below, and replaced.
        options.cache->Remove(entryKey);
        Unlink(module);
      }
    }
    auto context = std::make_unique<llvm::LLVMContext>();
    std::unique_ptr<llvm::Module> ir = GenerateModule(program, *context, error, options.privateMainGlobals);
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
    // The instances' copies of one method enter the pipeline once. Each call
    // inlines the shared body with its own offsets: on the showroom's and the
    // benchmark's programs the objects are byte for byte the copies' objects.
    ShareCopies(*ir);
    std::unique_ptr<llvm::MemoryBuffer> object = ToObject(*ir, error, module.quick);
    if (!object) return false;
    if (options.cache && !module.quick) options.cache->Store(entryKey, std::string_view(object->getBufferStart(), object->getBufferSize()));
    return Link(program, module, std::move(object), number, error);
  }

  // The code cache's key of the program's full code.
  std::string EntryKey(const compiler::LinkedProgram& program) const { return identity + "\n" + program.codeKey; }

  // Whether a request that allows quick code is to get it: the full code is
  // not made, nor on disk, nor under way unless quick code is there too
  // (made or under way). Reads the disk, so called without the mutex.
  bool QuickWanted(const compiler::LinkedProgram& program) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto full = modules.find(program.codeKey);
      if (full != modules.end())
        return full->second->status == Module::Status::Compiling && quickModules.count(program.codeKey) != 0;
      if (quickModules.count(program.codeKey) != 0) return true;
    }
    return !(options.cache && options.cache->Has(EntryKey(program)));
  }

  // The module optimised and compiled to an object, by the full or the quick
  // pipeline; null with the reason.
  std::unique_ptr<llvm::MemoryBuffer> ToObject(llvm::Module& ir, std::string* error, bool quick) {
    if (!Optimise(ir, error, quick)) return nullptr;
    llvm::orc::JITTargetMachineBuilder builder = machine;
    // Fast instruction selection and register allocation.
    if (quick) builder.setCodeGenOptLevel(llvm::CodeGenOptLevel::None);
    llvm::orc::ConcurrentIRCompiler compile(std::move(builder));
    llvm::Expected<std::unique_ptr<llvm::MemoryBuffer>> object = compile(ir);
    if (!object) {
      *error = Describe(object.takeError());
      return nullptr;
    }
    return std::move(*object);
  }

  // Adds the object to a new JITDylib of the module and looks up its entry points.
  bool Link(const compiler::LinkedProgram& program, Module& module, std::unique_ptr<llvm::MemoryBuffer> object,
            uint64_t number, std::string* error) {
    llvm::Expected<std::unique_ptr<llvm::object::ObjectFile>> parsed =
        llvm::object::ObjectFile::createObjectFile(object->getMemBufferRef());
    if (!parsed) {
      *error = Describe(parsed.takeError());
      return false;
    }
    llvm::Expected<llvm::orc::JITDylib&> dylib =
        jit->createJITDylib("program" + std::to_string(number) + "." + std::to_string(attempts++));
    if (!dylib) {
      *error = Describe(dylib.takeError());
      return false;
    }
    dylib->addToLinkOrder(*runtimeSymbols);
    module.dylib = &*dylib;
    module.code.mayEmit = NamesAnEmissionService(**parsed);
    module.code.drawsNumbers = DrawsNumbers(**parsed);
    if (llvm::Error added = jit->addObjectFile(*dylib, std::move(object))) {
      *error = Describe(std::move(added));
      return false;
    }
    auto entry = [&](const char* name, bool present, QvEntry& out) {
      out = nullptr;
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

  // Drops the module's JITDylib after a failure.
  void Unlink(Module& module) {
    if (module.dylib == nullptr) return;
    if (llvm::Error removed = jit->getExecutionSession().removeJITDylib(*module.dylib))
      llvm::consumeError(std::move(removed));
    module.dylib = nullptr;
  }

  bool Optimise(llvm::Module& ir, std::string* error, bool quick) {
    llvm::Expected<std::unique_ptr<llvm::TargetMachine>> target = machine.createTargetMachine();
    if (!target) {
      *error = Describe(target.takeError());
      return false;
    }
    llvm::LoopAnalysisManager loops;
    llvm::FunctionAnalysisManager functions;
    llvm::CGSCCAnalysisManager sccs;
    llvm::ModuleAnalysisManager modules;
    // Called-value propagation only records, as metadata on indirect calls,
    // which functions they may reach: the programs make no indirect calls and
    // code generation reads no such metadata, so it is left out (the same
    // objects for about 2 % fewer instructions in a large program's pipeline).
    llvm::PassInstrumentationCallbacks callbacks;
    callbacks.registerShouldRunOptionalPassCallback(
        [](llvm::StringRef pass, llvm::Any) { return pass != "CalledValuePropagationPass"; });
    llvm::PassBuilder builder(target->get(), llvm::PipelineTuningOptions(), std::nullopt, &callbacks);
    builder.registerModuleAnalyses(modules);
    builder.registerCGSCCAnalyses(sccs);
    builder.registerFunctionAnalyses(functions);
    builder.registerLoopAnalyses(loops);
    builder.crossRegisterProxies(loops, functions, sccs, modules);
    llvm::ModulePassManager passes;
    if (quick) {
      // The shared copies (always-inline) inlined, the invocation's slots in
      // registers and the plain redundancies gone: most of what makes the
      // full code fast for some fifth of its pipeline.
      if (llvm::Error bad = builder.parsePassPipeline(passes, kQuickPipeline)) {
        *error = Describe(std::move(bad));
        return false;
      }
    } else {
      passes = builder.buildPerModuleDefaultPipeline(PipelineOf(options.optimisation));
    }
    passes.run(ir, modules);
    DropUnreadServiceCalls(ir);
    return true;
  }

  std::map<std::string, const void*> runtimeNames;
  std::atomic<uint64_t> attempts{0};
  std::function<void()> beforeBuild;  // SetBeforeBuildForTesting
};

JitEngine::JitEngine(std::shared_ptr<State> state) : state_(std::move(state)) {}
JitEngine::~JitEngine() = default;

std::unique_ptr<JitEngine> JitEngine::Create(const SymbolRegistry& symbols, std::string* error,
                                             const JitOptions& options) {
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
  // Position-independent code of the small model: a program's constants are
  // read relative to the instruction pointer and its calls of the runtime
  // are direct (through the linker's stubs), instead of loading a 64-bit
  // address before every constant and call. The linker keeps an object's
  // sections and stubs in one allocation, so they are within reach.
  machine->setCodeModel(llvm::CodeModel::Small);
  machine->setRelocationModel(llvm::Reloc::PIC_);
  if (!options.cpu.empty()) machine->setCPU(options.cpu);
  auto state = std::make_shared<State>();
  state->machine = *machine;
  state->options = options;
  state->identity = std::string("llvm " LLVM_VERSION_STRING "\ntriple ") + machine->getTargetTriple().str() +
                    "\ncpu " + machine->getCPU() + "\nfeatures " + machine->getFeatures().getString() +
                    "\npipeline O" + std::to_string(options.optimisation) + ", code generation default, small code model, position-independent\nmain globals " +
                    (options.privateMainGlobals ? "private" : "shared") + "\nbuilds " +
                    LibraryBuilds();
  // ORC's tasks (linking an object, answering a lookup) run on the thread
  // that asks for them: the process control ORC makes by default starts a
  // thread for every task, hundreds a minute while a scene is edited, and
  // each of those threads, gone a moment later, left what it allocated to
  // an allocator arena of its own, which the process kept resident. The
  // thread that asks waits for the task anyway.
  llvm::Expected<std::unique_ptr<llvm::orc::SelfExecutorProcessControl>> process =
      llvm::orc::SelfExecutorProcessControl::Create(nullptr, std::make_unique<llvm::orc::InPlaceTaskDispatcher>());
  if (!process) {
    *error = Describe(process.takeError());
    return nullptr;
  }
  llvm::Expected<std::unique_ptr<llvm::orc::LLJIT>> jit = llvm::orc::LLJITBuilder()
                                                              .setExecutorProcessControl(std::move(*process))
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
                                                          std::string* error, FirstCode first) {
  State& state = *state_;
  std::shared_ptr<Module> module;
  uint64_t number = 0;
  const bool quick = first == FirstCode::Quick && state.QuickWanted(*program);
  {
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.Claim(*program, quick, module, number)) {
      state.compiled.wait(lock, [&] { return module->status != Module::Status::Compiling; });
      return state.Answer(state_, module, error);
    }
  }
  return state.Make(state_, *program, module, number, error);
}

void JitEngine::CompileThen(const std::shared_ptr<const compiler::LinkedProgram>& program, Done done,
                            FirstCode first) {
  State& state = *state_;
  std::shared_ptr<Module> module;
  uint64_t number = 0;
  std::shared_ptr<const CompiledProgram> code;
  std::string error;
  {
    std::unique_lock<std::mutex> lock(state.mutex, std::defer_lock);
    try {
      const bool quick = first == FirstCode::Quick && state.QuickWanted(*program);
      lock.lock();
      if (state.Claim(*program, quick, module, number)) {
        lock.unlock();
        code = state.Make(state_, *program, module, number, &error);
      } else if (module->status == Module::Status::Compiling) {
        module->waiters.push_back(std::move(done));
        return;
      } else {
        code = state.Answer(state_, module, &error);
      }
    } catch (...) {
      // Only memory for the bookkeeping can run out here: Make answers its
      // own failures.
      code = nullptr;
      error = "out of memory while making the native code";
    }
  }
  done(std::move(code), std::move(error));
}

std::shared_ptr<const CompiledProgram> JitEngine::FullIfMade(const compiler::LinkedProgram& program) {
  State& state = *state_;
  std::lock_guard<std::mutex> lock(state.mutex);
  auto found = state.modules.find(program.codeKey);
  if (found == state.modules.end() || found->second->status != Module::Status::Ready) return nullptr;
  return state.Handle(state_, found->second);
}

void JitEngine::SetBeforeBuildForTesting(std::function<void()> hook) { state_->beforeBuild = std::move(hook); }

void JitEngine::MakeLazyStatics() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string ignored;
    std::unique_ptr<JitEngine> engine = Create(SymbolRegistry(), &ignored);
    if (!engine) return;
    State& state = *engine->state_;
    // A small function with what programs have: a loop, scalar and vector
    // float arithmetic (a three-wide vector and its comparison among them),
    // an intrinsic, a select; optimised, compiled, linked and looked up.
    llvm::LLVMContext context;
    auto ir = std::make_unique<llvm::Module>("qv.statics", context);
    ir->setDataLayout(state.jit->getDataLayout());
    ir->setTargetTriple(state.jit->getTargetTriple().str());
    llvm::IRBuilder<> build(context);
    llvm::Type* f32 = build.getFloatTy();
    llvm::Type* i32 = build.getInt32Ty();
    auto* vec3 = llvm::FixedVectorType::get(f32, 3);
    auto* vec4 = llvm::FixedVectorType::get(f32, 4);
    llvm::Function* function = llvm::Function::Create(llvm::FunctionType::get(f32, {build.getPtrTy(), i32}, false),
                                                      llvm::Function::ExternalLinkage, "qv_statics", *ir);
    llvm::Value* values = function->getArg(0);
    llvm::Value* count = function->getArg(1);
    auto* entry = llvm::BasicBlock::Create(context, "entry", function);
    auto* loop = llvm::BasicBlock::Create(context, "loop", function);
    auto* done = llvm::BasicBlock::Create(context, "done", function);
    build.SetInsertPoint(entry);
    build.CreateCondBr(build.CreateICmpSGT(count, build.getInt32(0)), loop, done);
    build.SetInsertPoint(loop);
    llvm::PHINode* index = build.CreatePHI(i32, 2);
    llvm::PHINode* sum = build.CreatePHI(vec4, 2);
    llvm::PHINode* colour = build.CreatePHI(vec3, 2);
    index->addIncoming(build.getInt32(0), entry);
    sum->addIncoming(llvm::Constant::getNullValue(vec4), entry);
    colour->addIncoming(llvm::Constant::getNullValue(vec3), entry);
    llvm::Value* value = build.CreateLoad(f32, build.CreateGEP(f32, values, index));
    llvm::Value* root = build.CreateUnaryIntrinsic(llvm::Intrinsic::sqrt, build.CreateFMul(value, value));
    llvm::Value* wide = build.CreateFAdd(sum, build.CreateVectorSplat(4, root));
    llvm::Value* three = build.CreateFMul(colour, build.CreateVectorSplat(3, value));
    llvm::Value* low = build.CreateFCmpOLT(three, llvm::ConstantFP::get(vec3, 0.5));
    llvm::Value* next = build.CreateSelect(low, build.CreateFAdd(three, llvm::ConstantFP::get(vec3, 1.0)), three);
    llvm::Value* after = build.CreateAdd(index, build.getInt32(1));
    index->addIncoming(after, loop);
    sum->addIncoming(wide, loop);
    colour->addIncoming(next, loop);
    build.CreateCondBr(build.CreateICmpSLT(after, count), loop, done);
    build.SetInsertPoint(done);
    llvm::PHINode* total = build.CreatePHI(vec4, 2);
    total->addIncoming(llvm::Constant::getNullValue(vec4), entry);
    total->addIncoming(wide, loop);
    llvm::PHINode* last = build.CreatePHI(vec3, 2);
    last->addIncoming(llvm::Constant::getNullValue(vec3), entry);
    last->addIncoming(next, loop);
    build.CreateRet(build.CreateFAdd(build.CreateExtractElement(total, uint64_t{0}),
                                     build.CreateExtractElement(last, uint64_t{2})));
    if (llvm::verifyModule(*ir, nullptr)) return;
    // The quick pipeline's passes and code generator make statics of their own.
    std::unique_ptr<llvm::Module> copy = llvm::CloneModule(*ir);
    if (!state.ToObject(*copy, &ignored, true)) return;
    std::unique_ptr<llvm::MemoryBuffer> object = state.ToObject(*ir, &ignored, false);
    if (!object) return;
    llvm::Expected<llvm::orc::JITDylib&> dylib = state.jit->createJITDylib("statics");
    if (!dylib) return llvm::consumeError(dylib.takeError());
    if (llvm::Error added = state.jit->addObjectFile(*dylib, std::move(object)))
      return llvm::consumeError(std::move(added));
    llvm::Expected<llvm::orc::ExecutorAddr> address = state.jit->lookup(*dylib, "qv_statics");
    if (!address) return llvm::consumeError(address.takeError());
  });
}

const std::string& JitEngine::CodeIdentity() const { return state_->identity; }

JitCounters JitEngine::Counters() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->counters;
}

}  // namespace quarvel::jit
