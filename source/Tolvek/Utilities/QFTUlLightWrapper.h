#pragma once
// The table-object wrapper for document lights (table 6). A light in the
// document's light table is written back by replacing it in the table (of
// the document the wrapper was given, else of the active one); a light
// outside the table (index -1) that the wrapper was given writable is
// written back by assignment. The destructor commits.

#include <ulvane/KvLight.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Utilities/QFTUlTableObjectWrapper.h"

constexpr int kQFTUlLightTable = 6;

template <class TUserData>
class CQFTUlLightWrapper : public CQFTUlTableObjectWrapper<TUserData> {
  using Base = CQFTUlTableObjectWrapper<TUserData>;

 public:
  // A light of the active document (or any light that is only read).
  explicit CQFTUlLightWrapper(const KV_Light& light)
      : Base(&light, light.m_light_id, kQFTUlLightTable), m_iLightIndex(light.m_light_index) {}
  // A light of `document`'s table: read from and written to that document,
  // whichever document is active.
  CQFTUlLightWrapper(const KV_Light& light, CUlvaneDoc& document) : CQFTUlLightWrapper(light) {
    m_pDocument = &document;
  }
  // A light the caller owns and lets the wrapper change when it is outside
  // the document's table.
  explicit CQFTUlLightWrapper(KV_Light& light) : CQFTUlLightWrapper(static_cast<const KV_Light&>(light)) {
    m_pWritable = &light;
  }
  ~CQFTUlLightWrapper() override { Commit(); }

  const KV_Light* Light() const { return static_cast<const KV_Light*>(this->GetObject()); }

  bool Commit() override {
    if (!this->m_pCopy || !this->m_pObject) return false;
    const KV_Light& copy = static_cast<const KV_Light&>(*this->m_pCopy);
    if (m_iLightIndex == -1) {
      // Outside the table the object itself takes the change, when it may.
      if (!m_pWritable) return false;
      *m_pWritable = copy;
      return true;
    }
    CUlvaneDoc* doc = Document();
    if (!doc) return false;
    const bool modified = doc->LightTable().ModifyLight(copy, m_iLightIndex, true, 0);
    this->DiscardCopy();
    const CUlvaneLight* light = doc->LightTable().Light(m_iLightIndex);
    this->m_pObject = light ? &light->Light() : nullptr;
    return modified;
  }

  // Reads the light again at its index in its document's table.
  bool Refresh() override {
    if (m_iLightIndex < 0) return false;
    CUlvaneDoc* doc = Document();
    const CUlvaneLight* light = doc ? doc->LightTable().Light(m_iLightIndex) : nullptr;
    if (!light) return false;
    this->m_pObject = &light->Light();
    return true;
  }

  KV_Object* Duplicate(const KV_Object& object) const override {
    return new KV_Light(static_cast<const KV_Light&>(object));
  }

  // The document whose table the light is written to: the one given, else
  // the active one (null when there is none).
  CUlvaneDoc* Document() const { return m_pDocument ? m_pDocument : UlvaneApp().ActiveDoc(); }

 protected:
  const KV_Object* FindInActiveDocument(const KV_UUID& id) const override {
    const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
    if (!doc) return nullptr;
    for (const CUlvaneLight* light : doc->Lights())
      if (!light->IsDeleted() && light->Light().m_light_id == id) return &light->Light();
    return nullptr;
  }

 private:
  int m_iLightIndex = -1;
  KV_Light* m_pWritable = nullptr;
  CUlvaneDoc* m_pDocument = nullptr;  // null: the active document
};
