#include "compiler/CodeKey.h"

#include "compiler/Linker.h"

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

}  // namespace

std::string GeneratedNames::Normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '_' && i + 2 < text.size() && text[i + 1] == 'k' && IsHexDigit(text[i + 2])) {
      size_t end = i + 2;
      while (end < text.size() && IsHexDigit(text[end])) ++end;
      const std::string_view digits = text.substr(i + 2, end - i - 2);
      auto found = numbers_.find(digits);
      if (found == numbers_.end()) found = numbers_.emplace(std::string(digits), Hex(numbers_.size())).first;
      out += "_k";
      out += found->second;
      i = end;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string CodeKeyOf(const std::vector<LinkInput>& inputs, const LinkedProgram& program) {
  GeneratedNames names;
  std::string key;
  for (const LinkInput& input : inputs) {
    Append(key, 'k', std::to_string(static_cast<int>(input.kind)));
    Append(key, 't', names.Normalise(input.source));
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

uint64_t HashText(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace quarvel::compiler
