#pragma once
// What a primitive instance asks of its owner: the object-to-world transform,
// and a notice of the scene id the instance was given.

namespace Orvex {

struct Matrix34f;

namespace Entities {

class IPrimitiveInstanceServer {
 public:
  virtual ~IPrimitiveInstanceServer() = default;
  virtual void DeleteThis() = 0;
  virtual void NotifySetSceneID(int sceneID) = 0;
  virtual Matrix34f& GetObjToWorldMatrix() = 0;
};

}  // namespace Entities
}  // namespace Orvex
