#pragma once
// One element of an array light shader. To the compiler it is the array
// shader itself (same class, key, methods and code); to its user it shows
// the array inputs as single inputs of its element: value arrays as cells,
// interface arrays that come with an ivec2 "<name>Ref" indexer as single
// interface inputs. All other inputs are shared by every element.

#include <Orvex/Effects/Shader_PassThrough.h>
#include <Orvex/ListenerSet.h>

#include <map>
#include <string>

namespace Orvex {
namespace Effects {

class IParameterWrapper_ArrayCell;

class Shader_LightShader : public Shader_PassThrough {
 public:
  // Told after the element moved to another index, with its old index.
  using ListenerChangeIndex = fastdelegate::FastDelegate2<Shader_LightShader*, int, bool>;

  Shader_LightShader() = default;
  ~Shader_LightShader() override;

  bool Init(IMgrEffects* manager, IShader* arrayShader, int index);
  // Renumbers the element; with move its element values go along.
  bool SetIndex(int index, bool move);
  // Deletes the element inputs; the index becomes -2. The index listeners
  // are told of that change, so that whoever follows the element lets go.
  bool Shutdown();
  // -1 before Init, -2 after Shutdown.
  int GetIndex() const { return _iIndex; }

  IParameter* GetParameter(const std::string& name) override;
  bool VisitParameters(VisitorParameter& visitor) override;

  virtual bool AddListenerChangeIndex(ListenerChangeIndex& listener);
  virtual bool RemoveListenerChangeIndex(ListenerChangeIndex& listener);

 private:
  bool _InitParameters();
  bool _FileShared(const std::string& name, IParameter* parameter);

  int _iIndex = -1;
  std::map<std::string, IParameter*> _mapShared;
  std::map<std::string, IParameterWrapper_ArrayCell*> _mapElement;
  ListenerSet<ListenerChangeIndex> _setListenersIndex;
};

}  // namespace Effects
}  // namespace Orvex
