#pragma once
// A shader that stands for another shader instance.

#include <Orvex/Effects/IShader.h>

namespace Orvex {
namespace Effects {

class IShaderWrapper : public IShader {
 public:
  virtual IShader* GetWrappedShader() = 0;
  // The wrapped shader is being deleted.
  virtual bool _OnDeleteWrappedShader(IShader* shader) = 0;
};

}  // namespace Effects
}  // namespace Orvex
