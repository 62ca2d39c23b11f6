#pragma once
// The light-shader manager. One array shader per array class holds the
// values of all lights of that class; each light is an element wrapper over
// it. Receivers wrap the shaders that take elements. The null-shader table
// holds, per interface, the shader that fills unset interface inputs of new
// elements.

#include <Orvex/Effects/IMgrLightShaders.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Orvex {
namespace Effects {

class Shader_LightShader;
class Shader_LightShaderReceiver;

class MgrLightShaders : public IMgrLightShaders {
 public:
  MgrLightShaders() = default;
  ~MgrLightShaders() override;
  MgrLightShaders(const MgrLightShaders&) = delete;
  MgrLightShaders& operator=(const MgrLightShaders&) = delete;

  void Release() override;
  void Shutdown() override;
  bool Init(IMgrEffects* manager, IMgrConsole* console) override;
  bool AddArrayShaderName(const std::string& className) override;
  bool AddReceiverShaderName(const std::string& className) override;
  IShader* CreateShader(const std::string& className, Result* result) override;
  bool DestroyShader(IShader* shader) override;
  bool Update(bool full) override;

 private:
  // The array shader of one array class and its elements in the order they
  // were created.
  struct Record {
    IShader* pShader = nullptr;
    int iIndexNext = 0;
    std::vector<Shader_LightShader*> vWrappers;
  };

  IShader* _CreateLightShader(const std::string& className, Result* result);
  IShader* _CreateReceiver(const std::string& className, Result* result);
  bool _DestroyLightShader(Shader_LightShader* wrapper);
  bool _DestroyReceiver(Shader_LightShaderReceiver* receiver);
  bool _ResizeParameters(IShader* shader, int length);
  bool _ResizeMembers(IShader* shader, int length);
  bool _SetNullShaders(IShader* shader);
  bool _AddNullShader(const std::string& className);
  bool _AddNullShaders();
  // Drops the table entries that name the shader.
  void _ForgetNullShader(IShader* shader);

  IMgrEffects* _pMgrEffects = nullptr;
  IMgrConsole* _pConsole = nullptr;
  std::map<std::string, IShader*> _mapNullShaders;
  std::map<std::string, Record> _mapRecords;
  std::vector<Shader_LightShaderReceiver*> _vReceivers;
  std::set<std::string> _setArrayNames;
  std::set<std::string> _setReceiverNames;
};

}  // namespace Effects
}  // namespace Orvex
