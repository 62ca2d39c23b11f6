#pragma once
// The base of the procedural textures whose shader mixes two colours: the
// shader's two-element input m_aTextures holds colour one (element 0) and
// colour two (element 1), each a constant colour or a colour blended with a
// child texture ("color-one" / "texture-on-one" / "texture-amount-one" and
// the same for two; "swap-colors" exchanges the elements). Child entries 0
// and 1 hold the two colours' texture translators; subclasses append theirs
// after them.

#include <cstddef>
#include <optional>
#include <string>

#include "Textures/TolvekTexture.h"

class CTolvekMpx2ColorBase : public CTolvekTexture {
 public:
  // An input filled straight from one content parameter: an int, a bool
  // (set as 1 or 0) or a float; or an input accepted and left as it is.
  struct ParameterRow {
    enum Kind { kInt, kBool, kFloat, kLeftAlone };
    const char* input;
    Kind kind;
    const wchar_t* source;
  };

  CTolvekMpx2ColorBase(ITolvekSceneServer* sceneServer, void* parent);
  // Gives both colour shaders back, then the base deletes the children.
  ~CTolvekMpx2ColorBase() override;

  // Fills m_aTextures from the content; always true (a colour whose
  // texture fails stays a plain colour).
  virtual bool SetTextures(const CUlMpxContent& content, IParameter* parameter);

 protected:
  // The inputs the whole family shares, m_rCoordGen and m_aTextures, then
  // the rows in order: the handler's result when the name is one of them,
  // nothing otherwise.
  std::optional<bool> VisitRowParameter(const std::string& name, IParameter* parameter, const ParameterRow* rows,
                                        size_t count);
  template <size_t N>
  std::optional<bool> VisitRowParameter(const std::string& name, IParameter* parameter, const ParameterRow (&rows)[N]) {
    return VisitRowParameter(name, parameter, rows, N);
  }
  // The whole visit of a class whose inputs are all shared or rows: the
  // base checks, the rows, else the unknown-input error.
  template <size_t N>
  bool VisitRowsOnly(const std::string& name, IParameter* parameter, const ParameterRow (&rows)[N]) {
    if (!CanVisit(parameter)) return false;
    if (const std::optional<bool> result = VisitRowParameter(name, parameter, rows, N)) return *result;
    return UnknownParameter(name);
  }

  // CreateShader of the textures that take the scene's improved-noise
  // permutation: the root shader's m_sPerlinPerm is bound once, between
  // the release of its defaults and the first update.
  bool CreateRootShaderWithPerlinPerm(const char* className, const CUlMpxContent& content);
  void PrepareRootShader() override;

 private:
  IShader* m_pColorOneShader = nullptr;
  IShader* m_pColorTwoShader = nullptr;
  bool m_bBindPerlinPerm = false;
};
