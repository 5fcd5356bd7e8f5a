/*
 * Gives the behaviour-tree framework the game's own tree importer and its lookup from old
 * object-type codes to entity classes. A constant in the unnamed namespace registers both
 * functions during static initialisation, so nothing has to call in from here first.
 */
#include "project/talmor/vesk/behaviourtrees/talmor_behaviourtree_system.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

namespace
{
const bool s_bHooksInstalled = [] {
    Vesk_BehaviourTree_System::SetProjectHooks(&Talmor_BehaviourTree_System::CreateInstance,
                                               &Talmor_BehaviourTree_System::GetClassificationForObjectType);
    return true;
}();
} // namespace

Vesk_BehaviourTree_System* Talmor_BehaviourTree_System::CreateInstance()
{
    (void)s_bHooksInstalled;
    return KELTO_NEW Talmor_BehaviourTree_System();
}

// Code 1000, for example, writes the actor class and returns true.
bool Talmor_BehaviourTree_System::GetClassificationForObjectType(u32 uCode, u16& rusClassification)
{
    switch (uCode)
    {
    case 1000: rusClassification = TALMOR_ENTITYCLASS_ACTOR; return true;
    case 1001: rusClassification = TALMOR_ENTITYCLASS_TACTICALNODE; return true;
    default: return false;
    }
}
