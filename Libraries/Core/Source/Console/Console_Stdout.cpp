/*
 * Writes console messages to a C stream, indented four spaces per open block, with one lock
 * keeping output from several threads from mixing.
 */
#include <Orvex/Console_Stdout.h>

namespace Orvex {

namespace {
const char* const kLevelTags[] = {"[S]", "[E]", "[W]", "[I]", "[V]", "[D]"};

const char* LevelTag(int level) {
  return (level >= 0 && level <= 5) ? kLevelTags[level] : "[?]";
}

void Indent(FILE* out, int depth) {
  for (int i = 0; i < depth; ++i) fputs("    ", out);
}
}  // namespace

void Console_Stdout::Print(int type, int level, const char* text) {
  // Filters before any state changes: at verbosity 2 a level 3 block marker returns here and
  // leaves m_depth as it was.
  if (level > m_manager->GetVerbosity()) return;
  if (text == nullptr) text = "";
  std::lock_guard<std::mutex> guard(m_lock);
  switch (type) {
    case kMessage:
      Indent(m_out, m_depth);
      fprintf(m_out, "%s %s", LevelTag(level), text);
      break;
    case kBlockBegin:
      Indent(m_out, m_depth);
      fprintf(m_out, "%s %s{\n", LevelTag(level), text);
      fflush(m_out);
      ++m_depth;
      break;
    case kBlockEnd:
      Indent(m_out, m_depth);
      fprintf(m_out, "} %s %s\n", LevelTag(level), text);
      fflush(m_out);
      if (m_depth > 0) --m_depth;
      break;
    default:
      break;
  }
}

}  // namespace Orvex
