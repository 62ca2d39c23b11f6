#pragma once
// The one implementation of IQVProgram.

#include <string>
#include <utility>
#include <vector>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQVShader.h>
#include <Orvex/ListenerSet.h>

namespace Orvex {

class QVProgram : public IQVProgram {
 public:
  // Makes the API program; GetQVProgram() is null when that failed.
  explicit QVProgram(IMgrConsole* console);
  QVProgram(const QVProgram&) = delete;
  QVProgram& operator=(const QVProgram&) = delete;
  ~QVProgram() override;

  bool AddListenerDelete(Listener& listener) override;
  bool RemoveListenerDelete(Listener& listener) override;
  bool SetName(const std::string& name) override;
  bool AttachShader(IQVShader* shader) override;
  bool DetachShader(IQVShader* shader) override;
  bool AddListenerLink(Listener& listener) override;
  bool RemoveListenerLink(Listener& listener) override;
  bool Link() override;
  void SetNameTranslation(NameTranslation translation) override { m_translation = std::move(translation); }
  int GetUniformLocation(const char* name) override;
  int GetUniformBlockIndex(const char* name) override;
  int GetAttribLocation(const char* name) override;
  _QVprogram* GetQVProgram() override { return m_program; }

 private:
  // Called by an attached shader's Shutdown, before its API shader goes.
  bool OnShaderDeleted(IQVShader* shader);
  IQVShader::DeleteListener ShaderDeletedDelegate() { return IQVShader::DeleteListener(this, &QVProgram::OnShaderDeleted); }
  // The API shader it was attached with; null when it was not attached.
  _QVshader* RemoveAttached(IQVShader* shader);

  IMgrConsole* m_console;
  // Each attached shader with the API shader it had when attached: a link
  // may take the wrapper's handle, and detaching still needs it.
  struct Attached {
    IQVShader* shader;
    _QVshader* handle;
  };
  // The attached entry of the shader; null when it is not attached.
  Attached* FindAttached(IQVShader* shader);

  std::vector<Attached> m_shaders;
  _QVprogram* m_program = nullptr;
  ListenerSet<Listener> m_deleteListeners;
  ListenerSet<Listener> m_linkListeners;
  std::string m_name;
  NameTranslation m_translation;
  // The name as the linked text prints it.
  std::string Printed(const char* name) const;
};

}  // namespace Orvex
