/*
 * Lets one typed test body run against every entity kind by giving each kind a trait struct whose
 * static functions forward to the storage operation of that kind. A test calls the trait with a
 * storage, and the trait calls the matching virtual function through IWorldStorage, so a derived
 * storage's overrides are reached as well. The entities the tests create are wrapped so that their
 * destructors write to a shared log, from which a test reads what was deleted and in which order.
 * That log must outlive the entities that point to it.
 */
#pragma once
// The seven entity kinds of a world storage as test parameters: an entity
// class of each kind that records its deletion, and the storage's operations
// of the kind under common names.

#include <Orvex/Entities/Camera.h>
#include <Orvex/Entities/CameraInstance.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/Entities/MeshPrimitive.h>
#include <Orvex/Entities/WorldStorageBase.h>

#include <string>
#include <vector>

#include "Support/InstanceDouble.h"

using Log = std::vector<std::string>;

// An entity of a kind that appends its name to a log when deleted.
template <class Base>
class Logged : public Base {
 public:
  // Base is default-constructed, so a kind's entity class needs a default constructor. The log is
  // borrowed, and null turns recording off.
  Logged(Log* log, std::string name) : _log(log), _name(std::move(name)) {}
  // The override compiles only if Base has a virtual destructor, so deleting through a base
  // pointer also gets here and records the name.
  ~Logged() override {
    if (_log != nullptr) _log->push_back(_name);
  }

 private:
  Log* _log;
  std::string _name;
};

// Builds the operation names by token pasting: with PrimitiveInstance as Single, Add##Single
// becomes AddPrimitiveInstance. Plural is used for the destroy and visit operations. The
// iterator's name is a separate argument because it can differ from Single, as in
// GetIteratorPrimInstance. Listeners share the Visitor type, since both are delegates that take
// the entity and return bool. Storage functions that take a delegate want a non-const reference,
// so callers pass a named variable.
#define STORAGE_KIND(Trait, KindType, EntityBaseType, Single, Plural, IteratorName)                          \
  struct Trait {                                                                                              \
    using Kind = Orvex::Entities::KindType;                                                                   \
    using Entity = Logged<Orvex::Entities::EntityBaseType>;                                                   \
    using Visitor = Orvex::Entities::IEntityIterator<Kind>::Visitor;                                          \
    static const char* Name() { return #Single; }                                                             \
    static bool Add(Orvex::Entities::IWorldStorage& s, Kind* e) { return s.Add##Single(e); }                  \
    static bool Remove(Orvex::Entities::IWorldStorage& s, Kind* e) { return s.Remove##Single(e); }            \
    static void Destroy(Orvex::Entities::IWorldStorage& s) { s.Destroy##Plural(); }                           \
    static int Count(const Orvex::Entities::IWorldStorage& s) { return s.Get##Single##Count(); }              \
    static Kind* ByIndex(const Orvex::Entities::IWorldStorage& s, int i) { return s.Get##Single##ByIndex(i); } \
    static bool Visit(Orvex::Entities::IWorldStorage& s, Visitor& v) { return s.Visit##Plural(v); }           \
    static Orvex::Entities::IEntityIterator<Kind>* Iterator(const Orvex::Entities::IWorldStorage& s) {        \
      return s.GetIterator##IteratorName();                                                                   \
    }                                                                                                         \
    static bool AddAdded(Orvex::Entities::IWorldStorage& s, Visitor& l) { return s.AddListener##Single##Added(l); } \
    static bool RemoveAdded(Orvex::Entities::IWorldStorage& s, Visitor& l) {                                  \
      return s.RemoveListener##Single##Added(l);                                                              \
    }                                                                                                         \
    static bool AddRemoved(Orvex::Entities::IWorldStorage& s, Visitor& l) {                                   \
      return s.AddListener##Single##Removed(l);                                                               \
    }                                                                                                         \
    static bool RemoveRemoved(Orvex::Entities::IWorldStorage& s, Visitor& l) {                                \
      return s.RemoveListener##Single##Removed(l);                                                            \
    }                                                                                                         \
  };

// KindType is the interface the storage handles and EntityBaseType the class the tests
// instantiate. For the light kinds they are the same type, as ILight and ILightInstance can be
// created once wrapped in Logged. A new kind needs a line here and an entry in the type list of
// the typed tests.
STORAGE_KIND(MeshPrimitiveKind, IMeshPrimitive, MeshPrimitive, MeshPrimitive, MeshPrimitives, MeshPrimitive)
STORAGE_KIND(PrimitiveInstanceKind, IPrimitiveInstance, Testing::InstanceDouble, PrimitiveInstance, PrimitiveInstances,
             PrimInstance)
STORAGE_KIND(LightKind, ILight, ILight, Light, Lights, Light)
STORAGE_KIND(LightInstanceKind, ILightInstance, ILightInstance, LightInstance, LightInstances, LightInstance)
STORAGE_KIND(CameraKind, ICamera, Camera, Camera, Cameras, Camera)
STORAGE_KIND(CameraInstanceKind, ICameraInstance, CameraInstance, CameraInstance, CameraInstances, CameraInstance)
STORAGE_KIND(MaterialKind, IMaterial, MaterialEffect, Material, Materials, Material)

#undef STORAGE_KIND

// Readable names of the typed suites.
struct StorageKindNames {
  // GoogleTest calls this with the type's index in the list, which is ignored because the trait
  // already carries a distinct name. The names must stay unique and free of characters that a test
  // name cannot hold.
  template <class T>
  static std::string GetName(int) {
    return T::Name();
  }
};
