// What a program's native code depends on, written so that programs which
// differ only in the names the effects compiler generates give the same key:
// every identifier with a generated part (an identifier part "_k" followed by
// lower-case hexadecimal digits, made from a counter) is renamed as a whole,
// to "_k" and a number in the order the identifiers first appear. Whole
// identifiers, because the effects compiler joins parts of its shaders'
// keys, and which objects share a part varies from session to session.
// Comments are left out of the texts and runs of blanks shortened to one (the
// effects compiler's notes vary in place from session to session).
// Renaming is one-to-one, and no identifier without a generated part looks
// like a new name, so equal keys mean programs equal up to a consistent
// renaming, which changes nothing in the code: uniforms, globals, varyings
// and ray attributes are reached by their places, which the key lists as
// well.
#pragma once

#include "compiler/KeyText.h"
#include "compiler/LinkedProgram.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::compiler {

struct LinkInput;

// Renames identifiers with generated parts consistently over every text given to one object.
class GeneratedNames {
 public:
  std::string Normalise(std::string_view text);
  // The key text with its generated names renamed, appended to out.
  void AppendNormalised(const KeyText& text, std::string& out);

 private:
  std::map<std::string, std::string, std::less<>> numbers_;
};

// The key of a linked program made from the inputs (each input's source read
// through its unit's key text, made from that source when the unit compiled).
std::string CodeKeyOf(const std::vector<LinkInput>& inputs, const LinkedProgram& program);

// A 64-bit hash of a text, eight bytes a step in four independent lanes
// (the code cache's file names and object checksums, a program's code hash):
// a single changed 8-byte word of the text always changes it.
uint64_t HashText(std::string_view text);

}  // namespace quarvel::compiler
