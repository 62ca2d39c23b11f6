#pragma once
// Built-in console 3: writes every message that passes the verbosity as one
// line of an HTML log, with a time stamp and a colour for errors, warnings and
// debug messages, flushed after each line. The log is opened (created or
// truncated) at the first message shown, through the file manager.

#include <string>

#include <Orvex/IConsole.h>
#include <Orvex/IFileConsoleInterface.h>
#include <Orvex/IFileObj.h>
#include <Orvex/IMgrConsole.h>

namespace Orvex {

class Console_File : public IConsole {
 public:
  explicit Console_File(IMgrConsole* manager);
  ~Console_File() override;
  Console_File(const Console_File&) = delete;
  Console_File& operator=(const Console_File&) = delete;

  // The IFileConsoleInterface for type 1, null for any other type.
  InterfaceBase* GetInterface(int type) override;
  void Print(int type, int level, const char* text) override;

  // The path the log is (or will be) opened at.
  std::string LogPath() const;

  static constexpr const char* kDefaultFileName = "OrvexLog.htm";
  static constexpr const char* kDefaultTitle = "Orvex Log";

 private:
  class FileInterface;
  friend class FileInterface;

  bool OpenLog();

  IMgrConsole* m_manager;
  FileInterface* m_interface = nullptr;
  std::string m_directory;
  std::string m_fileName = kDefaultFileName;
  std::string m_title = kDefaultTitle;
  IFileObj* m_file = nullptr;
};

}  // namespace Orvex
