#pragma once
// Commands with scripted options. Each command object registers itself with
// the host when it is constructed (plug-ins make them static objects) and
// leaves when destroyed. Commands run from a script line: the first word is
// the command name (a leading '_' or '-' is ignored), the rest are the
// answers its prompts read ("_Render _Yes _Enter").

#include <deque>
#include <string>
#include <vector>

#include <ulvane/KvBasics.h>

class CUlvaneDoc;

class CUlvaneCommandContext {
 public:
  CUlvaneDoc* Document() const { return m_doc; }
  CUlvaneDoc* m_doc = nullptr;
  bool m_scripted = true;
};

class CUlvaneCommand {
 public:
  enum result { success = 0, cancel = 1, nothing = 2, failure = 3 };
  // `testCommand` commands are hidden from listings but run the same way.
  explicit CUlvaneCommand(bool testCommand = false);
  virtual ~CUlvaneCommand();
  CUlvaneCommand(const CUlvaneCommand&) = delete;
  CUlvaneCommand& operator=(const CUlvaneCommand&) = delete;

  virtual KV_UUID CommandUUID() const = 0;
  virtual const wchar_t* EnglishCommandName() const = 0;
  virtual const wchar_t* LocalCommandName() const { return EnglishCommandName(); }
  virtual result RunCommand(const CUlvaneCommandContext& context) = 0;
  bool IsTestCommand() const { return m_test; }

 private:
  bool m_test;
};

class CUlvaneTestCommand : public CUlvaneCommand {
 public:
  CUlvaneTestCommand() : CUlvaneCommand(true) {}
};

// Every live command in construction order.
std::vector<CUlvaneCommand*> UlvaneCommands();
CUlvaneCommand* UlvaneFindCommand(const wchar_t* englishName);

struct CUlvaneCommandOption {
  enum Kind { toggle, number, color };
  Kind m_kind = toggle;
  int m_option_index = 0;
  std::wstring m_english_option_name;
  std::wstring m_off_value, m_on_value;
  bool* m_toggle = nullptr;
  double* m_number = nullptr;
  KV_Color* m_color = nullptr;
  bool m_integer = false;
  double m_lower = 0, m_upper = 0;
  bool m_has_lower = false, m_has_upper = false;
};

// Prompting for options. Answers come from the running script; when the
// script has no more words, a prompt answers cancel, so nothing ever waits.
class CUlvaneGet {
 public:
  enum result { no_result = 0, cancel = 1, nothing = 2, option = 3, number = 4, string = 5 };
  virtual ~CUlvaneGet() = default;
  void SetCommandPrompt(const wchar_t* prompt) { m_prompt = prompt ? prompt : L""; }
  const std::wstring& CommandPrompt() const { return m_prompt; }
  void AcceptNothing(bool on = true) { m_acceptNothing = on; }
  void AcceptNumber(bool on = true) { m_acceptNumber = on; }
  // Any other word answers `string` (with String()) instead of cancel.
  void AcceptString(bool on = true) { m_acceptString = on; }
  int AddCommandOptionToggle(const wchar_t* englishName, const wchar_t* offValue, const wchar_t* onValue, bool initial, bool* bound);
  int AddCommandOptionNumber(const wchar_t* englishName, double* bound, const wchar_t* prompt = nullptr, bool integerOnly = false,
                             double lower = -1.0e300, double upper = 1.0e300);
  // A colour answered as "r,g,b" with whole components 0..255.
  int AddCommandOptionColor(const wchar_t* englishName, KV_Color* bound);
  void ClearCommandOptions() { m_options.clear(); }
  int OptionCount() const { return static_cast<int>(m_options.size()); }

  result Result() const { return m_result; }
  // The option picked by the last answer (null unless the result is option).
  const CUlvaneCommandOption* Option() const;
  double Number() const { return m_number; }
  const std::wstring& String() const { return m_string; }

 protected:
  result Ask();

 private:
  std::wstring m_prompt;
  bool m_acceptNothing = false;
  bool m_acceptNumber = false;
  bool m_acceptString = false;
  std::vector<CUlvaneCommandOption> m_options;
  result m_result = no_result;
  int m_picked = -1;
  double m_number = 0;
  std::wstring m_string;
};

class CUlvaneGetOption : public CUlvaneGet {
 public:
  result GetOption() { return Ask(); }
};

class CUlvaneGetString : public CUlvaneGet {
 public:
  CUlvaneGetString() { AcceptString(true); }
  result GetString() { return Ask(); }
};

// Words left in the running script (tests may look).
std::deque<std::wstring>& UlvaneScriptWords();
