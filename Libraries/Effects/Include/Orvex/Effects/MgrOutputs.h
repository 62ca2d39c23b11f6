#pragma once
// The registry of named, typed shader outputs with a reference count per
// output, and a frame-buffer attachment index per output name. The indices
// are kept apart from the outputs: an index may be recorded for a name without
// an output and stays when its output goes.

#include <map>
#include <string>

#include <Orvex/FastDelegate.h>
#include <Orvex/ListenerSet.h>

#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {
namespace Effects {

class MgrOutputs {
 public:
  using DelegateAddOutput = fastdelegate::FastDelegate2<TypeSpecifier, const std::string&, bool>;
  using DelegateRemoveOutput = fastdelegate::FastDelegate1<const std::string&, bool>;

  // The index answered for a name without a recorded one.
  static constexpr int kDefaultAttachmentIndex = 15;

  MgrOutputs() = default;
  virtual ~MgrOutputs() = default;

  virtual bool AddListenerAddOutput(DelegateAddOutput& listener);
  virtual bool RemoveListenerAddOutput(DelegateAddOutput& listener);
  virtual bool AddListenerRemoveOutput(DelegateRemoveOutput& listener);
  virtual bool RemoveListenerRemoveOutput(DelegateRemoveOutput& listener);

  // Registers the output or adds a reference; false on a type collision.
  virtual bool AcquireOutput(TypeSpecifier type, const std::string& name);
  // Drops one reference; the output goes at zero and the remove listeners
  // hear of it (false when one of them answered false).
  virtual bool ReleaseOutput(const std::string& name);
  virtual int GetCountOutputs();
  virtual bool HasOutput(const std::string& name);
  // Every output in name order; true only when every call answered true.
  virtual bool VisitOutputs(DelegateAddOutput& visitor);
  virtual bool SetOutputAttachmentIndex(const std::string& name, int index);
  virtual bool GetOutputAttachmentIndex(int& index, const std::string& name);
  virtual bool ClearOutputAttachmentIndex(const std::string& name);

  bool Init();
  // Empties both listener sets; outputs and indices stay.
  bool Shutdown();

 private:
  struct Output {
    TypeSpecifier _eType;
    int32_t _iCount;
  };

  std::map<std::string, Output> _mapOutputs;
  std::map<std::string, int> _mapAttachmentIndices;
  ListenerSet<DelegateAddOutput> _setListenersAddOutput;
  ListenerSet<DelegateRemoveOutput> _setListenersRemoveOutput;
};

}  // namespace Effects
}  // namespace Orvex
