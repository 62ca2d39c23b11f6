/*
 * Keeps two process-wide lists, the registered commands and the script words still to be read, and
 * answers prompts from the second. A command joins the list in its constructor and leaves it in
 * its destructor, so lookup sees just live objects. A prompt object first collects options that
 * point at the caller's variables; Ask then takes words off the front of the queue, writes a
 * matched option's value through its pointer and returns a result code. Words one prompt leaves
 * behind are input for the next, so the order of prompts and words must agree.
 */
#include <ulvane/UlvaneCommand.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace {
std::vector<CUlvaneCommand*>& Commands() {
  // Never destroyed: objects that leave it may outlive static destruction.
  static auto* list = new std::vector<CUlvaneCommand*>();
  return *list;
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// A script word without its leading '_' (English name) or '-' markers.
std::wstring Bare(const std::wstring& word) {
  size_t i = 0;
  while (i < word.size() && (word[i] == L'_' || word[i] == L'-')) ++i;
  return word.substr(i);
}
}  // namespace

// Command objects may be built during static initialisation, in no fixed order across source
// files; going through Commands() creates the list on first use.
CUlvaneCommand::CUlvaneCommand(bool testCommand) : m_test(testCommand) { Commands().push_back(this); }

CUlvaneCommand::~CUlvaneCommand() {
  auto& list = Commands();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Hands out a copy, so a caller's loop is not disturbed when commands register or go away
// meanwhile.
std::vector<CUlvaneCommand*> UlvaneCommands() { return Commands(); }

CUlvaneCommand* UlvaneFindCommand(const wchar_t* englishName) {
  if (!englishName) return nullptr;
  // Markers are stripped from the request and case is ignored: "_Line" finds a command named
  // "line". If two names are equal, the one registered first wins.
  const std::wstring wanted = Lower(Bare(englishName));
  for (CUlvaneCommand* c : Commands())
    if (Lower(c->EnglishCommandName()) == wanted) return c;
  return nullptr;
}

std::deque<std::wstring>& UlvaneScriptWords() {
  static std::deque<std::wstring> words;
  return words;
}

// The returned index is one-based, the position in m_options plus one. The caller's variable gets
// `initial` at once and must outlive later Ask calls, which write through the kept pointer.
int CUlvaneGet::AddCommandOptionToggle(const wchar_t* name, const wchar_t* offValue, const wchar_t* onValue, bool initial,
                                       bool* bound) {
  CUlvaneCommandOption o;
  o.m_kind = CUlvaneCommandOption::toggle;
  o.m_option_index = static_cast<int>(m_options.size()) + 1;
  o.m_english_option_name = name ? name : L"";
  o.m_off_value = offValue ? offValue : L"";
  o.m_on_value = onValue ? onValue : L"";
  o.m_toggle = bound;
  if (bound) *bound = initial;
  m_options.push_back(o);
  return o.m_option_index;
}

// Unlike a toggle, this leaves *bound as it is; the limits are stored here and applied in Ask to
// typed values only.
int CUlvaneGet::AddCommandOptionNumber(const wchar_t* name, double* bound, const wchar_t* prompt, bool integerOnly, double lower,
                                       double upper) {
  (void)prompt;
  CUlvaneCommandOption o;
  o.m_kind = CUlvaneCommandOption::number;
  o.m_option_index = static_cast<int>(m_options.size()) + 1;
  o.m_english_option_name = name ? name : L"";
  o.m_number = bound;
  o.m_integer = integerOnly;
  o.m_lower = lower, o.m_upper = upper;
  m_options.push_back(o);
  return o.m_option_index;
}

int CUlvaneGet::AddCommandOptionColor(const wchar_t* name, KV_Color* bound) {
  CUlvaneCommandOption o;
  o.m_kind = CUlvaneCommandOption::color;
  o.m_option_index = static_cast<int>(m_options.size()) + 1;
  o.m_english_option_name = name ? name : L"";
  o.m_color = bound;
  m_options.push_back(o);
  return o.m_option_index;
}

const CUlvaneCommandOption* CUlvaneGet::Option() const {
  // m_picked stays set when an option's value fails to parse, so the result is tested as well. The
  // pointer leads into m_options, and adding another option may invalidate it.
  if (m_result != option || m_picked < 0 || m_picked >= static_cast<int>(m_options.size())) return nullptr;
  return &m_options[static_cast<size_t>(m_picked)];
}

namespace {
bool ParseNumber(const std::wstring& word, double& value) {
  if (word.empty()) return false;
  wchar_t* end = nullptr;
  value = std::wcstod(word.c_str(), &end);
  // The whole word must be used up, so "12mm" fails. The self-comparison is false just for NaN,
  // which would otherwise pass both limit tests in Ask.
  return end && *end == 0 && value == value;
}

// "r,g,b": three whole numbers 0..255 and nothing else.
bool ParseColor(const std::wstring& word, KV_Color& color) {
  int components[3] = {0, 0, 0};
  const wchar_t* p = word.c_str();
  for (int i = 0; i < 3; ++i) {
    if (*p < L'0' || *p > L'9') return false;
    long value = 0;
    for (int digits = 0; *p >= L'0' && *p <= L'9'; ++p, ++digits) {
      // A fourth digit is refused before it is added, so value stays at or below 999 and cannot
      // overflow; "0255" fails for its length.
      if (digits == 3) return false;
      value = value * 10 + (*p - L'0');
    }
    if (value > 255) return false;
    components[i] = static_cast<int>(value);
    if (i < 2 && *p++ != L',') return false;
  }
  if (*p != 0) return false;
  color = KV_Color(components[0], components[1], components[2]);
  return true;
}
}  // namespace

CUlvaneGet::result CUlvaneGet::Ask() {
  auto& words = UlvaneScriptWords();
  m_picked = -1;
  if (words.empty()) return m_result = cancel;
  const std::wstring word = words.front();
  words.pop_front();
  // Keywords and option names are compared with the bare word, but numbers and strings further
  // down use `word`, since stripping would turn "-5" into "5".
  const std::wstring bare = Lower(Bare(word));
  if (bare.empty() || bare == L"enter") return m_result = m_acceptNothing ? nothing : cancel;
  if (bare == L"cancel" || bare == L"escape") return m_result = cancel;
  for (size_t i = 0; i < m_options.size(); ++i) {
    CUlvaneCommandOption& o = m_options[i];
    if (Lower(o.m_english_option_name) != bare) continue;
    m_picked = static_cast<int>(i);
    if (o.m_kind == CUlvaneCommandOption::toggle) {
      // "_Option _Value" sets the value; the option alone flips it.
      const std::wstring next = words.empty() ? L"" : Lower(Bare(words.front()));
      bool value = o.m_toggle ? !*o.m_toggle : false;
      // The next word is taken only if it names one of the two values; otherwise it stays queued
      // for the next prompt and the toggle flips.
      if (!next.empty() && (next == Lower(o.m_on_value) || next == Lower(o.m_off_value))) {
        value = next == Lower(o.m_on_value);
        words.pop_front();
      }
      if (o.m_toggle) *o.m_toggle = value;
    } else if (o.m_kind == CUlvaneCommandOption::color) {
      KV_Color color;
      // The value is tested while still queued: on failure the option's name is gone, the bad word
      // remains and the caller's colour is untouched.
      if (words.empty() || !ParseColor(words.front(), color)) return m_result = cancel;
      words.pop_front();
      if (o.m_color) *o.m_color = color;
    } else {
      double v = 0;
      if (words.empty() || !ParseNumber(words.front(), v)) return m_result = cancel;
      words.pop_front();
      // Truncation comes before the limit test: with a lower limit of 1, 1.9 becomes 1 and passes,
      // while 0.9 becomes 0 and cancels.
      if (o.m_integer) v = static_cast<double>(static_cast<long long>(v));
      if (v < o.m_lower || v > o.m_upper) return m_result = cancel;
      m_number = v;
      if (o.m_number) *o.m_number = v;
    }
    return m_result = option;
  }
  double v = 0;
  if (m_acceptNumber && ParseNumber(word, v)) {
    m_number = v;
    return m_result = number;
  }
  m_string = word;
  return m_result = m_acceptString ? string : cancel;
}
