#pragma once
// The one implementation of IQVShader.

#include <chrono>
#include <functional>
#include <future>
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

  // The context is the API context the shader belongs to: a compile started
  // on another thread makes it current there. Without one every compile
  // runs on the caller's thread.
  QVShader(IMgrConsole* console, bool suppressSource, QVcontext context = nullptr);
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
  bool SetString(const std::string& source, Result* result) override;
  bool StartString(const std::string& source, Result* result) override;
  bool FinishString(Result* result) override;
  bool IsStarted() const override { return m_started.valid(); }
  bool IsStartedDone() const override {
    return m_started.valid() && m_started.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // Waits for a started compile first (its answer stays for FinishString).
  _QVshader* GetQVShader() override;
  void ForgetHandle() override;
  Type GetType() override { return m_type; }

  // Tests: runs on the compile thread before each compile that StartString
  // starts from then on, so that a test can hold one under way.
  static void SetBeforeStartedCompileForTesting(std::function<void()> hook);

  bool _Compile(Result* result);
  // The compile's status read: the source and the log printed as the trace
  // says; true when it compiled.
  bool _Checked(Result* result);
  bool _PrintSource(Result* result);
  bool _PrintErrors(Result* result);

 private:
  void WriteDumpFile(const char* source);
  // Whether there is an API shader to compile; else a line in the result.
  bool _Compilable(Result* result);
  // Sets the source of the API shader, which is there.
  void _SetSource(const std::string& source);
  // Waits for a started compile, whose answer nobody takes any more.
  void _Settle();
  // Waits for a started compile, leaving its answer to FinishString.
  void _AwaitStarted() const;

  IMgrConsole* m_console;
  _QVshader* m_shader = nullptr;
  Type m_type = kType_Ray;
  std::string m_name = "-Unnamed-";
  ListenerSet<DeleteListener> m_deleteListeners;
  ListenerSet<ChangeListener> m_changeListeners;
  bool m_suppressSource;
  QVcontext m_context;
  // The compile StartString began, until FinishString takes it.
  std::future<void> m_started;
};

}  // namespace Orvex
