#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_message.h"

Talmor_ServerEntity_PhysicalObject::Talmor_ServerEntity_PhysicalObject(u16 usClassification, u32 uGuid,
                                                                       bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, bMostDerived)
{
}

Talmor_ServerEntity_PhysicalObject::~Talmor_ServerEntity_PhysicalObject() {}

Kelto_Entity_Server* Talmor_ServerEntity_PhysicalObject::Create(u32 uGuid)
{
    Talmor_ServerEntity_PhysicalObject* pxObject =
        KELTO_NEW Talmor_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, true);
    return pxObject;
}
