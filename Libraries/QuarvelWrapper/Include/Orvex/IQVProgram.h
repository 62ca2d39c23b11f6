#pragma once
// A wrapper program: attaches shaders (each once), follows their deletion,
// links, and tells listeners when it was linked or deleted.

#include <functional>
#include <string>

#include <quarvel/quarvel.h>

#include <Orvex/FastDelegate.h>

namespace Orvex {

class IQVShader;

class IQVProgram {
 public:
  typedef fastdelegate::FastDelegate1<IQVProgram*, bool> Listener;

  virtual bool AddListenerDelete(Listener& listener) = 0;
  virtual bool RemoveListenerDelete(Listener& listener) = 0;
  virtual bool SetName(const std::string& name) = 0;
  virtual bool AttachShader(IQVShader* shader) = 0;
  virtual bool DetachShader(IQVShader* shader) = 0;
  virtual bool AddListenerLink(Listener& listener) = 0;
  virtual bool RemoveListenerLink(Listener& listener) = 0;
  // True when the API linked the program and every link listener answered true.
  virtual bool Link() = 0;
  virtual int GetUniformLocation(const char* name) = 0;
  virtual int GetUniformBlockIndex(const char* name) = 0;
  virtual int GetAttribLocation(const char* name) = 0;
  virtual _QVprogram* GetQVProgram() = 0;
  virtual ~IQVProgram() {}

  // Added after the operations above, which keep their table slots for
  // clients built against the earlier headers.
  // Generated code may print names otherwise than the objects that look
  // them up call them (the effects compiler numbers its keys per graph):
  // the three lookups by name above pass the name through this translation
  // first. Empty (the default): names as given.
  using NameTranslation = std::function<std::string(const std::string&)>;
  virtual void SetNameTranslation(NameTranslation) {}
};

}  // namespace Orvex
