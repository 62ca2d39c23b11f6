#include <Orvex/QVProgram.h>

#include <algorithm>


namespace Orvex {

QVProgram::QVProgram(IMgrConsole* console) : m_console(console), m_program(qvCreateProgram()) {}

QVProgram::~QVProgram() {
  m_deleteListeners.Fire(static_cast<IQVProgram*>(this));
  m_deleteListeners.Clear();
  if (m_program != nullptr) qvDeleteProgram(m_program);
  m_program = nullptr;
  IQVShader::DeleteListener listener = ShaderDeletedDelegate();
  for (IQVShader* shader : m_shaders) shader->RemoveListenerDelete(listener);
  m_shaders.clear();
}

bool QVProgram::AddListenerDelete(Listener& listener) {
  m_deleteListeners.Add(listener);
  return true;
}

bool QVProgram::RemoveListenerDelete(Listener& listener) {
  m_deleteListeners.Remove(listener);
  return true;
}

bool QVProgram::AddListenerLink(Listener& listener) {
  m_linkListeners.Add(listener);
  return true;
}

bool QVProgram::RemoveListenerLink(Listener& listener) {
  m_linkListeners.Remove(listener);
  return true;
}

bool QVProgram::SetName(const std::string& name) {
  if (m_program == nullptr) return false;
  qvProgramString(m_program, QV_PROGRAM_NAME, name.c_str());
  m_name = name;
  return true;
}

bool QVProgram::RemoveAttached(IQVShader* shader) {
  auto found = std::find(m_shaders.begin(), m_shaders.end(), shader);
  if (found == m_shaders.end()) return false;
  m_shaders.erase(found);
  return true;
}

bool QVProgram::AttachShader(IQVShader* shader) {
  if (shader == nullptr) return false;
  if (std::find(m_shaders.begin(), m_shaders.end(), shader) != m_shaders.end()) return true;
  m_shaders.push_back(shader);
  IQVShader::DeleteListener listener = ShaderDeletedDelegate();
  shader->AddListenerDelete(listener);
  qvAttachShader(m_program, shader->GetQVShader());
  return true;
}

bool QVProgram::DetachShader(IQVShader* shader) {
  if (!RemoveAttached(shader)) return true;
  IQVShader::DeleteListener listener = ShaderDeletedDelegate();
  shader->RemoveListenerDelete(listener);
  qvDetachShader(m_program, shader->GetQVShader());
  return true;
}

bool QVProgram::OnShaderDeleted(IQVShader* shader) {
  if (m_program != nullptr && RemoveAttached(shader)) qvDetachShader(m_program, shader->GetQVShader());
  return true;
}

bool QVProgram::Link() {
  qvLinkProgram(m_program);
  QVint status = 0;
  qvGetProgramiv(m_program, QV_LINK_STATUS, &status);
  if (status == 0) {
    if (m_console != nullptr) {
      const char* log = qvGetProgramString(m_program, QV_PROGRAM_LOG);
      m_console->Error("QV: program '%s' link failed:\n", m_name.c_str());
      m_console->Error("QV: %s\n", log != nullptr ? log : "");
    }
    return false;
  }
  // Only the linked program keeps the code of ray shaders.
  for (IQVShader* shader : m_shaders) {
    if (shader->GetType() == IQVShader::kType_Ray) qvDeleteShader(shader->GetQVShader());
  }
  return m_linkListeners.Fire(static_cast<IQVProgram*>(this));
}

int QVProgram::GetUniformLocation(const char* name) { return qvGetUniformLocation(m_program, name); }

int QVProgram::GetUniformBlockIndex(const char* name) { return qvGetUniformBlockIndex(m_program, name); }

int QVProgram::GetAttribLocation(const char* name) { return qvGetAttribLocation(m_program, name); }

}  // namespace Orvex
