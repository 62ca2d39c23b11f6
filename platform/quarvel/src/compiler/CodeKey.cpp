#include "compiler/CodeKey.h"

#include "compiler/Ast.h"
#include "compiler/Linker.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quarvel::compiler {
namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string Hex(size_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

// A part of the key: its length first, so no text can imitate a boundary.
void Append(std::string& key, char tag, const std::string& text) {
  key += tag;
  key += std::to_string(text.size());
  key += ':';
  key += text;
}

std::string Describe(const VariableLayout& layout) {
  return layout.name + " " + layout.typeName + " " + std::to_string(layout.offset) + " " + std::to_string(layout.size);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\n'; }

// The text as the lexer tells its words apart: every comment left out (a
// block comment is a blank, as it separates the words around it) and every
// run of blanks made one blank (none before the first word). It is read as
// the lexer reads it: a line that starts with '#' is a directive, kept whole
// with its continued lines and the line break that ends it, so a comment
// mark inside one opens nothing and its end stays where it was. The effects
// compiler writes notes about what its optimiser removed, at places that
// vary from session to session.
std::string CodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool lineStart = true;
  bool inDirective = false;
  size_t i = 0;
  auto blank = [&] {
    if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
  };
  while (i < text.size()) {
    const char c = text[i];
    if (IsBlank(c)) {
      if (c == '\n') {
        lineStart = true;
        if (inDirective) {
          if (!out.empty() && out.back() == ' ') out.pop_back();
          out += '\n';
          inDirective = false;
        }
      }
      blank();
      ++i;
    } else if (c == '#' && lineStart) {
      inDirective = true;
      while (i < text.size() && text[i] != '\n') {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') out += text[i++];
        out += text[i++];
      }
    } else if (text.compare(i, 2, "//") == 0) {
      lineStart = false;
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      lineStart = false;
      const size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) {  // the compiler refuses it; kept as it is
        out.append(text.substr(i));
        break;
      }
      blank();
      i = close + 2;
    } else {
      lineStart = false;
      out += c;
      ++i;
    }
  }
  return out;
}

bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

bool HasGeneratedPart(std::string_view name) {
  for (size_t at = name.find("_k"); at != std::string_view::npos; at = name.find("_k", at + 1))
    if (at + 2 < name.size() && IsHexDigit(name[at + 2])) return true;
  return false;
}


// The identifiers of the text that have generated parts (start, length).
std::vector<std::pair<uint32_t, uint32_t>> GeneratedIn(std::string_view text) {
  std::vector<std::pair<uint32_t, uint32_t>> found;
  size_t i = 0;
  while (i < text.size()) {
    if (IsIdentifierStart(text[i]) && (i == 0 || !IsIdentifierChar(text[i - 1]))) {
      size_t end = i + 1;
      while (end < text.size() && IsIdentifierChar(text[end])) ++end;
      if (HasGeneratedPart(text.substr(i, end - i)))
        found.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(end - i));
      i = end;
    } else {
      ++i;
    }
  }
  return found;
}

}  // namespace

KeyText KeyTextOf(std::string_view source) {
  KeyText key;
  key.sourceBytes = source.size();
  key.text = CodeText(source);
  key.generated = GeneratedIn(key.text);
  return key;
}

void GeneratedNames::AppendNormalised(const KeyText& text, std::string& out) {
  size_t next = 0;
  for (const auto& [start, length] : text.generated) {
    out.append(text.text, next, start - next);
    const std::string_view name(text.text.data() + start, length);
    auto found = numbers_.find(name);
    if (found == numbers_.end()) found = numbers_.emplace(std::string(name), "_k" + Hex(numbers_.size())).first;
    out += found->second;
    next = start + length;
  }
  out.append(text.text, next, std::string::npos);
}

std::string GeneratedNames::Normalise(std::string_view text) {
  KeyText key;
  key.text = std::string(text);
  key.generated = GeneratedIn(key.text);
  std::string out;
  out.reserve(text.size());
  AppendNormalised(key, out);
  return out;
}

std::string CodeKeyOf(const std::vector<LinkInput>& inputs, const LinkedProgram& program) {
  // Each input's key text: its unit's when the unit was made from this source.
  std::vector<KeyText> read;
  std::vector<const KeyText*> texts;
  for (const LinkInput& input : inputs) {
    const std::string_view source = input.source != nullptr ? std::string_view(*input.source) : std::string_view();
    if (input.unit != nullptr && input.unit->keyText.sourceBytes == source.size()) {
      texts.push_back(&input.unit->keyText);
    } else {
      read.reserve(inputs.size());  // the pointers into it stay valid
      read.push_back(KeyTextOf(source));
      texts.push_back(&read.back());
    }
  }
  // Made to its size at once (a renamed name is seldom longer than its
  // original): the texts are most of a large key.
  size_t bytes = 64 * (program.uniforms.size() + program.varyings.size() + program.rayAttributes.size() +
                       program.tracing.globals.size() + program.vertex.globals.size());
  size_t largest = 0;
  for (const KeyText* text : texts) {
    bytes += text->text.size() + 32;
    largest = std::max(largest, text->text.size());
  }
  GeneratedNames names;
  std::string key;
  key.reserve(bytes);
  std::string normalised;
  normalised.reserve(largest);
  for (size_t i = 0; i < inputs.size(); ++i) {
    Append(key, 'k', std::to_string(static_cast<int>(inputs[i].kind)));
    normalised.clear();
    names.AppendNormalised(*texts[i], normalised);
    Append(key, 't', normalised);
  }
  auto layouts = [&](char tag, const std::vector<VariableLayout>& list) {
    for (const VariableLayout& layout : list) Append(key, tag, names.Normalise(Describe(layout)));
  };
  layouts('u', program.uniforms);
  layouts('v', program.varyings);
  layouts('r', program.rayAttributes);
  layouts('g', program.tracing.globals);
  layouts('G', program.vertex.globals);
  return key;
}

namespace {

// One step of a lane for an 8-byte word: for a given lane each word gives
// another result, and for a given word each lane does.
uint64_t Step(uint64_t lane, uint64_t word) { return std::rotl(lane ^ (word * 0x87c37b91114253d5ull), 31) * 0x4cf5ad432745937full; }

// A bijection that spreads every bit over the whole word.
uint64_t Avalanche(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

uint64_t Word(const char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

uint64_t HashText(std::string_view text) {
  // Words as the machine reads them: the hash names and checks entries that
  // only this machine's builds read.
  uint64_t lanes[4] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0xd6e8feb86659fd93ull};
  const char* at = text.data();
  const char* const end = at + text.size();
  for (; end - at >= 32; at += 32)
    for (int lane = 0; lane < 4; ++lane) lanes[lane] = Step(lanes[lane], Word(at + 8 * lane));
  for (int lane = 0; end - at >= 8; at += 8, ++lane) lanes[lane] = Step(lanes[lane], Word(at));
  if (at != end) {
    // The last part word padded with zeros; the length below tells it from
    // a text that ends in zeros.
    uint64_t last = 0;
    std::memcpy(&last, at, static_cast<size_t>(end - at));
    lanes[3] = Step(lanes[3], last);
  }
  // Each lane enters through a bijection, so a change of one lane alone
  // always changes the hash.
  uint64_t hash = Avalanche(text.size());
  for (uint64_t lane : lanes) hash = Avalanche(hash ^ lane);
  return hash;
}

}  // namespace quarvel::compiler
