#pragma once
// Interface inputs that light elements connect to. The input holds the
// array shader of a connected element (so calls reach its class's methods)
// and the element's index travels beside it in an indexer, the input named
// after it plus "Ref":
// - Multi: a receiver's interface array with an ivec2 indexer; entry i of
//   the indexer holds (slot of the array shader in the interface array,
//   element index);
// - Single: a receiver's single interface input with an int indexer holding
//   the element index;
// Multi and Single follow the elements connected to them: renumbered, their
// entries take the new index; gone, their entries are disconnected.
// - MultiToSingle: inside an element, that element's entry of an interface
//   array of the array light shader, shown as a single input. Its indexer
//   entry holds (slot, element), (-1, -1) when nothing is connected and
//   (-2, -2) once the element is gone. It follows a connected element when
//   that element is renumbered.

#include <Orvex/Effects/IParameterWrapper.h>

#include <vector>

namespace Orvex {
namespace Effects {

class Shader_LightShader;

// What Multi and Single share: the indexer gives the length, and the
// shader connected at each indexer entry is listed. Connected elements are
// followed: when one is renumbered its entries take the new index, when it
// goes its entries are disconnected.
class Parameter_WrapperVectorInterfaceIndexed : public IParameterWrapper {
 public:
  Parameter_WrapperVectorInterfaceIndexed(IParameter* input, IParameter* indexer)
      : IParameterWrapper(input), _pIndexer(indexer) {}
  Parameter_WrapperVectorInterfaceIndexed(const Parameter_WrapperVectorInterfaceIndexed& other);
  Parameter_WrapperVectorInterfaceIndexed& operator=(const Parameter_WrapperVectorInterfaceIndexed& other);
  ~Parameter_WrapperVectorInterfaceIndexed() override;

  bool IsArray() const override;
  int GetLength() const override;
  // The indexer's length; the list follows it (new entries null).
  bool SetLength(int length) override;
  bool IsResizable() const override;
  bool GetAsString(std::string& text, int index) const override;
  bool Get(IShader*& out, int index) override;

  // A followed element moved to its current index, or (index negative) is going.
  bool _OnElementIndexChange(Shader_LightShader* element, int oldIndex);

 protected:
  // Subscribes to every element now connected and drops the others.
  void _Follow();
  // The shader given to the unindexed Set, when the wrapper keeps one.
  virtual IShader* _GetUnindexed() const { return nullptr; }
  // Entry index now names the element at the index.
  virtual bool _WriteElement(int entry, int index) = 0;
  // Entry index lets go of a departing element.
  virtual bool _ForgetEntry(int entry) = 0;
  // The unindexed connection lets go of a departing element.
  virtual bool _ForgetUnindexed() { return true; }

  IParameter* _pIndexer;
  std::vector<IShader*> _vShaders;

 private:
  void _StopFollowing();

  std::vector<Shader_LightShader*> _vFollowed;
};

class Parameter_WrapperVectorInterfaceMulti : public Parameter_WrapperVectorInterfaceIndexed {
 public:
  Parameter_WrapperVectorInterfaceMulti(IParameter* input, IParameter* indexer);

  bool GetAsString(std::string&) const override { return false; }
  bool GetAsString(std::string& text, int index) const override {
    return Parameter_WrapperVectorInterfaceIndexed::GetAsString(text, index);
  }
  bool Set(IShader*) override { return false; }
  // A null shader disconnects entry index: (-1, -1), and the slot is emptied
  // when no other entry uses its shader.
  bool Set(IShader* shader, int index) override;

 private:
  bool _Disconnect(int index);
  bool _WriteElement(int entry, int index) override;
  bool _ForgetEntry(int entry) override { return _Disconnect(entry); }
};

class Parameter_WrapperVectorInterfaceSingle : public Parameter_WrapperVectorInterfaceIndexed {
 public:
  Parameter_WrapperVectorInterfaceSingle(IParameter* input, IParameter* indexer);
  Parameter_WrapperVectorInterfaceSingle(const Parameter_WrapperVectorInterfaceSingle& other);
  Parameter_WrapperVectorInterfaceSingle& operator=(const Parameter_WrapperVectorInterfaceSingle& other);

  bool GetAsString(std::string& text, int index) const override {
    return Parameter_WrapperVectorInterfaceIndexed::GetAsString(text, index);
  }
  bool GetAsString(std::string& text) const override;
  bool Set(IShader* shader) override;
  bool Set(IShader* shader, int index) override;
  bool Get(IShader*& out) override;
  bool Get(IShader*& out, int index) override { return Parameter_WrapperVectorInterfaceIndexed::Get(out, index); }

 private:
  IShader* _GetUnindexed() const override { return _pShader; }
  bool _WriteElement(int entry, int index) override;
  bool _ForgetEntry(int entry) override;
  bool _ForgetUnindexed() override { return Set(static_cast<IShader*>(nullptr)); }

  IShader* _pShader = nullptr;
};

class Parameter_WrapperVectorInterfaceMultiToSingle : public IParameterWrapper_ArrayCell {
 public:
  Parameter_WrapperVectorInterfaceMultiToSingle(Shader_LightShader* owner, IParameter* input, IParameter* indexer);
  Parameter_WrapperVectorInterfaceMultiToSingle(const Parameter_WrapperVectorInterfaceMultiToSingle& other);
  Parameter_WrapperVectorInterfaceMultiToSingle& operator=(const Parameter_WrapperVectorInterfaceMultiToSingle& other);
  // Marks the owner's indexer entry deleted, (-2, -2).
  ~Parameter_WrapperVectorInterfaceMultiToSingle() override;

  bool IsArray() const override { return false; }
  int GetLength() const override;
  bool SetLength(int length) override;
  bool IsResizable() const override;
  bool GetAsString(std::string&, int) const override { return false; }
  bool GetAsString(std::string& text) const override;

  bool Set(const std::string&) override { return false; }
  bool Set(IShader**, int) override { return false; }
  bool Set(IShader*, int) override { return false; }
  bool Set(IShader* shader) override;
#define ORVEX_EFFECTS_REFUSED_SET(T, P)               \
  bool Set(const T*, int) override { return false; } \
  bool Set(P, int) override { return false; }        \
  bool Set(P) override { return false; }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_REFUSED_SET)
#undef ORVEX_EFFECTS_REFUSED_SET
  bool Get(std::string&) override { return false; }
  bool Get(IShader*&, int) override { return false; }
  bool Get(IShader*& out) override;
#define ORVEX_EFFECTS_REFUSED_GET(T, P)         \
  bool Get(T&, int) override { return false; } \
  bool Get(T&) override { return false; }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_REFUSED_GET)
#undef ORVEX_EFFECTS_REFUSED_GET

  // With move, copies the indexer entry to the new entry.
  bool SetSubIndex(int index, bool move) override;
  int GetSubIndex() override { return _iSubIndex; }

  // The connected element moved (or, with a negative index, is going).
  bool _OnTargetWrapperIndexChange(Shader_LightShader* element, int oldIndex);
  bool _OnTargetWrapperDelete(IShader* shader);
  // The connected target shader is going: the entry reads (-2, -2).
  bool _OnTargetBaseDelete(IShader* shader);

 private:
  bool _StartListeningShaderWrapper(Shader_LightShader* element);
  bool _StopListeningShaderWrapper(Shader_LightShader* element);
  bool _Usable() const;
  // Follows the deletion of the connected target (the array shader of a
  // connected element, or the connected shader itself).
  void _StartListeningBase(IShader* target);
  void _StopListeningBase();

  IParameter* _pIndexer;
  Shader_LightShader* _pOwner;
  int _iSubIndex;
  IShader* _pShader = nullptr;
  Shader_LightShader* _pTargetWrapper = nullptr;
  IShader* _pTargetBase = nullptr;
};

}  // namespace Effects
}  // namespace Orvex
