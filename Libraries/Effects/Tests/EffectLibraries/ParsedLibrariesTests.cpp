// The effect libraries parsed as the effects manager parses them, in both
// differential modes: the classes delivered so far with their interfaces and
// exact inputs, and the authoring rules every library keeps.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ClassTable.h"
#include "DeclarationText.h"
#include "EffectLibraryFiles.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

using Libraries = std::map<std::string, std::unique_ptr<ParsedLibrary>>;

bool IsArrayLibrary(const std::string& library) {
  return library == "StdEffectClasses_LightsArray.orfx" || library == "StdEffectClasses_ShadowsArray.orfx";
}

// The text without its comments (line comments and block comments).
std::string WithoutComments(const std::string& text) {
  static const std::regex comment(R"(//[^\n]*|/\*[\s\S]*?\*/)");
  return std::regex_replace(text, comment, " ");
}

class ParsedLibraries : public ::testing::TestWithParam<bool> {
 protected:
  // Each mode's libraries are parsed once for the whole suite.
  static const Libraries& Parsed(bool differentials) {
    static Libraries parsed[2];
    Libraries& libraries = parsed[differentials ? 1 : 0];
    if (libraries.empty())
      for (const std::string& name : AllLibraries()) libraries[name] = ParseLibrary(name, differentials);
    return libraries;
  }
  const Libraries& libraries() const { return Parsed(GetParam()); }

  // The library that defines a class or interface, "" when none does; a name
  // defined twice is reported.
  std::string DefiningLibrary(const std::string& name) const {
    std::string found;
    for (const auto& [library, parsed] : libraries()) {
      if (parsed->module->GetClassDefinition(name) == nullptr && parsed->module->GetInterfaceDefinition(name) == nullptr)
        continue;
      EXPECT_TRUE(found.empty()) << name << " is defined in " << found << " and " << library;
      found = library;
    }
    return found;
  }
  const ClassDefinition* FindClass(const std::string& name) const {
    for (const auto& [library, parsed] : libraries())
      if (const ClassDefinition* definition = parsed->module->GetClassDefinition(name)) return definition;
    return nullptr;
  }
  const InterfaceDefinition* FindInterface(const std::string& name) const {
    for (const auto& [library, parsed] : libraries())
      if (const InterfaceDefinition* definition = parsed->module->GetInterfaceDefinition(name)) return definition;
    return nullptr;
  }
};

TEST_P(ParsedLibraries, EveryLibraryIsFoundAndParses) {
  for (const auto& [name, parsed] : libraries()) {
    EXPECT_FALSE(parsed->path.empty()) << name << " is not in " << kEffectsDir;
    EXPECT_TRUE(parsed->ok) << name << ":\n" << (parsed->errors.empty() ? "" : parsed->errors.front());
  }
}

TEST_P(ParsedLibraries, ClassesHaveTheirLibraryInterfaceInputsCoordsAndOutputs) {
  for (const ClassRow& row : ClassTable()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DefiningLibrary(row.name), row.library);
    const ClassDefinition* definition = FindClass(row.name);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->GetInterface() != nullptr ? NameText(definition->GetInterface()) : "", row.interface);
    EXPECT_EQ(InputTexts(definition), row.inputs);
    EXPECT_EQ(CoordAndOutputTexts(definition), CoordsAndOutputs(row, GetParam()));
  }
}

// Every method of a class's interface has a method of the same prototype;
// helper classes have static methods only.
TEST_P(ParsedLibraries, ClassesImplementTheirInterfaces) {
  for (const ClassRow& row : ClassTable()) {
    SCOPED_TRACE(row.name);
    const ClassDefinition* definition = FindClass(row.name);
    ASSERT_NE(definition, nullptr);
    if (row.interface.empty()) {
      for (const FunctionDefinition* method : definition->GetMemberFunctions())
        EXPECT_EQ(method->GetFunctionPrototype()->GetQualifier(), kFunction_Static)
            << NameText(method->GetFunctionPrototype()->GetName());
      continue;
    }
    const InterfaceDefinition* face = FindInterface(row.interface);
    ASSERT_NE(face, nullptr) << row.interface;
    for (const FunctionPrototype* wanted : face->GetMemberFunctions()) {
      bool implemented = false;
      for (const FunctionDefinition* method : definition->GetMemberFunctions())
        implemented = implemented || method->GetFunctionPrototype()->Equivalent(wanted);
      EXPECT_TRUE(implemented) << NameText(wanted->GetName());
    }
  }
}

// Single inputs have types the graphs accept; single interface inputs default
// to a class of that interface; names of methods are not overloaded; a class declares o_color exactly when it
// accumulates into it.
TEST_P(ParsedLibraries, ClassesKeepTheAuthoringRules) {
  for (const auto& [library, parsed] : libraries()) {
    for (const ClassDefinition* definition : parsed->module->GetClassDefinitions()) {
      const std::string name = NameText(definition->GetName());
      SCOPED_TRACE(name);
      std::set<std::string> methods;
      for (const FunctionDefinition* method : definition->GetMemberFunctions())
        EXPECT_TRUE(methods.insert(NameText(method->GetFunctionPrototype()->GetName())).second)
            << "overloaded " << NameText(method->GetFunctionPrototype()->GetName());
      for (const VariableDeclaration* member : definition->GetMemberVariables()) {
        const Type* type = member->GetType();
        // Single inputs have types the per-graph records accept.
        static const std::set<std::string> kSingleTypes = {"float", "int",   "bool",  "vec2", "vec3",      "vec4",
                                                           "ivec2", "ivec3", "ivec4", "mat3", "mat4", "sampler2D",
                                                           "primitive"};
        if (member->GetStorageQualifier() == kStorage_Input && !member->IsStatic() && !type->IsArray() &&
            type->GetClass() != kClass_UserType) {
          EXPECT_EQ(kSingleTypes.count(TypeName(type)), 1u) << NameText(member->GetIdentifier()) << " " << TypeName(type);
        }
        if (member->GetStorageQualifier() != kStorage_Input || type->GetClass() != kClass_UserType || type->IsArray())
          continue;
        // The light-shader manager fills the array classes' connections.
        if (IsArrayLibrary(library)) continue;
        const std::string face = NameText(static_cast<const UserType*>(type)->GetName());
        EXPECT_NE(FindInterface(face), nullptr) << NameText(member->GetIdentifier()) << " is typed by a class";
        const Expression* initializer = member->GetInitializer();
        ASSERT_NE(initializer, nullptr) << NameText(member->GetIdentifier()) << " has no default";
        ASSERT_EQ(initializer->GetClass(), kClass_FunctionCall);
        const auto* call = static_cast<const FunctionCall*>(initializer);
        const ClassDefinition* neutral =
            FindClass(call->GetName() != nullptr ? NameText(call->GetName()) : TypeName(call->GetType()));
        ASSERT_NE(neutral, nullptr) << InitializerText(initializer);
        EXPECT_EQ(NameText(neutral->GetInterface()), face) << InitializerText(initializer);
      }
    }
    // The class text between "class Name" and the next class.
    const std::string code = WithoutComments(parsed->text);
    const std::regex classHead(R"(\bclass\s+(\w+))");
    std::vector<std::pair<std::string, size_t>> heads;
    for (std::sregex_iterator it(code.begin(), code.end(), classHead), end; it != end; ++it)
      heads.emplace_back((*it)[1].str(), it->position());
    for (size_t i = 0; i < heads.size(); ++i) {
      const size_t stop = i + 1 < heads.size() ? heads[i + 1].second : code.size();
      const std::string body = code.substr(heads[i].second, stop - heads[i].second);
      const ClassDefinition* definition = parsed->module->GetClassDefinition(heads[i].first);
      ASSERT_NE(definition, nullptr) << heads[i].first;
      EXPECT_EQ(body.find("accumulate(o_color") != std::string::npos, definition->GetCountOutputs() == 1)
          << heads[i].first;
      EXPECT_LE(definition->GetCountOutputs(), 1) << heads[i].first;
    }
  }
}

// The classes of the light-shader array libraries (section 8 shape): no
// coordinate members, no defaults, interface inputs only of interfaces the
// light-shader manager has a null shader for (so it can fill every unset
// connection), and every interface array has its ivec2 "Ref" indexer.
TEST_P(ParsedLibraries, ArrayClassesUseOnlyInterfacesWithNullShaders) {
  static const std::set<std::string> kNullInterfaces = {
      "ILightDecayArray", "ILightFocusArray", "IEmissionArray", "IProjectorMapArray", "IShadowArray",        "ILightArray",
      "IIntegrator2",     "IIntegrator3",     "IIntegrator6",   "ITexture",           "ILightInstanceArray"};
  int classes = 0;
  for (const auto& [library, parsed] : libraries()) {
    if (!IsArrayLibrary(library)) continue;
    for (const ClassDefinition* definition : parsed->module->GetClassDefinitions()) {
      const std::string name = NameText(definition->GetName());
      SCOPED_TRACE(name);
      ++classes;
      EXPECT_TRUE(CoordAndOutputTexts(definition).empty() ||
                  CoordAndOutputTexts(definition) == std::vector<std::string>{"output vec3 o_color"});
      std::map<std::string, std::string> types;
      for (const VariableDeclaration* member : definition->GetMemberVariables())
        if (member->GetStorageQualifier() == kStorage_Input) {
          types[NameText(member->GetIdentifier())] = TypeName(member->GetType());
          EXPECT_EQ(member->GetInitializer(), nullptr) << NameText(member->GetIdentifier()) << " has a default";
        }
      for (const VariableDeclaration* member : definition->GetMemberVariables()) {
        const Type* type = member->GetType();
        if (member->GetStorageQualifier() != kStorage_Input || type->GetClass() != kClass_UserType) continue;
        const std::string input = NameText(member->GetIdentifier());
        const std::string face = NameText(static_cast<const UserType*>(type)->GetName());
        EXPECT_EQ(kNullInterfaces.count(face), 1u) << input << " of " << face << " has no null shader";
        if (type->IsArray()) { EXPECT_EQ(types[input + "Ref"], "ivec2[]") << input << " has no indexer"; }
      }
    }
  }
  // The 44 array classes, the receiver and the two helper classes.
  EXPECT_EQ(classes, 47);
}

// Files start with the constants, their code is ASCII without the characters
// the compiler refuses, they use only ORFX_ macros, and no identifier ends
// with a macro's name.
TEST_P(ParsedLibraries, TextsKeepTheAuthoringRules) {
  std::string constants;
  ASSERT_TRUE(ReadWholeFile(FindEffectFile("StdEffectConstants.orfh"), constants));
  std::set<std::string> macros;
  const std::regex define(R"(#define\s+(\w+))");
  for (std::sregex_iterator it(constants.begin(), constants.end(), define), end; it != end; ++it)
    macros.insert((*it)[1].str());
  ASSERT_FALSE(macros.empty());
  for (const std::string& macro : macros) EXPECT_EQ(macro.rfind("ORFX_", 0), 0u) << macro;

  const std::regex word(R"([A-Za-z_]\w*)");
  for (const auto& [name, parsed] : libraries()) {
    std::string text;
    ASSERT_TRUE(ReadWholeFile(parsed->path, text)) << name;
    EXPECT_EQ(text.rfind("#include \"StdEffectConstants.orfh\"\n", 0), 0u) << name;
    for (unsigned char c : WithoutComments(text)) EXPECT_TRUE(c < 128) << name << " holds a byte " << int(c);
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
      const std::string identifier = it->str();
      for (const std::string& macro : macros)
        EXPECT_FALSE(identifier != macro && identifier.size() > macro.size() &&
                     identifier.compare(identifier.size() - macro.size(), macro.size(), macro) == 0)
            << name << ": " << identifier << " ends with " << macro;
    }
    const std::string code = WithoutComments(parsed->text);
    for (const char* forbidden : {"#", "\"", "$", "@", "\\", "'", "`"})
      EXPECT_EQ(code.find(forbidden), std::string::npos) << name << " holds " << forbidden;
  }
}

// Ray-footprint attributes of contexts without differentials are only
// touched where the libraries are compiled without differential support.
TEST_P(ParsedLibraries, FootprintAttributesOnlyWithoutDifferentials) {
  const std::regex footprint(R"(\bdP(dT)?\b)");
  for (const auto& [name, parsed] : libraries()) {
    const bool uses = std::regex_search(parsed->text, footprint);
    if (GetParam()) { EXPECT_FALSE(uses) << name; }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ParsedLibraries, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
