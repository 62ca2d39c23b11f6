#pragma once
// The base of every object of the scene model: a virtual destructor, through
// which entities are always deleted, and the scene id that the world storage
// gives it (its slot in the list of its kind).

namespace Orvex {
namespace Entities {

class EntityBase {
 public:
  EntityBase() = default;
  EntityBase(const EntityBase&) = delete;
  EntityBase& operator=(const EntityBase&) = delete;
  virtual ~EntityBase() = default;

  virtual int GetSceneID() const { return _iSceneID; }
  virtual void SetSceneID(int sceneID) { _iSceneID = sceneID; }

 private:
  int _iSceneID = 0;
};

}  // namespace Entities
}  // namespace Orvex
