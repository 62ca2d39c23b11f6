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
class ShaderVertex;

// What the root compilers share: the generated names, the setup with Init
// and the ray counts, the main with the graph's constructors and the entry
// method, the declarations of what is called, printing and handing the text
// to the root API shader.
class CompilerShaderRootBase {
 public:
  virtual ~CompilerShaderRootBase() = default;
  // The text handed to the root API shader (empty before Compile printed).
  const std::string& GetText() const { return _sText; }

 protected:
  // What tells the roots of the kinds apart.
  struct Kind {
    const char* entry;    // the method main calls
    int countsRay;        // entries of qv_OutputRayCount setup fills; 0: the scalar
    bool globals;         // declares the manager's global variables
    const char* refusal;  // console line when the API refuses the text (none when null)
  };

  CompilerShaderRootBase(IMgrEffects* manager, IReferenceGraph* reference, IQVShader* shader)
      : _pMgrEffects(manager), _pReferenceGraph(reference), _pShader(shader) {}

  // Builds, prints and hands over the root of the kind; false, with the
  // reason in the result, when the root has no entry method or a step fails.
  bool _CompileKind(Result* result, const Kind& kind);
  // Declarations of the vertex program's varyings; none but in surface roots.
  virtual bool _CollectVertexAttributeDeclarations(Module*) { return true; }

  IGraph* _GetGraph() const;
  IReferenceShader* _GetRoot() const;
  bool _CollectRayAttributes(Module* module);
  bool _CollectVariablesGlobal(Module* module);
  // "void setup()": Init when the root has it; with GetRayCount, the scalar
  // count (countsRay 0) or one count per entry; then the graph's
  // constructors when they are independent of the invocation.
  bool _CollectSetup(Module* module, int countsRay);
  // Calls of the graph's static and instance constructors.
  void _CollectConstructorCalls(Module* module, CompoundStatement* body);
  // "qv_OutputRayCount = F();" for an index below 0, otherwise
  // "qv_OutputRayCount[i] = F(i);".
  bool _CollectGetRayCount(Module* module, CompoundStatement* body, const char* function, int index);
  // "void main()": the graph's static and instance constructors (unless
  // setup runs them), then the entry method.
  bool _CollectMain(Module* module, const char* entry);
  // The constructors' declarations.
  bool _CollectConstructorDeclarations(Module* module);
  // Adds "void <name>() { body }".
  static void _AddFunction(Module* module, const char* name, CompoundStatement* body);
  // Declarations of Init and GetRayCount when the root has them, and of the
  // entry method always; false when one cannot be declared.
  bool _CollectMethodDeclarations(Module* module, const char* entry);
  // False, with "Root shader '<class>' has no method '<entry>'" in the
  // result, when the root cannot be entered.
  bool _CheckEntry(Result* result, const char* entry);
  // Prints the module, names the root API shader "<graph><key>_root" and
  // hands it the text.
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
};

// The root of a prefix effect: the manager's globals, setup runs Init and
// fills the eight ray counts, main constructs the graph and runs Shade.
class CompilerShaderRootPrefixRay : public CompilerShaderRootBase {
 public:
  CompilerShaderRootPrefixRay(IMgrEffects* manager, IReferenceGraph* reference, IQVShader* shader)
      : CompilerShaderRootBase(manager, reference, shader) {}
  bool Compile(Result* result);
};

// The root of a surface effect: as the prefix root, and it declares the
// varyings that the effect's vertex shader writes.
class CompilerShaderRootRay : public CompilerShaderRootBase {
 public:
  CompilerShaderRootRay(IMgrEffects* manager, ShaderVertex* vertex, IReferenceGraph* reference, IQVShader* shader)
      : CompilerShaderRootBase(manager, reference, shader), _pVertex(vertex) {}
  bool Compile(Result* result);

 protected:
  bool _CollectVertexAttributeDeclarations(Module* module) override;

 private:
  ShaderVertex* _pVertex;
};

}  // namespace Effects
}  // namespace Orvex
