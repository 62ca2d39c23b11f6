#pragma once
// The standard instance server: it holds the transform (identity at first).
// A new matrix reaches the API only at the instance's UpdateTransform.

#include <Orvex/Matrix.h>
#include <Orvex/Entities/IPrimitiveInstanceServer.h>

namespace Orvex {
namespace Entities {

class PrimitiveInstanceServerBase : public IPrimitiveInstanceServer {
 public:
  PrimitiveInstanceServerBase() = default;
  PrimitiveInstanceServerBase(const PrimitiveInstanceServerBase&) = delete;
  PrimitiveInstanceServerBase& operator=(const PrimitiveInstanceServerBase&) = delete;

  void DeleteThis() override { delete this; }
  void NotifySetSceneID(int) override {}
  Matrix34f& GetObjToWorldMatrix() override { return _mObjToWorld; }
  void SetObjToWorldMatrix(const Matrix34f& matrix) { _mObjToWorld = matrix; }

 private:
  Matrix34f _mObjToWorld;
};

}  // namespace Entities
}  // namespace Orvex
