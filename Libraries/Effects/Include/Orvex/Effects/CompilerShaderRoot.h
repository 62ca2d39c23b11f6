#pragma once
// The small generated shader of an effect program that carries the API's
// entry points "setup" and "main" and calls into the graph's code. One
// compiler per effect kind; the effect makes one per compile, calls Compile
// once and drops it. The compilers own nothing.

#include <string>

namespace Orvex {

class IQVShader;
class Result;

namespace Effects {

class CompoundStatement;
class IGraph;
class IMgrEffects;
class IReferenceGraph;
class IReferenceShader;
class Module;

// What the root compilers share: the generated names, the ray-count
// statements, the declarations of the methods called, printing and handing
// the text to the root API shader.
class CompilerShaderRootBase {
 public:
  // The text handed to the root API shader (empty before Compile printed).
  const std::string& GetText() const { return _sText; }

 protected:
  CompilerShaderRootBase(IMgrEffects* manager, IReferenceGraph* reference, IQVShader* shader)
      : _pMgrEffects(manager), _pReferenceGraph(reference), _pShader(shader) {}

  IGraph* _GetGraph() const;
  IReferenceShader* _GetRoot() const;
  bool _CollectRayAttributes(Module* module);
  bool _CollectVariablesGlobal(Module* module);
  // Calls of the graph's static and instance constructors.
  void _CollectConstructorCalls(Module* module, CompoundStatement* body);
  // The constructors' declarations.
  bool _CollectConstructorDeclarations(Module* module);
  // A call of the root's Init when it has one.
  void _CollectInit(Module* module, CompoundStatement* body);
  // Adds "void <name>() { body }".
  static void _AddFunction(Module* module, const char* name, CompoundStatement* body);
  // Declarations of Init and GetRayCount when the root has them, and of the
  // entry method always; false when one cannot be declared.
  bool _CollectMethodDeclarations(Module* module, const char* entry);
  // False, with "Root shader '<class>' has no method '<entry>'" in the
  // result, when the root cannot be entered.
  bool _CheckEntry(Result* result, const char* entry);
  // Prints the module, names the root API shader "<graph><key>_root" and
  // hands it the text. `refusal` is the console line when the API refuses
  // it (none when null).
  bool _Finish(Module* module, Result* result, const char* refusal);

  IMgrEffects* _pMgrEffects;
  IReferenceGraph* _pReferenceGraph;
  IQVShader* _pShader;
  std::string _sText;
};

// The root of a renderer effect: setup runs Init and writes the scalar ray
// count, main constructs the graph and runs Render.
class CompilerShaderRootFrame : public CompilerShaderRootBase {
 public:
  CompilerShaderRootFrame(IMgrEffects* manager, IReferenceGraph* reference, IQVShader* shader)
      : CompilerShaderRootBase(manager, reference, shader) {}
  // False, with the reason in the result, when the root has no Render or
  // the text is refused.
  bool Compile(Result* result);

 protected:
  bool _CollectSetup(Module* module, IReferenceGraph* reference);
  bool _CollectMain(Module* module, IReferenceGraph* reference);
  bool _CollectGetRayCount(Module* module, CompoundStatement* body, const char* function);
};

// The root of a prefix effect: setup runs Init and fills the eight ray
// counts, main constructs the graph and runs Shade.
class CompilerShaderRootPrefixRay : public CompilerShaderRootBase {
 public:
  CompilerShaderRootPrefixRay(IMgrEffects* manager, IReferenceGraph* reference, IQVShader* shader)
      : CompilerShaderRootBase(manager, reference, shader) {}
  bool Compile(Result* result);

 protected:
  bool _CollectSetup(Module* module, IReferenceGraph* reference);
  bool _CollectMain(Module* module, IReferenceGraph* reference);
  bool _CollectGetRayCount(Module* module, CompoundStatement* body, const char* function, int index);
};

}  // namespace Effects
}  // namespace Orvex
