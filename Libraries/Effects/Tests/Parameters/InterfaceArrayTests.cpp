/*
 * Tests a parameter that holds an array of shaders: its length, its elements, the default shaders
 * it gets from an initializer, and the watch it keeps on what is bound. The fixture parses a small
 * library, and Make turns one of its members into a parameter with a counter for structure
 * changes. A test then binds shaders or changes the length and compares elements, counter, console
 * lines and the manager's lists of made and destroyed shaders. Ownership is the recurring theme:
 * defaults made through the manager are destroyed by the parameter, while the fixture's own
 * shaders are merely watched and let go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <Orvex/Effects/ParameterInterfaceArray.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "ClassMembers.h"
#include "InterfaceShaders.h"

using namespace Orvex;
using namespace Orvex::Effects;
using Lines = std::vector<std::string>;
using Shaders = std::vector<IShader*>;

namespace {

// The members differ in length and initializer, since both decide how Init fills the array.
// tooShort declares three elements but lists two, and Nowhere cannot be constructed, so these two
// members make Init fail.
const char kLibrary[] =
    "interface ILight { vec3 s(vec3 n, vec3 l); }\n"
    "class C {\n"
    "  input ILight a[];\n"
    "  input ILight f[4];\n"
    "  input ILight g[] = LightA();\n"
    "  input ILight h[] = ILight[](LightA(), LightB());\n"
    "  input ILight tooShort[3] = ILight[](LightA(), LightB());\n"
    "  input ILight unknown[] = ILight[](LightA(), Nowhere());\n"
    "  input LightA byClass[2];\n"
    "}\n";

// The declared element count of the member, 0 without one.
int DeclaredLength(const VariableDeclaration* declaration) {
  // The class is checked before the cast, so a length that is missing or not an integer constant
  // gives 0. For example f[4] gives 4, and a[] gives 0, which Init takes as an open length.
  const Expression* length = declaration->GetType()->GetLength();
  return length != nullptr && length->GetClass() == kClass_IntConstant ? static_cast<const IntConstant*>(length)->GetValue()
                                                                        : 0;
}

// The parameters are locals of the test bodies, so they are destroyed before the manager and the
// shaders held here, which they still use while being destroyed.
class InterfaceArray : public ::testing::Test {
 protected:
  // The key becomes part of the mangled names, so fixing it at 0x1f gives
  // ParameterInterfaceArray_k1f and lets the tests compare whole strings.
  void SetUp() override { manager.nextKey = 0x1f; }

  // The argument ok is the result expected from Init. The parameter is returned even when Init
  // fails, so that a test can look at the state left behind.
  std::unique_ptr<ParameterInterfaceArray> Make(const char* member, bool ok = true) {
    auto parameter = std::make_unique<ParameterInterfaceArray>();
    const VariableDeclaration* declaration = members.Member(member);
    const InterfaceDefinition* light = members.module->GetInterfaceDefinition("ILight");
    EXPECT_EQ(ok, parameter->Init(&manager, declaration, light, member, "_k3", DeclaredLength(declaration), nullptr))
        << member;
    // The counter is attached after Init, so elements filled from an initializer do not count and
    // structure.count still starts at 0.
    parameter->AddListenerChangeStructure(structure.delegate);
    return parameter;
  }
  // Get has to succeed at every index below the length, also where nothing is bound: an empty
  // element reads as nullptr and is not a failure.
  static Shaders Bound(ParameterInterfaceArray& parameter) {
    Shaders bound;
    for (int i = 0; i < parameter.GetLength(); ++i) {
      IShader* shader = nullptr;
      EXPECT_TRUE(parameter.Get(shader, i));
      bound.push_back(shader);
    }
    return bound;
  }
  static std::vector<bool> Defaults(ParameterInterfaceArray& parameter) {
    std::vector<bool> defaults;
    for (int i = 0; i < parameter.GetLength(); ++i) defaults.push_back(parameter.IsDefault(i));
    return defaults;
  }

  ConsoleLines lines;
  ShaderMgrEffects manager;
  ClassMembers members{kLibrary};
  StructureCounter<IParameter> structure;
  // The arguments are the class name, the interface name, the suffix for mangled names and the
  // methods on offer. With _k5 the constructor of this shader is called as __ctor__k5.
  NamedShader lightA{"LightA", "ILight", "_k5", {"s"}};
  NamedShader lightB{"LightB", "ILight", "_k6", {"s"}};
  NamedShader lightC{"LightC", "ILight", "_k7", {"s"}};
  // Belongs to a different interface than the lights, so an ILight array has to refuse it.
  NamedShader surface{"SurfaceFoo", "ISurface", "_k8"};
};

TEST_F(InterfaceArray, UnsizedStartsWithOneResizableElementFixedKeepsItsLength) {
  auto a = Make("a");
  EXPECT_EQ("ParameterInterfaceArray_k1f", a->GetInterfaceNameMangled());
  EXPECT_EQ("ParameterInterfaceArray_k1f_Index", a->GetIndexNameMangled());
  EXPECT_EQ("ParameterInterfaceArray_k1f_Count", a->GetCountNameMangled());
  EXPECT_EQ("a", a->GetName());
  EXPECT_EQ("ILight", a->GetType());
  EXPECT_EQ(kType_UserDefined, a->GetTypeSpecifier());
  EXPECT_TRUE(a->IsArray());
  EXPECT_EQ(1, a->GetLength());
  EXPECT_TRUE(a->IsResizable());
  EXPECT_EQ(Shaders{nullptr}, Bound(*a));
  EXPECT_FALSE(a->IsComplete());
  EXPECT_FALSE(a->IsDefault());
  // An array refuses Set and Get without an index, even while its length is 1.
  EXPECT_FALSE(a->Set(&lightA));
  IShader* single = nullptr;
  EXPECT_FALSE(a->Get(single));

  auto f = Make("f");
  EXPECT_EQ(4, f->GetLength());
  EXPECT_FALSE(f->IsResizable());
  lines.Clear();
  // Binding an element before the two refused calls shows that a failed SetLength leaves the
  // elements alone, whether it would have grown or shrunk the array.
  ASSERT_TRUE(f->Set(&lightA, 3));
  EXPECT_FALSE(f->SetLength(5));
  EXPECT_FALSE(f->SetLength(2));
  EXPECT_EQ((Lines{"Value::SetLength Not Resizable\n", "Value::SetLength Not Resizable\n"}),
            lines.Lines(IConsole::kDebug));
  EXPECT_EQ((Shaders{nullptr, nullptr, nullptr, &lightA}), Bound(*f));
  EXPECT_FALSE(f->IsDefault(7));
  EXPECT_FALSE(f->IsDefault(-1));
  EXPECT_FALSE(f->Get(single, 4));

  // Init also accepts a class definition. GetType then answers with the name of that definition,
  // C, and not with LightA from the member's declaration.
  auto byClass = std::make_unique<ParameterInterfaceArray>();
  ASSERT_TRUE(byClass->Init(&manager, members.Member("byClass"), members.module->GetClassDefinition("C"), "byClass",
                            "_k3", 2, nullptr));
  EXPECT_EQ("C", byClass->GetType());
  EXPECT_EQ(nullptr, byClass->GetInterfaceDefinition());
  EXPECT_NE(nullptr, byClass->GetClassDefinition());

  // The other two parameters are still alive here, so the list holds just the key that a gave
  // back.
  a.reset();
  EXPECT_EQ(std::vector<unsigned>{0x1f}, manager.destroyedKeys);
}

struct IndexCase {
  const char* name;
  int index;
};

// GoogleTest picks up this overload for failure output and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class InterfaceArrayIndex : public InterfaceArray, public ::testing::WithParamInterface<IndexCase> {};

// With four elements the valid indices are 0 to 3, so -1, 4 and 5 must fail. The console gets a
// fixed debug line, the installed result gets the index and the length, and the refused shader is
// neither watched nor counted as a change.
TEST_P(InterfaceArrayIndex, OutsideTheElementsIsRefusedWithBothMessages) {
  auto f = Make("f");
  InstalledResult installed(manager);
  lines.Clear();
  EXPECT_FALSE(f->Set(&lightA, GetParam().index));
  EXPECT_EQ(Lines{"ParameterInterfaceArray::Set Index Out of Bounds\n"}, lines.Lines(IConsole::kDebug));
  EXPECT_EQ(Lines{"Index (" + std::to_string(GetParam().index) + ") out of bounds (length=4)"}, installed.Lines());
  EXPECT_TRUE(lightA.Unwatched());
  EXPECT_EQ(0, structure.count);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterfaceArrayIndex,
                         ::testing::Values(IndexCase{"Negative", -1}, IndexCase{"AtLength", 4},
                                           IndexCase{"PastLength", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The check compares names: an interface array takes a shader whose interface matches, a class
// array one whose class matches. The first message names LightA, the class in the declaration of
// byClass, although Init was given the definition of C.
TEST_F(InterfaceArray, TypeCheckTakesTheInterfaceOrTheClassAndChangesNothingOnAMisfit) {
  auto f = Make("f");
  auto byClass = std::make_unique<ParameterInterfaceArray>();
  ASSERT_TRUE(byClass->Init(&manager, members.Member("byClass"), members.module->GetClassDefinition("C"), "byClass",
                            "_k3", 2, nullptr));
  InstalledResult installed(manager);

  EXPECT_TRUE(byClass->Set(&lightA, 0));
  EXPECT_FALSE(byClass->Set(&lightB, 1));
  EXPECT_FALSE(f->Set(&surface, 0));
  ASSERT_TRUE(f->Set(&lightC, 2));
  // The first shader fits and the second does not. The whole call has to fail before anything is
  // stored, so index 0 stays empty and lightC stays at index 2.
  IShader* mixed[] = {&lightA, &surface};
  EXPECT_FALSE(f->Set(mixed, 2));
  EXPECT_EQ((Lines{"Interface mismatch. Expected \"LightA\" but got \"ILight::LightB\"",
                   "Interface mismatch. Expected \"ILight\" but got \"ISurface::SurfaceFoo\"",
                   "Interface mismatch. Expected \"ILight\" but got \"ISurface::SurfaceFoo\""}),
            installed.Lines());
  EXPECT_EQ((Shaders{nullptr, nullptr, &lightC, nullptr}), Bound(*f));
  EXPECT_TRUE(lightA.Watched());  // by byClass only
  byClass.reset();
  EXPECT_TRUE(lightA.Unwatched());
  // A refused shader must not be left with a listener on it.
  EXPECT_TRUE(surface.Unwatched());
}

TEST_F(InterfaceArray, BindingFiresOnlyOnChangeAndTwoShadersAtOnceFireOnce) {
  auto f = Make("f");
  EXPECT_TRUE(f->Set(&lightA, 0));
  // Binding the shader that is already there succeeds but fires nothing, so the counter stays at
  // 1.
  EXPECT_TRUE(f->Set(&lightA, 0));
  EXPECT_EQ(1, structure.count);

  // Two elements change in one call, which counts as one structure change: the counter goes from 1
  // to 2. Replacing lightA at index 0 also ends the watch on it.
  IShader* two[] = {&lightB, &lightC};
  EXPECT_TRUE(f->Set(two, 2));
  EXPECT_EQ(2, structure.count);
  EXPECT_EQ((Shaders{&lightB, &lightC, nullptr, nullptr}), Bound(*f));
  EXPECT_TRUE(lightA.Unwatched());
  EXPECT_TRUE(lightB.Watched());

  lines.Clear();
  // Five shaders do not fit into four elements. The call is refused as a whole and not cut to
  // four, so the counter stays at 2.
  IShader* five[] = {&lightA, &lightA, &lightA, &lightA, &lightA};
  EXPECT_FALSE(f->Set(five, 5));
  EXPECT_EQ(Lines{"Value::SetArray Array Out of Bounds\n"}, lines.Lines(IConsole::kDebug));
  EXPECT_EQ(2, structure.count);

  // A structure change inside a bound shader is passed on to the parameter's own listeners.
  lightB.structureListeners.Fire(static_cast<IShader*>(&lightB));
  EXPECT_EQ(3, structure.count);
  // Deleting a bound shader empties its element and fires once, so no dangling pointer stays at
  // index 1.
  lightC.FireDelete();
  EXPECT_EQ(4, structure.count);
  EXPECT_EQ((Shaders{&lightB, nullptr, nullptr, nullptr}), Bound(*f));
}

TEST_F(InterfaceArray, CompletenessAndConstructorsFollowTheElements) {
  auto f = Make("f");
  // The shader lightA is listed twice on purpose, so that the constructor check below can tell
  // calls per element from calls per distinct shader.
  IShader* all[] = {&lightA, &lightB, &lightA, &lightC};
  ASSERT_TRUE(f->Set(all, 3));
  EXPECT_FALSE(f->IsComplete());
  ASSERT_TRUE(f->Set(all, 4));
  EXPECT_TRUE(f->IsComplete());
  // Completeness is asked of the shaders at the time of the call, so a change in lightB shows
  // without binding it again.
  lightB.complete = false;
  EXPECT_FALSE(f->IsComplete());

  std::unique_ptr<Module> module(Module::Create());
  CompoundStatement* body = module->CreateCompoundStatement();
  FunctionPrototype* prototype =
      module->CreateFunctionPrototype(kFunction_None, module->CreateType(kType_Void), module->CreateString("ctor"));
  module->AddFunctionDefinition(module->CreateFunctionDefinition(prototype, body));
  // The cast selects the overload for a single shader, since a bare nullptr would also fit the one
  // that takes an array.
  ASSERT_TRUE(f->Set(static_cast<IShader*>(nullptr), 1));
  EXPECT_TRUE(f->CollectConstructor(body));
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  EXPECT_TRUE(printer.Visit(module.get()));
  const std::string printed = printer.result();
  // The elements are now lightA, empty, lightA, lightC. Each bound element gets its constructor
  // call in index order, so __ctor__k5 comes twice, and the empty one is skipped.
  EXPECT_NE(std::string::npos, printed.find("__ctor__k5();\n\t__ctor__k5();\n\t__ctor__k7();")) << printed;

  auto a = Make("a");
  // With no elements there is none that could be missing, so length 0 counts as complete.
  ASSERT_TRUE(a->SetLength(0));
  EXPECT_TRUE(a->IsComplete());
}

// A single constructor call such as LightA() serves as a pattern for every element added later. An
// array without an initializer, or one with a list, grows by empty elements instead.
TEST_F(InterfaceArray, GrowingMakesDefaultsOnlyForOneConstructorCall) {
  auto g = Make("g");
  ASSERT_EQ(1u, manager.made.size());
  EXPECT_EQ((std::vector<bool>{true}), Defaults(*g));
  // Growing from 1 to 3 makes two more shaders and keeps made[0] in place, and the whole step
  // fires one structure change.
  ASSERT_TRUE(g->SetLength(3));
  EXPECT_EQ(1, structure.count);
  ASSERT_EQ(3u, manager.made.size());
  EXPECT_EQ((Shaders{manager.made[0], manager.made[1], manager.made[2]}), Bound(*g));
  EXPECT_EQ((std::vector<bool>{true, true, true}), Defaults(*g));
  EXPECT_EQ("LightA", manager.made[2]->className);
  EXPECT_TRUE(g->IsComplete());

  auto a = Make("a");
  ASSERT_TRUE(a->SetLength(3));
  EXPECT_EQ((Shaders{nullptr, nullptr, nullptr}), Bound(*a));
  EXPECT_FALSE(a->IsComplete());
  lines.Clear();
  EXPECT_FALSE(a->SetLength(-1));
  EXPECT_EQ(Lines{"ParameterInterfaceArray::SetLength Negative Length\n"}, lines.Lines(IConsole::kDebug));

  // Three shaders were made for g and none for a, so the two from the list of h are made[3] and
  // made[4]. Growing h to 3 makes no sixth element shader and leaves index 2 empty.
  auto h = Make("h");
  ASSERT_EQ(5u, manager.made.size());
  EXPECT_EQ("LightA", manager.made[3]->className);
  EXPECT_EQ("LightB", manager.made[4]->className);
  EXPECT_EQ((std::vector<bool>{true, true}), Defaults(*h));
  ASSERT_TRUE(h->SetLength(3));
  EXPECT_EQ((Shaders{manager.made[3], manager.made[4], nullptr}), Bound(*h));
  EXPECT_EQ(5u, manager.made.size());
}

TEST_F(InterfaceArray, ShrinkingDestroysOnlyDefaults) {
  auto g = Make("g");
  ASSERT_TRUE(g->SetLength(4));
  ASSERT_EQ(4u, manager.made.size());
  // Replacing the default at index 2 destroys it at once, as the parameter was its owner.
  ASSERT_TRUE(g->Set(&lightB, 2));
  EXPECT_EQ(Shaders{manager.made[2]}, manager.destroyed);
  EXPECT_EQ((std::vector<bool>{true, true, false, true}), Defaults(*g));

  // Index 2 now holds the fixture's lightB, which is merely unwatched, while the default at index
  // 3 is destroyed.
  ASSERT_TRUE(g->SetLength(2));
  EXPECT_EQ((Shaders{manager.made[2], manager.made[3]}), manager.destroyed);
  EXPECT_TRUE(lightB.Unwatched());
  EXPECT_EQ((Shaders{manager.made[0], manager.made[1]}), Bound(*g));

  // The remaining defaults go in index order when the parameter itself is destroyed.
  g.reset();
  EXPECT_EQ((Shaders{manager.made[2], manager.made[3], manager.made[0], manager.made[1]}), manager.destroyed);
}

// The field made is the number of default shaders built before Init gives up, and the same number
// must be destroyed again.
struct InitializerCase {
  const char* name;
  const char* member;
  Lines debug;
  size_t made;
};

void PrintTo(const InitializerCase& c, std::ostream* os) { *os << c.name; }

class InterfaceArrayInitializer : public InterfaceArray, public ::testing::WithParamInterface<InitializerCase> {};

// A failed Init has to undo its own work while the parameter still exists: the length is back to
// 0, the key is returned and no default shader is left over.
TEST_P(InterfaceArrayInitializer, FailureShutsDownAndDestroysWhatWasMade) {
  const InitializerCase& c = GetParam();
  lines.Clear();
  auto parameter = Make(c.member, false);
  EXPECT_EQ(c.debug, lines.Lines(IConsole::kDebug));
  EXPECT_EQ(c.made, manager.made.size());
  EXPECT_EQ(c.made, manager.destroyed.size());
  EXPECT_EQ(0, parameter->GetLength());
  EXPECT_EQ(std::vector<unsigned>{0x1f}, manager.destroyedKeys);
}

// In the first case the list asks for length 2 on an array fixed at 3, so SetLength refuses before
// any shader is made. In the second, LightA is built before Nowhere fails, so one shader has to be
// cleaned up.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterfaceArrayInitializer,
    ::testing::Values(
        InitializerCase{"FixedLengthMismatch", "tooShort",
                        {"Value::SetLength Not Resizable\n", "ParameterInterfaceArray::_InitInitializer Length Mismatch\n"},
                        0},
        InitializerCase{"UnknownClass", "unknown",
                        {"ParameterInterfaceArray::_InitInitializer Default Shader Construction\n"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A shader bound at two indices stays watched while one of them holds it,
// and its deletion still reaches the parameter.
TEST_F(InterfaceArray, ShaderAtTwoIndicesStaysWatchedUntilTheLastLetsGo) {
  auto f = Make("f");
  ASSERT_TRUE(f->Set(&lightA, 0));
  ASSERT_TRUE(f->Set(&lightA, 1));
  // Index 1 still holds lightA, so emptying index 0 must not remove the listener, or the deletion
  // below would go unnoticed.
  ASSERT_TRUE(f->Set(static_cast<IShader*>(nullptr), 0));
  EXPECT_TRUE(lightA.Watched());
  const int before = structure.count;
  lightA.FireDelete();
  EXPECT_EQ(before + 1, structure.count);
  EXPECT_EQ((Shaders{nullptr, nullptr, nullptr, nullptr}), Bound(*f));

  ASSERT_TRUE(f->Set(&lightB, 2));
  ASSERT_TRUE(f->Set(&lightB, 3));
  // The same rule holds when another shader takes the place: lightB is let go with its second
  // replacement, at index 3, not with the first.
  ASSERT_TRUE(f->Set(&lightC, 2));
  EXPECT_TRUE(lightB.Watched());
  ASSERT_TRUE(f->Set(&lightC, 3));
  EXPECT_TRUE(lightB.Unwatched());
}

// A default read with Get and passed back survives; the one not passed back
// is destroyed; the survivor stays the parameter's own.
TEST_F(InterfaceArray, DefaultPassedBackThroughSetArrayStaysAlive) {
  auto g = Make("g");
  ASSERT_TRUE(g->SetLength(2));
  ASSERT_EQ(2u, manager.made.size());
  IShader* first = nullptr;
  ASSERT_TRUE(g->Get(first, 0));
  IShader* again[] = {first};
  // The pointer passed in is one the parameter owns. It has to be recognised as kept before old
  // defaults are destroyed, or the element would point to a dead shader.
  EXPECT_TRUE(g->Set(again, 1));
  EXPECT_EQ(Shaders{manager.made[1]}, manager.destroyed);
  EXPECT_EQ((Shaders{first, nullptr}), Bound(*g));
  EXPECT_TRUE(static_cast<NamedShader*>(first)->Watched());
  EXPECT_TRUE(g->IsDefault(0));

  // Moving the default from index 0 to index 1 keeps it alive as well, and ownership moves with
  // it: the reset below destroys it.
  IShader* swapped[] = {nullptr, first};
  EXPECT_TRUE(g->Set(swapped, 2));
  EXPECT_EQ(1u, manager.destroyed.size());
  EXPECT_EQ((Shaders{nullptr, first}), Bound(*g));
  g.reset();
  EXPECT_EQ((Shaders{manager.made[1], manager.made[0]}), manager.destroyed);
}

// A short Set leaves the elements behind it empty, not default and unwatched.
TEST_F(InterfaceArray, ShortSetArrayEmptiesTheRest) {
  auto g = Make("g");
  ASSERT_TRUE(g->SetLength(3));
  IShader* one[] = {&lightA};
  EXPECT_TRUE(g->Set(one, 1));
  EXPECT_EQ((Shaders{&lightA, nullptr, nullptr}), Bound(*g));
  EXPECT_EQ((std::vector<bool>{false, false, false}), Defaults(*g));
  EXPECT_EQ(3u, manager.destroyed.size());
  // None of the three defaults was passed back, so all are destroyed, including those at indices 1
  // and 2 that the short call did not name.
  for (NamedShader* made : manager.made) EXPECT_TRUE(manager.WasDestroyed(made));

  auto f = Make("f");
  IShader* all[] = {&lightA, &lightB, &lightC, &lightB};
  ASSERT_TRUE(f->Set(all, 4));
  ASSERT_TRUE(f->Set(one, 1));
  EXPECT_EQ((Shaders{&lightA, nullptr, nullptr, nullptr}), Bound(*f));
  EXPECT_TRUE(lightB.Unwatched());
  EXPECT_TRUE(lightC.Unwatched());
  // A count of 0 is valid and empties the whole array without changing its length.
  EXPECT_TRUE(f->Set(one, 0));
  EXPECT_EQ((Shaders{nullptr, nullptr, nullptr, nullptr}), Bound(*f));
  EXPECT_TRUE(lightA.Watched());  // still bound in g
  g.reset();
  EXPECT_TRUE(lightA.Unwatched());
}

}  // namespace
