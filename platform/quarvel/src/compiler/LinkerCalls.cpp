// Entry points, call resolution, recursion and call-chain storage of a stage.
#include "compiler/LinkerCalls.h"

#include "compiler/LinkerWalk.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quarvel::compiler {
namespace {

// Resolves the calls of one stage and gathers what its code touches. Each function has link facts
// (signature, calls, names read, bytes of locals), noted once with its unit by NoteLinkFacts or
// made during the link when absent. LinkCalls hands a stage to StageCalls, which matches
// declarations to definitions by signature, finds the entry points, refuses recursion and measures
// the deepest call chain. The functions that report facts afterwards start at main or setup and
// follow the definitionOf map that this filled, so LinkCalls has to run first.
std::string ParameterMode(const Parameter& parameter) {
  return parameter.qualifiers.parameter == "in" ? "" : parameter.qualifiers.parameter;
}

// "f(vec3,float)": the name and parameter types that identify a function.
std::string SignatureKey(const Function& function) {
  // The return type is not part of the key, so declarations differing only in it meet under one
  // signature, where CheckAgreement can refuse them.
  std::string key = function.name + "(";
  for (size_t i = 0; i < function.parameterTypes.size(); ++i)
    key += (i ? "," : "") + TypeName(function.parameterTypes[i]);
  return key + ")";
}

struct Declared {
  const Function* function;
  size_t unit;
};

// The built-ins the runtime service behind a built-in function reads.
const std::vector<std::string>* ReadByService(const std::string& function) {
  // Built once and kept for the life of the process, so the pointer returned into it stays valid.
  static const std::map<std::string, std::vector<std::string>, std::less<>> kReadByService = {
      {"accumulate", {"qv_SamplePosition"}},
      {"qvEmitToPrimitive", {"qv_HitPosition", "qv_RayDirection"}},
      {"qvContinueRay", {"qv_HitPosition", "qv_GeometricNormal"}},
  };
  auto read = kReadByService.find(function);
  return read != kReadByService.end() ? &read->second : nullptr;
}

// std::unique drops only neighbouring duplicates, so the sort has to come first.
void SortUnique(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

// In one walk of a definition's body: every unit function it calls (as the
// declarations the calls name), the varyings it names and the built-ins it
// reads.
void NoteBody(const Function& definition, Function::LinkFacts& facts) {
  // Calls keep the order of first appearance and are listed once per declaration. They are not yet
  // definitions, because another unit may hold the body.
  auto visit = [&](const Expr& e) {
    if (e.kind == Expr::Kind::Call && e.function != nullptr &&
        std::find(facts.calls.begin(), facts.calls.end(), e.function) == facts.calls.end())
      facts.calls.push_back(e.function);
    if (e.kind == Expr::Kind::Name && e.symbol != nullptr) {
      // Naming a varying is enough to list it; the walk does not tell a read from an assignment.
      if (e.symbol->storage == Symbol::Storage::Varying) facts.varyingsRead.push_back(e.symbol->name);
      if (e.symbol->builtin != nullptr && !e.symbol->builtin->constant)  // constants are compiled in
        facts.builtinsRead.push_back(e.symbol->builtin->name);
    }
    // The service behind a built-in may read variables the source never names: a body that only
    // calls accumulate still lists qv_SamplePosition.
    if (e.kind == Expr::Kind::Call && e.builtin != nullptr)
      if (const std::vector<std::string>* read = ReadByService(e.builtin->name))
        facts.builtinsRead.insert(facts.builtinsRead.end(), read->begin(), read->end());
  };
  WalkStmt(definition.body.get(), visit);
  SortUnique(facts.varyingsRead);
  SortUnique(facts.builtinsRead);
}

// Adds up the parameters and the declared locals. Nothing is subtracted where a block ends, so
// locals of separate blocks add up instead of sharing room.
long long LocalBytes(const Function& definition) {
  long long bytes = 0;
  for (const Type& type : definition.parameterTypes) bytes += SizeInBytes(type);
  auto visit = [&](const Declarator& d) { bytes += SizeInBytes(d.type); };
  WalkLocals(definition.body.get(), visit);
  return bytes;
}

Function::LinkFacts FactsOf(const Function& function) {
  Function::LinkFacts facts;
  facts.noted = true;
  facts.signature = SignatureKey(function);
  // A prototype gets only its signature; its calls and bytes stay empty, since they belong to the
  // definition.
  if (function.body != nullptr) {
    NoteBody(function, facts);
    facts.localBytes = LocalBytes(function);
  }
  return facts;
}

class StageCalls {
 public:
  StageCalls(LinkedStage& stage, std::string stageName) : stage_(stage), stageName_(std::move(stageName)) {}

  // Each step fills what the next one reads: Collect the signatures, CheckAgreement the
  // definitions, Resolve the callees. CheckRecursion must come before ChainBytes, which would not
  // return on a cycle.
  void Run(bool allowSetup) {
    Collect();
    CheckAgreement();
    stage_.main = Entry("main");
    if (stage_.main == nullptr) throw LinkError("the " + stageName_ + " stage has no 'main'");
    // 'setup' is optional, so a null here is no error; a definition is one only where the stage
    // does not allow it.
    stage_.setup = Entry("setup");
    if (stage_.setup != nullptr && !allowSetup) throw LinkError("the " + stageName_ + " stage may not define 'setup'");
    Resolve();
    CheckRecursion();
    stage_.deepestCallChainBytes = std::max(ChainBytes(stage_.main), stage_.setup ? ChainBytes(stage_.setup) : 0);
    if (stage_.deepestCallChainBytes > kChainLimit)
      throw LinkError("the call chain " + DeepestChain() + " of the " + stageName_ + " stage needs " +
                      std::to_string(stage_.deepestCallChainBytes) + " bytes of locals, more than 256 KiB");
  }

 private:
  // The same limit as kMaxCallChainBytes in Linker.h, and the message in Run spells it as 256 KiB;
  // all three have to change together.
  static constexpr long long kChainLimit = 256 * 1024;

  // Knows only functions that Collect has seen; at() throws for any other.
  const std::string& ShaderOf(const Function* f) const { return stage_.shaderNames[unitOf_.at(f)]; }

  // The function's link facts: those noted with its unit, or made now for a
  // unit made otherwise (kept until the link ends).
  const Function::LinkFacts& Facts(const Function* f) {
    // The reference stays valid as more facts are made, because an unordered_map does not move its
    // elements when it grows. The string views used as map keys below rely on that.
    if (f->link.noted) return f->link;
    auto made = madeFacts_.find(f);
    if (made == madeFacts_.end()) made = madeFacts_.emplace(f, FactsOf(*f)).first;
    return made->second;
  }

  void Collect() {
    for (size_t u = 0; u < stage_.units.size(); ++u)
      for (const TopLevel& item : stage_.units[u]->items) {
        if (item.kind != TopLevel::Kind::Function) continue;
        const Function* f = item.function.get();
        unitOf_[f] = u;
        // Declarations are added in unit order, so the front of each list is the first one linked,
        // the one the others are compared with.
        bySignature_[Facts(f).signature].push_back(f);
      }
  }

  // The definition of the function's signature, or null when none of the
  // stage's units defines it.
  const Function* DefinitionFor(const Function* called) {
    // The lookup goes by signature, not by pointer, which is how a prototype in one unit reaches
    // the body in another.
    auto target = definitionOfKey_.find(Facts(called).signature);
    return target == definitionOfKey_.end() ? nullptr : target->second;
  }

  // Prototypes and definitions of one signature agree; one definition at most.
  void CheckAgreement() {
    for (const auto& [key, declarations] : bySignature_) {
      const Function* first = declarations.front();
      const Function* definition = nullptr;
      for (const Function* f : declarations) {
        if (f != first && (f->returnType.IsVoid() != first->returnType.IsVoid() ||
                           TypeName(f->returnType) != TypeName(first->returnType)))
          throw LinkError(Quote(f->name) + " : return type " + TypeName(f->returnType) + " in shader " +
                          Quote(ShaderOf(f)) + " differs from " + TypeName(first->returnType) + " in shader " +
                          Quote(ShaderOf(first)));
        // ParameterMode makes "in" and no qualifier equal, so only a real difference such as "out"
        // against "in" is refused.
        for (size_t i = 0; i < f->parameters.size(); ++i)
          if (ParameterMode(f->parameters[i]) != ParameterMode(first->parameters[i]))
            throw LinkError(Quote(f->name) + " : parameter qualifiers differ between shaders " + Quote(ShaderOf(first)) +
                            " and " + Quote(ShaderOf(f)));
        if (f->body == nullptr) continue;
        if (definition != nullptr) {
          const bool entry = f->name == "main" || f->name == "setup";
          throw LinkError(entry ? "the " + stageName_ + " stage defines " + Quote(f->name) + " twice (shaders " +
                                      Quote(ShaderOf(definition)) + " and " + Quote(ShaderOf(f)) + ")"
                                : Quote(f->name) + " : defined twice (shaders " + Quote(ShaderOf(definition)) +
                                      " and " + Quote(ShaderOf(f)) + ")");
        }
        definition = f;
      }
      // A signature that has only prototypes gets no entry. That is no error in itself; Resolve
      // complains only if something calls it.
      if (definition != nullptr) definitionOfKey_[key] = definition;
    }
  }

  const Function* Entry(const std::string& name) const {
    // Only the form without parameters is an entry point: "main(float)" has another key and is not
    // found here.
    auto it = definitionOfKey_.find(name + "()");
    return it == definitionOfKey_.end() ? nullptr : it->second;
  }

  // Every call in every definition of the stage goes to exactly one definition.
  void Resolve() {
    // Goes through all definitions, not only those main reaches, so an unresolved call in an
    // unused function fails the link too.
    for (const auto& [key, definition] : definitionOfKey_) {
      std::vector<const Function*>& callees = callees_[definition];
      for (const Function* called : Facts(definition).calls) {
        const Function* target = DefinitionFor(called);
        if (target == nullptr)
          throw LinkError(Quote(called->name) + " : called in shader " + Quote(ShaderOf(definition)) +
                          " but defined in no shader of the " + stageName_ + " stage");
        stage_.definitionOf[called] = target;
        // Different declarations may lead to the same definition, so the targets are compared
        // again here even though the calls were already distinct.
        if (std::find(callees.begin(), callees.end(), target) == callees.end()) callees.push_back(target);
      }
    }
  }

  void CheckRecursion() {
    // A depth-first walk. Meeting a function marked 1 means that the path has come back to itself;
    // one marked 2 was fully explored without a cycle and is not entered again.
    std::map<const Function*, int> state;  // 1 on the path, 2 done
    std::vector<const Function*> path;
    std::function<void(const Function*)> visit = [&](const Function* f) {
      state[f] = 1;
      path.push_back(f);
      for (const Function* callee : callees_[f]) {
        if (state[callee] == 2) continue;
        if (state[callee] == 1) {
          std::string chain;
          std::set<std::string> shaders;
          // The chain starts where the cycle does, not at the root: with a, b and c on the path
          // and c calling b, the message reads "b -> c -> b". The set names each shader once,
          // sorted.
          for (auto it = std::find(path.begin(), path.end(), callee); it != path.end(); ++it) {
            chain += (*it)->name + " -> ";
            shaders.insert(ShaderOf(*it));
          }
          std::string where;
          for (const std::string& shader : shaders) where += (where.empty() ? "" : ", ") + Quote(shader);
          throw LinkError("recursion: " + chain + callee->name + " (shaders " + where + ")");
        }
        visit(callee);
      }
      path.pop_back();
      state[f] = 2;
    };
    // Starting from every definition finds cycles that neither main nor setup reaches.
    for (const auto& [key, definition] : definitionOfKey_)
      if (state[definition] == 0) visit(definition);
  }

  // A function's own locals plus the deepest of its callees, remembered per function so that
  // shared callees are measured once. If main holds 100 bytes and calls f (40) and g (60), and g
  // calls f, then f is 40, g is 100 and main is 200.
  long long ChainBytes(const Function* f) {
    auto known = chainBytes_.find(f);
    if (known != chainBytes_.end()) return known->second;
    long long deepest = 0;
    for (const Function* callee : callees_[f]) deepest = std::max(deepest, ChainBytes(callee));
    return chainBytes_[f] = Facts(f).localBytes + deepest;
  }

  std::string DeepestChain() {
    // Both roots are weighed as in Run; main is named when they are equal.
    const Function* f = stage_.setup && ChainBytes(stage_.setup) > ChainBytes(stage_.main) ? stage_.setup : stage_.main;
    std::string chain = f->name;
    while (!callees_[f].empty()) {
      // At each step follows the callee with the largest remaining chain, the first of them on a
      // tie, down to a function that calls nothing. It ends because CheckRecursion has ruled out
      // cycles.
      const Function* next = callees_[f].front();
      for (const Function* callee : callees_[f])
        if (ChainBytes(callee) > ChainBytes(next)) next = callee;
      f = next;
      chain += " -> " + f->name;
    }
    return chain;
  }

  // Held by reference: results are written straight into the caller's stage, which must outlive
  // this object.
  LinkedStage& stage_;
  std::string stageName_;
  std::unordered_map<const Function*, size_t> unitOf_;
  std::unordered_map<const Function*, Function::LinkFacts> madeFacts_;
  // By signature in key order, so that of several faults the same one is
  // told. The keys are views of the signatures in the facts.
  std::map<std::string_view, std::vector<const Function*>> bySignature_;
  std::map<std::string_view, const Function*> definitionOfKey_;
  std::unordered_map<const Function*, std::vector<const Function*>> callees_;
  std::unordered_map<const Function*, long long> chainBytes_;
};

// The variable an l-value expression finally names.
const Symbol* BaseSymbol(const Expr* e) {
  // The first argument of these expressions is the thing selected from or converted, so "g[2].x"
  // goes from the field to the index to the name g. Anything else at the bottom, such as a call's
  // result, names no variable and gives null.
  while (e != nullptr && (e->kind == Expr::Kind::Field || e->kind == Expr::Kind::Index || e->kind == Expr::Kind::Convert))
    e = e->args.empty() ? nullptr : e->args[0].get();
  return e != nullptr && e->kind == Expr::Kind::Name ? e->symbol : nullptr;
}

// Accepts null, so the result of BaseSymbol can be passed straight in. Plain uniforms do not
// count.
bool IsGlobal(const Symbol* symbol) {
  return symbol != nullptr &&
         (symbol->storage == Symbol::Storage::Global || symbol->storage == Symbol::Storage::MutableUniform);
}

// The built-ins that describe the frame rather than a ray or a vertex.
bool IsFrameBuiltin(const std::string& name) {
  static const std::set<std::string> kFrame = {"qv_FrameNumber", "qv_ViewportOrigin", "qv_ViewportSize",
                                               "qv_FrameBufferSize", "qv_MaxRayDepth"};
  return kFrame.count(name) != 0;
}

// The built-in functions whose answers follow a texture's contents.
bool IsTextureFunction(const std::string& name) {
  static const std::set<std::string> kTexture = {"texture2D", "texture2DLod", "texture2DGrad", "texelFetch",
                                                 "textureSize"};
  return kTexture.count(name) != 0;
}

// Calls visit on every expression of root and of the functions it calls.
template <class Visit>
void WalkCallGraph(const LinkedStage& stage, const Function* root, Visit&& visit) {
  std::set<const Function*> seen;
  std::vector<const Function*> pending{root};
  while (!pending.empty()) {
    const Function* f = pending.back();
    pending.pop_back();
    // Skips a null root and a function already visited, so one called from several places is
    // walked once.
    if (f == nullptr || !seen.insert(f).second) continue;
    auto each = [&](const Expr& e) {
      visit(e);
      if (e.kind != Expr::Kind::Call || e.function == nullptr) return;
      // The call names a declaration, perhaps a prototype without a body; definitionOf gives the
      // function whose body is to be walked.
      auto target = stage.definitionOf.find(e.function);
      if (target != stage.definitionOf.end()) pending.push_back(target->second);
    };
    WalkStmt(f->body.get(), each);
  }
}

// Calls visit with the link facts of root and of every definition it
// reaches (each once): those noted with their units, or made now.
template <class Visit>
void WalkReachedFacts(const LinkedStage& stage, const Function* root, Visit&& visit) {
  std::unordered_set<const Function*> seen;
  std::vector<const Function*> pending{root};
  while (!pending.empty()) {
    const Function* f = pending.back();
    pending.pop_back();
    if (f == nullptr || !seen.insert(f).second) continue;
    // Lives until the end of this round because facts below may refer to it.
    Function::LinkFacts made;
    if (!f->link.noted) made = FactsOf(*f);
    const Function::LinkFacts& facts = f->link.noted ? f->link : made;
    visit(facts);
    // Calls come from the noted list, so no body is walked again for a unit whose facts were
    // noted.
    for (const Function* called : facts.calls) {
      auto target = stage.definitionOf.find(called);
      if (target != stage.definitionOf.end()) pending.push_back(target->second);
    }
  }
}

// The names of one kind of read that main and what it reaches read.
std::set<std::string> ReadByMain(const LinkedStage& stage, std::vector<std::string> Function::LinkFacts::*reads) {
  // The member pointer chooses which list is gathered; the set merges the functions' lists and
  // leaves the names sorted, as LinkedProgram promises.
  std::set<std::string> names;
  if (stage.main == nullptr) return names;
  WalkReachedFacts(stage, stage.main, [&](const Function::LinkFacts& facts) {
    names.insert((facts.*reads).begin(), (facts.*reads).end());
  });
  return names;
}

// The built-ins that describe the primitive whose program runs.
bool IsPrimitiveBuiltin(const std::string& name) {
  return name == "qv_PrimitiveTransformMatrix" || name == "qv_PrimitiveTransformMatrixInverse" ||
         name == "qv_PrimitiveTransformMatrixInverseTranspose";
}

}  // namespace

// Writes into the unit, so it has to run before the unit is shared as const. The link itself only
// reads these facts.
void NoteLinkFacts(Unit& unit) {
  for (TopLevel& item : unit.items)
    if (item.kind == TopLevel::Kind::Function) item.function->link = FactsOf(*item.function);
}

void LinkCalls(LinkedStage& stage, const std::string& stageName, bool allowSetup) {
  // StageCalls and its maps of views last for this one statement; what remains is in the stage.
  StageCalls(stage, stageName).Run(allowSetup);
}

SetupFacts FactsOfSetup(const LinkedStage& stage) {
  SetupFacts facts;
  if (stage.setup == nullptr) return facts;
  WalkCallGraph(stage, stage.setup, [&](const Expr& e) {
    // Covers the ways an expression writes by itself: assignment, postfix and prefix "++" or "--".
    // The flags only ever gain, so one write anywhere in the call graph is enough.
    if (e.kind == Expr::Kind::Assign || e.kind == Expr::Kind::Postfix ||
        (e.kind == Expr::Kind::Unary && (e.op == "++" || e.op == "--")))
      facts.writesGlobals |= IsGlobal(BaseSymbol(e.args.empty() ? nullptr : e.args[0].get()));
    if (e.kind == Expr::Kind::Name && e.symbol != nullptr && e.symbol->builtin != nullptr)
      facts.readsFrameBuiltins |= IsFrameBuiltin(e.symbol->builtin->name);
    if (e.kind != Expr::Kind::Call) return;
    if (e.builtin != nullptr) facts.readsTextures |= IsTextureFunction(e.builtin->name);
    // A call can also write through its arguments: handing a global to an "out" or "inout"
    // parameter counts as a write to it.
    for (size_t i = 0; i < e.args.size(); ++i) {
      // For a built-in the output list may be shorter than the arguments, hence the size check;
      // arguments beyond it count as input only.
      const bool output = e.function != nullptr ? ParameterMode(e.function->parameters[i]) != ""
                          : e.builtin != nullptr && i < e.builtin->output.size() && e.builtin->output[i];
      if (output) facts.writesGlobals |= IsGlobal(BaseSymbol(e.args[i].get()));
    }
  });
  return facts;
}

VertexFacts FactsOfVertexStage(const LinkedStage& stage) {
  VertexFacts facts;
  if (!stage.present || stage.main == nullptr) return facts;
  // The bodies are walked here because NoteBody records neither uniforms nor blocks.
  WalkCallGraph(stage, stage.main, [&](const Expr& e) {
    if (e.kind == Expr::Kind::Name && e.symbol != nullptr) {
      const Symbol::Storage storage = e.symbol->storage;
      if (storage == Symbol::Storage::Uniform || storage == Symbol::Storage::MutableUniform)
        facts.uniforms.insert(e.symbol->name);
      if (storage == Symbol::Storage::Block) facts.blocks.insert(e.symbol->name);
      facts.readsTransform |= e.symbol->builtin != nullptr && IsPrimitiveBuiltin(e.symbol->builtin->name);
    }
    if (e.kind == Expr::Kind::Call && e.builtin != nullptr) facts.readsTextures |= IsTextureFunction(e.builtin->name);
  });
  return facts;
}

std::set<std::string> VaryingsReadByMain(const LinkedStage& stage) {
  return ReadByMain(stage, &Function::LinkFacts::varyingsRead);
}

std::set<std::string> BuiltinsReadByMain(const LinkedStage& stage) {
  return ReadByMain(stage, &Function::LinkFacts::builtinsRead);
}

}  // namespace quarvel::compiler
