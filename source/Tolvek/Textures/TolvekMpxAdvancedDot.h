#pragma once
// The advanced dot texture ("TextureMPXAdvancedDot"): up to 90 discs or
// rings over the texture plane, placed by a stratified or best-candidate
// pattern, each with a radius, ring radius, amplitude, hue and saturation
// drawn from a generator seeded by the dot's index (the same on every
// update). The dots go into an in-memory tree that becomes a tree of
// shaders: one "AABBBinarySearchNode" per inner node and one
// "AABBBinarySearchNodeEndPoint" per dot under one "AABBBinarySearchTree",
// the texture's m_tree.

#include "Textures/TolvekDotTree.h"
#include "Textures/TolvekMpx2ColorBase.h"

class CTolvekMpxAdvancedDot : public CTolvekMpx2ColorBase {
 public:
  // At most this many dots are used.
  static constexpr int kMaxDots = 90;

  CTolvekMpxAdvancedDot(ITolvekSceneServer* sceneServer, void* parent);
  // Gives back the node, end-point and tree shaders, then the base's.
  ~CTolvekMpxAdvancedDot() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // The boxes of the node being built.
  virtual bool VisitNodeParameter(const std::string& name, IParameter* parameter);
  // The values of the dot being built.
  virtual bool VisitEndPointParameter(const std::string& name, IParameter* parameter);

  // The content's dots into the tree; false, with a console line, when no
  // pattern can be had.
  bool InitializeDotTree(const CUlMpxContent& content, CTolvekDotTree& tree);

  int NodeShaderCount() const { return m_current.nodes.Count(); }
  int EndPointShaderCount() const { return m_current.endPoints.Count(); }

 private:
  struct ShaderSet {
    KV_SimpleArray<IShader*> nodes;
    KV_SimpleArray<IShader*> endPoints;
  };

  // m_tree: the new tree's shaders are built and bound before the old ones
  // are given back; a failed build leaves the old tree bound.
  bool SetTree(const CUlMpxContent& content, IParameter* parameter);
  bool BuildNodeShader(const TolvekDotNode& node, IShader*& out, ShaderSet& built);
  void Release(ShaderSet& shaders);
  void Warn(const char* line) const;

  // Every node and end-point shader of the bound tree.
  ShaderSet m_current;
  IShader* m_pTreeShader = nullptr;
  const TolvekDotNode* m_pCurrentNode = nullptr;
  const TolvekDot* m_pCurrentDot = nullptr;
};
