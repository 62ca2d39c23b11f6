// The rich-text model: runs of formatted text, a selection and a scroll
// position.
#include <algorithm>

#include <ui/RichText.h>

// Counts bytes, not characters, and all positions in this class are byte offsets of the same kind.
// The sum is taken anew from the runs, so there is no cached length to maintain.
int32_t RichText::Length() const {
  size_t length = 0;
  for (const TextRun& run : m_runs) length += run.text.size();
  return static_cast<int32_t>(length);
}

std::string RichText::PlainText() const {
  std::string text;
  for (const TextRun& run : m_runs) text += run.text;
  return text;
}

// Runs cover half-open ranges: with "ab" and "cd", position 2 belongs to "cd". Positions outside
// the text get the insertion format.
CharacterFormat RichText::FormatAt(int32_t position) const {
  int32_t start = 0;
  for (const TextRun& run : m_runs) {
    int32_t end = start + static_cast<int32_t>(run.text.size());
    if (position >= start && position < end) return {run.color, run.bold};
    start = end;
  }
  return m_insertion;
}

void RichText::GetSelection(int32_t* start, int32_t* end) const {
  if (start) *start = m_selStart;
  if (end) *end = m_selEnd;
}

// Keeps 0 <= start <= end <= length, which SelectedText needs for its substr. A negative end or
// start means the end of the text. With length 10, (0, -1) gives 0 to 10, (8, 3) gives 3 to 8, and
// (-1, -1) puts the caret at 10.
void RichText::SetSelection(int32_t start, int32_t end) {
  int32_t length = Length();
  if (end < 0) end = length;
  if (start < 0) start = length;
  start = std::min(start, length);
  end = std::min(end, length);
  if (start > end) std::swap(start, end);
  m_selStart = start;
  m_selEnd = end;
}

std::string RichText::SelectedText() const {
  return PlainText().substr(static_cast<size_t>(m_selStart),
                            static_cast<size_t>(m_selEnd - m_selStart));
}

void RichText::FormatSelection(const CharacterFormat& format) {
  if (m_selStart == m_selEnd) {
    m_insertion = format;
    return;
  }
  // Must be copied before Erase, which removes the text that is then put back in the new format.
  std::string text = SelectedText();
  int32_t start = m_selStart;
  Erase(m_selStart, m_selEnd);
  Insert(start, text, format);
  // Insert and Erase leave the selection alone, so it is set here to cover the same text again.
  m_selStart = start;
  m_selEnd = start + static_cast<int32_t>(text.size());
}

// New text takes the insertion format, not that of its neighbours, and the caret ends up behind
// it. Replacing 1 to 3 of "hello" with "XYZ" gives "hXYZlo" and a caret at 4.
void RichText::ReplaceSelection(const std::string& text) {
  int32_t start = m_selStart;
  Erase(m_selStart, m_selEnd);
  Insert(start, text, m_insertion);
  m_selStart = m_selEnd = start + static_cast<int32_t>(text.size());
}

// The insertion format survives, so text added later still uses it.
void RichText::Clear() {
  m_runs.clear();
  m_selStart = m_selEnd = 0;
  m_scroll = {0, 0};
}

void RichText::ScrollToCaret(int visibleLines) {
  int line = LineOf(m_selEnd);
  int top = std::max(0, line - std::max(1, visibleLines) + 1);
  m_scroll.y = top * kRichEditLineHeight;
}

int RichText::LineOf(int32_t position) const {
  std::string text = PlainText();
  size_t end = std::min(text.size(), static_cast<size_t>(std::max(0, position)));
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

void RichText::Insert(int32_t position, const std::string& text, const CharacterFormat& format) {
  if (text.empty()) return;
  int32_t start = 0;
  for (size_t i = 0; i < m_runs.size(); ++i) {
    int32_t end = start + static_cast<int32_t>(m_runs[i].text.size());
    // A position on a boundary goes with the run to its left, which leaves an empty tail that is
    // not inserted.
    if (position <= end) {
      // Split the run at the position and put the new run in between.
      TextRun tail = m_runs[i];
      size_t cut = static_cast<size_t>(position - start);
      tail.text = m_runs[i].text.substr(cut);
      m_runs[i].text.resize(cut);
      auto at = m_runs.begin() + static_cast<std::ptrdiff_t>(i) + 1;
      // The insertion can move the vector's storage, so the returned iterator replaces the old one
      // before the tail goes in behind it.
      at = m_runs.insert(at, TextRun{text, format.color, format.bold});
      if (!tail.text.empty()) m_runs.insert(at + 1, tail);
      MergeRuns();
      return;
    }
    start = end;
  }
  // Reached when there are no runs or the position lies past the end; the text is then appended.
  m_runs.push_back(TextRun{text, format.color, format.bold});
  MergeRuns();
}

void RichText::Erase(int32_t from, int32_t to) {
  if (from >= to) return;
  int32_t start = 0;
  for (TextRun& run : m_runs) {
    // Taken before the cut, so positions keep referring to the text as it was. Erasing 2 to 4 from
    // "abc" and "def" leaves "ab" and "ef".
    int32_t end = start + static_cast<int32_t>(run.text.size());
    int32_t cutFrom = std::max(from, start);
    int32_t cutTo = std::min(to, end);
    if (cutFrom < cutTo)
      run.text.erase(static_cast<size_t>(cutFrom - start), static_cast<size_t>(cutTo - cutFrom));
    start = end;
  }
  MergeRuns();
}

// Restores the rule that no run is empty and no two neighbours share a format. Insert and Erase
// call it after changing runs.
void RichText::MergeRuns() {
  std::vector<TextRun> merged;
  for (TextRun& run : m_runs) {
    if (run.text.empty()) continue;
    if (!merged.empty() && merged.back().color == run.color && merged.back().bold == run.bold)
      merged.back().text += run.text;
    else
      merged.push_back(std::move(run));
  }
  m_runs.swap(merged);
}
