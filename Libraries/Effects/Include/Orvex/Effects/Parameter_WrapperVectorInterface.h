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
// shader connected at each indexer entry is listed.
class Parameter_WrapperVectorInterfaceIndexed : public IParameterWrapper {
 public:
  Parameter_WrapperVectorInterfaceIndexed(IParameter* input, IParameter* indexer)
      : IParameterWrapper(input), _pIndexer(indexer) {}

  bool IsArray() const override;
  int GetLength() const override;
  // The indexer's length; the list follows it (new entries null).
  bool SetLength(int length) override;
  bool IsResizable() const override;
  bool GetAsString(std::string& text, int index) const override;
  bool Get(IShader*& out, int index) override;

 protected:
  IParameter* _pIndexer;
  std::vector<IShader*> _vShaders;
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
};

class Parameter_WrapperVectorInterfaceSingle : public Parameter_WrapperVectorInterfaceIndexed {
 public:
  Parameter_WrapperVectorInterfaceSingle(IParameter* input, IParameter* indexer);

  bool GetAsString(std::string& text, int index) const override {
    return Parameter_WrapperVectorInterfaceIndexed::GetAsString(text, index);
  }
  bool GetAsString(std::string& text) const override;
  bool Set(IShader* shader) override;
  bool Set(IShader* shader, int index) override;
  bool Get(IShader*& out) override;
  bool Get(IShader*& out, int index) override { return Parameter_WrapperVectorInterfaceIndexed::Get(out, index); }

 private:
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
