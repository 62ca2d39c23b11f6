#include <Orvex/Console_File.h>

#include <ctime>
#include <new>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrFiles.h>
#include <Orvex/MgrConsole.h>

namespace Orvex {

class Console_File::FileInterface : public IFileConsoleInterface {
 public:
  explicit FileInterface(Console_File* console) : m_console(console) {}
  void SetDirectory(const std::string& directory) override { m_console->m_directory = directory; }
  void SetFileName(const std::string& fileName) override { m_console->m_fileName = fileName; }
  void SetTitle(const std::string& title) override { m_console->m_title = title; }

 private:
  Console_File* m_console;
};

namespace {

IConsole* CreateFileConsole(IMgrConsole* manager) { return new (std::nothrow) Console_File(manager); }

[[maybe_unused]] const bool g_fileFactoryRegistered = MgrConsole::RegisterBuiltinFactory(MgrConsole::kFile, &CreateFileConsole);

// Formats the local time into a 32-character buffer; a form that does not fit
// gives an empty text.
std::string FormatNow(const char* format) {
  time_t now = time(nullptr);
  struct tm local;
  char buffer[32];
  if (localtime_r(&now, &local) == nullptr || strftime(buffer, sizeof buffer, format, &local) == 0) return "";
  return buffer;
}

// The long date form ("Monday, December 14, 2026") and the 24-hour time.
std::string CurrentDate() { return FormatNow("%A, %B %d, %Y"); }
std::string CurrentTime() { return FormatNow("%H:%M:%S"); }

const char* ColourMark(int level) {
  switch (level) {
    case IConsole::kError: return "<font color=#FF0000>";
    case IConsole::kWarning: return "<font color=#FF00FF>";
    case IConsole::kDebug: return "<font color=#808080>";
    default: return nullptr;
  }
}

// Message texts carry names from documents: the log is read in a browser, so
// markup characters are shown, not interpreted.
void AppendEscaped(std::string& line, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    switch (*c) {
      case '<': line += "&lt;"; break;
      case '>': line += "&gt;"; break;
      case '&': line += "&amp;"; break;
      default: line += *c; break;
    }
  }
}

}  // namespace

Console_File::Console_File(IMgrConsole* manager) : m_manager(manager) {
  m_interface = new (std::nothrow) FileInterface(this);
  ORVEX_ASSERT_MSG(m_interface != nullptr, "Failed to create Console_File::FileInterface");
}

Console_File::~Console_File() {
  delete m_interface;
  // After the file manager's destruction at unload its files are closed
  // already. A console that never opened its log does not ask for the file
  // manager, so none is made during unload.
  if (m_file != nullptr) {
    IMgrFiles* files = GetMgrFiles();
    if (files != nullptr) files->CloseFile(m_file);
    m_file = nullptr;
  }
}

InterfaceBase* Console_File::GetInterface(int type) {
  return type == InterfaceBase::kFileConsoleInterface ? m_interface : nullptr;
}

std::string Console_File::LogPath() const {
  return m_directory.empty() ? m_fileName : m_directory + "/" + m_fileName;
}

bool Console_File::OpenLog() {
  IMgrFiles* files = GetMgrFiles();
  if (files == nullptr) return false;
  m_file = files->OpenFile(LogPath(), IMgrFiles::kModeReadWrite);
  if (m_file == nullptr) return false;
  std::string header = "<html><head><title>" + m_title + "</title></head><body><h2>Session started: " +
                       CurrentDate() + " | " + CurrentTime() + "</h2>\r\n";
  bool written = m_file->Write(header.data(), header.size()) == header.size();
  return m_file->Flush() == 0 && written;
}

void Console_File::Print(int type, int level, const char* text) {
  if (level > m_manager->GetVerbosity()) return;
  // Once the file manager is gone (library unload) its files are closed:
  // late messages are dropped.
  if (GetMgrFiles() == nullptr) {
    m_file = nullptr;
    return;
  }
  if (m_file == nullptr && !OpenLog()) return;

  const char* colour = ColourMark(level);
  std::string line = "[" + CurrentTime() + "]  ";
  if (colour != nullptr) line += colour;
  AppendEscaped(line, text != nullptr ? text : "");
  if (colour != nullptr) line += "</font>";
  line += "<br>";
  m_file->Write(line.data(), line.size());
  m_file->Flush();
}

}  // namespace Orvex
