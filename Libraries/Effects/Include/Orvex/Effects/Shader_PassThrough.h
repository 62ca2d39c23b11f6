/*
 * Lets one shader stand in for another, as the base of views that change only the inputs a user
 * sees. Queries, code collection, graphs, references and listener registrations go straight to the
 * wrapped object, so a change made through one wrapper is seen by everyone who holds that shader.
 * The SetParameter family takes another path: it finds its target with the virtual GetParameter,
 * which a derived view overrides together with VisitParameters so that lookup and listing agree.
 * Init must succeed before anything is forwarded, and forwarding needs the wrapped shader to be
 * still alive.
 */
#pragma once
// A shader wrapper that hands every call to the wrapped shader. Parameters
// set by name are looked up with this object's own GetParameter, so a
// derived wrapper decides which inputs it shows. When it owns the wrapped
// shader, Shutdown destroys it through the effects manager.

#include <Orvex/Effects/IShaderWrapper.h>

namespace Orvex {
namespace Effects {

class Shader_PassThrough : public IShaderWrapper {
 public:
  // Leaves the wrapper without a shader. Linking is left to Init because it can fail and reports
  // that through its return value.
  Shader_PassThrough() = default;
  ~Shader_PassThrough() override;
  // Not copyable: the deletion delegate is bound to this very object, and a copy of an owning
  // wrapper would be a second owner of the same shader.
  Shader_PassThrough(const Shader_PassThrough&) = delete;
  Shader_PassThrough& operator=(const Shader_PassThrough&) = delete;

  // False when the manager or the shader is null; otherwise subscribes to
  // the wrapped shader's deletion.
  bool Init(IMgrEffects* manager, IShader* wrapped, bool ownsWrapped);
  // A derived class that declares its own Init or Shutdown hides the one here, so it has to call
  // this one by its qualified name.
  bool Shutdown();

  // The registration is kept by the wrapped shader, so it follows that shader's lifetime and not
  // the wrapper's. Deleting only the wrapper does not remove listeners added through it.
  bool AddListenerDelete(Listener& l) override { return _pShader->AddListenerDelete(l); }
  bool RemoveListenerDelete(Listener& l) override { return _pShader->RemoveListenerDelete(l); }
  bool CollectShader(Module* target) override { return _pShader->CollectShader(target); }
  // The wrapped shader's code is the code: so is what it is made from.
  bool AddCodeKey(GraphTextKey& key) override { return _pShader->AddCodeKey(key); }
  bool CollectDeclarationMethod(Module* target, const std::string& method) override {
    return _pShader->CollectDeclarationMethod(target, method);
  }
  std::string GetInterfaceName() override { return _pShader->GetInterfaceName(); }
  std::string GetClassName() override { return _pShader->GetClassName(); }
  // The wrapped shader's own key, not a new one: names built from it in generated code are the
  // same whether a graph meets the shader directly or through any number of wrappers.
  std::string GetKeyString() override { return _pShader->GetKeyString(); }
  bool HasMethod(const std::string& method) const override { return _pShader->HasMethod(method); }
  std::string GetMethodMangled(const std::string& method) override { return _pShader->GetMethodMangled(method); }
  bool HasConstructor() const override { return _pShader->HasConstructor(); }
  // For a wrapped Shader instance this is "__ctor_" followed by GetKeyString(), so it agrees with
  // the key forwarded above.
  std::string GetConstructor() override { return _pShader->GetConstructor(); }
  bool AddListenerChangeStructure(Listener& l) override { return _pShader->AddListenerChangeStructure(l); }
  bool RemoveListenerChangeStructure(Listener& l) override { return _pShader->RemoveListenerChangeStructure(l); }
  IPrototypeShader* GetPrototype() override { return _pShader->GetPrototype(); }
  // Asks the wrapped shader; the manager given to Init is held separately in _pMgrEffects.
  IMgrEffects* GetMgrEffects() override { return _pShader->GetMgrEffects(); }

  bool AddListenerCreateGraphRay(ListenerCreateGraph& l) override { return _pShader->AddListenerCreateGraphRay(l); }
  bool RemoveListenerCreateGraphRay(ListenerCreateGraph& l) override {
    return _pShader->RemoveListenerCreateGraphRay(l);
  }
  // The graph belongs to the wrapped shader. Around a Shader instance, two wrappers therefore
  // answer the same graph, and destroying it through one of them takes it from the other as well.
  IGraph* CreateGraphRay() override { return _pShader->CreateGraphRay(); }
  IGraph* GetGraphRay() override { return _pShader->GetGraphRay(); }
  bool DestroyGraphRay() override { return _pShader->DestroyGraphRay(); }
  bool AddListenerCreateGraphFrame(ListenerCreateGraph& l) override {
    return _pShader->AddListenerCreateGraphFrame(l);
  }
  bool RemoveListenerCreateGraphFrame(ListenerCreateGraph& l) override {
    return _pShader->RemoveListenerCreateGraphFrame(l);
  }
  IGraph* CreateGraphFrame() override { return _pShader->CreateGraphFrame(); }
  IGraph* GetGraphFrame() override { return _pShader->GetGraphFrame(); }
  bool DestroyGraphFrame() override { return _pShader->DestroyGraphFrame(); }
  bool AddListenerCreateGraphPrefixRay(ListenerCreateGraph& l) override {
    return _pShader->AddListenerCreateGraphPrefixRay(l);
  }
  bool RemoveListenerCreateGraphPrefixRay(ListenerCreateGraph& l) override {
    return _pShader->RemoveListenerCreateGraphPrefixRay(l);
  }
  IGraph* CreateGraphPrefixRay() override { return _pShader->CreateGraphPrefixRay(); }
  IGraph* GetGraphPrefixRay() override { return _pShader->GetGraphPrefixRay(); }
  bool DestroyGraphPrefixRay() override { return _pShader->DestroyGraphPrefixRay(); }

  // Acquisitions are counted in the wrapped shader, together with those made on it directly, so a
  // release may come through either object.
  IReferenceShader* AcquireReference(IGraph* graph) override { return _pShader->AcquireReference(graph); }
  IReferenceShader* GetReference(IGraph* graph) override { return _pShader->GetReference(graph); }
  bool ReleaseReference(IReferenceShader* reference) override { return _pShader->ReleaseReference(reference); }

  // The point of variation for derived views. An override changes what the SetParameter overloads
  // below reach, and needs a matching VisitParameters.
  IParameter* GetParameter(const std::string& name) override { return _pShader->GetParameter(name); }
  bool VisitParameters(VisitorParameter& visitor) override { return _pShader->VisitParameters(visitor); }
  IMember* GetMember(const std::string& name) override { return _pShader->GetMember(name); }
  bool VisitMembers(VisitorMember& visitor) override { return _pShader->VisitMembers(visitor); }
  IParameter* GetCoord(const std::string& name) override { return _pShader->GetCoord(name); }
  bool VisitCoords(VisitorParameter& visitor) override { return _pShader->VisitCoords(visitor); }
  // Unlike SetParameter, this does not pass through the object's own GetCoord, so overriding
  // GetCoord alone would not redirect it.
  bool SetCoord(Result* result, const std::string& name, const std::string& value) override {
    return _pShader->SetCoord(result, name, value);
  }
  bool VisitMethodPrototypes(VisitorMethod& visitor) override { return _pShader->VisitMethodPrototypes(visitor); }
  bool IsComplete() override { return _pShader->IsComplete(); }
  bool SetName(const std::string& name) override { return _pShader->SetName(name); }
  // The reference is whatever the wrapped shader hands out; for a Shader instance it is that
  // object's own string, so copy it if it must outlive the shader.
  const std::string& GetName() override { return _pShader->GetName(); }

  // Through this object's own GetParameter, with the caller's Result
  // installed; a missing parameter or a refused value is added to the Result
  // and printed at Error level, as a shader instance does.
  bool SetParameter(Result*, const std::string& name, const QVtexture* values, int count) override;
  // After an array the trailing int is a count, after a single value it is an index: with 2 as
  // last argument, an IShader** passes two shaders, while an IShader* addresses element 2. A
  // derived class that declares any one SetParameter hides all the others from calls made on its
  // own type.
  bool SetParameter(Result*, const std::string& name, IShader** values, int count) override;
  bool SetParameter(Result*, const std::string& name, const QVprimitive* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const Matrix44f* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const Matrix33f* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const Vector4f* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const Vector3f* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const Vector2f* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const float* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const Vector4i* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const Vector3i* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const Vector2i* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const int* values, int count) override;
  bool SetParameter(Result*, const std::string& name, const bool* values, int count) override;
  bool SetParameter(Result*, const std::string& name, IShader* value, int index) override;
  // The const after the star applies only to the parameter itself and is not part of the
  // signature, so it plays no role in overriding.
  bool SetParameter(Result*, const std::string& name, IQVPrimitive* const value, int index) override;
  bool SetParameter(Result*, const std::string& name, const Matrix44f& value, int index) override;
  bool SetParameter(Result*, const std::string& name, const Matrix33f& value, int index) override;
  bool SetParameter(Result*, const std::string& name, const Vector4f& value, int index) override;
  bool SetParameter(Result*, const std::string& name, const Vector3f& value, int index) override;
  bool SetParameter(Result*, const std::string& name, const Vector2f& value, int index) override;
  bool SetParameter(Result*, const std::string& name, float value, int index) override;
  bool SetParameter(Result*, const std::string& name, int value, int index) override;
  bool SetParameter(Result*, const std::string& name, bool value, int index) override;
  bool SetParameter(Result*, const std::string& name, QVtexture value) override;
  bool SetParameter(Result*, const std::string& name, IShader* value) override;
  bool SetParameter(Result*, const std::string& name, IQVPrimitive* const value) override;
  bool SetParameter(Result*, const std::string& name, const Matrix44f& value) override;
  bool SetParameter(Result*, const std::string& name, const Matrix33f& value) override;
  bool SetParameter(Result*, const std::string& name, const Vector4f& value) override;
  bool SetParameter(Result*, const std::string& name, const Vector3f& value) override;
  bool SetParameter(Result*, const std::string& name, const Vector2f& value) override;
  // A double such as 0.5 converts equally well to float, int and bool, which makes the call
  // ambiguous; write 0.5f.
  bool SetParameter(Result*, const std::string& name, float value) override;
  bool SetParameter(Result*, const std::string& name, int value) override;
  bool SetParameter(Result*, const std::string& name, bool value) override;

  // May be called without a wrapped shader and then answers null, so it is the test to make before
  // using the forwarding methods.
  IShader* GetWrappedShader() override { return _pShader; }
  // Forgets the shader and reports the possible leak.
  bool _OnDeleteWrappedShader(IShader* shader) override;

 private:
  // Private, so derived wrappers reach it through GetWrappedShader().
  IShader* _pShader = nullptr;
  IMgrEffects* _pMgrEffects = nullptr;
  bool _bOwnsWrapped = false;
  // A member because AddListenerDelete takes a non-const reference, which a temporary cannot bind
  // to. The callback is virtual, so an override in a derived class is the one that runs.
  Listener _dOnDelete{this, &Shader_PassThrough::_OnDeleteWrappedShader};
};

}  // namespace Effects
}  // namespace Orvex
