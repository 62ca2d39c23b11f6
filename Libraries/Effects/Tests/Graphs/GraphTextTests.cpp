// Graph texts kept on disk: a graph of a structure compiled before takes
// the kept text and its names (nothing collected or printed), and gets
// exactly what a fresh compile prints; a change of any input of the text
// misses; a damaged entry is refused and printed again.

#include <Orvex/Effects/CompilerShaderRoot.h>
#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/GraphTextKey.h>
#include <Orvex/Effects/GraphTexts.h>
#include <Orvex/Effects/IReferenceGraph.h>
#include <Orvex/Effects/KeyNames.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Effects/ParameterValueSingleStorageSeparate.h>
#include <Orvex/Effects/Shader.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/KeptEntries.h>
#include <Orvex/Result.h>
#include <gtest/gtest.h>
#include <quarvel/quarvel_test.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../Support/ConsoleLines.h"
#include "GraphFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

const char kLibrary[] =
    "interface ILight { vec3 Color(); }\n"
    "class Lamp : ILight {\n"
    "  input vec3 tint = vec3(1.0, 0.5, 0.25);\n"
    "  vec3 Color() { return tint; }\n"
    "}\n"
    "class Spot : ILight {\n"
    "  input float power = 2.0;\n"
    "  vec3 Color() { return vec3(power); }\n"
    "}\n"
    "class Root {\n"
    "  static input float s_gain = 1.0;\n"
    "  input ILight light;\n"
    "  input ILight lights[];\n"
    "  input float weights[];\n"
    "  coord vec2 uv;\n"
    "  float table[];\n"
    "  output vec3 o_color;\n"
    "  void Shade() {\n"
    "    vec3 c = light.Color() * weights[0] * s_gain + vec3(uv, table[0]);\n"
    "    for (int i = 0; i < lights.length; ++i) c += lights[i].Color();\n"
    "    accumulate(o_color, c);\n"
    "  }\n"
    "}\n"
    "class Root2 {\n"
    "  input ILight light;\n"
    "  output vec3 o_color;\n"
    "  void Shade() { accumulate(o_color, light.Color()); }\n"
    "}\n"
    "class Film { input float exposure = 1.0; void Render() { color = vec3(exposure); } }\n"
    "class Masked : ILight { vec3 Color() { float mask_kd = 0.5; return vec3(mask_kd); } }\n";

// A manager whose globals and ray attributes a test can extend.
class SwitchableManager : public MgrEffects {
 public:
  bool extraGlobal = false;
  bool extraRayAttribute = false;
  bool VisitVariablesGlobal(DelegateTypeName& visitor) override {
    return MgrEffects::VisitVariablesGlobal(visitor) && (!extraGlobal || visitor(kType_Float, "g_extra"));
  }
  bool VisitRayAttributes(DelegateTypeName& visitor) override {
    return MgrEffects::VisitRayAttributes(visitor) && (!extraRayAttribute || visitor(kType_Float, "extraAttribute"));
  }
};

// What a tree is made of; each field is one input of the printed text.
struct Tree {
  const char* rootClass = "Root";
  const char* lightClass = "Lamp";
  std::vector<const char*> lights = std::vector<const char*>(2, "Spot");
  const char* uv = "uvA";
  int table = 2;
  IQVShader::Type type = IQVShader::kType_Ray;
  const char* acquired = nullptr;  // an attribute the graph acquires
  bool keysAsMade = false;
};

// What a compile of a tree gave.
struct Compiled {
  bool ok = false;
  std::string text;
  std::set<std::string> outputs;
  bool independent = false;
  std::string tint;     // the light's tint uniform as printed (Lamp)
  std::string foreign;  // a uniform of a shader outside the tree, as printed
};

}  // namespace

class GraphText : public ::testing::Test {
 protected:
  void SetUp() override {
    _context = GetMgrQuarvel()->CreateContext(GetMgrConsole(), true, true, nullptr);
    ASSERT_NE(_context, nullptr);
    ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(_context));
    ASSERT_TRUE(manager.Init(GetMgrConsole(), _context, nullptr));
    Result result;
    ASSERT_TRUE(manager.AddLibrary("Texts.orfx", kLibrary, &result)) << result.ToString();
    std::string pattern = testing::TempDir() + "graph-texts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    _folder = pattern;
    UseFolder("texts");
  }
  void TearDown() override {
    GraphTexts::Set(nullptr);
    manager.Shutdown();
    if (_context != nullptr) GetMgrQuarvel()->DestroyContext(_context);
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
  }
  // Texts kept in a new sub-folder of the test's own.
  void UseFolder(const std::string& name) {
    kept = KeptEntries::Open(_folder + "/" + name, GraphTexts::kSizeLimit);
    ASSERT_NE(kept, nullptr);
    GraphTexts::Set(kept);
  }
  IShader* Make(const char* className) {
    Result result;
    IShader* shader = manager.CreateShader(className, &result);
    EXPECT_NE(shader, nullptr) << className << ": " << result.ToString();
    if (shader != nullptr) _shaders.push_back(shader);
    return shader;
  }
  // Builds the tree with shaders of its own (keys of their own), compiles
  // a graph over it with the texts in place and gives back what it printed.
  Compiled CompileTree(const Tree& tree, bool started = false) {
    Compiled out;
    std::vector<IShader*> before = _shaders;
    IShader* outside = Make("Lamp");
    IShader* root = Make(tree.rootClass);
    IShader* light = Make(tree.lightClass);
    if (root == nullptr || light == nullptr || !root->SetParameter(nullptr, "light", light)) return out;
    if (std::string(tree.rootClass) == "Root") {
      std::vector<IShader*> lights;
      for (const char* name : tree.lights) lights.push_back(Make(name));
      const float weights[] = {0.5f};
      if (!root->GetParameter("lights")->SetLength(static_cast<int>(lights.size())) ||
          (!lights.empty() && !root->SetParameter(nullptr, "lights", lights.data(), static_cast<int>(lights.size()))) ||
          !root->GetParameter("weights")->SetLength(1) || !root->SetParameter(nullptr, "weights", weights, 1) ||
          !root->SetCoord(nullptr, "uv", tree.uv) || !root->GetMember("table")->SetLength(tree.table))
        return out;
    }
    Graph graph;
    if (!graph.Init(&manager, tree.type, root, "Tree")) return out;
    if (tree.keysAsMade) graph.PrintKeysAsMade();
    if (tree.acquired != nullptr) {
      EXPECT_TRUE(graph.AcquireAttribute(kType_Vec2, tree.acquired, kTransformation_Coord));
    }
    Result result;
    out.ok = started ? graph.CompileStart(&result) && graph.CompileFinish(&result) : graph.Compile(&result);
    EXPECT_TRUE(out.ok) << result.ToString();
    out.text = graph.GetSourceLast();
    out.outputs = graph.GetOutputsUsed();
    out.independent = graph.ConstructorsIndependentOfInvocation();
    if (std::string(tree.lightClass) == "Lamp")
      out.tint = graph.GetNamePrinted(static_cast<ParameterValue*>(light->GetParameter("tint"))->GetNameMangled());
    out.foreign = graph.GetNamePrinted(static_cast<ParameterValue*>(outside->GetParameter("tint"))->GetNameMangled());
    if (tree.acquired != nullptr) graph.ReleaseAttribute(tree.acquired);
    graph.Shutdown();
    for (size_t i = before.size(); i < _shaders.size(); ++i) manager.DestroyShader(_shaders[i]);
    _shaders.resize(before.size());
    return out;
  }
  // The same with no texts on disk: what the graph prints itself.
  Compiled CompileFresh(const Tree& tree) {
    GraphTexts::Set(nullptr);
    Compiled out = CompileTree(tree);
    GraphTexts::Set(kept);
    return out;
  }

  ConsoleLines console;
  SwitchableManager manager;
  std::shared_ptr<KeptEntries> kept;

 private:
  IQuarvelContext* _context = nullptr;
  std::string _folder;
  std::vector<IShader*> _shaders;
};

TEST_F(GraphText, ATreeOfTheSameStructureTakesTheKeptTextWithItsNames) {
  const Tree tree;
  const Compiled first = CompileTree(tree);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(kept->GetCounters().stores, 1u);
  EXPECT_EQ(kept->GetCounters().hits, 0u);

  for (bool started : {false, true}) {
    const Compiled taken = CompileTree(tree, started);
    ASSERT_TRUE(taken.ok);
    EXPECT_EQ(kept->GetCounters().hits, started ? 2u : 1u);
    const Compiled fresh = CompileFresh(tree);
    EXPECT_EQ(taken.text, fresh.text);
    EXPECT_EQ(taken.text, first.text);
    EXPECT_EQ(taken.outputs, fresh.outputs);
    EXPECT_EQ(taken.independent, fresh.independent);
    // The uniforms of the tree are found by the names the text prints;
    // another shader's stays as made and matches nothing printed.
    EXPECT_EQ(taken.tint, fresh.tint);
    EXPECT_NE(taken.text.find(taken.tint), std::string::npos) << taken.tint;
    EXPECT_EQ(taken.text.find(taken.foreign), std::string::npos) << taken.foreign;
  }
  EXPECT_EQ(kept->GetCounters().stores, 1u);
}

// Each input of the text in turn: a tree that differs in it from the tree
// whose text is kept misses, and prints what a fresh compile prints.
// A library's own name that reads like a key text is no key of the graph:
// the printed text keeps it as written, kept and taken like any other.
TEST_F(GraphText, ALibraryNameThatReadsLikeAKeyStaysAsWritten) {
  Tree tree;
  tree.lightClass = "Masked";
  const Compiled first = CompileTree(tree);
  ASSERT_TRUE(first.ok);
  EXPECT_NE(first.text.find("float mask_kd"), std::string::npos) << first.text;
  EXPECT_EQ(kept->GetCounters().stores, 1u);
  const Compiled taken = CompileTree(tree);
  EXPECT_EQ(kept->GetCounters().hits, 1u);
  EXPECT_EQ(taken.text, first.text);
  EXPECT_EQ(CompileFresh(tree).text, first.text);
}

TEST_F(GraphText, AChangeOfAnyInputOfTheTextMisses) {
  struct Case {
    const char* name;
    std::function<void(Tree&, SwitchableManager&)> change;
    bool textChanges;  // the printed text differs (the rest change only the key)
    const char* rootClass = "Root";  // of the tree before the change
  };
  const Case cases[] = {
      {"the root's class", [](Tree& t, SwitchableManager&) { t.rootClass = "Root2"; }, true},
      {"the class bound to an interface input", [](Tree& t, SwitchableManager&) { t.lightClass = "Spot"; }, true},
      {"the class of an interface array's element", [](Tree& t, SwitchableManager&) { t.lights[1] = "Lamp"; }, true},
      {"an interface array's length", [](Tree& t, SwitchableManager&) { t.lights.pop_back(); }, true},
      {"a coordinate system's binding", [](Tree& t, SwitchableManager&) { t.uv = "uvB"; }, true},
      {"a member array's length", [](Tree& t, SwitchableManager&) { t.table = 3; }, true},
      {"an attribute the graph acquired", [](Tree& t, SwitchableManager&) { t.acquired = "extra"; }, true},
      // (A root whose code reads no varying: other graphs declare none.)
      {"the graph's type", [](Tree& t, SwitchableManager&) { t.type = IQVShader::kType_PrefixRay; }, true, "Root2"},
      {"the manager's globals", [](Tree&, SwitchableManager& m) { m.extraGlobal = true; }, true},
      {"the manager's ray attributes", [](Tree&, SwitchableManager& m) { m.extraRayAttribute = true; }, true},
      {"the libraries' texts",
       [](Tree&, SwitchableManager& m) {
         Result result;
         EXPECT_TRUE(m.AddLibrary("More.orfx", "class More { input float f; }\n", &result)) << result.ToString();
       },
       false},
      {"keys printed as made", [](Tree& t, SwitchableManager&) { t.keysAsMade = true; }, true},
  };
  int folder = 0;
  for (const Case& c : cases) {
    UseFolder("case" + std::to_string(folder++));
    Tree tree;
    tree.rootClass = c.rootClass;
    const Compiled base = CompileTree(tree);
    ASSERT_TRUE(base.ok) << c.name;
    ASSERT_EQ(kept->GetCounters().stores, 1u) << c.name;
    c.change(tree, manager);
    const Compiled changed = CompileTree(tree);
    ASSERT_TRUE(changed.ok) << c.name;
    EXPECT_EQ(kept->GetCounters().hits, 0u) << c.name;
    EXPECT_EQ(changed.text != base.text, c.textChanges) << c.name;
    if (tree.keysAsMade) {
      // Key texts as made differ in every tree: such a text is never kept.
      EXPECT_EQ(kept->GetCounters().stores, 1u) << c.name;
    } else {
      EXPECT_EQ(changed.text, CompileFresh(tree).text) << c.name;
    }
    manager.extraGlobal = false;
    manager.extraRayAttribute = false;
  }
}

TEST_F(GraphText, TheSwitchOfTheDeadFunctionPassMisses) {
  ScopedEnvironment off("KRM_DISABLE_EFFECTS_OPTIMIZATIONS", nullptr);
  const Compiled optimised = CompileTree(Tree());
  ScopedEnvironment on("KRM_DISABLE_EFFECTS_OPTIMIZATIONS", "1");
  const Compiled kept = CompileTree(Tree());
  EXPECT_EQ(this->kept->GetCounters().hits, 0u);
  EXPECT_NE(kept.text, optimised.text);
  EXPECT_EQ(kept.text, CompileFresh(Tree()).text);
}

TEST_F(GraphText, ADamagedEntryIsRefusedAndTheGraphPrintedAndKeptAgain) {
  const Compiled first = CompileTree(Tree());
  ASSERT_EQ(kept->GetCounters().stores, 1u);
  for (const auto& item : std::filesystem::directory_iterator(kept->Folder()))
    std::filesystem::resize_file(item.path(), std::filesystem::file_size(item.path()) - 10);
  const Compiled again = CompileTree(Tree());
  EXPECT_EQ(kept->GetCounters().refused, 1u);
  EXPECT_EQ(kept->GetCounters().hits, 0u);
  EXPECT_EQ(kept->GetCounters().stores, 2u);
  EXPECT_EQ(again.text, first.text);
  EXPECT_EQ(CompileTree(Tree()).text, first.text);
  EXPECT_EQ(kept->GetCounters().hits, 1u);
}

// A taken text the API refuses is not trusted: the graph prints itself
// again (a refusal then comes with library lines), and that text is kept.
TEST_F(GraphText, ATakenTextTheApiRefusesIsPrintedAgain) {
  const Compiled first = CompileTree(Tree());
  ASSERT_EQ(kept->GetCounters().stores, 1u);
  QuarvelTestFailNextCompile("ERROR: String 0 Line 1: refused\n");
  const Compiled again = CompileTree(Tree());
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(kept->GetCounters().hits, 1u);
  EXPECT_EQ(kept->GetCounters().stores, 2u);
  EXPECT_EQ(again.text, first.text);
}

// A graph that took its text collected nothing: the root still declares the
// root shader's methods, and the program links.
TEST_F(GraphText, TheRootOfAGraphThatTookItsTextCompilesAndLinks) {
  for (int run = 0; run < 2; ++run) {
    IShader* film = Make("Film");
    Graph graph;
    ASSERT_TRUE(graph.Init(&manager, IQVShader::kType_Frame, film, "Film"));
    Result result;
    ASSERT_TRUE(graph.Compile(&result)) << result.ToString();
    EXPECT_EQ(kept->GetCounters().hits, static_cast<uint64_t>(run));
    IReferenceGraph* reference = graph.CreateReference(nullptr);
    IQuarvelContext* context = manager.GetQuarvelContext();
    IQVShader* root = context->CreateShader(IQVShader::kType_Frame);
    CompilerShaderRootFrame compiler(&manager, reference, root);
    ASSERT_TRUE(compiler.Compile(&result)) << result.ToString();
    // The root names only keys of the graph, so it prints them all numbered.
    int keysLeft = 0;
    KeyNames::ForEachKeyText(compiler.GetText(), [&](size_t, size_t, uint32_t) { ++keysLeft; });
    EXPECT_EQ(keysLeft, 0) << compiler.GetText();
    IQVProgram* program = context->CreateProgram();
    EXPECT_TRUE(program->AttachShader(root) && program->AttachShader(graph.GetQVShader()) && program->Link())
        << "run " << run;
    context->DestroyProgram(program);
    context->DestroyShader(root);
    graph.Shutdown();
    manager.DestroyShader(film);
  }
}

TEST(GraphTextEntry, EveryCutOrAdditionOfAnEntryIsRefused) {
  GraphTextEntry entry;
  entry.text = "uniform vec3 tint_g6_g7;\nvoid main() {}\n";
  entry.numbers = {1, 0, 7, 3};
  entry.outputsUsed = {"o_color", "o_depth"};
  entry.constructorsIndependent = true;
  const std::string bytes = entry.Write();
  const std::optional<GraphTextEntry> read = GraphTextEntry::Read(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, entry.text);
  EXPECT_EQ(read->numbers, entry.numbers);
  EXPECT_EQ(read->outputsUsed, entry.outputsUsed);
  EXPECT_TRUE(read->constructorsIndependent);
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(GraphTextEntry::Read(bytes.substr(0, cut)).has_value()) << cut;
  EXPECT_FALSE(GraphTextEntry::Read(bytes + "x").has_value());
  // A count far past the bytes is not believed.
  std::string inflated = bytes;
  inflated.replace(inflated.find("\n4\n"), 3, "\n99999999999\n");
  EXPECT_FALSE(GraphTextEntry::Read(inflated).has_value());
}

// Keys are written by the order the walk met them, so trees made with other
// key values give one key text, and names with keys give the same text.
TEST(GraphTextKey, KeysAreWrittenByTheOrderTheyWereMet) {
  GraphTextKey first, second;
  first.AddKey(Key(0x2a));
  first.AddName("tint_k2a_k7Length");
  second.AddKey(Key(0x1f3));
  second.AddName("tint_k1f3_k5Length");
  EXPECT_EQ(first.GetText(), second.GetText());
  EXPECT_EQ(first.GetKeys(), (std::vector<uint32_t>{0x2a, 0x7}));
  // Another pattern of equal keys is another key.
  GraphTextKey third;
  third.AddKey(Key(0x2a));
  third.AddName("tint_k2b_k2aLength");
  EXPECT_NE(third.GetText(), first.GetText());
}

// The key is a digest of the fields as they are written: every byte of
// every field counts, wherever it falls in the 8-byte steps, and fields
// never run together.
TEST(GraphTextKey, EveryByteOfEveryFieldChangesTheKey) {
  const auto keyOf = [](const std::vector<std::string>& fields) {
    GraphTextKey key;
    for (const std::string& field : fields) key.Add(field);
    return key.GetText();
  };
  const std::vector<std::string> fields = {"shader", "0123456789abcdefg", "", "x", "values_k1f"};
  const std::string base = keyOf(fields);
  EXPECT_EQ(base, keyOf(fields));
  for (size_t field = 0; field < fields.size(); ++field) {
    for (size_t at = 0; at < fields[field].size(); ++at) {
      std::vector<std::string> changed = fields;
      changed[field][at] ^= 0x01;
      EXPECT_NE(keyOf(changed), base) << field << " " << at;
    }
    std::vector<std::string> longer = fields;
    longer[field] += '\0';
    EXPECT_NE(keyOf(longer), base) << field;
  }
  EXPECT_NE(keyOf({"ab", "c"}), keyOf({"a", "bc"}));
  EXPECT_NE(keyOf({"abc"}), keyOf({"abc", ""}));
}

TEST(GraphTexts, TheFolderFollowsTheSwitches) {
  struct Case {
    const char* own;   // ORVEX_GRAPH_TEXTS
    const char* code;  // QUARVEL_CODE_CACHE
    const char* xdg;
    const char* home;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"off", "/tmp/code", "/x", "/h", std::nullopt},
      {"/tmp/texts", "off", "/x", "/h", "/tmp/texts"},
      {"relative", nullptr, "/x", "/h", std::nullopt},
      {nullptr, "off", "/x", "/h", std::nullopt},
      {nullptr, "/tmp/code", "/x", "/h", "/tmp/code/graph-texts"},
      {nullptr, "relative", "/x", "/h", std::nullopt},
      {nullptr, nullptr, "/x", "/h", "/x/quarvel/native-code/graph-texts"},
      {nullptr, nullptr, "relative", "/h", "/h/.cache/quarvel/native-code/graph-texts"},
      {nullptr, nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    ScopedEnvironment own("ORVEX_GRAPH_TEXTS", c.own), code("QUARVEL_CODE_CACHE", c.code),
        xdg("XDG_CACHE_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(GraphTexts::FolderFromEnvironment(), c.folder)
        << (c.own ? c.own : "-") << " " << (c.code ? c.code : "-") << " " << (c.xdg ? c.xdg : "-");
  }
}

// The texts are kept only when their folder and every folder above it up to
// the cache root (quarvel under XDG_CACHE_HOME, or the code cache's folder)
// are the user's own and closed to others: a folder another user may write
// into is refused with everything under it, and nothing is made there.
TEST(GraphTexts, AFolderOthersMayWriteRefusesTheTextsUnderIt) {
  struct Case {
    const char* what;
    bool codeSetting;  // QUARVEL_CODE_CACHE names root/quarvel/native-code; otherwise XDG_CACHE_HOME names root
    const char* open;  // the folder under root made with mode 0777; null: none
    bool used;
  };
  const Case cases[] = {
      {"every folder private", false, nullptr, true},
      {"the native code's folder open", false, "quarvel/native-code", false},
      {"the cache root open", false, "quarvel", false},
      {"the code cache's own folder open", true, "quarvel/native-code", false},
      {"the code cache's folder private", true, nullptr, true},
  };
  for (const Case& c : cases) {
    std::string pattern = testing::TempDir() + "graph-text-root-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "quarvel" / "native-code");
    std::filesystem::permissions(root / "quarvel", std::filesystem::perms::owner_all);
    std::filesystem::permissions(root / "quarvel" / "native-code", std::filesystem::perms::owner_all);
    if (c.open != nullptr) std::filesystem::permissions(root / c.open, std::filesystem::perms::all);
    const std::string code = (root / "quarvel" / "native-code").string();
    ScopedEnvironment own("ORVEX_GRAPH_TEXTS", nullptr),
        codeCache("QUARVEL_CODE_CACHE", c.codeSetting ? code.c_str() : nullptr), xdg("XDG_CACHE_HOME", root.c_str());
    testing::internal::CaptureStderr();
    const std::shared_ptr<KeptEntries> texts = GraphTexts::OpenFromEnvironment();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(texts != nullptr, c.used) << c.what;
    EXPECT_EQ(std::filesystem::exists(root / "quarvel" / "native-code" / "graph-texts"), c.used) << c.what;
    EXPECT_EQ(told.empty(), c.used) << c.what << ": " << told;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
}
