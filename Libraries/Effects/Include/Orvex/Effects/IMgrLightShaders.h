#pragma once
// The light-shader manager: each light is a shader of its own to its user
// (an element of an array light shader, one per light kind), receivers take
// such elements in their interface inputs, unset interface inputs of a new
// element get the null shader of their interface, and Update renumbers the
// elements of every array shader densely and sizes its arrays.

#include <string>

namespace Orvex {

class IMgrConsole;
class Result;

namespace Effects {

class IMgrEffects;
class IShader;

class IMgrLightShaders {
 public:
  virtual ~IMgrLightShaders() = default;

  // Deletes this manager (after Shutdown); a process-wide manager is
  // forgotten, so the next CreateMgrLightShaders makes a new one.
  virtual void Release() = 0;
  // Destroys everything the manager created and forgets the effects manager
  // and the console; Init may be called again.
  virtual void Shutdown() = 0;
  // False when either is null, when a null class cannot be created or when
  // two null classes implement one interface (an Error line names the class).
  virtual bool Init(IMgrEffects* manager, IMgrConsole* console) = 0;
  // Classes whose shaders CreateShader makes as elements of an array shader
  // or as receivers; always true.
  virtual bool AddArrayShaderName(const std::string& className) = 0;
  virtual bool AddReceiverShaderName(const std::string& className) = 0;
  // An element, a receiver or a plain shader of the effects manager, by the
  // class name; null on failure (messages in result, which may be null).
  virtual IShader* CreateShader(const std::string& className, Result* result) = 0;
  // Destroys whatever CreateShader made; true for null.
  virtual bool DestroyShader(IShader* shader) = 0;
  // Renumbers the elements of every array shader 0..n-1 in the order they
  // were created, moving their values along, and sizes the arrays to n.
  // True selects a full mode that is not provided: the same work is done and
  // the answer is false.
  virtual bool Update(bool full) = 0;
};

// The process-wide manager, made on the first call.
IMgrLightShaders* CreateMgrLightShaders();
// Deletes the process-wide manager, if any, and forgets it.
void DestroyMgrLightShaders();

}  // namespace Effects
}  // namespace Orvex
