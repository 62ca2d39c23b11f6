#pragma once
// The effects manager as everything it creates sees it. The operations
// declared here are those the syntax-tree passes and the parameters use.

#include <string>

namespace Orvex {

class IMgrConsole;
class IQuarvelContext;
class Result;

namespace Effects {

class IShader;

class IMgrEffects {
 public:
  virtual ~IMgrEffects() = default;

  // A new shader instance of the named class; null, with messages in result,
  // when no library can create it.
  virtual IShader* CreateShader(const std::string& className, Result* result) = 0;
  virtual void DestroyShader(IShader* shader) = 0;

  // Whether the output registry has an output of that name; no side effect.
  virtual bool HasOutput(const std::string& name) = 0;

  virtual IMgrConsole* GetConsole() const = 0;
  virtual IQuarvelContext* GetQuarvelContext() const = 0;
};

}  // namespace Effects
}  // namespace Orvex
