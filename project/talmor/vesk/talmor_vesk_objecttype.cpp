/*
 * Translates object types 1000 and 1001 into the entity classes of actors and tactical nodes;
 * other types return false and leave the output argument untouched.
 */
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/vesk/core/vesk_objecttype.h"

namespace
{
const u16 TALMOR_ENTITYCLASS_TACTICALNODE = 0x800F;
}

bool Vesk_Project_ObjectTypeToClassification(u32 uObjectType, u16& rusClassification)
{
    switch (uObjectType)
    {
    case 1000: rusClassification = TALMOR_ENTITYCLASS_ACTOR; return true;
    case 1001: rusClassification = TALMOR_ENTITYCLASS_TACTICALNODE; return true;
    default: return false;
    }
}
