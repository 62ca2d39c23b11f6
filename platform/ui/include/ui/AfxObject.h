/*
 * Each class has one static record pointing to its base's record, so a type test follows pointers
 * from the object's own record, found through the virtual GetRuntimeClass, up to CObject. A
 * DECLARE macro goes in the class body and its matching IMPLEMENT macro in a single source file.
 */
#pragma once
// The class library's root object with run-time class records: a class knows
// its name, its base and (for dynamic creation) how to make a new object.

#include <cstring>

class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  // Compares record addresses, not names. A class counts as derived from itself, and a null base
  // gives false because the loop stops before comparing null.
  bool IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
      if (c == base) return true;
    return false;
  }
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
  bool IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }
  static const CRuntimeClass classCObject;
};
inline const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};

#define RUNTIME_CLASS(name) (&name::class##name)

// Leaves the access level public for members declared after it.
#define DECLARE_DYNAMIC(name)                                    \
 public:                                                         \
  static const CRuntimeClass class##name;                        \
  const CRuntimeClass* GetRuntimeClass() const override { return &class##name; }

#define DECLARE_DYNCREATE(name) \
  DECLARE_DYNAMIC(name)         \
  static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(name, base) \
  const CRuntimeClass name::class##name = {#name, nullptr, RUNTIME_CLASS(base)};

// The class needs a default constructor, and the caller owns the new object.
#define IMPLEMENT_DYNCREATE(name, base)                  \
  CObject* name::CreateObject() { return new name; }     \
  const CRuntimeClass name::class##name = {#name, &name::CreateObject, RUNTIME_CLASS(base)};
