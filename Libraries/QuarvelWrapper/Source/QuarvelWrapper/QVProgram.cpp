/*
 * Wraps one API program and keeps it in step with the shader wrappers attached to it. Each
 * attachment pairs a wrapper with the API handle it had at that moment, so detaching still works
 * after Link has made a ray shader give its handle up. The program listens for the deletion of its
 * shaders and tells its own listeners about successful links and its own end. Shaders are attached
 * first, then linked; name lookups pass through an optional translation.
 */
#include <Orvex/QVProgram.h>

#include <algorithm>


namespace Orvex {

QVProgram::QVProgram(IMgrConsole* console) : m_console(console), m_program(qvCreateProgram()) {}

QVProgram::~QVProgram() {
  // Fired while the API program still exists, so listeners can use it one last time.
  m_deleteListeners.Fire(static_cast<IQVProgram*>(this));
  m_deleteListeners.Clear();
  if (m_program != nullptr) qvDeleteProgram(m_program);
  m_program = nullptr;
  // A shader may outlive the program. Left registered, it would later call OnShaderDeleted on a
  // destroyed object.
  IQVShader::DeleteListener listener = ShaderDeletedDelegate();
  for (const Attached& attached : m_shaders) attached.shader->RemoveListenerDelete(listener);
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

QVProgram::Attached* QVProgram::FindAttached(IQVShader* shader) {
  auto found = std::find_if(m_shaders.begin(), m_shaders.end(),
                            [shader](const Attached& attached) { return attached.shader == shader; });
  return found != m_shaders.end() ? &*found : nullptr;
}

_QVshader* QVProgram::RemoveAttached(IQVShader* shader) {
  Attached* attached = FindAttached(shader);
  if (attached == nullptr) return nullptr;
  // Copied before the erase, which invalidates the pointer. The pointer difference is the index:
  // the third entry gives 2.
  _QVshader* handle = attached->handle;
  m_shaders.erase(m_shaders.begin() + (attached - m_shaders.data()));
  return handle;
}

bool QVProgram::AttachShader(IQVShader* shader) {
  if (shader == nullptr) return false;
  // Tested before the handle is asked for: a ray shader already attached here has no handle after
  // a link, yet attaching it again still succeeds.
  if (FindAttached(shader) != nullptr) return true;
  _QVshader* handle = shader->GetQVShader();
  if (handle == nullptr) {
    if (m_console != nullptr)
      m_console->Error("QV: shader '%s' cannot be attached: a link deleted its API shader\n", shader->GetName().c_str());
    return false;
  }
  m_shaders.push_back({shader, handle});
  IQVShader::DeleteListener listener = ShaderDeletedDelegate();
  shader->AddListenerDelete(listener);
  qvAttachShader(m_program, handle);
  return true;
}

bool QVProgram::DetachShader(IQVShader* shader) {
  _QVshader* handle = RemoveAttached(shader);
  // A shader that is not attached, null included, counts as detached.
  if (handle == nullptr) return true;
  IQVShader::DeleteListener listener = ShaderDeletedDelegate();
  shader->RemoveListenerDelete(listener);
  qvDetachShader(m_program, handle);
  return true;
}

// Called from the shader's Shutdown, which clears its listeners itself afterwards, so none is
// removed here. Shutdown deletes the API shader only after firing, so the handle is still good for
// the detach.
bool QVProgram::OnShaderDeleted(IQVShader* shader) {
  _QVshader* handle = RemoveAttached(shader);
  if (m_program != nullptr && handle != nullptr) qvDetachShader(m_program, handle);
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
  // Only the linked program keeps the code of ray shaders: their wrappers
  // let go of the API shader, which stays attached here until detached.
  for (const Attached& attached : m_shaders) {
    if (attached.shader->GetType() == IQVShader::kType_Ray) attached.shader->ForgetHandle();
  }
  return m_linkListeners.Fire(static_cast<IQVProgram*>(this));
}

std::string QVProgram::Printed(const char* name) const { return m_translation ? m_translation(name) : name; }

// A null name goes to the API as it is (which refuses it).
int QVProgram::GetUniformLocation(const char* name) {
  // The translated string is a temporary that lives until the end of the full expression, so its
  // text stays valid during the call.
  return qvGetUniformLocation(m_program, name != nullptr ? Printed(name).c_str() : nullptr);
}

int QVProgram::GetUniformBlockIndex(const char* name) {
  return qvGetUniformBlockIndex(m_program, name != nullptr ? Printed(name).c_str() : nullptr);
}

int QVProgram::GetAttribLocation(const char* name) {
  return qvGetAttribLocation(m_program, name != nullptr ? Printed(name).c_str() : nullptr);
}

}  // namespace Orvex
