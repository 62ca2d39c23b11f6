#include <Orvex/QVShader.h>

#include "ShaderSourceDump.h"

namespace Orvex {

QVShader::Trace QVShader::_eTrace = QVShader::kTrace_Always;
const char* const QVShader::kDumpFolderVariable = "ORVEX_SHADER_DUMP_DIR";

namespace {

const char kNoSourceText[] = "QV: qvGetShaderString(QV_SHADER_SOURCE) failure. Returned empty string";

}  // namespace

QVShader::QVShader(IMgrConsole* console, bool suppressSource)
    : m_console(console), m_suppressSource(suppressSource) {}

QVShader::~QVShader() { Shutdown(); }

int QVShader::TypeToQVEnum(IQVShader::Type type) {
  switch (type) {
    case kType_Ray: return QV_RAY_SHADER;
    case kType_Vertex: return QV_VERTEX_SHADER;
    case kType_Frame: return QV_FRAME_SHADER;
    case kType_PrefixRay: return QV_PREFIX_RAY_SHADER;
  }
  return 0;
}

bool QVShader::Init(IQVShader::Type type) {
  m_type = type;
  m_shader = qvCreateShader(static_cast<QVenum>(TypeToQVEnum(type)));
  return m_shader != nullptr;
}

void QVShader::Shutdown() {
  m_deleteListeners.Fire(static_cast<IQVShader*>(this));
  m_deleteListeners.Clear();
  m_changeListeners.Clear();
  if (m_shader != nullptr) qvDeleteShader(m_shader);
  m_shader = nullptr;
  m_name = "-Shutdown-";
}

bool QVShader::AddListenerDelete(DeleteListener& listener) {
  m_deleteListeners.Add(listener);
  return true;
}

bool QVShader::RemoveListenerDelete(DeleteListener& listener) {
  m_deleteListeners.Remove(listener);
  return true;
}

bool QVShader::AddListenerChange(ChangeListener& listener) {
  m_changeListeners.Add(listener);
  return true;
}

bool QVShader::RemoveListenerChange(ChangeListener& listener) {
  m_changeListeners.Remove(listener);
  return true;
}

void QVShader::ForgetHandle() {
  if (m_shader != nullptr) qvDeleteShader(m_shader);
  m_shader = nullptr;
}

bool QVShader::SetName(const std::string& name) {
  m_name = name;
  if (m_shader != nullptr) qvShaderString(m_shader, QV_SHADER_NAME, m_name.c_str());
  return true;
}

bool QVShader::SetString(std::string& source, Result* result) {
  if (m_shader == nullptr) {
    if (result != nullptr)
      result->Add("QV: shader '%s' cannot be compiled: a link deleted its API shader\n", m_name.c_str());
    return false;
  }
  const char* text = source.c_str();
  qvShaderSource(m_shader, 1, &text, nullptr);
  if (!_Compile(result)) return false;
  return m_changeListeners.Fire();
}

bool QVShader::_Compile(Result* result) {
  qvCompileShader(m_shader);
  QVint status = 0;
  qvGetShaderiv(m_shader, QV_COMPILE_STATUS, &status);
  if (status != 0) {
    if (_eTrace == kTrace_Always) _PrintSource(result);
    return true;
  }
  if (_eTrace == kTrace_OnFailure || _eTrace == kTrace_Always) _PrintSource(result);
  _PrintErrors(result);
  return false;
}

bool QVShader::_PrintErrors(Result* result) {
  if (result != nullptr) {
    const char* log = qvGetShaderString(m_shader, QV_SHADER_LOG);
    result->Add("%s", log != nullptr ? log : "");
  }
  return true;
}

bool QVShader::_PrintSource(Result* result) {
  if (m_suppressSource) return true;
  const char* source = qvGetShaderString(m_shader, QV_SHADER_SOURCE);
  if (source != nullptr) {
    if (result != nullptr) result->Add("%s", source);
    if (m_console != nullptr) {
      m_console->Debug("%s", source);
      m_console->Debug("\n");
    }
  } else {
    if (result != nullptr) result->Add("%s", kNoSourceText);
    if (m_console != nullptr) m_console->Debug("%s\n", kNoSourceText);
  }
  WriteShaderDump(kDumpFolderVariable, m_name, m_type, source);
  return true;
}

}  // namespace Orvex
