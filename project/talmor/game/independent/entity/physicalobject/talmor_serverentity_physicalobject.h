#ifndef TALMOR_SERVERENTITY_PHYSICALOBJECT_H
#define TALMOR_SERVERENTITY_PHYSICALOBJECT_H

// The game's server physical object: what every level object of class 2
// becomes. The game's other physical classes (lifts, physics objects,
// pickups) derive from it and share its virtual bases.

#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"

class Talmor_ServerEntity_PhysicalObject : public Kelto_ServerEntity_PhysicalObject
{
public:
    // bMostDerived: the caller is the most-derived class and builds the shared virtual bases.
    Talmor_ServerEntity_PhysicalObject(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerEntity_PhysicalObject() override;

    // The registry's create function for class 2; null when the allocation failed.
    static Kelto_Entity_Server* Create(u32 uGuid);
};

#endif
