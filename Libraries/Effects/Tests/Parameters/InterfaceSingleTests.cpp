/*
 * Checks a parameter that holds one shader for an interface input, from its making to the
 * rewriting of shader code. Make initialises a parameter from a member of the small class below,
 * and the tests then bind, replace and delete shaders and watch the events, listeners and
 * destroyed shaders that result. The later tests hand the parameter a parsed module, where it
 * appends the constructor call of the bound shader or turns method calls through the input into
 * calls of that shader's functions. The manager supplies keys and default shaders and records what
 * is given back to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Orvex/Effects/ParameterInterfaceSingle.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "ClassMembers.h"
#include "InterfaceShaders.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;

namespace {

// One member for each way Init can go: no default, a default that fits, a type given as a class, a
// default whose class implements another interface, and a default whose class the manager does not
// know.
const char kLibrary[] =
    "class C {\n"
    "  input ISurface r;\n"
    "  input ISurface d = SurfaceFoo();\n"
    "  input SurfaceFoo byClass;\n"
    "  input ISurface refused = Other();\n"
    "  input ISurface unknown = Nowhere();\n"
    "}\n";

// A call through the input r and a plain call of the same name.
const char kCalls[] = "vec3 Use(vec3 x) { return r.m(x) + m(x); }\n";
// The same call through another identifier.
const char kOther[] = "vec3 Other(vec3 x) { return q.m(x); }\n";
// The shaders bound in these tests have no method k.
const char kMissing[] = "float Missing() { return r.k(); }\n";

// The body of a new function "void ctor()" of the module.
CompoundStatement* ConstructorBody(Module* module) {
  // The body is hung into a function definition of the module, so printing the module also prints
  // whatever is appended through the returned pointer.
  CompoundStatement* body = module->CreateCompoundStatement();
  FunctionPrototype* prototype =
      module->CreateFunctionPrototype(kFunction_None, module->CreateType(kType_Void), module->CreateString("ctor"));
  module->AddFunctionDefinition(module->CreateFunctionDefinition(prototype, body));
  return body;
}

// Lets a parameter run its visitor over one module: the class argument is ignored and the
// visitor's result is handed back.
struct ApplyToModule {
  Module* module;
  bool Run(Class, Visitor* visitor) { return module->AcceptVisitor(visitor); }
};

class InterfaceSingle : public ::testing::Test {
 protected:
  void SetUp() override { manager.nextKey = 0x1f; }

  // The counter is attached after Init, so binding a default shader during Init is not counted. A
  // parameter whose Init failed is returned as well, so that its state can be examined.
  std::unique_ptr<ParameterInterfaceSingle> Make(const char* member, bool ok = true) {
    auto parameter = std::make_unique<ParameterInterfaceSingle>();
    EXPECT_EQ(ok, parameter->Init(&manager, members.Member(member), "_k3", nullptr)) << member;
    parameter->AddListenerChangeStructure(structure.delegate);
    return parameter;
  }
  static std::unique_ptr<Module> Parsed(const char* text) {
    std::unique_ptr<Module> module(Module::Create());
    std::vector<std::string> errors;
    // This name comes back at the head of the error messages, as in calls.orfx:1.
    static const std::string sourceName = "calls.orfx";
    EXPECT_TRUE(QvslParser::Parse(module.get(), errors, sourceName, text, 0));
    return module;
  }
  // The text parsed and rewritten by the parameter.
  std::unique_ptr<Module> Parsed(ParameterInterfaceSingle& parameter, const char* text, bool expected) {
    std::unique_ptr<Module> module = Parsed(text);
    ApplyToModule apply{module.get()};
    ApplyVisitorDelegate delegate(&apply, &ApplyToModule::Run);
    // The module is returned after a failed rewrite too, so that a test can compare it with an
    // untouched one.
    EXPECT_EQ(expected, parameter.VisitTransformations(delegate));
    return module;
  }
  // The same, printed.
  std::string Rewritten(ParameterInterfaceSingle& parameter, const char* text, bool expected = true) {
    std::unique_ptr<Module> module = Parsed(parameter, text, expected);
    VisitorPrintQvsl printer(nullptr, nullptr, false);
    EXPECT_TRUE(printer.Visit(module.get()));
    return printer.result();
  }

  // Parameters are locals of the tests, so they are gone before the manager and the counter that
  // they point to.
  ConsoleLines lines;
  ShaderMgrEffects manager;
  ClassMembers members{kLibrary};
  StructureCounter<IParameter> structure;
};

TEST_F(InterfaceSingle, InitMakesKeyNamesAndAnEmptyBinding) {
  auto r = Make("r");
  EXPECT_EQ("ParameterInterfaceSingle_k1f", r->GetInterfaceNameMangled());
  EXPECT_EQ("ParameterInterfaceSingle_k1f_Index", r->GetIndexNameMangled());
  EXPECT_EQ("r", r->GetName());
  EXPECT_EQ("ISurface", r->GetType());
  EXPECT_EQ(kType_UserDefined, r->GetTypeSpecifier());
  EXPECT_EQ(IParameter::kClass_Interface, r->GetClass());
  EXPECT_FALSE(r->IsArray());
  EXPECT_EQ(1, r->GetLength());
  EXPECT_FALSE(r->IsResizable());
  EXPECT_FALSE(r->SetLength(2));
  EXPECT_FALSE(r->IsComplete());
  EXPECT_FALSE(r->IsDefault());
  // Starts from a pointer that is not null, to show that Get on an empty binding succeeds and
  // writes null.
  NamedShader stale("SurfaceFoo", "ISurface", "_k9");
  IShader* out = &stale;
  EXPECT_TRUE(r->Get(out));
  EXPECT_EQ(nullptr, out);
  EXPECT_FALSE(r->Set(1.0f));

  r->Shutdown();
  EXPECT_EQ(std::vector<unsigned>{0x1f}, manager.destroyedKeys);
  EXPECT_EQ(kType_Void, r->GetTypeSpecifier());
}

TEST_F(InterfaceSingle, TypeCheckTakesTheClassOrTheInterfaceAndNamesAMisfit) {
  NamedShader foo("SurfaceFoo", "ISurface", "_k5");
  NamedShader light("LightA", "ILight", "_k6");
  auto r = Make("r");
  auto byClass = Make("byClass");
  InstalledResult installed(manager);

  EXPECT_TRUE(r->Set(&foo));
  EXPECT_TRUE(byClass->Set(&foo));
  EXPECT_FALSE(r->Set(&light));
  EXPECT_FALSE(byClass->Set(&light));
  // The expected name is the type written at the input, whether interface or class; the other is
  // put together from the shader's interface and class. Both refused calls leave the earlier
  // binding in place.
  EXPECT_EQ((Lines{"Input type mismatch. Expected \"ISurface\" but got \"ILight::LightA\"\n",
                   "Input type mismatch. Expected \"SurfaceFoo\" but got \"ILight::LightA\"\n"}),
            installed.Lines());
  IShader* out = nullptr;
  EXPECT_TRUE(r->Get(out));
  EXPECT_EQ(&foo, out);
  EXPECT_TRUE(light.Unwatched());
}

// The structure count runs 1 on binding, unchanged for the same shader, 2 when the shader reports
// a change, 3 on replacement, 4 on deletion and still 4 when null is set on the empty binding.
TEST_F(InterfaceSingle, BindingFiresOnceAndFollowsTheShader) {
  NamedShader foo("SurfaceFoo", "ISurface", "_k5");
  NamedShader bar("SurfaceBar", "ISurface", "_k6");
  auto r = Make("r");

  EXPECT_TRUE(r->Set(&foo));
  EXPECT_TRUE(r->Set(&foo));
  EXPECT_EQ(1, structure.count);
  EXPECT_TRUE(foo.Watched());
  EXPECT_TRUE(r->IsComplete());
  foo.complete = false;
  EXPECT_FALSE(r->IsComplete());

  foo.structureListeners.Fire(static_cast<IShader*>(&foo));
  EXPECT_EQ(2, structure.count);

  EXPECT_TRUE(r->Set(&bar, 0));
  EXPECT_EQ(3, structure.count);
  EXPECT_TRUE(foo.Unwatched());
  EXPECT_TRUE(bar.Watched());
  // A single input has just index 0, so index 1 is refused for writing and reading.
  EXPECT_FALSE(r->Set(&foo, 1));
  IShader* out = nullptr;
  EXPECT_FALSE(r->Get(out, 1));
  EXPECT_TRUE(r->Get(out, 0));
  EXPECT_EQ(&bar, out);

  bar.FireDelete();
  EXPECT_EQ(4, structure.count);
  EXPECT_TRUE(r->Get(out));
  EXPECT_EQ(nullptr, out);
  EXPECT_FALSE(r->IsComplete());

  EXPECT_TRUE(r->Set(static_cast<IShader*>(nullptr)));
  EXPECT_EQ(4, structure.count);
  r.reset();
  // Shaders handed in by a caller stay the caller's: neither replacing them nor destroying the
  // parameter sends them to the manager.
  EXPECT_TRUE(manager.destroyed.empty());
}

TEST_F(InterfaceSingle, DefaultShaderIsDestroyedOnRebindAndAtShutdownOnly) {
  NamedShader bar("SurfaceBar", "ISurface", "_k6");
  auto d = Make("d");
  ASSERT_EQ(1u, manager.made.size());
  NamedShader* made = manager.made[0];
  EXPECT_EQ("SurfaceFoo", made->className);
  EXPECT_TRUE(d->IsDefault());
  EXPECT_TRUE(d->IsDefault(0));
  EXPECT_FALSE(d->IsDefault(1));
  EXPECT_TRUE(made->Watched());

  IShader* read = nullptr;
  EXPECT_TRUE(d->Get(read));
  // Setting the default shader that is already bound must not count as a rebind, or the parameter
  // would destroy the shader it goes on using.
  EXPECT_TRUE(d->Set(read));
  EXPECT_TRUE(d->IsDefault());
  EXPECT_TRUE(manager.destroyed.empty());

  EXPECT_TRUE(d->Set(&bar));
  // The manager has deleted the shader by now, so from here on its pointer is compared but no
  // longer followed.
  EXPECT_EQ((std::vector<IShader*>{made}), manager.destroyed);
  EXPECT_FALSE(d->IsDefault());
  d->Shutdown();
  EXPECT_EQ(1u, manager.destroyed.size());
  EXPECT_TRUE(bar.Unwatched());

  auto again = Make("d");
  ASSERT_EQ(2u, manager.made.size());
  again.reset();
  EXPECT_EQ((std::vector<IShader*>{made, manager.made[1]}), manager.destroyed);
}

TEST_F(InterfaceSingle, InitializerFailuresShutTheParameterDown) {
  InstalledResult installed(manager);
  // The default is made first and fails the type check afterwards, so it has to be destroyed
  // again.
  auto refused = Make("refused", false);
  ASSERT_EQ(1u, manager.made.size());
  EXPECT_EQ((std::vector<IShader*>{manager.made[0]}), manager.destroyed);
  EXPECT_EQ((Lines{"Input type mismatch. Expected \"ISurface\" but got \"IOther::Other\"\n"}), installed.Lines());
  EXPECT_EQ("", refused->GetName());

  lines.Clear();
  auto unknown = Make("unknown", false);
  EXPECT_EQ((Lines{"ParameterInterfaceSingle::_InitInitializer Create Shader\n"}), lines.Lines(IConsole::kDebug));
  // Both parameters are still alive here, so the keys were given back by the failed Init and not
  // by a destructor.
  EXPECT_EQ((std::vector<unsigned>{0x1f, 0x20}), manager.destroyedKeys);
}

TEST_F(InterfaceSingle, CollectConstructorAppendsTheBoundConstructorCall) {
  NamedShader foo("SurfaceFoo", "ISurface", "_k5");
  auto r = Make("r");
  std::unique_ptr<Module> module(Module::Create());
  CompoundStatement* body = ConstructorBody(module.get());
  // With nothing bound this succeeds and appends nothing; the one function counted below is ctor
  // itself.
  EXPECT_TRUE(r->CollectConstructor(body));
  EXPECT_EQ(0, body->GetCountStatements());
  EXPECT_TRUE(r->CollectShader(module.get()));
  EXPECT_EQ(0, module->GetCountVariableDeclarations());
  EXPECT_EQ(1, module->GetCountFunctionDefinitions());

  ASSERT_TRUE(r->Set(&foo));
  EXPECT_TRUE(r->CollectConstructor(body));
  ASSERT_EQ(1, body->GetCountStatements());
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  EXPECT_TRUE(printer.Visit(module.get()));
  // The shader's constructor name is \"__ctor_\" followed by its key text \"_k5\", which gives the
  // double underscore.
  EXPECT_NE(std::string::npos, printer.result().find("__ctor__k5();")) << printer.result();
}

TEST_F(InterfaceSingle, MethodCallsThroughTheInputCallTheBoundShader) {
  NamedShader foo("SurfaceFoo", "ISurface", "_k5", {"m"});
  // With nothing bound the rewrite fails. An equal count of strings shows that no name was added
  // to the module before it gave up.
  auto r = Make("r");
  // A rewrite that fails makes nothing.
  EXPECT_EQ(Parsed(kCalls)->GetCountStrings(), Parsed(*r, kCalls, false)->GetCountStrings());

  ASSERT_TRUE(r->Set(&foo));
  const std::string printed = Rewritten(*r, kCalls);
  // The call through r becomes class name, method and key text joined, SurfaceFoo_m_k5, while the
  // plain m(x) stays as written.
  EXPECT_NE(std::string::npos, printed.find("return (SurfaceFoo_m_k5(x)+m(x));")) << printed;

  // The identifier q is not this parameter's name, so the visit succeeds and the call remains a
  // selection.
  std::unique_ptr<Module> other = Parsed(*r, kOther, true);
  const Expression* returned = static_cast<const JumpStatement*>(
      other->GetFunctionDefinition("Other")->GetCompoundStatement()->GetStatements()[0])->GetExpression();
  EXPECT_EQ(kClass_FunctionSelection, returned->GetClass());
}

TEST_F(InterfaceSingle, MissingMethodsAreNamedByInterfaceOrClass) {
  NamedShader foo("SurfaceFoo", "ISurface", "_k5", {"m"});
  auto r = Make("r");
  auto byClass = Make("byClass");
  ASSERT_TRUE(r->Set(&foo));
  ASSERT_TRUE(byClass->Set(&foo));
  manager.interfaces["ISurface"] = std::make_unique<MethodsInterface>(std::set<std::string>{"m"});
  InstalledResult installed(manager);

  EXPECT_EQ(Parsed(kMissing)->GetCountStrings(), Parsed(*r, kMissing, false)->GetCountStrings());
  Parsed(*byClass, "float Missing() { return byClass.k(); }\n", false);
  // Now the interface has k but the bound class still lacks it, so the third message names the
  // class where the first named the interface.
  manager.interfaces["ISurface"]->methods.insert("k");
  Parsed(*r, kMissing, false);
  EXPECT_EQ((Lines{"calls.orfx:1: Interface \"ISurface\" has no method named \"k\".\n",
                   "calls.orfx:1: Class \"SurfaceFoo\" has no method named \"k\".\n",
                   "calls.orfx:1: Class \"SurfaceFoo\" has no method named \"k\".\n"}),
            installed.Lines());
}

}  // namespace
