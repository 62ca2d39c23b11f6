#pragma once
// A wrapper shader: compiles its source as soon as it is set (or starts the
// compile on another thread and answers when asked), puts the API's compile
// log into the caller's Result, and tells listeners when it is deleted or
// recompiled.
// Threads: one thread calls the wrapper; only the compile StartString begins
// runs on another.

#include <string>

#include <quarvel/quarvel.h>

#include <Orvex/FastDelegate.h>
#include <Orvex/Result.h>

namespace Orvex {

class IQVShader {
 public:
  enum Type : int { kType_Ray = 0, kType_Vertex = 1, kType_Frame = 2, kType_PrefixRay = 3 };

  typedef fastdelegate::FastDelegate1<IQVShader*, bool> DeleteListener;
  typedef fastdelegate::FastDelegate0<bool> ChangeListener;

  virtual bool AddListenerDelete(DeleteListener& listener) = 0;
  virtual bool RemoveListenerDelete(DeleteListener& listener) = 0;
  virtual bool AddListenerChange(ChangeListener& listener) = 0;
  virtual bool RemoveListenerChange(ChangeListener& listener) = 0;
  virtual bool SetName(const std::string& name) = 0;
  virtual std::string GetName() = 0;
  // Sets the source and compiles it. True when it compiled and every change
  // listener answered true.
  virtual bool SetString(const std::string& source, Result* result) = 0;
  // The API shader; null once a link deleted it.
  virtual _QVshader* GetQVShader() = 0;
  virtual Type GetType() = 0;
  virtual ~IQVShader() {}

  // Added after the operations above, which keep their table slots for
  // clients built against the earlier headers.
  // Sets the source and starts its compile on another thread (on this one
  // when no other can be had). False, with a message, when the shader has
  // no API shader. FinishString waits for the compile and answers as
  // SetString would; until then the wrapper's other calls wait for it first.
  virtual bool StartString(const std::string& source, Result* result) = 0;
  virtual bool FinishString(Result* result) = 0;
  // Whether a compile StartString began has not been finished yet.
  virtual bool IsStarted() const = 0;
  // Whether such a compile is done, so that FinishString would not wait.
  virtual bool IsStartedDone() const = 0;
  // Deletes the API shader after a link: the programs it was linked into
  // keep its code. Afterwards the wrapper has no API shader, and attaching
  // or compiling it fails with a message.
  virtual void ForgetHandle() = 0;
};

}  // namespace Orvex
