/*
 * Expands an effect's source into one text by splicing in includes, handing imports to the host,
 * applying conditionals and replacing macros in active code lines. StreamAndProcessFile works line
 * by line and calls itself for an include. PreprocessorLoad is shared by those calls, so a macro
 * defined in an included file holds for the lines after the include, while the condition stack
 * belongs to one call and has to balance within its file. On failure the output may already hold
 * part of the text.
 */
#include <Orvex/Effects/EffectPreprocessor.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include <Orvex/IMgrConsole.h>

namespace Orvex {
namespace Effects {

const char* const EffectPreprocessor::kSymbolDifferentialSupport = "_HAS_DIFFERENTIAL_SUPPORT";

namespace {

// One line split into its directive word, its second word and the rest.
struct SplitLine {
  std::string sDirective;
  std::string sSecond;
  std::string sRest;
};

SplitLine Split(const std::string& line) {
  SplitLine split;
  std::istringstream words(line);
  words >> split.sDirective >> split.sSecond;
  // A line with one word, such as #else, has no rest to read. In a #define of COUNT as 4 with
  // blanks and a carriage return behind it, the rest comes out as 4: leading blanks go first, then
  // the return, then trailing blanks.
  if (words) {
    std::getline(words, split.sRest);
    const size_t first = split.sRest.find_first_not_of(" \t");
    split.sRest.erase(0, first == std::string::npos ? split.sRest.size() : first);
    while (!split.sRest.empty() && split.sRest.back() == '\r') split.sRest.pop_back();
    while (!split.sRest.empty() && (split.sRest.back() == ' ' || split.sRest.back() == '\t')) split.sRest.pop_back();
  }
  return split;
}

// The text between the first and the last double quote; false without one.
bool QuotedName(const std::string& word, std::string& name) {
  const size_t first = word.find('"');
  if (first == std::string::npos) return false;
  const size_t last = word.rfind('"');
  name = word.substr(first + 1, last > first ? last - first - 1 : 0);
  return true;
}

// isalnum is undefined for negative values, which a plain char may hold, so the cast is needed.
bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Classify casts a position in kWords to this enum, so both lists must keep the same order, with
// kNone last.
enum class Directive { kInclude, kImport, kDefine, kUndef, kIfdef, kIfndef, kElse, kEndif, kNone };

// Whether the line's first word (after blanks, as Split reads it) may be a
// directive: it starts with '#'. Most lines are code, which needs no split.
bool MayBeDirective(const std::string& line) {
  for (char c : line)
    if (!std::isspace(static_cast<unsigned char>(c))) return c == '#';
  return false;
}

Directive Classify(const std::string& word) {
  static const char* const kWords[] = {"#include", "#import", "#define", "#undef",
                                       "#ifdef",   "#ifndef", "#else",   "#endif"};
  for (size_t i = 0; i < std::size(kWords); ++i)
    if (word == kWords[i]) return static_cast<Directive>(i);
  return Directive::kNone;
}

// Keeps the record of files being processed in this load for one run.
class OpenFileScope {
 public:
  // Push and pop stay paired on every way out of the call, so vecOpenFiles is the chain of files
  // now being read. A file may thus be included twice in a row, but not from within itself.
  OpenFileScope(PreprocessorLoad& load, const std::string& file) : _rLoad(load) { load.vecOpenFiles.push_back(file); }
  ~OpenFileScope() { _rLoad.vecOpenFiles.pop_back(); }

 private:
  PreprocessorLoad& _rLoad;
};

bool IsOpen(const PreprocessorLoad& load, const std::string& file) {
  return std::find(load.vecOpenFiles.begin(), load.vecOpenFiles.end(), file) != load.vecOpenFiles.end();
}

}  // namespace

void EffectPreprocessor::SubstituteMacros(std::string& line,
                                          const std::vector<std::pair<std::string, std::string>>& macros) {
  // Newest first: with A defined as 1 and then B as A+A, the line B becomes A+A and then 1+1. A
  // macro defined after B has had its turn by then, so its name in B's value stays as written.
  for (auto macro = macros.rbegin(); macro != macros.rend(); ++macro) {
    const std::string& name = macro->first;
    const std::string& value = macro->second;
    if (name.empty()) continue;  // an empty name matches everywhere and never advances
    size_t position = line.find(name);
    while (position != std::string::npos) {
      const size_t end = position + name.size();
      // Only a whole name is a use of the macro: a match that ends or starts
      // a longer identifier stays as written.
      const bool startsName = position == 0 || !IsNameCharacter(line[position - 1]);
      if (startsName && (end == line.size() || !IsNameCharacter(line[end]))) {
        line.replace(position, name.size(), value);
        // The search resumes behind the inserted value, so a macro whose value holds its own name
        // is replaced once and does not loop.
        position = line.find(name, position + value.size());
      } else {
        position = line.find(name, end);
      }
    }
  }
}

bool EffectPreprocessor::StreamAndProcessFile(const std::string& fileName, const std::string& text,
                                              std::string& output, PreprocessorLoad& load, Result* result) {
  IMgrConsole* console = _rHost.GetMessageConsole();
  if (IsOpen(load, fileName)) {
    if (console)
      console->Error("Effects Manager: File '%s' includes or imports itself (from file '%s')\n", fileName.c_str(),
                     load.vecOpenFiles.back().c_str());
    return false;
  }
  OpenFileScope open(load, fileName);
  // Done once per load, by the outermost file. An include must not repeat it, or a name undefined
  // in the meantime would come back.
  if (!load.bPredefined) {
    load.bPredefined = true;
    if (_rHost.HasDifferentialSupport()) {
      load.setDefined.insert(kSymbolDifferentialSupport);
      load.vecMacros.emplace_back(kSymbolDifferentialSupport, "1");
    }
  }
  // The bottom entry stands for the file itself and each open conditional adds one, so exactly one
  // must be left at the end.
  std::vector<bool> conditions{true};
  bool failed = false;
  bool unbalanced = false;

  // Reads an included or imported file name; false, with a message, when the
  // second word holds no double quote or names a file already being read.
  auto fileArgument = [&](const char* directive, const std::string& word, std::string& name) {
    if (!QuotedName(word, name)) {
      if (console)
        console->Error("Effects Manager: Failed to interpret '%s filename %s' in file '%s'\n", directive,
                       word.c_str(), fileName.c_str());
      return false;
    }
    return true;
  };

  size_t start = 0;
  while (start < text.size() && !failed && !unbalanced) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;

    const bool active = conditions.back();
    const SplitLine split = MayBeDirective(line) ? Split(line) : SplitLine();
    switch (Classify(split.sDirective)) {
      case Directive::kInclude: {
        if (!active) break;
        std::string name, path, included;
        if (!fileArgument("#include", split.sSecond, name)) {
          failed = true;
          break;
        }
        const bool read = _rHost.ReadSource(name, path, included);
        // One line is replaced by the included ones: a text with two line breaks gives 1 - 2 = -1.
        _rHost.AddLineOffset(1 - static_cast<int>(std::count(included.begin(), included.end(), '\n')));
        if (!read || included.empty()) {
          failed = true;
        } else if (!StreamAndProcessFile(path, included, output, load, result)) {
          failed = true;
        }
        continue;  // the included lines take the place of this one
      }
      case Directive::kImport: {
        if (console)
          console->Error("Effects Manager: Deprecated preprocessor directive #import %s' in file '%s'\n",
                         split.sSecond.c_str(), fileName.c_str());
        if (!active) break;
        std::string name;
        if (!fileArgument("#import", split.sSecond, name)) {
          failed = true;
        } else if (!_rHost.AddLibraryShared(name, load, result)) {
          failed = true;
        }
        break;
      }
      case Directive::kDefine: {
        if (!active) break;
        const std::string& name = split.sSecond;
        auto macro = std::find_if(load.vecMacros.begin(), load.vecMacros.end(),
                                  [&](const auto& pair) { return pair.first == name; });
        if (load.setDefined.count(name) && macro != load.vecMacros.end()) {
          if (console)
            console->Warning("Effects Manager: Pre-Processor found redefinition of '%s' as '%s' (was '%s')\n",
                             name.c_str(), split.sRest.c_str(), macro->second.c_str());
          load.setDefined.erase(name);
          load.vecMacros.erase(macro);
        }
        load.setDefined.insert(name);
        // The new entry goes to the end, so a redefined macro also becomes the newest for
        // SubstituteMacros.
        load.vecMacros.emplace_back(name, split.sRest);
        break;
      }
      case Directive::kUndef: {
        if (!active || !load.setDefined.count(split.sSecond)) break;
        auto macro = std::find_if(load.vecMacros.begin(), load.vecMacros.end(),
                                  [&](const auto& pair) { return pair.first == split.sSecond; });
        if (macro == load.vecMacros.end()) break;
        load.setDefined.erase(split.sSecond);
        load.vecMacros.erase(macro);
        break;
      }
      case Directive::kIfdef:
        // A conditional inside an inactive part is inactive whether or not its name is defined.
        conditions.push_back(active && load.setDefined.count(split.sSecond) > 0);
        break;
      case Directive::kIfndef:
        conditions.push_back(active && load.setDefined.count(split.sSecond) == 0);
        break;
      case Directive::kElse:
        if (conditions.size() > 1) {
          // The enclosing state is needed because flipping alone would turn on the #else of a
          // conditional that sits in an inactive part.
          const bool beneath = conditions[conditions.size() - 2];
          conditions.back() = beneath && !conditions.back();
        } else {
          unbalanced = true;
        }
        break;
      case Directive::kEndif:
        // An #endif too many pops the bottom entry; unbalanced then ends the loop before back() is
        // called on the empty stack.
        conditions.pop_back();
        if (conditions.empty()) unbalanced = true;
        break;
      case Directive::kNone:
        if (active) {
          // Directive lines are not substituted, so #ifdef tests the name as written and a #define
          // value is expanded where it is used.
          SubstituteMacros(line, load.vecMacros);
          output += line;
        }
        break;
    }
    // Directives and inactive lines leave an empty line, which keeps later line numbers in step
    // with the source.
    output += '\n';
  }

  if (unbalanced || conditions.size() != 1) {
    if (console)
      console->Error("Effects Manager: Pre-Processor Condition Stack mismatch while reading file '%s'\n",
                     fileName.c_str());
    return false;
  }
  return !failed;
}

}  // namespace Effects
}  // namespace Orvex
