#pragma once
// The one implementation of IQVShader.

#include <string>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVShader.h>
#include <Orvex/ListenerSet.h>

namespace Orvex {

class QVShader : public IQVShader {
 public:
  // When compiled sources are printed and dumped: never, when compilation
  // fails, or after every compilation.
  enum Trace : int { kTrace_Never = 0, kTrace_OnFailure = 1, kTrace_Always = 2 };
  static Trace _eTrace;

  // Names the environment variable that chooses the dump folder; without it
  // no dump file is written.
  static const char* const kDumpFolderVariable;

  QVShader(IMgrConsole* console, bool suppressSource);
  QVShader(const QVShader&) = delete;
  QVShader& operator=(const QVShader&) = delete;
  ~QVShader() override;

  bool Init(IQVShader::Type type);
  void Shutdown();
  static int TypeToQVEnum(IQVShader::Type type);

  bool AddListenerDelete(DeleteListener& listener) override;
  bool RemoveListenerDelete(DeleteListener& listener) override;
  bool AddListenerChange(ChangeListener& listener) override;
  bool RemoveListenerChange(ChangeListener& listener) override;
  bool SetName(const std::string& name) override;
  std::string GetName() override { return m_name; }
  bool SetString(std::string& source, Result* result) override;
  _QVshader* GetQVShader() override { return m_shader; }
  void ForgetHandle() override;
  Type GetType() override { return m_type; }

  bool _Compile(Result* result);
  bool _PrintSource(Result* result);
  bool _PrintErrors(Result* result);

 private:
  void WriteDumpFile(const char* source);

  IMgrConsole* m_console;
  _QVshader* m_shader = nullptr;
  Type m_type = kType_Ray;
  std::string m_name = "-Unnamed-";
  ListenerSet<DeleteListener> m_deleteListeners;
  ListenerSet<ChangeListener> m_changeListeners;
  bool m_suppressSource;
};

}  // namespace Orvex
